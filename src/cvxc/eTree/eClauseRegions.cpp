// The clauses regions of the class implementations, and the map from their blocks of memory to
// them that tells where an object of kind clauses lives.
#include "cvxc/eTree/eClauseRegions.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <unordered_map>

namespace cvx::compiler::eTree {
namespace {

// An implementation's clauses take some tens of kilobytes: larger chunks would only be touched in
// part.
constexpr std::size_t clausesChunkBytes = 64u << 10;

struct ownedRegion {
  std::unique_ptr<eRegion> region;
  bool kept = false;
};

struct block {
  std::uintptr_t end;
  eRegion* region;
};

struct clausesRegions {
  std::map<std::uintptr_t, block> blocks; // by start
  // By implementation; the addresses serve as keys only, never as an order.
  std::unordered_map<const void*, ownedRegion> byImplementation;
  std::unordered_map<const eRegion*, const void*> implementationOf;
  // The block found last: an object's neighbours are asked for together.
  std::uintptr_t lastStart = 0, lastEnd = 0;
  eRegion* lastRegion = nullptr;
  // The regions forget their blocks while the map of blocks is still there.
  ~clausesRegions() { byImplementation.clear(); }
};

clausesRegions& regions() {
  static clausesRegions state;
  return state;
}

void updateLive() {
  regionState::clausesRegionsLive = !regions().byImplementation.empty();
}

} // namespace

eRegion& makeClausesRegion(const void* implementation) {
  clausesRegions& all = regions();
  ownedRegion& owned = all.byImplementation[implementation];
  if (!owned.region) {
    owned.region = std::make_unique<eRegion>(regionKind::clauses, clausesChunkBytes);
    all.implementationOf[owned.region.get()] = implementation;
  }
  updateLive();
  return *owned.region;
}

eRegion* clausesRegionOf(const void* implementation) {
  clausesRegions& all = regions();
  const auto found = all.byImplementation.find(implementation);
  return found == all.byImplementation.end() ? nullptr : found->second.region.get();
}

void releaseClausesRegion(const void* implementation) {
  clausesRegions& all = regions();
  const auto found = all.byImplementation.find(implementation);
  if (found == all.byImplementation.end() || found->second.kept) return;
  all.implementationOf.erase(found->second.region.get());
  all.byImplementation.erase(found); // the region's destructor gives its blocks back
  updateLive();
}

void releaseAllClausesRegions() {
  clausesRegions& all = regions();
  all.byImplementation.clear();
  all.implementationOf.clear();
  updateLive();
}

eRegion* clausesRegionContaining(const void* address) {
  clausesRegions& all = regions();
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  if (at >= all.lastStart && at < all.lastEnd) return all.lastRegion;
  auto after = all.blocks.upper_bound(at);
  if (after == all.blocks.begin()) return nullptr;
  const auto found = std::prev(after);
  if (at >= found->second.end) return nullptr;
  all.lastStart = found->first;
  all.lastEnd = found->second.end;
  all.lastRegion = found->second.region;
  return found->second.region;
}

std::size_t clausesRegionsBytes() {
  std::size_t total = 0;
  for (const auto& [implementation, owned] : regions().byImplementation)
    total += owned.region->reservedBytes();
  return total;
}

void noteClausesBlock(const void* start, std::size_t bytes, eRegion* region) {
  const auto at = reinterpret_cast<std::uintptr_t>(start);
  regions().blocks[at] = block{at + bytes, region};
}

void forgetClausesBlock(const void* start) {
  clausesRegions& all = regions();
  const auto at = reinterpret_cast<std::uintptr_t>(start);
  all.blocks.erase(at);
  if (all.lastStart == at) all.lastStart = all.lastEnd = 0, all.lastRegion = nullptr;
}

eRegion& clausesRegionHolding(const void* object) {
  eRegion* region = regionState::clausesRegionsLive ? clausesRegionContaining(object) : nullptr;
  return region ? *region : fileRegion();
}

void keepClausesRegionHolding(const void* object) {
  eRegion* region = clausesRegionContaining(object);
  if (!region) return;
  clausesRegions& all = regions();
  all.byImplementation[all.implementationOf.at(region)].kept = true;
}

} // namespace cvx::compiler::eTree
