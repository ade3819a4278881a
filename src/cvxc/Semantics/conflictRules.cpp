// The homonym rules: member kinds and their usages, the ordered kind-by-kind decision (one-kind
// pairs by kind, others by usage), the property rule and fact-database constants, the checks the
// name tables run before adding a member, and the c240 report.
#include "cvxc/Semantics/conflictRules.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/eScope/conflictHooks.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"

namespace cvx::compiler::conflictChecker {

using namespace eTree;
using K = memberKind;

namespace {

std::uint32_t arityOf(const eMemberDeclaration* member) {
  return static_cast<std::uint32_t>(member->info->getArity());
}

// The usage of each kind, in the order of memberKind.
constexpr memberUsage usageTable[] = {
    {true, false, false, false},  // const
    {true, false, true, true},    // factvar
    {true, false, true, false},   // functor0
    {false, false, true, false},  // functorn
    {true, true, true, true},     // fact0
    {false, false, true, true},   // factn
    {true, true, false, true},    // predicate0
    {true, false, false, true},   // predicaten
    {true, false, true, false},   // function
    {true, true, true, true},     // constr0
    {true, false, true, true},    // constrn
    {false, false, false, false}, // domain
    {true, false, true, true},    // property
};

// Functions and constructors count as predicate kinds here, so any pair of them is decided as one
// kind and never reaches the usage table.
bool isPredicateKindType(K k) {
  return k == K::predicate0 || k == K::predicaten || k == K::function || k == K::constr0 || k == K::constrn;
}
bool isFunctorKindType(K k) {
  return k == K::functor0 || k == K::functorn;
}

// One kind: equal kinds, (functor0, functorn) and (fact0, factn) in this order only, or two
// predicate kinds.
bool isOneKindType(K k1, K k2) {
  // The order of the arguments matters for facts: (fact0, factn) is one kind and conflicts, while
  // (factn, fact0) goes to the usage rule, where the differing arities leave no conflict. For
  // functors both orders end without a conflict.
  return k1 == k2 || (k1 == K::functor0 && k2 == K::functorn) || (k1 == K::fact0 && k2 == K::factn) ||
         (isPredicateKindType(k1) && isPredicateKindType(k2));
}

// `k` is the first member's kind and stands for the pair. Predicate kinds, functors and factn may
// be repeated freely, even with equal arity; domains clash only at the same arity, so arities 1
// and 2 coexist.
bool isHomonymousOneKindConflict(K k, std::uint32_t a1, std::uint32_t a2) {
  if (isPredicateKindType(k) || isFunctorKindType(k) || k == K::factn) return false;
  if (k == K::domain) return a1 == a2;
  return true; // const, factvar, fact0, property
}

// Without parentheses a use cannot be told apart by arity; with parentheses it can.
bool isUsageConflict(memberUsage u1, memberUsage u2, std::uint32_t a1, std::uint32_t a2) {
  // A shared use without parentheses decides at once, whatever the arities. A factn and a
  // predicaten share only the goal with parentheses, so they clash at arities 2 and 2 but not at 2
  // and 3. A domain has no usage at all and never clashes by this rule.
  if (u1.valueNoParentheses && u2.valueNoParentheses) return true;
  if (u1.goalNoParentheses && u2.goalNoParentheses) return true;
  return a1 == a2 && ((u1.valueWithParentheses && u2.valueWithParentheses) ||
                      (u1.goalWithParentheses && u2.goalWithParentheses));
}

} // namespace

// Null means either another kind of member or an info object of another class; in both cases the
// caller goes on to its next rule.
const ePropertyInfo* propertyInfo(const eMemberDeclaration* member) {
  return is<eMemberDeclaration::property>(member) ? dynamic_cast<const ePropertyInfo*>(member->info)
                                                  : nullptr;
}

// A property is treated as the accessors it stands for: a read-only one clashes with a function
// without arguments, any other with a non-function predicate of one argument. Two properties clash
// when both are read-only or both are not.
bool isHomonymousConflict_forProperty(const ePropertyInfo& property, const eMemberDeclaration* other) {
  if (is<eMemberDeclaration::factvariable>(other)) return false;
  if (const ePropertyInfo* otherProperty = propertyInfo(other))
    return otherProperty->isReadOnly() == property.isReadOnly();
  if (is<eMemberDeclaration::predicate>(other))
    return property.isReadOnly() ? arityOf(other) == 0 && isFunction(other)
                                 : arityOf(other) == 1 && !isFunction(other);
  if (is<eMemberDeclaration::constructor>(other) && !property.isReadOnly()) return arityOf(other) == 1;
  // The remaining kinds go by usage, with the property at arity 0. A constant clashes because both
  // allow a value without parentheses; a functorn does not, as it needs parentheses and its arity
  // is not 0.
  return isHomonymousConflict_ByKindAndArity(K::property, _getMemberKind(other), 0, arityOf(other));
}

namespace {

// Only the two opposite pairs are refused. Any other return kind, on either side, fits everything,
// and the parentheses comparison below works the same way.
bool compareReturnKind(eScope::returnKind member, eScope::returnKind requested) {
  using R = eScope::returnKind;
  return !((member == R::returnsvoid && requested == R::returnsvalue) ||
           (member == R::returnsvalue && requested == R::returnsvoid));
}
bool compareParenthesesKind(eScope::parenthesesKind member, eScope::parenthesesKind requested) {
  using P = eScope::parenthesesKind;
  return !((member == P::noparentheses && requested == P::haveparentheses) ||
           (member == P::haveparentheses && requested == P::noparentheses));
}

bool hasEllipsis(const eMemberDeclaration* member) {
  const eEllipsisType* ellipsis = eTools::_tryGetEllipsisType_arrowType(member->info->_getType());
  return ellipsis && is<eEllipsisType::ellipsis>(ellipsis);
}

// With an ellipsis only the name is shown. Otherwise the short local form is used only when both
// members are local, since a member from elsewhere needs the fuller text to be recognised.
std::u16string _predicate2Message(const eMemberDeclaration* member, bool bothLocal) {
  if (hasEllipsis(member)) return eTools::_memberOnlyName2Message(member);
  return bothLocal ? eTools::_localMember2Message(member) : eTools::_member2Message(member);
}

template <class Enumerate, class Conflict>
bool checkAgainst(const eMemberDeclaration* member, Enumerate enumerate, Conflict conflict) {
  bool clear = true;
  enumerate([&](const eMemberDeclaration* existing) {
    // The new member is passed as the first argument, which matters because the conflict rules are
    // not symmetric. When the report is waived the search goes on; the first clash that is not
    // waived marks the new member as erroneous and stops, so a member gets at most one such error.
    if (!conflict(member, existing) || !tryReportNameAlreadyDeclared(member, existing)) return true;
    member->info->errorFlag(true);
    clear = false;
    return false;
  });
  return clear;
}

} // namespace

bool isFunction(const eMemberDeclaration* member) {
  return is<eMemberDeclaration::predicate>(member) &&
         eTools::_isReturnType_arrowType(member->info->_getType()) != nullptr;
}

memberKind _getMemberKind(const eMemberDeclaration* member) {
  return _getMemberKind(member, arityOf(member));
}

// The arity is a separate argument so that a member can be classified at an arity other than its
// own; the overload above passes the member's own.
memberKind _getMemberKind(const eMemberDeclaration* member, std::uint32_t arity) {
  const bool nullary = arity == 0;
  using D = eMemberDeclaration::Kind;
  switch (static_cast<D>(member->kind)) {
  case D::constant:
    return K::const_;
  case D::predicate:
    // Tested before the arity, so a function without arguments is a function and not a predicate0.
    // The two have different usages: a function can return a value with parentheses, a predicate0
    // cannot.
    if (isFunction(member)) return K::function;
    return nullary ? K::predicate0 : K::predicaten;
  case D::reservedterm:
    return nullary ? K::predicate0 : K::predicaten;
  case D::constructor:
    return nullary ? K::constr0 : K::constrn;
  case D::fact:
    return nullary ? K::fact0 : K::factn;
  case D::factvariable:
    return K::factvar;
  case D::functor:
    return nullary ? K::functor0 : K::functorn;
  case D::domain:
    return K::domain;
  case D::property:
    return K::property;
  }
  // Reached only by a kind value that none of the cases names; it is then treated as predicaten.
  return K::predicaten;
}

memberUsage _getMemberUsage(memberKind kind) {
  // The kinds are numbered from 1, so kind 1 reads row 0. A new kind needs its row at the same
  // place in the table, or every later kind reads a wrong usage.
  return usageTable[static_cast<int>(kind) - 1];
}

std::vector<std::pair<eScope::returnKind, eScope::parenthesesKind>>
memberUsage2lookUpKinds(memberUsage usage) {
  using R = eScope::returnKind;
  using P = eScope::parenthesesKind;
  // Holds up to four pairs, one for each usage flag that is set; a domain gives an empty list.
  std::vector<std::pair<R, P>> kinds;
  if (usage.valueNoParentheses) kinds.emplace_back(R::returnsvalue, P::noparentheses);
  if (usage.goalNoParentheses) kinds.emplace_back(R::returnsvoid, P::noparentheses);
  if (usage.valueWithParentheses) kinds.emplace_back(R::returnsvalue, P::haveparentheses);
  if (usage.goalWithParentheses) kinds.emplace_back(R::returnsvoid, P::haveparentheses);
  return kinds;
}

// The same answer as a search of memberUsage2lookUpKinds, without building the list: every look-up
// asks this of each candidate.
bool isValidUsage(const eMemberDeclaration* member, eScope::returnKind returns,
                  eScope::parenthesesKind parentheses) {
  using R = eScope::returnKind;
  using P = eScope::parenthesesKind;
  const memberUsage usage = _getMemberUsage(_getMemberKind(member));
  // Return kind and parentheses are tested as a pair. A predicaten allows a value without
  // parentheses and a goal with them, so a request for a value with parentheses fails both pairs,
  // although each half occurs in one of them.
  const auto fits = [&](bool allowed, R r, P p) {
    return allowed && compareReturnKind(r, returns) && compareParenthesesKind(p, parentheses);
  };
  return fits(usage.valueNoParentheses, R::returnsvalue, P::noparentheses) ||
         fits(usage.goalNoParentheses, R::returnsvoid, P::noparentheses) ||
         fits(usage.valueWithParentheses, R::returnsvalue, P::haveparentheses) ||
         fits(usage.goalWithParentheses, R::returnsvoid, P::haveparentheses);
}

bool isHomonymousMembers(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  return a->name->name.symbol == b->name->name.symbol;
}

// Recognised by form alone: the constant's value must be a type expression that is a plain type
// name without a scope qualifier. A constant without a value, or with a qualified name, is an
// ordinary constant.
bool isFactDbConstant(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::constant>(member)) return false;
  const auto* constant = dynamic_cast<const eConstantInfo*>(member->info);
  const eTerm* value = constant ? constant->_tryGetValueTerm() : nullptr;
  if (!value || !is<eTerm::typeexpressionterm>(value)) return false;
  const eTypeExpression* type = as<eTerm::typeexpressionterm>(value).type;
  return is<eTypeExpression::typename_>(type) &&
         is<eScopeExprOpt::noscope>(as<eTypeExpression::typename_>(type).name->scope);
}

bool isHomonymousConflict_ByKindAndArity(K k1, K k2, std::uint32_t a1, std::uint32_t a2) {
  // One-kind pairs are decided here before usage is looked at. By usage alone a function and a
  // constructor would clash, as both allow a value without parentheses, yet they may overload each
  // other.
  if (isOneKindType(k1, k2)) return isHomonymousOneKindConflict(k1, a1, a2);
  return isUsageConflict(_getMemberUsage(k1), _getMemberUsage(k2), a1, a2);
}

namespace {

// Predicates, constructors and reserved terms are all of predicate kinds, which never conflict
// with each other: the common case of overloading, decided without looking at the types.
bool arePredicateKinds(const eMemberDeclaration* first, const eMemberDeclaration* second) {
  const auto isPredicateDeclaration = [](const eMemberDeclaration* member) {
    return is<eMemberDeclaration::predicate>(member) || is<eMemberDeclaration::constructor>(member) ||
           is<eMemberDeclaration::reservedterm>(member);
  };
  return isPredicateDeclaration(first) && isPredicateDeclaration(second);
}

} // namespace

// The order of the rules is part of the result: predicate pairs, then properties, then
// fact-database constants, and only then kind and arity. Each special rule overrides the general
// table for the pairs it covers.
bool isHomonymousConflict(const eMemberDeclaration* first, const eMemberDeclaration* second) {
  if (arePredicateKinds(first, second)) return false;
  if (const ePropertyInfo* property = propertyInfo(first))
    return isHomonymousConflict_forProperty(*property, second);
  // The arguments are swapped so that the property is always the subject of the rule; a property
  // and a predicate therefore get the same answer in either order.
  if (const ePropertyInfo* property = propertyInfo(second))
    return isHomonymousConflict_forProperty(*property, first);
  const K k1 = _getMemberKind(first);
  const K k2 = _getMemberKind(second);
  // A fact-database constant may share its name with a predicate, a functor or a domain. An
  // ordinary constant and a predicaten would clash, since both can be used as a value without
  // parentheses.
  const auto conflictsWithFactDbConstant = [](K k) {
    return k == K::const_ || k == K::factvar || k == K::property;
  };
  if (isFactDbConstant(first)) return conflictsWithFactDbConstant(k2);
  if (isFactDbConstant(second)) return conflictsWithFactDbConstant(k1);
  return isHomonymousConflict_ByKindAndArity(k1, k2, arityOf(first), arityOf(second));
}

// This is the condition the name tables pass to checkAgainst; the cheap symbol comparison comes
// first and spares the rules for members of other names.
bool isUsageHomonymousConflict(const eMemberDeclaration* first, const eMemberDeclaration* second) {
  return isHomonymousMembers(first, second) && isHomonymousConflict(first, second);
}

// True for a functor whose info is tied to a fact. Such functors are exempt from the c240 report,
// whichever side of the pair they are on.
bool isFactFunctor(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::functor>(member)) return false;
  const auto* functor = dynamic_cast<const eFunctorInfo*>(member->info);
  return functor && functor->_tryGet_FactInfo() != nullptr;
}

void reportNameAlreadyDeclared_IfNeed(const eMemberDeclaration* first, const eMemberDeclaration* second) {
  // Clashes with internal property predicates are kept silent, but tryReportNameAlreadyDeclared
  // still answers true, so checkAgainst marks the member as erroneous without a message.
  if (scopeSupport::isInternalPropertyPredicate(first) || scopeSupport::isInternalPropertyPredicate(second))
    return;
  const bool bothLocal = first->info->isLocal() && second->info->isLocal();
  first->info->errorAndContinue(first->info->_getCursor(),
                                message::namealreadydeclared(_predicate2Message(first, bothLocal)));
  messageMgr::seeAlso(eTools::_getCursor_eMemberDeclaration(second));
}

// False means the clash is waived and the caller should look at the next member; true means it
// counts, even if no message was written.
bool tryReportNameAlreadyDeclared(const eMemberDeclaration* first, const eMemberDeclaration* second) {
  if (isFactFunctor(first) || isFactFunctor(second)) return false;
  reportNameAlreadyDeclared_IfNeed(first, second);
  return true;
}

bool checkConflicts(eScopeSupport& table, const eMemberDeclaration* member) {
  // The three branches below differ only in which existing members are visited; the conflict rule
  // is the same. Domains are left to checkConflicts_domains.
  const eSymbol name = member->name->name.symbol;
  // Overloads never clash with each other, and neither do functors (by kind and arity a nullary and an
  // n-ary functor are told apart in every use): a new one meets only the name's other members, in
  // the order of all of them, so a name with many overloads or functors costs no more per member
  // than a name with one.
  if (arePredicateKinds(member, member))
    return checkAgainst(
        member, [&](auto visit) { table._getNotOverloadable_nd(name, visit); }, isUsageHomonymousConflict);
  // Leaving out the other functors is right only as long as isHomonymousOneKindConflict accepts
  // all functor pairs. If that rule changes, this enumeration must change with it.
  if (is<eMemberDeclaration::functor>(member))
    return checkAgainst(
        member, [&](auto visit) { table._getNotFunctor_nd(name, visit); }, isUsageHomonymousConflict);
  return checkAgainst(
      member, [&](auto visit) { table._getNonDomain_nd(name, noArity, visit); }, isUsageHomonymousConflict);
}

bool checkConflicts_domains(eScopeSupport& table, const eMemberDeclaration* domain) {
  return checkAgainst(
      domain, [&](auto visit) { table._getDomain_nd(domain->name->name.symbol, noArity, visit); },
      [](const eMemberDeclaration* first, const eMemberDeclaration* second) {
        if (!isHomonymousMembers(first, second)) return false;
        // Called for every homonymous domain met, before the conflict is decided. Domains of
        // arities 1 and 2 with one name are thus noted as overloaded although no error follows, so
        // this line must stay ahead of the return.
        first->info->browse_isOverloadedOrInternalName(true);
        return isHomonymousConflict(first, second);
      });
}

// Bundles the rules as callbacks, so that the holder of the hooks can apply them without calling
// this namespace directly.
conflictHooks conflictRules() {
  conflictHooks hooks;
  hooks.checkConflicts = checkConflicts;
  hooks.checkConflicts_domains = checkConflicts_domains;
  hooks.isValidUsage = isValidUsage;
  // The answer has three states: none when the member is not a functor or has no fact, true when
  // its fact is a fact variable, and false for any other fact. Callers must not read none as
  // false.
  hooks.factOfFunctor = [](const eMemberDeclaration* member) -> std::optional<bool> {
    if (!is<eMemberDeclaration::functor>(member)) return std::nullopt;
    const auto* functor = dynamic_cast<const eFunctorInfo*>(member->info);
    const eFactInfo* fact = functor ? functor->_tryGet_FactInfo() : nullptr;
    return fact ? std::optional<bool>(fact->isFactVariable()) : std::nullopt;
  };
  return hooks;
}

} // namespace cvx::compiler::conflictChecker
