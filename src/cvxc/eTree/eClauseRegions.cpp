// The clauses regions of the class implementations, in pieces of one pool, whose map of pieces
// tells where an object of kind clauses lives.
#include "cvxc/eTree/eClauseRegions.h"

#include "cvxc/eTree/eRegionPool.h"

#include <memory>
#include <unordered_map>

namespace cvx::compiler::eTree {
namespace {

struct ownedRegion {
  std::unique_ptr<eRegion> region;
  bool kept = false;
};

struct clausesRegions {
  clausesRegions() { regionState::clausesPool = &pool; }
  // Declared first: the regions give their pieces back before it goes.
  regionPool pool;
  // By implementation; the addresses serve as keys only, never as an order.
  std::unordered_map<const void*, ownedRegion> byImplementation;
  std::unordered_map<const eRegion*, const void*> implementationOf;
};

clausesRegions& regions() {
  static clausesRegions state;
  return state;
}

void updateLive() {
  regionState::clausesRegionsLive = !regions().byImplementation.empty();
}

} // namespace

regionPool* regionState::clausesPool = nullptr;

eRegion& makeClausesRegion(const void* implementation) {
  clausesRegions& all = regions();
  ownedRegion& owned = all.byImplementation[implementation];
  if (!owned.region) {
    owned.region = std::make_unique<eRegion>(regionKind::clauses, all.pool);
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
  return regions().pool.ownerOf(address);
}

std::size_t clausesRegionsBytes() {
  std::size_t total = 0;
  for (const auto& [implementation, owned] : regions().byImplementation)
    total += owned.region->reservedBytes();
  return total;
}

void keepClausesRegionHolding(const void* object) {
  eRegion* region = clausesRegionContaining(object);
  if (!region) return;
  clausesRegions& all = regions();
  all.byImplementation[all.implementationOf.at(region)].kept = true;
}

} // namespace cvx::compiler::eTree
