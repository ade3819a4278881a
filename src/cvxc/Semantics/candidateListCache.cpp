// Lists are found by a hash of their entries and compared entry by entry; the nodes of one
// declaration and substitution are shared between the lists of a region too.
#include "cvxc/Semantics/candidateListCache.h"

#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <algorithm>
#include <functional>

namespace cvx::compiler::scopeLinker {

using namespace eTree;

namespace {

std::size_t mixed(std::size_t seed, const void* pointer) {
  return seed ^ (std::hash<const void*>{}(pointer) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hashOf(const eRegion* region, const declSubstList& candidates) {
  std::size_t seed = mixed(candidates.size(), region);
  for (const declSubstEntry& candidate : candidates)
    seed = mixed(mixed(seed, candidate.declaration), candidate.substitution);
  return seed;
}

// Whether the list of the candidates may live in the file region: each is a declaration of the run
// region or of the file region taken as it is. (Not in the run region: a run of many files would
// keep, for the whole run, a list for every file whose declarations the run region holds.)
bool livesForTheFile(const declSubstList& candidates) {
  const eRegion& run = runRegion();
  const eRegion& file = fileRegion();
  return std::all_of(candidates.begin(), candidates.end(), [&](const declSubstEntry& candidate) {
    return candidate.substitution == typeSubstitution::null() &&
           (run.contains(candidate.declaration) || file.contains(candidate.declaration));
  });
}

bool holds(eList<declSubst> list, const declSubstList& candidates) {
  if (list.size() != candidates.size()) return false;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (list[i]->declaration != candidates[i].declaration ||
        list[i]->substitution != candidates[i].substitution)
      return false;
  return true;
}

} // namespace

std::size_t candidateListCache::nodeKeyHash::operator()(const nodeKey& key) const {
  return mixed(mixed(std::hash<const void*>{}(key.region), key.entry.declaration), key.entry.substitution);
}

const declSubst* candidateListCache::nodeOf(madeLists& made, const declSubstEntry& entry) {
  const nodeKey key{&currentRegion(), entry};
  auto [at, added] = made.nodes.try_emplace(key, nullptr);
  if (added) at->second = mk_declSubst(entry.declaration, entry.substitution);
  return at->second;
}

eList<declSubst> candidateListCache::listIn(madeLists& made, const declSubstList& candidates) {
  const eRegion* region = &currentRegion();
  std::vector<madeList>& same = made.lists[hashOf(region, candidates)];
  for (const madeList& m : same)
    if (m.region == region && holds(m.list, candidates)) return m.list;
  std::vector<const declSubst*> items;
  items.reserve(candidates.size());
  for (const declSubstEntry& candidate : candidates) items.push_back(nodeOf(made, candidate));
  const eList<declSubst> list = mkList<declSubst>(std::span<const declSubst* const>(items));
  same.push_back({region, list});
  return list;
}

candidateListCache::madeLists& candidateListCache::fileLists() {
  const std::uint64_t releases = fileRegion().releaseCount();
  if (releases != fileReleases_) {
    fileLists_.lists.clear();
    fileLists_.nodes.clear();
    fileReleases_ = releases;
  }
  return fileLists_;
}

eList<declSubst> candidateListCache::listOf(const declSubstList& candidates) {
  return placedListOf(candidates).list;
}

candidateListCache::placedList candidateListCache::placedListOf(const declSubstList& candidates) {
  if (candidates.empty()) return {};
  // A holder in the run region outlives the file: its lists stay in its own region.
  if (&currentRegion() == &runRegion() || !livesForTheFile(candidates))
    return {listIn(lists_, candidates), &currentRegion()};
  madeLists& file = fileLists();
  const regionGuard inFile(fileRegion());
  return {listIn(file, candidates), &fileRegion()};
}

void candidateListCache::clear() {
  lists_.lists.clear();
  lists_.nodes.clear();
}

} // namespace cvx::compiler::scopeLinker
