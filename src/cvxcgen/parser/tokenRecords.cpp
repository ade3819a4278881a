// The recycling pool of token records: blocks of slots, a stack of free slots (the slot freed
// last is reused first, so the records in use stay in the caches), marks per block.
#include "cvxcgen/parser/tokenRecords.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace cvx::cgen::parser {
namespace {

constexpr char16_t nothing[] = u"";
// What a freed slot holds.
constexpr TokenRecord poisoned{TokenRecord::recycledKind, 0, nothing, {}, 0, 0};
// A sweep poisons a slot up to its positions: its kind, symbol and text are what shows it recycled
// and keeps a use of it harmless; the positions a token left are numbers like any other.
constexpr std::size_t sweptBytes = offsetof(TokenRecord, start);

void poison(TokenRecord& r) {
  r = poisoned;
}

} // namespace

TokenRecords::TokenRecords(std::pmr::memory_resource& upstream, std::size_t firstBlockRecords)
    : upstream_(upstream) {
  addBlock(firstBlockRecords ? firstBlockRecords : 1);
}

TokenRecords::~TokenRecords() {
  for (const Block& b : blocks_)
    upstream_.deallocate(b.records, b.count * sizeof(TokenRecord), alignof(TokenRecord));
}

void TokenRecords::addBlock(std::size_t count) {
  blocks_.reserve(blocks_.size() + 1);
  auto freeSlots = std::make_unique<TokenRecord*[]>(capacity_ + count);
  const std::size_t freeCount = static_cast<std::size_t>(freeTop_ - free_.get());
  std::copy(free_.get(), freeTop_, freeSlots.get());
  auto allFree = std::make_unique<TokenRecord*[]>(capacity_ + count);
  std::copy(allFree_.get(), allFree_.get() + capacity_, allFree.get() + count);
  auto marks = std::make_unique<bool[]>(count);
  auto* records =
      static_cast<TokenRecord*>(upstream_.allocate(count * sizeof(TokenRecord), alignof(TokenRecord)));
  // The new block is the last: it comes first in allFree_, the others' slots move up.
  for (Block& b : blocks_) b.firstFreeIndex += count;
  blocks_.push_back(Block{records, count, std::move(marks), 0});
  free_ = std::move(freeSlots);
  freeTop_ = free_.get() + freeCount;
  allFree_ = std::move(allFree);
  capacity_ += count;
  // Pushed from the end, so that the block is handed out from its start.
  for (std::size_t i = count; i-- > 0;) {
    poison(*::new (records + i) TokenRecord);
    *freeTop_++ = records + i;
    allFree_[count - 1 - i] = records + i;
  }
}

void TokenRecords::startMarking() {
  // Marks left by a collection that did not sweep.
  for (const Kept& k : kept_) *k.mark = false;
  kept_.clear();
}

void TokenRecords::mark(const void* p) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  for (Block& b : blocks_) {
    const auto first = reinterpret_cast<std::uintptr_t>(b.records);
    if (address < first) continue;
    const std::uintptr_t offset = address - first;
    if (offset >= b.count * sizeof(TokenRecord) || offset % sizeof(TokenRecord) != 0) continue;
    const std::size_t i = offset / sizeof(TokenRecord);
    if (b.marked[i]) return;
    b.marked[i] = true;
    kept_.push_back(Kept{b.records + i, &b.marked[i], b.firstFreeIndex + (b.count - 1 - i), {}});
    return;
  }
}

void TokenRecords::sweep() {
  // Few records are kept (the driver's stack holds few tokens): every slot is poisoned in a plain
  // loop and the free stack restored by one copy, then the kept records are put back and taken
  // out of the free stack. A test of the mark and a push for each slot cost more than the rest.
  for (Kept& k : kept_) k.content = *k.slot;
  // The poisoned record's bytes in locals (registers): each slot is then two 16-byte stores
  // instead of a store per field.
  unsigned char pattern[sweptBytes];
  std::memcpy(pattern, &poisoned, sizeof pattern);
  for (const Block& b : blocks_) {
    // Locals: the stores could otherwise change the block's fields.
    auto* bytes = reinterpret_cast<unsigned char*>(b.records);
    auto* const end = bytes + b.count * sizeof(TokenRecord);
    // Eight slots a round: the loop's own count and test then cost an eighth as much per slot.
#pragma GCC unroll 8
    for (; bytes != end; bytes += sizeof(TokenRecord)) std::memcpy(bytes, pattern, sizeof pattern);
  }
  std::memcpy(free_.get(), allFree_.get(), capacity_ * sizeof(TokenRecord*));
  std::size_t freeCount = capacity_;
  // From the highest place in the free stack down: the top, which fills a kept record's place,
  // is then never a kept record that is still to be taken out.
  std::sort(kept_.begin(), kept_.end(),
            [](const Kept& a, const Kept& b) { return a.freeIndex > b.freeIndex; });
  for (const Kept& k : kept_) {
    *k.slot = k.content;
    *k.mark = false;
    free_[k.freeIndex] = free_[--freeCount];
  }
  const std::size_t live = kept_.size();
  kept_.clear();
  freeTop_ = free_.get() + freeCount;
  if (live > capacity_ / 2) addBlock(capacity_);
}

} // namespace cvx::cgen::parser
