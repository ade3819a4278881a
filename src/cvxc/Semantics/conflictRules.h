// The rules for members that share a name in one scope: which pairs conflict (by member kind,
// arity, function-ness, the read-only flag of properties and constants that stand for a type
// name), in which positions a member may be used, and the c240 report with its "See also". The
// name tables ask checkConflicts before they add a member and checkConflicts_domains before they
// add a domain; the scope look-up filters its candidates with isValidUsage.
#pragma once

#include "cvxc/eTree/Scope/eScope/conflictHooks.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cvx::compiler::conflictChecker {

using eTree::eMemberDeclaration;
using eTree::eScope;

enum class memberKind : std::uint8_t {
  const_ = 1,
  factvar,
  functor0,
  functorn,
  fact0,
  factn,
  predicate0,
  predicaten,
  function,
  constr0,
  constrn,
  domain,
  property
};

// The four positions a name can take: alone as a value, alone as a goal, with arguments as a
// value, with arguments as a goal.
struct memberUsage {
  bool valueNoParentheses;
  bool goalNoParentheses;
  bool valueWithParentheses;
  bool goalWithParentheses;
};

memberKind _getMemberKind(const eMemberDeclaration* member);
memberKind _getMemberKind(const eMemberDeclaration* member, std::uint32_t arity);
memberUsage _getMemberUsage(memberKind kind);
// The (return kind, parentheses kind) pairs a usage admits, in the order of its fields.
std::vector<std::pair<eScope::returnKind, eScope::parenthesesKind>>
memberUsage2lookUpKinds(memberUsage usage);
bool isFunction(const eMemberDeclaration* member);
bool isValidUsage(const eMemberDeclaration* member, eScope::returnKind returns,
                  eScope::parenthesesKind parentheses);

bool isHomonymousMembers(const eMemberDeclaration* a, const eMemberDeclaration* b);
// `first` is the member being added, `second` the one already there.
bool isHomonymousConflict(const eMemberDeclaration* first, const eMemberDeclaration* second);
bool isUsageHomonymousConflict(const eMemberDeclaration* first, const eMemberDeclaration* second);
bool isHomonymousConflict_ByKindAndArity(memberKind k1, memberKind k2, std::uint32_t a1, std::uint32_t a2);
// The property information of a property declaration; null for every other member.
const eTree::ePropertyInfo* propertyInfo(const eMemberDeclaration* member);
// Whether a property (get or set variant, as `property` says) and another homonymous member would
// be confused in use.
bool isHomonymousConflict_forProperty(const eTree::ePropertyInfo& property, const eMemberDeclaration* other);
bool isFactDbConstant(const eMemberDeclaration* member);
bool isFactFunctor(const eMemberDeclaration* member);

// c240 at `first` with a "See also" at `second`, unless either is a generated property accessor.
void reportNameAlreadyDeclared_IfNeed(const eMemberDeclaration* first, const eMemberDeclaration* second);
// False, with no effect, when either member is a fact functor; otherwise reports and says true.
bool tryReportNameAlreadyDeclared(const eMemberDeclaration* first, const eMemberDeclaration* second);

// The name tables' entries: true when the member may be added; false after the first conflict
// (reported unless exempt), the member's error flag set.
bool checkConflicts(eTree::eScopeSupport& table, const eMemberDeclaration* member);
bool checkConflicts_domains(eTree::eScopeSupport& table, const eMemberDeclaration* domain);

// checkConflicts, checkConflicts_domains and isValidUsage as the scopes' conflict hooks, and the
// test that tells the functor of a fact (and whether the fact is a fact variable).
eTree::conflictHooks conflictRules();

} // namespace cvx::compiler::conflictChecker
