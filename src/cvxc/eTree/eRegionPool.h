// A pool of memory that many small regions share: the clauses regions of a file's class
// implementations, which hold some kilobytes each, thousands at once. Regions take pieces of the
// pool's slabs instead of chunks of their own. The piece handed out last stays open: its region
// fills it, and when another piece is asked for (by any region) the open one is closed: its region
// keeps what it used and the rest goes back to the pool, so that the next piece starts right
// behind it, in the same page. Regions give their pieces back in any order; free pieces next to
// each other join, a piece is taken from the lowest free place that holds it, and a slab that
// holds nothing any more is given back to the system (all but one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace cvx::compiler::eTree {

class eRegion;

class regionPool {
public:
  // Slabs of `slabBytes` (rounded to whole pages); a piece handed out holds at least `openPieceBytes`
  // where the free place it is cut from is as large.
  explicit regionPool(std::size_t slabBytes = std::size_t{2} << 20, std::size_t openPieceBytes = 64u << 10);
  regionPool(const regionPool&) = delete;
  regionPool& operator=(const regionPool&) = delete;
  ~regionPool();

  // The unit of pieces: they start and end at multiples of it.
  static constexpr std::size_t pieceUnit = 16;

  // The largest request a piece serves; a larger one takes memory of its own (adopt).
  std::size_t largestPiece() const { return slabBytes_ / 4; }

  struct piece {
    char* address;
    std::size_t bytes;
  };
  // A piece of at least `bytes` for `owner`, which becomes the open piece; closes the piece open
  // before (its owner's closeOpenPiece). Throws std::bad_alloc when the system has no memory.
  piece take(std::size_t bytes, eRegion* owner);
  // The owner of the piece at `start` keeps its first `keptBytes` (a multiple of pieceUnit), the
  // rest is free; the piece is no longer open.
  void shrink(const void* start, std::size_t keptBytes);
  // The piece at `start` is free.
  void giveBack(const void* start);

  // Memory of its own that `owner` took for a large request, told so that ownerOf finds it.
  void adopt(const void* start, std::size_t bytes, eRegion* owner);
  void disown(const void* start);

  // The region whose piece (or adopted memory) holds `address`, or nullptr. The piece found last
  // answers at once, without a call: an object's neighbours are asked for together.
  eRegion* ownerOf(const void* address) const {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    if (at - lastStart_ < lastEnd_ - lastStart_) return lastOwner_;
    return ownerOfOther(at);
  }

  // Bytes of the slabs, and of their pieces that regions hold (for tests and statistics).
  std::size_t slabBytes() const;
  std::size_t heldBytes() const { return heldBytes_; }

private:
  struct owned {
    std::uintptr_t end;
    eRegion* owner;
  };
  struct slab {
    std::uintptr_t start, end;
    std::size_t held; // bytes of its pieces
  };
  slab& slabOf(std::uintptr_t at);
  // ownerOf of an address outside the piece found last.
  eRegion* ownerOfOther(std::uintptr_t at) const;
  bool inSomeSlab(std::uintptr_t at) const;
  void addSlab(std::size_t bytes);
  // Places by start: the pieces regions hold, and the free ones (no owner).
  using places = std::map<std::uintptr_t, owned>;
  // Frees the place, joined with its free neighbours: the whole free place it is now part of.
  std::pair<std::uintptr_t, std::uintptr_t> makeFree(std::uintptr_t start, std::uintptr_t end,
                                                     places::node_type spare);
  // Gives the slab back to the system when it holds nothing and is not the last one.
  bool releaseSlabIfEmpty(slab& s);
  void forgetFound() const { lastStart_ = lastEnd_ = 0, lastOwner_ = nullptr; }

  std::size_t slabBytes_;
  std::size_t openPieceBytes_;
  std::vector<slab> slabs_; // by address
  places free_;             // joined with free neighbours
  places pieces_;           // the pieces held and the adopted blocks
  std::size_t heldBytes_ = 0;
  std::size_t adopted_ = 0; // blocks of pieces_ outside the slabs
  eRegion* openOwner_ = nullptr;
  std::uintptr_t openStart_ = 0;
  // The piece found last: an object's neighbours are asked for together.
  mutable std::uintptr_t lastStart_ = 0, lastEnd_ = 0;
  mutable eRegion* lastOwner_ = nullptr;
};

} // namespace cvx::compiler::eTree
