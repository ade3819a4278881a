// The regions: bump allocation in chunks of committed pages or in pieces of a pool, chunks kept
// across releases, and the poisoning of released memory.
#include "cvxc/eTree/eRegion.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eClauseRegions.h"
#include "cvxc/eTree/eRegionPool.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"
#include "cvxc/eTree/regionPoisoning.h"
#include "platform/committedPages.h"
#include "platform/settings.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace cvx::compiler::eTree {
namespace {

std::size_t roundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

} // namespace

namespace regionState {
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
bool checksOn = platform::switchIsOn("CVXC_REGIONCHECKS");
#else
bool checksOn = true;
#endif
eRegion* current = nullptr;
eRegion* run = nullptr;
eRegion* file = nullptr;
eRegion* implementation = nullptr;
bool implementationKept = false;
bool clausesRegionsLive = false;

// Made on first request, so that a region can be asked for during static initialisation.
eRegion& makeRunRegion() {
  static eRegion region(regionKind::run);
  run = &region;
  return region;
}

eRegion& makeFileRegion() {
  static eRegion region(regionKind::file);
  file = &region;
  return region;
}

// Its objects count as the file's: what is made for them later goes with the file, unless they
// were made for the implementation being worked on (fileRegionHolding).
eRegion& makeImplementationRegion() {
  static eRegion region(regionKind::file);
  implementation = &region;
  return region;
}
} // namespace regionState

using regionState::checksOn;
using regionState::current;

eRegion::eRegion(regionKind kind, std::size_t chunkBytes)
    : kind_(kind), chunkBytes_(roundUp(chunkBytes, platform::pageSize())) {}

eRegion::eRegion(regionKind kind, regionPool& pool) : kind_(kind), chunkBytes_(0), pool_(&pool) {}

eRegion::~eRegion() {
  if (pool_) {
    givePiecesBack();
    return;
  }
  for (const Chunk& c : chunks_) {
    CVX_UNPOISON(c.address, c.bytes);
    platform::releasePages(c.address, c.bytes);
  }
  for (const Chunk& c : oversize_) platform::releasePages(c.address, c.bytes);
}

// What the region used of its pieces is filled with the poison while checks are on (the pool then
// hands it out again, where a stale reader would otherwise find its old objects); the pieces and
// the blocks of their own go back. The addresses come back as other objects.
void eRegion::givePiecesBack() {
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    const Chunk& c = chunks_[i];
    const std::size_t used =
        i + 1 == chunks_.size() && next_ ? static_cast<std::size_t>(next_ - c.address) : c.bytes;
    if (checksOn) std::memset(c.address, poisonByte, used);
    pool_->giveBack(c.address);
  }
  for (const Chunk& c : oversize_) {
    pool_->disown(c.address);
    platform::releasePages(c.address, c.bytes);
  }
  chunks_.clear();
  oversize_.clear();
  inUse_ = 0;
  next_ = end_ = nullptr;
  typeAnswers::forgetAll();
}

void eRegion::closeOpenPiece() {
  Chunk& c = chunks_[inUse_ - 1];
  const std::size_t used = static_cast<std::size_t>(next_ - c.address);
  const std::size_t kept = (used + regionPool::pieceUnit - 1) / regionPool::pieceUnit * regionPool::pieceUnit;
  pool_->shrink(c.address, kept);
  if (kept == 0) {
    chunks_.pop_back();
    inUse_ = chunks_.size();
    next_ = end_ = nullptr;
    return;
  }
  c.bytes = kept;
  end_ = c.address + kept;
}

void* eRegion::allocateFromPool(std::size_t bytes, std::size_t alignment) {
  if (chunks_.size() == chunks_.capacity()) chunks_.reserve(chunks_.size() < 4 ? 4 : 2 * chunks_.size());
  const regionPool::piece taken = pool_->take(bytes + alignment, this);
  chunks_.push_back(Chunk{taken.address, taken.bytes});
  startChunk(chunks_.size() - 1);
  return allocate(bytes, alignment);
}

void eRegion::startChunk(std::size_t index) {
  const Chunk& c = chunks_[index];
  CVX_UNPOISON(c.address, c.bytes);
  next_ = c.address;
  end_ = c.address + c.bytes;
  inUse_ = index + 1;
}

void* eRegion::allocateSlow(std::size_t bytes, std::size_t alignment) {
  if (bytes > (std::size_t(-1) >> 2)) throw std::bad_alloc();
  if (bytes + alignment > (pool_ ? pool_->largestPiece() : chunkBytes_ / 4)) {
    // A block of its own: large lists and texts do not waste the rest of a chunk.
    const std::size_t size = roundUp(bytes + alignment, platform::pageSize());
    oversize_.reserve(oversize_.size() + 1);
    void* block = platform::commitPages(size);
    if (!block) throw std::bad_alloc();
    oversize_.push_back(Chunk{static_cast<char*>(block), size});
    if (pool_) pool_->adopt(block, size, this);
    used_ += bytes;
    return block;
  }
  if (pool_) return allocateFromPool(bytes, alignment);
  if (inUse_ < chunks_.size()) {
    startChunk(inUse_);
  } else {
    chunks_.reserve(chunks_.size() + 1);
    // The first chunk takes small pages: a region that stays small (the run's over a file with few
    // declarations, the implementation region) holds the pages it touched, not a whole large page.
    const bool large = chunkBytes_ % platform::largePageSize == 0 && !chunks_.empty();
    void* block = large ? platform::commitLargePages(chunkBytes_) : platform::commitPages(chunkBytes_);
    if (!block) throw std::bad_alloc();
    chunks_.push_back(Chunk{static_cast<char*>(block), chunkBytes_});
    startChunk(chunks_.size() - 1);
  }
  return allocate(bytes, alignment);
}

// The lists are made when the first block is kept: most regions (a clauses region for each class
// implementation) never keep one.
void eRegion::keepFree(char* block, std::size_t bytes) {
  if (!free_) {
    free_.reset(new (std::nothrow) FreeBlock* [freeClassCount] {});
    if (!free_) return; // the block stays where it is, unused
  }
  const auto size = static_cast<unsigned>(std::bit_width(bytes) - 1);
  auto* kept = ::new (block) FreeBlock{free_[size], bytes};
  free_[size] = kept;
  classesKept_ |= std::uint64_t{1} << size;
}

void eRegion::giveBack(void* block, std::size_t bytes) {
  if (!block || bytes < reusedBlockMinimum) return;
  keepFree(static_cast<char*>(block), bytes);
}

void* eRegion::allocateReusing(std::size_t bytes, std::size_t alignment) {
  if (bytes < reusedBlockMinimum) return allocate(bytes, alignment);
  // From the request's own size class up, the first class whose first block holds the request
  // once its start is aligned (in the higher classes every block does).
  for (auto size = static_cast<unsigned>(std::bit_width(bytes) - 1); size < freeClassCount; ++size) {
    // The next class that keeps a block, found without reading the empty ones.
    const std::uint64_t kept = classesKept_ >> size;
    if (!kept) break;
    size += static_cast<unsigned>(std::countr_zero(kept));
    FreeBlock* found = free_[size];
    const auto start = reinterpret_cast<std::uintptr_t>(found);
    const std::uintptr_t blockEnd = start + found->bytes;
    const auto at = (start + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    if (at + bytes > blockEnd) continue;
    free_[size] = found->next;
    if (!found->next) classesKept_ &= ~(std::uint64_t{1} << size);
    // What lies behind the request stays for later requests, from a 16-byte boundary on.
    const auto restAt = (at + bytes + 15) & ~std::uintptr_t{15};
    if (restAt < blockEnd && blockEnd - restAt >= reusedBlockMinimum)
      keepFree(reinterpret_cast<char*>(restAt), blockEnd - restAt);
    reused_ += bytes;
    return reinterpret_cast<void*>(at);
  }
  return allocate(bytes, alignment);
}

std::u16string_view eRegion::copyText(std::u16string_view text) {
  if (text.empty()) return {};
  auto* copy = static_cast<char16_t*>(allocate(text.size() * sizeof(char16_t), alignof(char16_t)));
  std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
  return {copy, text.size()};
}

bool eRegion::contains(const void* address) const {
  const auto* p = static_cast<const char*>(address);
  for (std::size_t i = 0; i < inUse_; ++i)
    if (p >= chunks_[i].address && p < chunks_[i].address + chunks_[i].bytes) return true;
  return std::any_of(oversize_.begin(), oversize_.end(),
                     [p](const Chunk& c) { return p >= c.address && p < c.address + c.bytes; });
}

bool eRegion::containsSinceKeptElsewhere(const char* p) const {
  for (std::size_t i = kept_.inUse ? kept_.inUse - 1 : 0; i < inUse_; ++i) {
    const char* from = i + 1 == kept_.inUse ? kept_.next : chunks_[i].address;
    if (p >= from && p < chunks_[i].address + chunks_[i].bytes) return true;
  }
  return std::any_of(oversize_.begin() + static_cast<std::ptrdiff_t>(kept_.oversize), oversize_.end(),
                     [p](const Chunk& c) { return p >= c.address && p < c.address + c.bytes; });
}

void eRegion::keepAllSoFar() {
  kept_ = Kept{inUse_, next_, end_, used_, oversize_.size()};
}

void eRegion::forgetKept() {
  kept_ = Kept{};
}

void eRegion::release() {
  if (pool_) {
    givePiecesBack();
    if (free_) std::fill(free_.get(), free_.get() + freeClassCount, nullptr);
    classesKept_ = 0;
    mostUsed_ = mostUsedBytes();
    used_ = 0;
    ++releases_;
    return;
  }
  for (std::size_t i = kept_.inUse ? kept_.inUse - 1 : 0; i < inUse_; ++i) {
    // Of the chunk in use only the bytes before the next free one were handed out; of the chunk
    // where the kept part ends, only those after it are released.
    char* from = i + 1 == kept_.inUse ? kept_.next : chunks_[i].address;
    char* to = i + 1 == inUse_ && next_ ? next_ : chunks_[i].address + chunks_[i].bytes;
    if (!from || to <= from) continue;
    if (checksOn) std::memset(from, poisonByte, static_cast<std::size_t>(to - from));
    CVX_POISON(from, static_cast<std::size_t>(chunks_[i].address + chunks_[i].bytes - from));
  }
  for (std::size_t i = kept_.oversize; i < oversize_.size(); ++i) {
    platform::releasePages(oversize_[i].address, oversize_[i].bytes);
  }
  oversize_.resize(kept_.oversize);
  inUse_ = kept_.inUse;
  next_ = kept_.next;
  end_ = kept_.end;
  if (free_) std::fill(free_.get(), free_.get() + freeClassCount, nullptr);
  classesKept_ = 0;
  mostUsed_ = mostUsedBytes();
  used_ = kept_.used;
  ++releases_;
  typeAnswers::forgetAll(); // the region's addresses may come back as other types
}

std::size_t eRegion::reservedBytes() const {
  std::size_t total = 0;
  for (const Chunk& c : chunks_) total += c.bytes;
  for (const Chunk& c : oversize_) total += c.bytes;
  return total;
}

regionGuard::regionGuard(eRegion& region) : previous_(current) {
  current = &region;
}

regionGuard::~regionGuard() {
  current = previous_;
}

bool keepsImplementation() {
  return std::exchange(regionState::implementationKept, false);
}

holderRegionGuard::holderRegionGuard(const void* holder) : previous_(current) {
  if (current && current == regionState::implementation && !current->containsSinceKept(holder)) {
    eRegion* clauses = regionState::clausesRegionsLive ? clausesRegionContaining(holder) : nullptr;
    current = clauses ? clauses : &fileRegion();
  }
}

holderRegionGuard::~holderRegionGuard() {
  current = previous_;
}

fileHolderRegionGuard::fileHolderRegionGuard(const void* holder) : previous_(current) {
  if (&currentRegion() == &runRegion() && isInFileRegion(holder)) current = &fileRegion();
}

fileHolderRegionGuard::~fileHolderRegionGuard() {
  current = previous_;
}

void setRegionChecks(bool enabled) {
  checksOn = enabled;
}

bool isInFileRegion(const void* address) {
  return fileRegion().contains(address) ||
         (regionState::implementation && regionState::implementation->contains(address)) ||
         (regionState::clausesRegionsLive && clausesRegionContaining(address));
}

bool isInRunRegion(const void* address) {
  return runRegion().contains(address);
}

void checkRunStore(const void* holder, const void* value, std::u16string_view className,
                   const char* operation) {
  if (!checksOn || !value || !isInFileRegion(value) || !isInRunRegion(holder)) return;
  std::u16string name;
  for (const char* c = operation; *c; ++c) name += char16_t(*c);
  messageMgr::internalErrorf(basicTypes::_createPredefinedCursor(),
                             u"%s::%s: run object refers to the file region", className, name);
}

} // namespace cvx::compiler::eTree
