// Builders of the terms that phases 8 to 15 leave for the code schemas, over the generation
// fixture: bindings, disjunctions, cuts, cut scopes, compound domains laid out with their
// functors, functor applications and the real domain. Shared by the schema tests and the benchmark.
#pragma once

#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "generationFixture.h"

#include <span>
#include <vector>

namespace cvx::compiler::Generation::testing {

// Declares the 8-byte real domain `real` (the whole range of a double, 15 digits); gives its
// declaration.
inline const eMemberDeclaration* declareRealDomain(generationFixture& f) {
  regionGuard guard(eTree::fileRegion());
  eFloatTypeInfo* floatInfo = eFloatTypeInfo::_new(f.at(1));
  floatInfo->sizeInBytes(8);
  const eTypeExpression* type = mkTypeExpression::floattype(
      floatInfo, nullptr, mk_eRange(mkTerm::noterm(), mkTerm::noterm()), mkTerm::noterm());
  eDomainInfo* info = eDomainInfo::_new(f.at(1), 0, eTree::fileRegion().copyText(u"real"), &f.scope(), type);
  eDomainInfo::numericProperties properties{};
  properties.kind = eDomainInfo::numericProperties::Kind::floatproperties;
  properties.floatMax = 1.7976931348623157e308;
  properties.floatMin = -properties.floatMax;
  properties.digits = 15;
  properties.sizeInBytes = 8;
  info->setNumericProperties(properties);
  info->unifyOperationKind(basicTypes::unifyOperationKind::unifyas_real);
  return f.declareDomain(info, u"real");
}

inline const eTerm* bindTerm(generationFixture& f, const eTerm* locationTerm, const eTerm* value,
                             std::uint32_t line = 13) {
  regionGuard guard(eTree::fileRegion());
  return mkTerm::bind(eBaseInfo::_new(f.at(line)), as<eTerm::location>(locationTerm).where, value);
}
inline const eTerm* orTerm(generationFixture& f, const eTerm* left, const eTerm* right,
                           std::uint32_t line = 14) {
  regionGuard guard(eTree::fileRegion());
  return mkTerm::orterm(eFormulaInfo::_new(f.at(line)), left, right);
}
inline const eTerm* cutTerm(generationFixture& f, std::uint32_t line = 15) {
  regionGuard guard(eTree::fileRegion());
  return mkTerm::cutterm(eBaseTermInfo::_new(f.at(line)));
}
inline const eTerm* cutScopeTerm(generationFixture& f, const eTerm* goal, std::uint32_t line = 16) {
  regionGuard guard(eTree::fileRegion());
  return mkTerm::cutscope(eFormulaInfo::_new(f.at(line)), goal);
}

// A functor over argument types, not yet in a domain.
inline eFunctorInfo* functorOf(generationFixture& f, std::u16string_view name,
                               const std::vector<const eTypeExpression*>& types) {
  regionGuard guard(eTree::fileRegion());
  eArrowTypeInfo* arrow =
      eArrowTypeInfo::_new(f.at(1), basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_c);
  const eTypeExpression* type = mkTypeExpression::arrowtype(
      arrow,
      eTypeExpressionList::_fixed(mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types))),
      mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
  return eFunctorInfo::_new(f.at(1), static_cast<std::int32_t>(types.size()), name, &f.scope(), type);
}

// A compound domain of the functors, laid out with their numbers from `first`: its type name and
// the functors' declarations.
struct compoundDomain {
  const eTypeExpression* type;
  std::vector<const eMemberDeclaration*> functors;
};
inline compoundDomain domainOf(generationFixture& f, std::u16string_view name,
                               std::vector<eFunctorInfo*> functors, std::uint32_t first = 1) {
  regionGuard guard(eTree::fileRegion());
  std::vector<const eMemberDeclaration*> declarations;
  for (eFunctorInfo* functor : functors)
    declarations.push_back(
        mkMemberDeclaration::functor(functor, mk_eMemberName(mkName(functor->originalName()))));
  const eTypeExpression* type = mkTypeExpression::compoundtype(
      mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(declarations)), mkTerm::noterm());
  eDomainInfo* domain = eDomainInfo::_new_compound(f.at(2), 0, eTree::fileRegion().copyText(name), &f.scope(),
                                                   type, static_cast<std::int32_t>(functors.size()), {});
  const eMemberDeclaration* declaration = f.declareDomain(domain, name);
  for (std::size_t i = 0; i < functors.size(); ++i) {
    functors[i]->setDomain(declaration);
    functors[i]->calculateFunctor(*domain, static_cast<basicTypes::functorValue>(first + i));
  }
  return {f.typeName(name), declarations};
}

// The functor applied to the arguments, typed as its domain.
inline const eTerm* applyFunctor(generationFixture& f, const eMemberDeclaration* functor,
                                 const eTypeExpression* type, std::initializer_list<const eTerm*> arguments) {
  regionGuard guard(eTree::fileRegion());
  eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(18));
  selector->setMemberDeclaration(functor);
  const eTerm* applied = mkTerm::namedterm(
      eTermInfo::_new(f.at(18)), mkScopeExprOpt::noscope(),
      mk_eSelector(selector, mkName(static_cast<eFunctorInfo*>(functor->info)->originalName())));
  eApplicationInfo* info = eApplicationInfo::_new(f.at(18));
  info->setType(type);
  info->setContextType(type);
  return mkTerm::termapplication(info, applied, mkList<eTerm>(arguments));
}

} // namespace cvx::compiler::Generation::testing
