// Grouping by name: one stable sort per scope and list, then a linear merge of the two sorted
// lists; within one name the runs are paired, predicates with predicates only when asked for.
#include "cvxc/Semantics/homonymousPairs.h"

#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eTools/eAccessors.h"

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

namespace cvx::compiler::conflictChecker {

using namespace eTree;

namespace {

eSymbol nameOf(const eMemberDeclaration* member) {
  return member->name->name.symbol;
}

bool isPredicateDeclaration(const eMemberDeclaration* member) {
  return is<eMemberDeclaration::predicate>(member) || is<eMemberDeclaration::constructor>(member) ||
         is<eMemberDeclaration::reservedterm>(member);
}

// The length of the leading run of `list` from `begin` whose names are the symbol `name`.
std::size_t runEnd(const memberList& list, std::size_t begin, eSymbol name) {
  std::size_t end = begin;
  while (end < list.size() && nameOf(list[end]) == name) ++end;
  return end;
}

// The pairs of two runs of one name. With predicates left out, the run of the second list is
// split once into its predicates and the rest, so that a pair of two predicates is never formed
// and many overloads cost no more than their number.
bool pairRuns(std::span<const eMemberDeclaration* const> first,
              std::span<const eMemberDeclaration* const> second, pairsWanted wanted, pairYield yield) {
  if (wanted == pairsWanted::all) {
    for (const eMemberDeclaration* x : first)
      for (const eMemberDeclaration* y : second)
        if (!yield(x, y)) return false;
    return true;
  }
  memberList secondOthers;
  for (const eMemberDeclaration* y : second)
    if (!isPredicateDeclaration(y)) secondOthers.push_back(y);
  for (const eMemberDeclaration* x : first) {
    const bool predicate = isPredicateDeclaration(x);
    for (const eMemberDeclaration* y :
         predicate ? std::span<const eMemberDeclaration* const>(secondOthers) : second)
      if (!yield(x, y)) return false;
  }
  return true;
}

bool mergeSorted(const memberList& first, const memberList& second, pairsWanted wanted, pairYield yield) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < first.size() && j < second.size()) {
    const int order = compareMemberNames(first[i], second[j]);
    if (order < 0) {
      ++i;
    } else if (order > 0) {
      ++j;
    } else {
      const eSymbol name = nameOf(first[i]);
      const std::size_t firstEnd = runEnd(first, i, name);
      const std::size_t secondEnd = runEnd(second, j, name);
      if (!pairRuns(std::span(first).subspan(i, firstEnd - i), std::span(second).subspan(j, secondEnd - j),
                    wanted, yield))
        return false;
      i = firstEnd;
      j = secondEnd;
    }
  }
  return true;
}

} // namespace

int compareMemberNames(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  if (nameOf(a) == nameOf(b)) return 0;
  const eText left = eTools::_getMemberNameName(a);
  const eText right = eTools::_getMemberNameName(b);
  // char16_t is unsigned, so this is the ordinal order of the code units; a prefix sorts first.
  const int order = left.compare(right);
  // Two different symbols with one text cannot be told apart by the text: keep them apart by the
  // symbol, so that runs of one name are runs of one symbol.
  if (order != 0) return order;
  return std::less<>{}(nameOf(a), nameOf(b)) ? -1 : 1;
}

memberList _getSortedMemberList(memberList members) {
  // The order of compareMemberNames over keys that hold each member's name beside it: a comparison
  // reads two keys, not two members and their names (large scopes sort faster).
  struct key {
    eText text;
    eSymbol name;
    const eMemberDeclaration* member;
  };
  std::vector<key> keys;
  keys.reserve(members.size());
  for (const eMemberDeclaration* member : members)
    keys.push_back({eTools::_getMemberNameName(member), nameOf(member), member});
  std::stable_sort(keys.begin(), keys.end(), [](const key& a, const key& b) {
    if (a.name == b.name) return false;
    const int order = a.text.compare(b.text);
    return order != 0 ? order < 0 : std::less<>{}(a.name, b.name);
  });
  for (std::size_t i = 0; i < keys.size(); ++i) members[i] = keys[i].member;
  return members;
}

void _getHomonymousPairs(const memberList& first, const memberList& second, pairsWanted wanted,
                         pairYield yield) {
  mergeSorted(first, second, wanted, yield);
}

namespace {

// The homonymous pairs of the members of two scopes whose names the other scope has too (each
// list in its enumeration order). Only those can form a pair, so only they are sorted, and the
// scopes' name tables tell which they are without reading the others: two large scopes with few
// common names cost about a pass over their tables. A stable sort of the kept members keeps the
// order the full lists would have had.
bool pairsOfKept(memberList first, memberList second, pairsWanted wanted, pairYield yield) {
  if (first.empty() || second.empty()) return true;
  return mergeSorted(_getSortedMemberList(std::move(first)), _getSortedMemberList(std::move(second)), wanted,
                     yield);
}

memberList keptMembers(auto enumerate) {
  memberList members;
  enumerate([&](const eMemberDeclaration* member) {
    members.push_back(member);
    return true;
  });
  return members;
}

} // namespace

void getHomonymousPairs(eScope* first, eScope* second, pairsWanted wanted, pairYield yield) {
  eScopeSupport* a = first->_scopeSupport();
  eScopeSupport* b = second->_scopeSupport();
  if (!a || !b) return;
  const auto nonDomainOf = [](eScopeSupport* s) {
    return [s](eSymbol name) { return s->hasNonDomainNamed(name); };
  };
  const auto domainOf = [](eScopeSupport* s) {
    return [s](eSymbol name) { return s->hasDomainNamed(name); };
  };
  // Non-domain members (the delayed ones among them) with non-domain members.
  if (!pairsOfKept(keptMembers([&](auto v) { a->_getNonDomainNamed_nd(nonDomainOf(b), v); }),
                   keptMembers([&](auto v) { b->_getNonDomainNamed_nd(nonDomainOf(a), v); }), wanted, yield))
    return;
  // Domains with domains.
  if (!pairsOfKept(keptMembers([&](auto v) { a->_getDomainNamed_nd(domainOf(b), v); }),
                   keptMembers([&](auto v) { b->_getDomainNamed_nd(domainOf(a), v); }), wanted, yield))
    return;
  // A delayed member's kind is not settled yet: it meets the homonymous domains too.
  const auto delayedOf = [](eScopeSupport* s) {
    return [s](eSymbol name) {
      bool any = false;
      s->_getDelayedNamed_nd([&](eSymbol n) { return n == name; },
                             [&](const eMemberDeclaration*) { return !(any = true); });
      return any;
    };
  };
  if (!pairsOfKept(keptMembers([&](auto v) { a->_getDelayedNamed_nd(domainOf(b), v); }),
                   keptMembers([&](auto v) { b->_getDomainNamed_nd(delayedOf(a), v); }), wanted, yield))
    return;
  pairsOfKept(keptMembers([&](auto v) { a->_getDomainNamed_nd(delayedOf(b), v); }),
              keptMembers([&](auto v) { b->_getDelayedNamed_nd(domainOf(a), v); }), wanted, yield);
}

} // namespace cvx::compiler::conflictChecker
