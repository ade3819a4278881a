// The lists are found by the candidate list's items, its length, the direction of the use (a
// property is seen through another accessor when assigned) and the region the term keeps its
// lists in. A list found is checked against the declarations' present types before it is given.
#include "cvxc/TypeAnalysis/sharedCandidateInstances.h"

#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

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

using listTable = std::unordered_map<listKey, eList<memberAndTypeInstance>, listKeyHash>;

// The lists kept, and whether a scope lives. A list lies in its term's holder region. Those of the
// file region and the run region stay from one run of the phase to the next (one class
// implementation after the other) until one of the two regions is released, when the table is
// emptied by the next scope; those of any other region (a clauses region, given back after its
// implementation) are dropped when their scope ends.
struct sharedLists {
  listTable lists;
  bool sharing = false;
  std::uint64_t fileReleases = 0;
  std::uint64_t runReleases = 0;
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

} // namespace

sharingScope::sharingScope() : owns_(!shared().sharing) {
  if (!owns_) return;
  sharedLists& s = shared();
  s.sharing = true;
  const std::uint64_t fileReleases = fileRegion().releaseCount();
  const std::uint64_t runReleases = runRegion().releaseCount();
  if (fileReleases == s.fileReleases && runReleases == s.runReleases) return;
  s.lists.clear();
  s.fileReleases = fileReleases;
  s.runReleases = runReleases;
}

sharingScope::~sharingScope() {
  if (!owns_) return;
  sharedLists& s = shared();
  s.sharing = false;
  const eRegion* file = &fileRegion();
  const eRegion* run = &runRegion();
  std::erase_if(s.lists,
                [&](const auto& entry) { return entry.first.region != file && entry.first.region != run; });
}

eList<memberAndTypeInstance> instancesOf(eNamedTermInfo& name) {
  listTable* lists = shared().sharing ? &shared().lists : nullptr;
  if (!lists || name.hasMemberAndTypeInstances()) return name.memberAndTypeInstanceList();
  const eList<declSubst> candidates = name.declSubstList();
  if (candidates.empty()) return name.memberAndTypeInstanceList();
  const listKey key{&name.holderRegion(), candidates.begin(), candidates.size(),
                    name.isFactVariableOrPropertyAssign()};
  if (auto found = lists->find(key); found != lists->end() && isOwnTypes(name, candidates, found->second)) {
    name.shareMemberAndTypeInstanceList(found->second);
    return found->second;
  }
  const eList<memberAndTypeInstance> made = name.memberAndTypeInstanceList();
  if (isOwnTypes(name, candidates, made)) (*lists)[key] = made;
  return made;
}

} // namespace cvx::compiler::sharedCandidateInstances
