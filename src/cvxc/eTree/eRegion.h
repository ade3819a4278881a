// The memory regions of the semantic tree. The run region holds interface definitions and class
// declarations with everything under them and lives for the run; the file region holds one source
// file's class implementations with everything under them and is released after the file; the
// implementation region holds what the later phases make for one class implementation when they
// run one implementation at a time, and is released after each (its objects count as the file's);
// a clauses region holds the clauses of one class implementation with what is made for them, from
// their translation until that implementation's phases are done (eClauseRegions.h).
// Nodes and information objects are placed in the current region (regionGuard) and never freed
// one by one; no destructor runs, so region objects own nothing outside their region.
#pragma once

#include "cvxc/eTree/eRegionPool.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace cvx::compiler::eTree {

enum class regionKind : std::uint8_t { run = 1, file = 2, clauses = 3 };

class regionPool;

class eRegion {
public:
  explicit eRegion(regionKind kind, std::size_t chunkBytes = 2u << 20);
  // A region whose memory is pieces of `pool`, shared with other regions; each piece goes back to
  // the pool when the region is released or destroyed. It keeps nothing through a release
  // (keepAllSoFar is for regions of their own chunks).
  eRegion(regionKind kind, regionPool& pool);
  eRegion(const eRegion&) = delete;
  eRegion& operator=(const eRegion&) = delete;
  ~eRegion();

  regionKind kind() const { return kind_; }

  // `bytes` of memory aligned to `alignment` (at most 16).
  void* allocate(std::size_t bytes, std::size_t alignment) {
    const auto at =
        (reinterpret_cast<std::uintptr_t>(next_) + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    if (next_ && at <= reinterpret_cast<std::uintptr_t>(end_) &&
        bytes <= reinterpret_cast<std::uintptr_t>(end_) - at) {
      next_ = reinterpret_cast<char*>(at + bytes);
      used_ += bytes;
      return reinterpret_cast<void*>(at);
    }
    return allocateSlow(bytes, alignment);
  }

  template <class T, class... Args> T* make(Args&&... args) {
    return ::new (allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
  }

  // Memory for a container that grows by moving its items to a larger block (the containers of
  // scopes): a block given back before when one of at least `bytes` is kept, else fresh memory.
  // A container that grows by doubling leaves behind as much as it finally holds; taking those
  // blocks for the next growths (its own other arrays', other containers') keeps the region from
  // filling with copies nobody reads.
  void* allocateReusing(std::size_t bytes, std::size_t alignment);
  // Takes back a block that a container left (memory of this region, made by allocate or
  // allocateReusing); blocks smaller than reusedBlockMinimum stay where they are, unused.
  void giveBack(void* block, std::size_t bytes);
  static constexpr std::size_t reusedBlockMinimum = 256;

  // A copy of the text in this region (for names and strings that must live as long as it).
  std::u16string_view copyText(std::u16string_view text);

  // Whether the address lies in memory this region handed out since its last release.
  bool contains(const void* address) const;
  // Whether it lies in memory the next release empties (handed out above what is kept).
  bool containsSinceKept(const void* address) const {
    // Accelerate the newest objects, asked for most: those of the chunk in use, above what is kept.
    const auto* p = static_cast<const char*>(address);
    if (inUse_ != 0 && p < next_ && p >= (inUse_ == kept_.inUse ? kept_.next : chunks_[inUse_ - 1].address))
      return true;
    return containsSinceKeptElsewhere(p);
  }

  // Keeps what was handed out so far through the following releases: they empty the region down to
  // here. forgetKept makes the next release empty it all.
  void keepAllSoFar();
  void forgetKept();

  // Forgets everything allocated (above what is kept). The chunks are kept for reuse, so that a run of many
  // files settles on the memory of the largest; until reused they are poisoned (filled with a pattern when
  // region checks are on, and marked unaddressable for the address sanitizer).
  void release();

  // Bytes handed out since the last release, and bytes of memory the region holds.
  std::size_t usedBytes() const { return used_; }
  // Bytes handed out from blocks given back (allocateReusing) over the region's whole life: with
  // usedBytes and releaseCount, whether anything was made in the region between two moments.
  std::uint64_t reusedBytes() const { return reused_; }
  std::size_t reservedBytes() const;
  // How often the region was released: an object remembered with the count of its making is
  // still alive while the count is unchanged.
  std::uint64_t releaseCount() const { return releases_; }
  // The most bytes handed out at once (between two releases) since forgetMostUsed.
  std::size_t mostUsedBytes() const { return used_ > mostUsed_ ? used_ : mostUsed_; }
  void forgetMostUsed() { mostUsed_ = used_; }

  // The byte that fills released memory while region checks are on.
  static constexpr unsigned char poisonByte = 0xDB;

private:
  friend class regionPool;
  struct Chunk {
    char* address;
    std::size_t bytes;
  };
  void* allocateSlow(std::size_t bytes, std::size_t alignment);
  // containsSinceKept of an address outside the newest objects.
  bool containsSinceKeptElsewhere(const char* p) const;
  void startChunk(std::size_t index);
  // A region of a pool: a new piece for the request; the open piece keeps what it used and gives
  // the rest back (the pool asks when another piece is taken); every piece goes back.
  void* allocateFromPool(std::size_t bytes, std::size_t alignment);
  void closeOpenPiece();
  void givePiecesBack();

  // A block given back, kept in the list of its size class (the highest power of two its size
  // reaches) until it is taken again or the region is released.
  struct FreeBlock {
    FreeBlock* next;
    std::size_t bytes;
  };
  static constexpr std::size_t freeClassCount = 64;
  void keepFree(char* block, std::size_t bytes);

  regionKind kind_;
  std::size_t chunkBytes_;
  regionPool* pool_ = nullptr;
  std::vector<Chunk> chunks_;   // in use: [0, inUse_); kept for reuse: the rest (none with a pool)
  std::vector<Chunk> oversize_; // blocks of single large requests, returned on release
  std::size_t inUse_ = 0;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t used_ = 0;
  std::uint64_t releases_ = 0;
  std::uint64_t reused_ = 0;
  std::size_t mostUsed_ = 0;
  // What release keeps (keepAllSoFar): the chunks in use, the next free byte, the bytes handed
  // out and the blocks of their own, at the time.
  struct Kept {
    std::size_t inUse = 0;
    char* next = nullptr;
    char* end = nullptr;
    std::size_t used = 0;
    std::size_t oversize = 0;
  };
  Kept kept_;
  // By size class, made with the first block kept; classes below reusedBlockMinimum stay empty.
  std::unique_ptr<FreeBlock*[]> free_;
  std::uint64_t classesKept_ = 0; // bit c: free_[c] is not empty
};

// The state behind the inline queries below (asked by every factory, so kept out of calls).
namespace regionState {
extern eRegion* current;
extern bool checksOn;
// The run-wide regions once made (the first request makes them).
extern eRegion* run;
extern eRegion* file;
extern eRegion* implementation;
extern bool implementationKept;
eRegion& makeRunRegion();
eRegion& makeFileRegion();
eRegion& makeImplementationRegion();
// Whether any clauses region lives (eClauseRegions.h).
extern bool clausesRegionsLive;
} // namespace regionState

// The pool of the clauses regions, once they are made (eClauseRegions.cpp).
namespace regionState {
extern regionPool* clausesPool;
} // namespace regionState

// The clauses region that holds `object` (an object whose region kind is clauses); the file region
// when none does any more.
inline eRegion& clausesRegionHolding(const void* object);
// Keeps the clauses region that holds `object`, if one does, to the end of the file.
void keepClausesRegionHolding(const void* object);

// The run-wide regions (main thread only).
inline eRegion& runRegion() {
  return regionState::run ? *regionState::run : regionState::makeRunRegion();
}
inline eRegion& fileRegion() {
  return regionState::file ? *regionState::file : regionState::makeFileRegion();
}
inline eRegion& clausesRegionHolding(const void* object) {
  eRegion* region = regionState::clausesRegionsLive ? regionState::clausesPool->ownerOf(object) : nullptr;
  return region ? *region : fileRegion();
}
inline eRegion& implementationRegion() {
  return regionState::implementation ? *regionState::implementation : regionState::makeImplementationRegion();
}

// The region that factories allocate in: the region of the scope being worked on.
inline eRegion& currentRegion() {
  return regionState::current ? *regionState::current : runRegion();
}

// The release counts of the file and the run region at one moment: a table of what was made in
// either region then holds live objects only while neither was released since.
struct fileAndRunReleases {
  std::uint64_t file = 0;
  std::uint64_t run = 0;
  // Takes the counts of now; true when either region was released since the counts kept (then
  // the table goes).
  bool renew() {
    const fileAndRunReleases now{fileRegion().releaseCount(), runRegion().releaseCount()};
    if (now.file == file && now.run == run) return false;
    *this = now;
    return true;
  }
};

// Where objects made lazily for `object` (whose region kind is file) go: while the implementation
// region is current and `object` was made in it for this implementation, the implementation
// region (emptied with `object`); else the file region.
inline eRegion& fileRegionHolding(const void* object) {
  eRegion* implementation = regionState::implementation;
  if (implementation && regionState::current == implementation && implementation->containsSinceKept(object))
    return *implementation;
  return fileRegion();
}

// Makes `region` current for its lifetime; the translator and each pass set one per scope.
class regionGuard {
public:
  explicit regionGuard(eRegion& region);
  regionGuard(const regionGuard&) = delete;
  regionGuard& operator=(const regionGuard&) = delete;
  ~regionGuard();

private:
  eRegion* previous_;
};

// An object that something outliving the current class implementation now holds (a member entered
// into a scope's names): when it lies in the implementation region, the region keeps what the
// implementation made when it is emptied after it (see keepsImplementation).
// An object of a clauses region so noted keeps its region to the end of the file.
inline void noteOutlivesImplementation(const void* object) {
  if (regionState::current && regionState::current == regionState::implementation &&
      regionState::implementation->contains(object))
    regionState::implementationKept = true;
  if (regionState::clausesRegionsLive) keepClausesRegionHolding(object);
}
// Whether an object made for the current implementation was noted since the last question.
bool keepsImplementation();

// While the implementation region is current, makes the file region current for its lifetime
// unless `holder` was made in the implementation region for this implementation, or lives in a
// clauses region (then that region):
// what a scope or information object that outlives the implementation keeps goes where the run
// over the whole file puts it, not into the region emptied after the implementation. Changes
// nothing otherwise.
class holderRegionGuard {
public:
  explicit holderRegionGuard(const void* holder);
  holderRegionGuard(const holderRegionGuard&) = delete;
  holderRegionGuard& operator=(const holderRegionGuard&) = delete;
  ~holderRegionGuard();

private:
  eRegion* previous_;
};

// While the run region is current, makes the file region current for its lifetime when `holder`
// lives there (or in the implementation region): the declarations run works with the run region
// current, and what it makes for a scope, member or term of the source file itself goes with the
// file, not into the region that lives for the run. Changes nothing otherwise.
class fileHolderRegionGuard {
public:
  explicit fileHolderRegionGuard(const void* holder);
  fileHolderRegionGuard(const fileHolderRegionGuard&) = delete;
  fileHolderRegionGuard& operator=(const fileHolderRegionGuard&) = delete;
  ~fileHolderRegionGuard();

private:
  eRegion* previous_;
};

// Region checks: a run object that is made to point into the file region outside its per-file
// fields is an internal error. On in debug and sanitizer builds and when CVXC_REGIONCHECKS is set;
// tests switch them on.
inline bool regionChecksEnabled() {
  return regionState::checksOn;
}
void setRegionChecks(bool enabled);

// The region an address belongs to, when it belongs to one of them (the implementation and the
// clauses regions count as the file's).
bool isInFileRegion(const void* address);
bool isInRunRegion(const void* address);

// The check of a setter of `holder`: when holder lives in the run region and `value` in the file
// region, the internal error "<className>::<operation>: run object refers to the file region"
// (does not return). Does nothing while checks are off.
void checkRunStore(const void* holder, const void* value, std::u16string_view className,
                   const char* operation);

} // namespace cvx::compiler::eTree
