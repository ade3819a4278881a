// Sorting a scope's predicates (or facts) by name and arity, then comparing each member with the
// later members of its run. A predicate reported once is never the reference of a comparison; a
// fact's report marks its functor, so a reported fact still serves as a reference.
#include "cvxc/Semantics/localDuplicates.h"

#include "cvxc/Semantics/conflictRules.h"
#include "cvxc/Semantics/flatCounts.h"
#include "cvxc/Semantics/homonymousPairs.h"
#include "cvxc/Semantics/memberConflicts.h"
#include "cvxc/Semantics/predicateConflicts.h"
#include "cvxc/Semantics/unitScopes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"

#include <algorithm>
#include <unordered_map>

namespace cvx::compiler::conflictChecker {

using namespace eTree;

namespace {

// Name first (ordinal order of the code units), then the arity as a signed number, so that the
// arity of a predicate with an ellipsis (-1) sorts first and forms a run of its own.
bool byNameAndArity(const eMemberDeclaration* a, std::int32_t aArity, const eMemberDeclaration* b,
                    std::int32_t bArity) {
  const int names = compareMemberNames(a, b);
  return names != 0 ? names < 0 : aArity < bArity;
}

const eTypeExpression* arrowTypeOf(const eTypeExpression* type) {
  return type && is<eTypeExpression::arrowtype>(type) ? type : nullptr;
}

struct rankedMember {
  const eMemberDeclaration* member;
  std::int32_t arity;
};

struct nameAndArity {
  eSymbol name;
  std::int32_t arity;
  friend bool operator==(const nameAndArity&, const nameAndArity&) = default;
};

struct nameAndArityHash {
  std::size_t operator()(const nameAndArity& key) const {
    return std::hash<eSymbol>{}(key.name) * 31 + std::hash<std::int32_t>{}(key.arity);
  }
};

// The members that share their name and arity with another member of the list, in their order:
// only those can be duplicates, so a scope whose members all differ sorts nothing.
std::vector<rankedMember> sharingNameAndArity(std::vector<rankedMember> members) {
  flatCounts<nameAndArity, nameAndArityHash> counts(members.size());
  const auto keyOf = [](const rankedMember& m) { return nameAndArity{m.member->name->name.symbol, m.arity}; };
  for (const rankedMember& m : members) counts.add(keyOf(m));
  std::erase_if(members, [&](const rankedMember& m) { return counts.countOf(keyOf(m)) < 2; });
  return members;
}

// The members of a list that may be duplicates, sorted stably by name and arity.
std::vector<rankedMember> sortedMembers(std::vector<rankedMember> members) {
  if (members.size() < 2) return {};
  members = sharingNameAndArity(std::move(members));
  std::stable_sort(members.begin(), members.end(), [](const rankedMember& a, const rankedMember& b) {
    return byNameAndArity(a.member, a.arity, b.member, b.arity);
  });
  return members;
}

// The predicates (and constructors) and, when asked, the facts of a scope that may be duplicates,
// each list sorted as above. Only non-domain members are read, and only those whose name another
// one has can be duplicates: the others are passed over unread. Both lists come from one walk, so
// that a scope too large for the caches is read once; comparing the predicates changes none of the
// members the facts' list holds.
struct candidates {
  std::vector<rankedMember> predicates, facts;
};

candidates sortedCandidates(eScope* scope, bool withFacts) {
  candidates found;
  eScopeSupport* support = scope->_scopeSupport();
  if (!support) return found;
  support->_getNonDomainHomonyms_nd([&](const eMemberDeclaration* member) {
    if (isPredicateOrContructor_forCheck(member))
      found.predicates.push_back(
          {member, static_cast<std::int32_t>(getPredicateArityAndName(member).second)});
    if (withFacts && is<eMemberDeclaration::fact>(member))
      found.facts.push_back({member, eTools::_getArity(member)});
    return true;
  });
  found.predicates = sortedMembers(std::move(found.predicates));
  found.facts = sortedMembers(std::move(found.facts));
  return found;
}

// The members after `h` that a reference may conflict with, in run order: those of its key and
// those without a key; every member after it when it has no key itself.
class runCandidates {
public:
  explicit runCandidates(std::vector<std::optional<argumentKey>> keys) : keys_(std::move(keys)) {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i])
        groups_[*keys_[i]].push_back(i);
      else
        unkeyed_.push_back(i);
    }
  }

  template <class Visit> void after(std::size_t h, Visit visit) const {
    if (!keys_[h]) {
      for (std::size_t e = h + 1; e < keys_.size(); ++e) visit(e);
      return;
    }
    const std::vector<std::size_t>& group = groups_.at(*keys_[h]);
    auto g = std::upper_bound(group.begin(), group.end(), h);
    auto u = std::upper_bound(unkeyed_.begin(), unkeyed_.end(), h);
    while (g != group.end() || u != unkeyed_.end()) {
      if (u == unkeyed_.end() || (g != group.end() && *g < *u))
        visit(*g++);
      else
        visit(*u++);
    }
  }

private:
  std::vector<std::optional<argumentKey>> keys_;
  std::unordered_map<argumentKey, std::vector<std::size_t>, argumentKeyHash> groups_;
  std::vector<std::size_t> unkeyed_;
};

// A run this short is compared pair by pair; a longer one through the keys of its first arguments.
constexpr std::size_t shortRun = 16;

// Each member of a run of one name and arity against the members after it in the run.
void compareRuns(const std::vector<rankedMember>& members, auto isReference, auto typeOf,
                 auto compareAndReport) {
  for (std::size_t begin = 0; begin < members.size();) {
    std::size_t end = begin + 1;
    while (end < members.size() && members[end].arity == members[begin].arity &&
           compareMemberNames(members[end].member, members[begin].member) == 0)
      ++end;
    if (end - begin <= shortRun) {
      for (std::size_t h = begin; h < end; ++h) {
        if (!isReference(members[h].member)) continue;
        for (std::size_t e = h + 1; e < end; ++e) compareAndReport(members[e].member, members[h].member);
      }
    } else {
      std::vector<std::optional<argumentKey>> keys;
      for (std::size_t i = begin; i < end; ++i) {
        const eTypeExpression* type = typeOf(members[i].member);
        keys.push_back(type ? firstArgumentKey(type) : std::nullopt);
      }
      const runCandidates candidates(std::move(keys));
      for (std::size_t h = begin; h < end; ++h) {
        if (!isReference(members[h].member)) continue;
        candidates.after(h - begin, [&](std::size_t e) {
          compareAndReport(members[begin + e].member, members[h].member);
        });
      }
    }
    begin = end;
  }
}

std::optional<eList<eTypeExpression>> factArgumentTypes(const eMemberDeclaration* member) {
  eFactInfo* fact = eTools::_tryGetFactInfo(member);
  if (!fact) return std::nullopt;
  return eTools::_tryGetArguments_arrowType(fact->factFunctor()->_getType());
}

void reportFactDeclarationConflict(const eMemberDeclaration* later, const eMemberDeclaration* earlier) {
  eFactInfo* fact = eTools::_tryGetFactInfo(later);
  fact->factFunctor()->errorAndContinue(fact->_getCursor(),
                                        message::namealreadydeclared(eTools::_member2Message(later)));
  messageMgr::seeAlso(eTools::_getCursor_eMemberDeclaration(earlier));
}

} // namespace

bool isFactConflicts_SameNameArity(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  const std::optional<eList<eTypeExpression>> first = factArgumentTypes(a);
  const std::optional<eList<eTypeExpression>> second = factArgumentTypes(b);
  return first && second && isConflictArguments(*first, *second);
}

namespace {

void comparePredicates(const std::vector<rankedMember>& members) {
  compareRuns(
      members, [](const eMemberDeclaration* member) { return !member->info->errorFlag(); },
      [](const eMemberDeclaration* member) { return arrowTypeOf(member->info->_getType()); },
      [](const eMemberDeclaration* later, const eMemberDeclaration* earlier) {
        if (isPredicateConflicts_SameNameArity(earlier, later))
          reportNameAlreadyDeclared_IfNeed(later, earlier);
      });
}

void compareFacts(const std::vector<rankedMember>& members) {
  compareRuns(
      members, [](const eMemberDeclaration* member) { return !member->info->errorFlag(); },
      [](const eMemberDeclaration* member) {
        eFactInfo* fact = eTools::_tryGetFactInfo(member);
        return fact ? arrowTypeOf(fact->factFunctor()->_getType()) : nullptr;
      },
      [](const eMemberDeclaration* later, const eMemberDeclaration* earlier) {
        if (isFactConflicts_SameNameArity(earlier, later)) reportFactDeclarationConflict(later, earlier);
      });
}

} // namespace

void checkLocalPredicatesAndFactsConflicts(eCompilationUnit* unit, bool implementationsRun) {
  for (eScope* scope : passScopes(unit, implementationsRun)) {
    if (builtIn::embeddedScopesBuilder::isEmbeddedScope(scope)) continue;
    // The predicates of a scope are compared before its facts.
    const candidates found = sortedCandidates(scope, scope->isImplement());
    comparePredicates(found.predicates);
    compareFacts(found.facts);
  }
}

} // namespace cvx::compiler::conflictChecker
