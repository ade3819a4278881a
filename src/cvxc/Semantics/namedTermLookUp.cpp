// The look-up of a named term in a clause: the identifier is made from the name and the walk's
// state (how many arguments it is applied to, whether a value or a goal is wanted, whether the
// clause belongs to an object member), the scopes' look-up yields the candidates in order, and
// filters drop what the use cannot mean: properties of the wrong access variant, object members
// reached through a class the implementation does not inherit, built-in predicates that cannot be
// values. A filter that leaves nothing is reported. Then the term takes its final shape.
#include "cvxc/Semantics/clauseTermLinker.h"
#include "cvxc/Semantics/scopeLinker.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eSharedReports.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <algorithm>
#include <vector>

namespace cvx::compiler::scopeLinker {

using namespace eTree;
using S = eScope;

namespace {

// The candidates that `keep` accepts, in order. The common case, where it accepts them all, hands
// the list back without copying it.
template <class Keep> declSubstList kept(declSubstList candidates, Keep keep) {
  candidates.filter([&](const declSubstEntry& candidate) { return keep(candidate.declaration); });
  return candidates;
}

const ePropertyInfo* propertyOf(const eMemberDeclaration* member) {
  return is<eMemberDeclaration::property>(member) ? dynamic_cast<const ePropertyInfo*>(member->info)
                                                  : nullptr;
}

eMemberKind memberKindOf(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::predicate>(member)) return as<eMemberDeclaration::predicate>(member).memberKind;
  if (is<eMemberDeclaration::property>(member)) return as<eMemberDeclaration::property>(member).memberKind;
  return eMemberKind::classmember;
}

std::optional<basicTypes::speciallyHandledPredicates> specialKindOf(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::predicate>(member)) return std::nullopt;
  const auto* predicate = member->info->asPredicateInfo();
  return predicate ? predicate->speciallyHandledPredicateOpt() : std::nullopt;
}

// A reserved term, or a specially handled predicate other than the four that may be values.
bool isBuiltInPredicateDisabledAsPointer(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::reservedterm>(member)) return true;
  const auto special = specialKindOf(member);
  using P = basicTypes::speciallyHandledPredicates;
  return special && *special != P::failpredicate && *special != P::succeedpredicate &&
         *special != P::errorexitpredicate && *special != P::comparepredicate;
}

bool hasEmptyArrowArguments(const eMemberDeclaration* member, bool withoutReturn) {
  const eTypeExpression* type = eTools::_getMemberType(member);
  if (!type || !is<eTypeExpression::arrowtype>(type)) return false;
  if (withoutReturn &&
      !is<eTypeExpression::notypeexpression>(as<eTypeExpression::arrowtype>(type).returnType))
    return false;
  const std::optional<eList<eTypeExpression>> arguments = eTools::_tryGetArguments_arrowType(type);
  return arguments && arguments->empty();
}

// Names the program writes start with a letter; a name that starts with "_" is one the compiler
// generated, whose predicate the member semantics generates too. A generated call is looked up
// without a report: while a generator of those predicates is still missing, the call keeps no
// candidates instead of blaming the program.
S::reportError reportOf(const basicTypes::cursor& at, eText name, const eClauseInfo* clause) {
  if (!name.empty() && name[0] == u'_') return S::reportError::silent();
  // A forwarding clause of a delegation names the object delegated to, whose fault was reported
  // where the delegation names it.
  if (clause && clause->isDelegate()) return S::reportError::silent();
  return S::reportError::reporterror(at, name);
}

// The marks the linker keeps with a kept answer.
constexpr std::uint8_t classified = 1, holdsProperty = 2, holdsFactVariable = 4, holdsBuiltInNoValue = 8,
                       holdsObjectOnly = 16;

// A constructor or an object member: what a qualifier reaches only from an implementation that
// inherits its class.
bool isObjectOnly(const eMemberDeclaration* member) {
  return is<eMemberDeclaration::constructor>(member) ||
         ((is<eMemberDeclaration::predicate>(member) || is<eMemberDeclaration::property>(member)) &&
          memberKindOf(member) == eMemberKind::objectmember);
}

// The answer whose candidates a kept answer holds whole: a lasting one outlives the window, and
// what is derived from it serves every window.
const lookUpMemo::answer& sourceOf(const lookUpMemo::answer& kept) {
  return kept.lasting ? *kept.lasting : kept;
}

// What the linker derives once from the candidates of a kept answer (the answer's marks).
std::uint8_t marksOf(const lookUpMemo::answer& answer) {
  const lookUpMemo::answer& kept = sourceOf(answer);
  if (kept.marks & classified) return kept.marks;
  std::uint8_t marks = classified;
  for (const declSubstEntry& candidate : kept.candidates()) {
    if (is<eMemberDeclaration::property>(candidate.declaration)) marks |= holdsProperty;
    if (is<eMemberDeclaration::factvariable>(candidate.declaration)) marks |= holdsFactVariable;
    if (isBuiltInPredicateDisabledAsPointer(candidate.declaration)) marks |= holdsBuiltInNoValue;
    if (isObjectOnly(candidate.declaration)) marks |= holdsObjectOnly;
  }
  return kept.marks = marks;
}

} // namespace

S::isObjectKind clauseTermLinker::objectKindOf(const eClauseInfo* clause) {
  if (!clause) return S::isObjectKind::nomatterisobject;
  const eMemberDeclaration* member = clause->_tryGetMemberDeclaration();
  // A constructor's clauses run on the object they construct.
  if (!member || eTools::is_ObjectMember(member) || is<eMemberDeclaration::constructor>(member))
    return S::isObjectKind::nomatterisobject;
  return S::isObjectKind::classkind;
}

S::lookUpKind clauseTermLinker::lookUpKindOf(const eNamedTermInfo* selector) const {
  if (!factTerms_.empty() && factTerms_.contains(selector))
    return S::lookUpKind::factdbfunctor(selector->isFactVariableOrPropertyAssign()
                                            ? S::factDBFunctorKind::factvaronly
                                            : S::factDBFunctorKind::usualfact);
  return S::lookUpKind::nodomain(isExpression_ ? S::returnKind::returnsvalue : S::returnKind::returnsvoid,
                                 currentArity_ == noArity ? S::parenthesesKind::noparentheses
                                                          : S::parenthesesKind::haveparentheses,
                                 objectKind());
}

void clauseTermLinker::linkScopeQualification(const eScopeExprOpt* scope, const basicTypes::cursor& at) {
  if (is<eScopeExprOpt::scope>(scope))
    link_eScopeExpr_toClassOrInterface(context_, as<eScopeExprOpt::scope>(scope).expr, &at, false);
}

void clauseTermLinker::checkForbiddenCall(const eSelector* selector) {
  if (currentArity_ == 0 && selector->name.text == u"finalize")
    messageMgr::errorAndContinue(selector->info->_getCursor(), message::predicatecannotbecalleddirectly(
                                                                   std::u16string(selector->name.text)));
}

const eTerm* clauseTermLinker::_visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                                const eSelector* selector) {
  linkScopeQualification(scope, info->_getCursor());
  checkForbiddenCall(selector);
  eNamedTermInfo* selectorInfo = selector->info;
  const lookUpIdent ident{selector->name.symbol, currentArity_, lookUpKindOf(selectorInfo),
                          reportOf(selectorInfo->_getCursor(), selector->name.text, clauseInfo_)};
  const propertyFilterKind filter =
      isExpression_ ? propertyFilterKind::pfk_readonly : propertyFilterKind::pfk_writeonly;
  // Accelerate the common case: the candidates kept for the name, all of them meant, become the
  // list kept with them.
  const lookUpMemo::answer* kept = keptCandidatesOf(scope, ident);
  if (kept && passesEveryFilter(*kept, scope, filter)) {
    if (marksOf(*kept) & holdsFactVariable)
      selectorInfo->declSubstList(listOfKept(*kept));
    else
      selectorInfo->declSubstList_withoutFactVariable(listOfKept(*kept));
    return namedTermOrApplication(info, scope, selector);
  }
  declSubstList values =
      filterBuiltInsAsValues(info, selector->name.text, candidatesOf(scope, ident, filter, kept));
  const auto dropped = [&](const declSubstEntry& e) { return !passesPropertyFilter(e.declaration, filter); };
  if (is<eScopeExprOpt::noscope>(scope) && std::any_of(values.begin(), values.end(), dropped)) {
    declSubstList result = filterExtraProperties(values, filter);
    reportEmptiedAssignment(selectorInfo, values, result, scope, selector->name.text);
    values = std::move(result);
  }
  selectorInfo->declSubstList(context_.candidateLists.listOf(values));
  return namedTermOrApplication(info, scope, selector);
}

// The answer an open look-up window keeps for the name, with the look-up's reports made: the search
// from the current scope for a name without qualifier, the search of the qualifier's scope for a
// qualified one (what lookUpInScope finds). Null where no window keeps the answer, and where the
// qualifier's scope has type parameters: its search takes a substitution, and the constructors of
// an inherited class take the implementation's.
const lookUpMemo::answer* clauseTermLinker::keptCandidatesOf(const eScopeExprOpt* scope,
                                                             const lookUpIdent& ident) {
  if (is<eScopeExprOpt::noscope>(scope)) {
    eScopeSupport* support = currentScope_ ? currentScope_->_scopeSupport() : nullptr;
    return support ? support->_lookUpDS_kept(ident) : nullptr;
  }
  const eScopeExpr* expr = as<eScopeExprOpt::scope>(scope).expr;
  eScope* bound = lookUpScope(expr);
  eScopeSupport* support = bound ? bound->_scopeSupport() : nullptr;
  if (!support || bound->arity() != 0 || !expr->parameters.empty()) return nullptr;
  return support->_lookUpDS_qualified_kept(ident);
}

// Whether neither the filter of built-ins as values nor the property filter of a name without
// qualifier drops a candidate (so that neither reports anything either). A qualified name passes
// only without properties, constructors and object members, which its own filter judges by where
// the clause is (filterObjectMembers).
bool clauseTermLinker::passesEveryFilter(const lookUpMemo::answer& kept, const eScopeExprOpt* scope,
                                         propertyFilterKind filter) const {
  const bool asValue = currentArity_ == noArity && isExpression_;
  const std::uint8_t marks = marksOf(kept);
  if (!is<eScopeExprOpt::noscope>(scope) && (marks & (holdsProperty | holdsObjectOnly))) return false;
  if (!(marks & holdsProperty) && !(asValue && (marks & holdsBuiltInNoValue))) return true;
  return std::all_of(kept.candidates().begin(), kept.candidates().end(),
                     [&](const declSubstEntry& candidate) {
                       return !(asValue && isBuiltInPredicateDisabledAsPointer(candidate.declaration)) &&
                              passesPropertyFilter(candidate.declaration, filter);
                     });
}

// The kept candidates as the list a named term keeps, made once per region: a list serves every
// holder its region outlives until that region is released. One of the run or the file region is
// kept with the lasting answer too, and serves the named terms of every later window (of every
// implementation of the file, or of every file); one of a region that ends with the implementation
// stays with the window's answer, which does not outlive it.
eList<declSubst> clauseTermLinker::listOfKept(const lookUpMemo::answer& kept) {
  const eRegion& holder = currentRegion();
  if (kept.lasting)
    if (const eList<declSubst>* list = kept.lasting->listServing(holder)) return *list;
  if (const eList<declSubst>* list = kept.listServing(holder)) return *list;
  const candidateListCache::placedList made = context_.candidateLists.placedListOf(kept.candidates());
  kept.keepList(made.list, made.region);
  if (kept.lasting && (made.region == &runRegion() || made.region == &fileRegion()))
    kept.lasting->keepList(made.list, made.region);
  return made.list;
}

// The candidates of the name after the qualified name's filter; the look-up is the kept answer
// where there is one (see keptCandidatesOf).
declSubstList clauseTermLinker::candidatesOf(const eScopeExprOpt* scope, const lookUpIdent& ident,
                                             propertyFilterKind filter, const lookUpMemo::answer* kept) {
  if (is<eScopeExprOpt::noscope>(scope)) {
    if (kept) return kept->candidates();
    eScopeSupport* support = currentScope_ ? currentScope_->_scopeSupport() : nullptr;
    return support ? support->_lookUpDS(typeSubstitution::null(), ident) : declSubstList{};
  }
  const eScopeExpr* expr = as<eScopeExprOpt::scope>(scope).expr;
  const declSubstList found = kept ? kept->candidates() : lookUpInScope(ident, expr);
  const declSubstList filtered = filterObjectMembers(found, expr, filter);
  reportUndeclaredQualified(found, filtered, expr, ident, filter);
  return filtered;
}

// A qualifier whose type arguments its scope does not take (c219 when it was linked) names no
// scope to look in.
eScope* clauseTermLinker::lookUpScope(const eScopeExpr* scope) const {
  if (isLookUpFromCurrentScope(scope)) {
    const std::uint32_t written = scope->parameters.size();
    return written == 0 || written == currentScope_->arity() ? currentScope_ : nullptr;
  }
  eScope* bound = scope->info->_tryGetScope();
  if (!bound) return nullptr;
  eScopeSupport* support = bound->_scopeSupport();
  if (support && support->site()->_scopeErrorFlag()) return nullptr;
  return bound;
}

bool clauseTermLinker::isLookUpFromCurrentScope(const eScopeExpr* scope) const {
  if (!currentScope_ || scope->name.symbol != currentScope_->name()) return false;
  if (eTools::isEqual_eNamespace(scope->namespacePath, currentScope_->eNamespace())) return true;
  if (!scope->namespacePath.empty()) return false;
  if (eTools::isRootNamespace(currentScope_->eNamespace())) return true;
  if (!currentScope_->isImplement()) return false;
  eScope* bound = scope->info->_tryGetScope();
  return bound == currentScope_ ||
         (bound && bound->isClass() &&
          eTools::isEqual_eNamespace(bound->eNamespace(), currentScope_->eNamespace()));
}

declSubstList clauseTermLinker::lookUpInScope(const lookUpIdent& ident, const eScopeExpr* expr) {
  eScope* scope = lookUpScope(expr);
  eScopeSupport* support = scope ? scope->_scopeSupport() : nullptr;
  if (!support) return {};
  typeSubstitution* substitution = scope->_getTypeSubstitution(expr->parameters);
  return adjustBaseScope(support->_lookUpDS_qualified(substitution, ident), scope, expr, ident);
}

declSubstList clauseTermLinker::adjustBaseScope(declSubstList candidates, eScope* scope,
                                                const eScopeExpr* expr, const lookUpIdent& ident) const {
  if (!expr->parameters.empty() || ident.kind.kind != S::lookUpKind::Kind::nodomain ||
      ident.kind.returns != S::returnKind::returnsvoid ||
      ident.kind.parentheses != S::parenthesesKind::haveparentheses || scope->arity() == 0 ||
      !currentScope_ || !currentScope_->isImplement())
    return candidates;
  const auto* implementation =
      static_cast<eClassImplementationScope*>(currentScope_->_isClassImplementation());
  const eScopeExpr* inherited = nullptr;
  implementation->_getInheritedClass_nd([&](const eScopeExpr* candidate) {
    if (candidate->info->_tryGetScope() != scope) return true;
    inherited = candidate;
    return false;
  });
  if (!inherited) return candidates;
  for (declSubstEntry& candidate : candidates)
    if (is<eMemberDeclaration::constructor>(candidate.declaration))
      candidate.substitution = scope->_getTypeSubstitution(inherited->parameters);
  return candidates;
}

bool clauseTermLinker::passesPropertyFilter(const eMemberDeclaration* member,
                                            propertyFilterKind filter) const {
  const ePropertyInfo* property = propertyOf(member);
  if (!property) return true;
  if (filter == propertyFilterKind::pfk_readonly) return property->isReadOnly();
  if (!property->isReadOnly()) return true;
  // A get variant called as the callee of an application: its value is a predicate.
  const eTypeExpression* type = property->_getType();
  return visitingCallee_ && type && is<eTypeExpression::arrowtype>(type);
}

declSubstList clauseTermLinker::filterExtraProperties(const declSubstList& candidates,
                                                      propertyFilterKind filter) const {
  return kept(candidates,
              [&](const eMemberDeclaration* member) { return passesPropertyFilter(member, filter); });
}

declSubstList clauseTermLinker::filterObjectMembers(const declSubstList& candidates, const eScopeExpr* scope,
                                                    propertyFilterKind filter) const {
  if (eClassImplementation* implementation =
          currentScope_ ? currentScope_->_isClassImplementation() : nullptr) {
    const auto* concrete = static_cast<eClassImplementationScope*>(implementation);
    // A scope name that did not resolve (reported already) names neither.
    eScope* named = eTools::_tryGetScopeFromScopeExpr(scope);
    eScope* ownClass = concrete->_tryGetClassDeclaration();
    if (named && (concrete->isInheritedClass(named) || named == ownClass))
      return filterExtraProperties(candidates, filter);
  }
  return kept(candidates, [&](const eMemberDeclaration* member) {
    if (is<eMemberDeclaration::predicate>(member)) return memberKindOf(member) != eMemberKind::objectmember;
    if (is<eMemberDeclaration::constructor>(member)) return false;
    if (is<eMemberDeclaration::property>(member))
      return passesPropertyFilter(member, filter) && memberKindOf(member) != eMemberKind::objectmember;
    return true;
  });
}

declSubstList clauseTermLinker::filterBuiltInsAsValues(eTermInfo* info, eText text,
                                                       declSubstList candidates) {
  if (currentArity_ != noArity || !isExpression_ || candidates.empty()) return candidates;
  declSubstList result = kept(std::move(candidates), [](const eMemberDeclaration* member) {
    return !isBuiltInPredicateDisabledAsPointer(member);
  });
  if (result.empty())
    messageMgr::errorAndContinue(info->_getCursor(), message::undeclaredidentifier(std::u16string(text)));
  return result;
}

void clauseTermLinker::reportUndeclaredQualified(const declSubstList& before, const declSubstList& after,
                                                 const eScopeExpr* scope, const lookUpIdent& ident,
                                                 propertyFilterKind filter) const {
  if (before.empty() || !after.empty()) return;
  const eMemberDeclaration* first = before[0].declaration;
  if (const ePropertyInfo* property = propertyOf(first);
      property && ident.report.reports() && !passesPropertyFilter(first, filter)) {
    eTools::reportUndeclaredPropertyByFlow(ident.report.position, mkScopeExprOpt::scope(scope), *property);
    return;
  }
  if (eScope* bound = scope->info->_tryGetScope())
    if (eScopeSupport* support = bound->_scopeSupport()) support->lookUpErrorReport_qualified(ident);
}

void clauseTermLinker::reportEmptiedAssignment(const eNamedTermInfo* selector, const declSubstList& before,
                                               const declSubstList& after, const eScopeExprOpt* scope,
                                               eText text) const {
  if (before.empty() || !after.empty()) return;
  if (const ePropertyInfo* property = propertyOf(before[0].declaration)) {
    eTools::reportUndeclaredPropertyByFlow(selector->_getCursor(), scope, *property);
    return;
  }
  const std::u16string owner = currentScope_ ? currentScope_->_message() : std::u16string();
  messageMgr::errorAndContinue(selector->_getCursor(),
                               message::undeclaredfactvariable(owner + u"::" + std::u16string(text)));
}

const eTerm* clauseTermLinker::namedTermOrApplication(eTermInfo* info, const eScopeExprOpt* scope,
                                                      const eSelector* selector) {
  const auto* node = visitedAs<eTerm::namedterm>(visiting_, info);
  const eTerm* named = node && node->scope == scope && node->selector == selector
                           ? visiting_
                           : mkTerm::namedterm(info, scope, selector);
  const eList<declSubst> candidates = selector->info->declSubstList();
  if (currentArity_ != noArity || candidates.empty()) return named;
  const eMemberDeclaration* first = candidates[0]->declaration;
  const auto applied = [&] {
    return mkTerm::termapplication(eApplicationInfo::_new(info->_getCursor()), named, {});
  };
  if (is<eMemberDeclaration::functor>(first) && hasEmptyArrowArguments(first, false)) return applied();
  const bool callable = is<eMemberDeclaration::predicate>(first) ||
                        is<eMemberDeclaration::constructor>(first) || is<eMemberDeclaration::fact>(first);
  if (isExpression_ || !callable || !hasEmptyArrowArguments(first, true)) return named;
  using P = basicTypes::speciallyHandledPredicates;
  const auto special = specialKindOf(first);
  if (special == P::failpredicate) return mkTerm::failterm(eBaseTermInfo::_new(info->_getCursor()));
  if (special == P::succeedpredicate)
    return mkTerm::succeedterm(eSucceedTermInfo::_new_userDefined(info->_getCursor()));
  return applied();
}

} // namespace cvx::compiler::scopeLinker
