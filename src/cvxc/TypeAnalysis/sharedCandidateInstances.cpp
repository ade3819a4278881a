// The lists are found by the candidate list's items, its length, the direction of the use (a
// property is seen through another accessor when assigned) and the region the term keeps its
// lists in. A list found is checked against the declarations' present types before it is given.
#include "cvxc/TypeAnalysis/sharedCandidateInstances.h"

#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace cvx::compiler::sharedCandidateInstances {
namespace {

using namespace eTree;

struct listKey {
  const eRegion* region;
  const declSubst* const* items;
  std::uint32_t count;
  bool assigns;
  friend bool operator==(const listKey&, const listKey&) = default;
};

struct listKeyHash {
  std::size_t operator()(const listKey& key) const {
    const std::size_t h = std::hash<const void*>()(key.items) ^ std::hash<const void*>()(key.region) * 31;
    return h ^ (std::size_t(key.count) << 1 | std::size_t(key.assigns));
  }
};

using listTable = std::unordered_map<listKey, numberedInstances, listKeyHash>;

// The lists kept, and whether a scope lives. A list lies in its term's holder region, except that
// the list of a term of a clauses region whose every instance is a declared type known as its own
// lies in the file region: such an instance names only its declaration and that type, which lie in
// the file region or the run region, so the class implementations of a file share the list. The
// lists of the file region and the run region stay from one run of the phase to the next (one
// class implementation after the other) until one of the two regions is released, when the table
// is emptied by the next scope; those of any other region (a clauses region, given back after its
// implementation) are dropped when their scope ends.
struct sharedLists {
  listTable lists;      // of the file region and the run region
  listTable scopeLists; // of any other region
  // Declared types that are their own instance (no type variable, no meta-variable): a candidate
  // of such a type without a substitution is instantiated without walking the type again.
  std::unordered_set<const eTypeExpression*> ownInstanceTypes;
  bool sharing = false;
  fileAndRunReleases releases;
  // The numbers of candidate lists that lie in the file region or the run region (emptied with
  // the lists; their keys name no region), and the last number given: never reset, so a number is
  // not given twice.
  std::unordered_map<listKey, std::uint32_t, listKeyHash> numbers;
  std::uint32_t lastNumber = 0;
};

sharedLists& shared() {
  static sharedLists s;
  return s;
}

// Every instance is the candidate's own declared type, with its declaration and substitution.
bool isOwnTypes(const eNamedTermInfo& name, eList<declSubst> candidates,
                eList<memberAndTypeInstance> instances) {
  if (instances.size() != candidates.size()) return false;
  for (std::uint32_t k = 0; k < candidates.size(); ++k) {
    const memberAndTypeInstance* i = instances[k];
    if (i->declaration != candidates[k]->declaration || i->substitution != candidates[k]->substitution ||
        !i->parameters.empty() || i->type != eTools::_getMemberType_forInstance(name, i->declaration))
      return false;
  }
  return true;
}

// The declaration's type when a candidate of it may be found to be its own instance: a predicate
// or functor (a fact keeps its type as it is) seen without an accessor and without a substitution,
// declared in the file region or the run region (whose release empties the set; a clauses
// region's declarations go sooner).
const eTypeExpression* ownInstanceTypeOf(const declSubst& candidate) {
  const eMemberDeclaration* declaration = candidate.declaration;
  if (candidate.substitution != typeSubstitution::null() || is<eMemberDeclaration::property>(declaration) ||
      is<eMemberDeclaration::fact>(declaration) || is<eMemberDeclaration::factvariable>(declaration) ||
      declaration->info->region() == regionKind::clauses)
    return nullptr;
  return declaration->info->_getType();
}

const numberedInstances* foundIn(const listTable& table, const listKey& key) {
  const auto found = table.find(key);
  return found == table.end() ? nullptr : &found->second;
}

bool isFileOrRunRegion(const eRegion& region) {
  return &region == &fileRegion() || &region == &runRegion();
}

// The term's instances made as its cache would make them, and cached: a candidate whose declared
// type was found to be its own instance before gets it again without the walk. A type is its own
// instance when the walk gives it back unchanged: it then holds no type variable and no
// meta-variable, which stays so. The list is made in `home` (see sharedLists), which it sets.
eList<memberAndTypeInstance> makeInstances(sharedLists& s, eNamedTermInfo& name, eList<declSubst> candidates,
                                           eRegion*& home) {
  // The declared types known as their own instance, by candidate (null where not known so).
  smallVector<const eTypeExpression*, 8> known;
  bool allKnown = true;
  for (const declSubst* candidate : candidates) {
    const eTypeExpression* own = ownInstanceTypeOf(*candidate);
    known.push_back(own && s.ownInstanceTypes.contains(own) ? own : nullptr);
    allKnown = allKnown && known.back();
  }
  home = &name.holderRegion();
  if (allKnown && !isFileOrRunRegion(*home)) home = &fileRegion();
  const regionGuard guard(*home);
  smallVector<const memberAndTypeInstance*, 8> made;
  for (std::uint32_t k = 0; k < candidates.size(); ++k) {
    const declSubst* candidate = candidates[k];
    if (known[k]) {
      made.push_back(mk_memberAndTypeInstance(candidate->declaration, known[k], {}, candidate->substitution));
      continue;
    }
    const eTypeExpression* own = ownInstanceTypeOf(*candidate);
    const memberAndTypeInstance* instance = name.mkMemberAndTypeInstance(candidate);
    if (own && instance->type == own && instance->parameters.empty()) s.ownInstanceTypes.insert(own);
    made.push_back(instance);
  }
  const eList<memberAndTypeInstance> list =
      mkList<memberAndTypeInstance>(std::span<const memberAndTypeInstance* const>(made.begin(), made.size()));
  name.shareMemberAndTypeInstanceList(list);
  return list;
}

// The number of a candidate list whose instances are its declarations' own types: the same for
// every use of the list while it lies in the file region or the run region, whose release empties
// the numbers; 0 for a list of another region, whose address may come back for another list.
std::uint32_t numberOf(sharedLists& s, listKey key) {
  if (auto found = s.numbers.find(key); found != s.numbers.end()) return found->second;
  if (!fileRegion().contains(key.items) && !runRegion().contains(key.items)) return 0;
  const std::uint32_t number = ++s.lastNumber;
  s.numbers.emplace(key, number);
  return number;
}

} // namespace

sharingScope::sharingScope() : owns_(!shared().sharing) {
  if (!owns_) return;
  sharedLists& s = shared();
  s.sharing = true;
  if (!s.releases.renew()) return;
  s.lists.clear();
  s.scopeLists.clear();
  s.ownInstanceTypes.clear();
  s.numbers.clear();
}

sharingScope::~sharingScope() {
  if (!owns_) return;
  sharedLists& s = shared();
  s.sharing = false;
  s.scopeLists.clear();
}

eList<memberAndTypeInstance> instancesOf(eNamedTermInfo& name) {
  return numberedInstancesOf(name).list;
}

numberedInstances numberedInstancesOf(eNamedTermInfo& name) {
  sharedLists& s = shared();
  if (!s.sharing || name.hasMemberAndTypeInstances()) return {name.memberAndTypeInstanceList(), 0, 0};
  const eList<declSubst> candidates = name.declSubstList();
  if (candidates.empty()) return {name.memberAndTypeInstanceList(), 0, 0};
  const bool assigns = name.isFactVariableOrPropertyAssign();
  eRegion& holder = name.holderRegion();
  const bool holderStays = isFileOrRunRegion(holder);
  // A term outside the file region and the run region finds the list kept in the file region for
  // its candidates first, then one of its own region.
  const listKey kept{holderStays ? &holder : &fileRegion(), candidates.begin(), candidates.size(), assigns};
  const listKey numbered{nullptr, candidates.begin(), candidates.size(), assigns};
  const numberedInstances* found = foundIn(s.lists, kept);
  if (!found && !holderStays)
    found = foundIn(s.scopeLists, {&holder, candidates.begin(), candidates.size(), assigns});
  if (found) {
    if (isOwnTypes(name, candidates, found->list)) {
      name.shareMemberAndTypeInstanceList(found->list);
      return *found;
    }
    // A declared type changed since the number was given: the number no longer stands for these
    // types.
    s.numbers.erase(numbered);
  }
  eRegion* home = nullptr;
  const eList<memberAndTypeInstance> made = makeInstances(s, name, candidates, home);
  // A single candidate is never filtered: it needs no number.
  const std::uint32_t number = candidates.size() > 1 ? numberOf(s, numbered) : 0;
  if (!isOwnTypes(name, candidates, made)) return {made, 0, number};
  const numberedInstances instances{made, number, number};
  listTable& table = isFileOrRunRegion(*home) ? s.lists : s.scopeLists;
  return table[{home, candidates.begin(), candidates.size(), assigns}] = instances;
}

} // namespace cvx::compiler::sharedCandidateInstances
