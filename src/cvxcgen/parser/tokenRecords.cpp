// The recycling pool of token records: blocks of slots, a stack of free slots (the slot freed
// last is reused first, so the records in use stay in the caches), marks per block.
#include "cvxcgen/parser/tokenRecords.h"

#include <algorithm>
#include <new>

namespace cvx::cgen::parser {
namespace {

constexpr char16_t nothing[] = u"";
// What a freed slot holds.
constexpr TokenRecord poisoned{TokenRecord::recycledKind, 0, nothing, {}, 0, 0};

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
  std::copy(free_.get(), free_.get() + freeCount_, freeSlots.get());
  auto marks = std::make_unique<bool[]>(count);
  auto* records =
      static_cast<TokenRecord*>(upstream_.allocate(count * sizeof(TokenRecord), alignof(TokenRecord)));
  blocks_.push_back(Block{records, count, std::move(marks)});
  free_ = std::move(freeSlots);
  capacity_ += count;
  // Pushed from the end, so that the block is handed out from its start.
  for (std::size_t i = count; i-- > 0;) {
    poison(*::new (records + i) TokenRecord);
    free_[freeCount_++] = records + i;
  }
}

void TokenRecords::startMarking() {
  for (Block& b : blocks_) std::fill_n(b.marked.get(), b.count, false);
}

void TokenRecords::mark(const void* p) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  for (Block& b : blocks_) {
    const auto first = reinterpret_cast<std::uintptr_t>(b.records);
    if (address < first) continue;
    const std::uintptr_t offset = address - first;
    if (offset >= b.count * sizeof(TokenRecord) || offset % sizeof(TokenRecord) != 0) continue;
    b.marked[offset / sizeof(TokenRecord)] = true;
    return;
  }
}

void TokenRecords::sweep() {
  // The free stack, its count and the block's slots in locals: stores into a record could
  // otherwise be taken to change them, and they would be read again for every slot.
  TokenRecord** const freeSlots = free_.get();
  std::size_t freeCount = 0;
  std::size_t live = 0;
  for (std::size_t k = blocks_.size(); k-- > 0;) {
    const Block& b = blocks_[k];
    const bool* marked = b.marked.get();
    TokenRecord* const records = b.records;
    for (std::size_t i = b.count; i-- > 0;) {
      if (marked[i]) {
        ++live;
        continue;
      }
      // Nearly every slot was taken since the last sweep: it is poisoned without asking whether
      // it already is (poisoning twice leaves the same record).
      poison(records[i]);
      freeSlots[freeCount++] = records + i;
    }
  }
  freeCount_ = freeCount;
  if (live > capacity_ / 2) addBlock(capacity_);
}

} // namespace cvx::cgen::parser
