// The pool's slabs, its free places joined as pieces come back, and the open piece that the next
// request closes.
#include "cvxc/eTree/eRegionPool.h"

#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/regionPoisoning.h"
#include "platform/committedPages.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

namespace cvx::compiler::eTree {
namespace {

std::uintptr_t roundUpToUnit(std::uintptr_t bytes, std::uintptr_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

void* addressAt(std::uintptr_t at) {
  return reinterpret_cast<void*>(at);
}

} // namespace

regionPool::regionPool(std::size_t slabBytes, std::size_t openPieceBytes)
    : slabBytes_(roundUpToUnit(slabBytes, platform::pageSize())),
      openPieceBytes_(roundUpToUnit(openPieceBytes, pieceUnit)) {}

regionPool::~regionPool() {
  for (const slab& s : slabs_) {
    CVX_UNPOISON(addressAt(s.start), s.end - s.start);
    platform::releasePages(addressAt(s.start), s.end - s.start);
  }
}

regionPool::slab& regionPool::slabOf(std::uintptr_t at) {
  auto after = std::upper_bound(slabs_.begin(), slabs_.end(), at,
                                [](std::uintptr_t a, const slab& s) { return a < s.start; });
  return *std::prev(after);
}

// The slab's pages are not asked to be large ones: the pieces of many regions share it, and only
// the pages they touch should cost memory.
void regionPool::addSlab(std::size_t bytes) {
  slabs_.reserve(slabs_.size() + 1);
  void* block = platform::commitPages(bytes);
  if (!block) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const slab made{start, start + bytes, 0};
  slabs_.insert(std::upper_bound(slabs_.begin(), slabs_.end(), made,
                                 [](const slab& a, const slab& b) { return a.start < b.start; }),
                made);
  try {
    free_.emplace(start, owned{start + bytes, nullptr});
  } catch (...) {
    slabs_.erase(std::find_if(slabs_.begin(), slabs_.end(), [&](const slab& s) { return s.start == start; }));
    platform::releasePages(block, bytes);
    throw;
  }
  CVX_POISON(block, bytes);
}

regionPool::piece regionPool::take(std::size_t bytes, eRegion* owner) {
  bytes = roundUpToUnit(bytes, pieceUnit);
  if (eRegion* closing = std::exchange(openOwner_, nullptr)) closing->closeOpenPiece();
  // The lowest free place that holds the request.
  const auto holds = [&](const auto& range) { return range.second.end - range.first >= bytes; };
  auto found = std::find_if(free_.begin(), free_.end(), holds);
  if (found == free_.end()) {
    const std::size_t size =
        std::max(slabBytes_, static_cast<std::size_t>(roundUpToUnit(bytes, platform::pageSize())));
    addSlab(size);
    found = std::find_if(free_.begin(), free_.end(), holds);
  }
  const std::uintptr_t start = found->first;
  const std::uintptr_t rangeEnd = found->second.end;
  const std::size_t wanted = std::max(bytes, openPieceBytes_);
  const std::uintptr_t end = rangeEnd - start <= wanted ? rangeEnd : start + wanted;
  pieces_.emplace(start, owned{end, owner}); // may throw: the free place is still whole
  if (end < rangeEnd) {
    auto rest = free_.extract(found); // the free place's own record, so that nothing can throw here
    rest.key() = end;
    free_.insert(std::move(rest));
  } else {
    free_.erase(found);
  }
  slabOf(start).held += end - start;
  heldBytes_ += end - start;
  CVX_UNPOISON(addressAt(start), end - start);
  openOwner_ = owner;
  openStart_ = start;
  forgetFound();
  return {static_cast<char*>(addressAt(start)), static_cast<std::size_t>(end - start)};
}

void regionPool::shrink(const void* start, std::size_t keptBytes) {
  if (keptBytes == 0) return giveBack(start);
  const auto at = reinterpret_cast<std::uintptr_t>(start);
  const auto found = pieces_.find(at);
  if (found == pieces_.end()) return;
  if (openStart_ == at) openOwner_ = nullptr;
  const std::uintptr_t end = found->second.end;
  const std::uintptr_t kept = at + roundUpToUnit(keptBytes, pieceUnit);
  if (kept >= end) return;
  makeFree(kept, end, {}); // may throw: the piece is still whole
  found->second.end = kept;
  slabOf(at).held -= end - kept;
  heldBytes_ -= end - kept;
  forgetFound();
}

void regionPool::giveBack(const void* start) {
  const auto at = reinterpret_cast<std::uintptr_t>(start);
  const auto found = pieces_.find(at);
  if (found == pieces_.end()) return;
  if (openStart_ == at) openOwner_ = nullptr;
  const std::uintptr_t end = found->second.end;
  slab& s = slabOf(at);
  s.held -= end - at;
  heldBytes_ -= end - at;
  // The piece's record becomes the free place's where one is needed: a region's destructor gives
  // its pieces back, and nothing there may throw.
  const auto [freeStart, freeEnd] = makeFree(at, end, pieces_.extract(found));
  forgetFound();
  if (releaseSlabIfEmpty(s)) return;
  // The pages that now hold nothing go back to the system; they come back as zeros when a piece
  // is cut there again. A page that a held piece shares stays.
  const std::uintptr_t page = platform::pageSize();
  const std::uintptr_t first = std::max(roundUpToUnit(freeStart, page), at / page * page);
  const std::uintptr_t last = std::min(freeEnd / page * page, roundUpToUnit(end, page));
  if (last > first) platform::discardPages(addressAt(first), last - first);
}

// Joins the place with the free places right before and after it in the same slab (slabs the
// system mapped side by side stay apart, so that each can be given back whole). A place that joins
// neither takes `spare` as its record, or a new one.
std::pair<std::uintptr_t, std::uintptr_t> regionPool::makeFree(std::uintptr_t start, std::uintptr_t end,
                                                               places::node_type spare) {
  const slab& s = slabOf(start);
  const auto after = free_.lower_bound(start);
  const bool joinsAfter = after != free_.end() && after->first == end && end < s.end;
  const auto before = after == free_.begin() ? free_.end() : std::prev(after);
  const bool joinsBefore = before != free_.end() && before->second.end == start && before->first >= s.start;
  std::pair<std::uintptr_t, std::uintptr_t> joined{start, joinsAfter ? after->second.end : end};
  if (joinsBefore) {
    before->second.end = joined.second;
    joined.first = before->first;
    if (joinsAfter) free_.erase(after);
  } else if (joinsAfter) {
    auto moved = free_.extract(after);
    moved.key() = start;
    free_.insert(std::move(moved));
  } else if (spare) {
    spare.key() = start;
    spare.mapped() = owned{end, nullptr};
    free_.insert(after, std::move(spare));
  } else {
    free_.emplace_hint(after, start, owned{end, nullptr});
  }
  CVX_POISON(addressAt(start), end - start);
  return joined;
}

bool regionPool::releaseSlabIfEmpty(slab& s) {
  if (s.held != 0 || slabs_.size() == 1) return false;
  const auto whole = free_.find(s.start);
  if (whole == free_.end() || whole->second.end != s.end) return false;
  free_.erase(whole);
  CVX_UNPOISON(addressAt(s.start), s.end - s.start);
  platform::releasePages(addressAt(s.start), s.end - s.start);
  slabs_.erase(slabs_.begin() + (&s - slabs_.data()));
  return true;
}

void regionPool::adopt(const void* start, std::size_t bytes, eRegion* owner) {
  const auto at = reinterpret_cast<std::uintptr_t>(start);
  if (pieces_.insert_or_assign(at, owned{at + bytes, owner}).second) ++adopted_;
  forgetFound();
}

void regionPool::disown(const void* start) {
  adopted_ -= pieces_.erase(reinterpret_cast<std::uintptr_t>(start));
  forgetFound();
}

bool regionPool::inSomeSlab(std::uintptr_t at) const {
  const auto after = std::upper_bound(slabs_.begin(), slabs_.end(), at,
                                      [](std::uintptr_t a, const slab& s) { return a < s.start; });
  return after != slabs_.begin() && at < std::prev(after)->end;
}

eRegion* regionPool::ownerOfOther(std::uintptr_t at) const {
  // Accelerate the addresses the pool does not hold (objects of other regions, asked whether a
  // clauses region holds them): the few slabs tell, while no block is adopted.
  if (adopted_ == 0 && !inSomeSlab(at)) return nullptr;
  auto after = pieces_.upper_bound(at);
  if (after == pieces_.begin()) return nullptr;
  const auto found = std::prev(after);
  if (at >= found->second.end) return nullptr;
  lastStart_ = found->first;
  lastEnd_ = found->second.end;
  lastOwner_ = found->second.owner;
  return lastOwner_;
}

std::size_t regionPool::slabBytes() const {
  std::size_t total = 0;
  for (const slab& s : slabs_) total += s.end - s.start;
  return total;
}

} // namespace cvx::compiler::eTree
