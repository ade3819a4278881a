// The members a scope body declares, counted on the syntax tree before its sections are translated,
// so that the scope's member tables are taken at their size once instead of doubling while the
// members enter one by one. The counts follow what the translation enters for each declaration;
// members the later phases add, and those of conditional sections, are left to grow the tables.
#include "cvxc/y2eTranslator/y2eDeclarations.h"

namespace cvx::compiler::y2eTranslator {

namespace {

std::uint32_t countOf(const yListCell* cell) {
  std::uint32_t n = 0;
  for (; cell; cell = cell->next) ++n;
  return n;
}

template <class T> std::uint32_t countOf(yList<T> list) {
  return countOf(list.cells());
}

// A compound domain's functors are non-domain members that are not overloadable.
void countDomains(yList<yDomainDeclaration> declarations, eTree::memberCounts& counts) {
  for (const yDomainDeclaration* declaration : declarations) {
    ++counts.domains;
    if (!yTree::is<yTree::yDomainDefinition::compound>(declaration->definition)) continue;
    const std::uint32_t functors =
        countOf(yTree::as<yTree::yDomainDefinition::compound>(declaration->definition).functors);
    counts.nonDomains += functors;
    counts.notOverloadable += functors;
  }
}

// Members that are neither overloadable nor functors (constants, properties).
void addPlainMembers(std::uint32_t n, eTree::memberCounts& counts) {
  counts.nonDomains += n;
  counts.notOverloadable += n;
  counts.notFunctors += n;
}

// The members one section declares, added to the counts.
void countSection(const yUsualSection* section, eTree::memberCounts& counts) {
  if (yTree::is<yUsualSection::domainssection>(section))
    return countDomains(yTree::as<yUsualSection::domainssection>(section).declarations, counts);
  if (yTree::is<yUsualSection::constantssection>(section))
    return addPlainMembers(countOf(yTree::as<yUsualSection::constantssection>(section).declarations), counts);
  if (yTree::is<yUsualSection::propertiessection>(section)) {
    // A member per flow; get and set both without one.
    for (const yPropertyDeclaration* property :
         yTree::as<yUsualSection::propertiessection>(section).declarations) {
      const std::uint32_t flows = countOf(property->flowPatterns);
      addPlainMembers(flows == 0 ? 2 : flows, counts);
    }
    return;
  }
  if (yTree::is<yUsualSection::factssection>(section)) {
    // Each fact is a member and the functor of its database's domain. A named section declares
    // that domain and a constant of its name; the unnamed sections of a kind share one domain.
    const auto& facts = yTree::as<yUsualSection::factssection>(section);
    const std::uint32_t n = countOf(facts.declarations);
    counts.nonDomains += 2 * n;
    counts.notOverloadable += 2 * n;
    counts.notFunctors += n;
    ++counts.domains;
    if (yTree::is<yTree::ySectionName::sectionname>(facts.name)) addPlainMembers(1, counts);
    return;
  }
  // Predicates and constructors: overloadable members, one each (a declaration of several flow
  // patterns makes more).
  std::uint32_t overloadable = 0;
  if (yTree::is<yUsualSection::predicatessection>(section))
    overloadable = countOf(yTree::as<yUsualSection::predicatessection>(section).declarations);
  else if (yTree::is<yUsualSection::constructorssection>(section))
    overloadable = countOf(yTree::as<yUsualSection::constructorssection>(section).declarations);
  counts.nonDomains += overloadable;
  counts.notFunctors += overloadable;
}

} // namespace

eTree::memberCounts countDeclaredMembers(yList<yScopeBodyItem> body) {
  eTree::memberCounts counts;
  for (const yScopeBodyItem* item : body)
    if (yTree::is<yScopeBodyItem::usualsection>(item))
      countSection(yTree::as<yScopeBodyItem::usualsection>(item).section, counts);
  return counts;
}

} // namespace cvx::compiler::y2eTranslator
