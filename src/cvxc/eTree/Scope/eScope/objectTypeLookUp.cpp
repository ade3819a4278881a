// Object-type look-up: the full look-up from inside each object type's scope under the type's
// substitution, intersected by declaration in the first type's order; the result check over
// effective scopes; the filter of members that an object selector may name.
#include "cvxc/eTree/Scope/eScope/objectTypeLookUp.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/eScope/ambiguousCandidates.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::eTree::scopeObjectTypes {

using lookUpIdent = eScope::lookUpIdent;

namespace {

// Finds the members a selector may name on an object that has several possible types.
// _lookUpInObjectTypes first collects, without reporting, the declarations common to the types,
// then puts the same question with a position and text to the result check, and last filters by
// what an object can select. Diagnostics therefore come once from the merged result and not from
// the search in each type.
lookUpIdent silentIdent(const eSelector* selector, std::uint32_t arity) {
  return {selector->name.symbol, arity, eScope::lookUpKind::nodomainAny(), eScope::reportError::silent()};
}

// Used only after the search has run, so the narrower return kind shapes the diagnostics and does
// not remove candidates.
lookUpIdent reportingIdent(const eSelector* selector, std::uint32_t arity, bool returnsVoid) {
  return {selector->name.symbol, arity,
          eScope::lookUpKind::nodomain(
              returnsVoid ? eScope::returnKind::returnsvoid : eScope::returnKind::returnsvalue,
              eScope::parenthesesKind::nomatterparentheskind, eScope::isObjectKind::nomatterisobject),
          eScope::reportError::reporterror(selector->info->_getCursor(), selector->name.text)};
}

// The full look-up from inside the object type's scope.
declSubstList lookUpInObjectType(const eTypeExpression* type, const lookUpIdent& i) {
  if (!is<eTypeExpression::objecttype>(type))
    messageMgr::internalError(eTools::_getCursor_eTypeExpression(type), u"Expected object type: ",
                              eTools::_typeExpression2Message(type));
  const auto& object = as<eTypeExpression::objecttype>(type);
  eScopeSupport* support = object.scope->_scopeSupport();
  // No support means no candidates, and since the results are intersected, one such type empties
  // the whole answer.
  if (!support) return {};
  return support->_lookUpDS(object.scope->_getTypeSubstitution(object.parameters), i);
}

} // namespace

eScope* _getEffectiveScope(eMemberInfo* info) {
  auto* predicate = dynamic_cast<ePredicateInfo*>(info);
  // Followed to the end of the chain of copies (a chain that came back to itself ends there).
  for (std::size_t steps = 0; predicate && steps < 1u << 20; ++steps) {
    // `info` moves along with `predicate`, so the scope returned is that of the last original
    // reached; a member that is no predicate skips the loop and gives its own scope.
    ePredicateInfo* from = predicate->_tryGetPredicatesFromOriginalInfo();
    if (!from || from == predicate) break;
    predicate = from;
    info = from;
  }
  return info->getOwnScope();
}

// False means only that nothing was found. An ambiguous name is reported and still gives true, so
// the caller goes on with the candidates.
bool lookUpDS_CheckResult(const lookUpIdent& i, const declSubstLList& list) {
  if (list.empty()) return false;
  if (!i.report.reports()) return true;
  // Comparing effective scopes makes copies of one interface predicate in two classes count as
  // declared in the same place. The result holds positions in `list`, which the \"See also\" loop
  // uses.
  const smallVector<std::size_t, 4> ambiguous = ambiguousCandidates<eScope*>(
      list.size(), [&](std::size_t k) { return _getEffectiveScope(list[k].declaration->info); },
      isSameLookUpScope);
  if (ambiguous.empty()) return true;
  messageMgr::errorAndContinue(i.report.position, message::usingambiguousname(std::u16string(i.report.text)));
  for (std::size_t k : ambiguous) messageMgr::seeAlso(list[k].declaration->info->_getCursor());
  return true;
}

declSubstLList _lookUpInObjectTypes2(eList<eTypeExpression> types, const lookUpIdent& i) {
  if (types.empty()) return {};
  // From the last type to the first: each earlier type keeps, in its own order, the members that
  // the later types have too, and puts its substitution in front.
  declSubstLList merged;
  // The last type's members start with one substitution each; with a single type the loop below
  // does not run and this is the answer.
  for (const declSubstEntry& e : lookUpInObjectType(types[types.size() - 1], i))
    merged.push_back({e.declaration, {e.substitution}});
  // The test comes before the decrement because k is unsigned: with three types k is 1, then 0,
  // and then the loop ends.
  for (std::uint32_t k = types.size() - 1; k-- > 0;) {
    declSubstLList next;
    // The earlier type drives the outer loop, which gives its order. If the first type finds f, g
    // and the second g, h, f, the result is f, g, each with the first type's substitution before
    // the second's.
    for (const declSubstEntry& e : lookUpInObjectType(types[k], i)) {
      for (const declSubstL& m : merged) {
        // Members match by declaration, not by name: two types that each declare their own f have
        // nothing in common here.
        if (m.declaration != e.declaration) continue;
        declSubstL joined{e.declaration, {e.substitution}};
        joined.substitutions.insert(joined.substitutions.end(), m.substitutions.begin(),
                                    m.substitutions.end());
        next.push_back(std::move(joined));
        // One match is enough; going on would enter the member again if `merged` held its
        // declaration twice.
        break;
      }
    }
    merged = std::move(next);
  }
  return merged;
}

// Constructors pass whatever the use is, predicates only as object members, and properties must
// also fit the use made of them. Every other kind of member is refused.
bool isObjectSelectable(const eNamedTermInfo& use, const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::predicate>(member))
    return as<eMemberDeclaration::predicate>(member).memberKind == eMemberKind::objectmember;
  if (is<eMemberDeclaration::constructor>(member)) return true;
  if (is<eMemberDeclaration::property>(member)) {
    if (as<eMemberDeclaration::property>(member).memberKind != eMemberKind::objectmember) return false;
    auto* property = dynamic_cast<ePropertyInfo*>(member->info);
    return property && property->isPropertyForSelector(use);
  }
  return false;
}

message::message _getNotObjectSelectableMessage(const eMemberDeclaration* member, std::u16string_view name) {
  if (eTools::is_Fact(member)) return message::illegalobjectqualificationoffact(std::u16string(name));
  if (is<eMemberDeclaration::property>(member) &&
      as<eMemberDeclaration::property>(member).memberKind == eMemberKind::objectmember) {
    eScope* scope = member->info->getOwnScope();
    const std::u16string text =
        (scope ? scope->_message() + u"::" : std::u16string()) + std::u16string(member->name->name.text);
    // In _lookUpInObjectTypes an object property gets here after isObjectSelectable refused it, so
    // the message names the access that is lacking: a read-only one is reported as having no
    // writable property.
    auto* property = dynamic_cast<ePropertyInfo*>(member->info);
    return property && property->isReadOnly() ? message::undeclaredwritableproperty(text)
                                              : message::undeclaredreadableproperty(text);
  }
  return message::objectpredicateorpropertyexpected(std::u16string(name));
}

declSubstLList _lookUpInObjectTypes(eList<eTypeExpression> types, const eSelector* selector,
                                    std::uint32_t arity, bool returnsVoid) {
  declSubstLList all = _lookUpInObjectTypes2(types, silentIdent(selector, arity));
  const lookUpIdent reporting = reportingIdent(selector, arity, returnsVoid);
  // Fails only for an empty list, so all.front() further down has an element to return.
  if (!lookUpDS_CheckResult(reporting, all)) {
    scopeSupport::lookUpErrorReport(reporting, nullptr);
    return {};
  }
  declSubstLList selectable;
  // The filter runs after the ambiguity check, so an ambiguous name is reported even when just one
  // of its candidates can be selected.
  for (const declSubstL& e : all) {
    if (isObjectSelectable(*selector->info, e.declaration)) selectable.push_back(e);
  }
  if (selectable.empty()) {
    const eMemberDeclaration* first = all.front().declaration;
    messageMgr::errorAndContinue(selector->info->_getCursor(),
                                 _getNotObjectSelectableMessage(first, selector->name.text));
    messageMgr::seeAlso(first->info->_getCursor());
  }
  return selectable;
}

} // namespace cvx::compiler::eTree::scopeObjectTypes
