// The members of two scopes that share a name, as pairs (member of the first scope, member of the
// second). The members whose name the other scope has too are sorted by name (ordinal comparison of
// the UTF-16 code units, so that letter case matters and the order does not depend on a locale),
// then the two sorted lists are merged, so that only members of equal names meet. Domains meet only
// domains and other members only other members; a member that the names table still holds back
// (delayed until its declaration can be linked) meets every homonymous member of the other scope.
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eYield.h"

#include <vector>

namespace cvx::compiler::conflictChecker {

using eTree::eMemberDeclaration;
using eTree::eScope;
using memberList = std::vector<const eMemberDeclaration*>;
using pairYield = eTree::eYield<const eMemberDeclaration*, const eMemberDeclaration*>;

// Negative, zero or positive as the name of `a` sorts before, with or after that of `b`.
int compareMemberNames(const eMemberDeclaration* a, const eMemberDeclaration* b);
// The members in the given order, sorted stably by name.
memberList _getSortedMemberList(memberList members);

// Which pairs of one name the caller wants: every pair, or only those in which not both members
// are predicates, constructors or reserved terms (such pairs never clash by use, and a scope may
// hold very many overloads of one name).
enum class pairsWanted : bool { all, notBothPredicates };

// Every pair of homonymous members of two sorted lists: for each name, each member of the first
// list's run with each member of the second list's run, in list order.
void _getHomonymousPairs(const memberList& first, const memberList& second, pairsWanted wanted,
                         pairYield yield);
// The homonymous pairs of two scopes.
void getHomonymousPairs(eScope* first, eScope* second, pairsWanted wanted, pairYield yield);

} // namespace cvx::compiler::conflictChecker
