// Refs: (slot << 16) | page. Unpaged, the slot indexes the ref table (up to 1023); paged, the ref
// table holds the positions of 4096-byte ref pages of 1024 slots. Released refs form a chain
// through their slots (head `freeRefHead`), or hold 0 when refs are not reused.
#include "cvxchain/core/chainError.h"
#include "cvxchain/core/database.h"

namespace cvx::chain {

namespace {
constexpr std::uint32_t refPageBytes = 4096;
}

ref database::allocRef(std::uint32_t pos) {
  h.termCount += 1;
  if (h.freeRefHead != 0) {
    ref r = h.freeRefHead;
    std::uint32_t page = r & 0xFFFF, slot = r >> 16;
    if (page > h.currentRefPage || slot > 1023) raise(invalidRefVal);
    std::uint32_t next;
    if (!h.pagedRefs) {
      if (slot >= table::count(refTable_)) raise(invalidRefVal);
      next = wordAt(refTable_, table::entryOffset(refTable_, slot));
    } else {
      if (page >= table::count(refTable_)) raise(invalidRefVal);
      next = readWord(wordAt(refTable_, table::entryOffset(refTable_, page)), 4 * slot);
    }
    if (releasedKnown_ && releasedFor_ == r) {
      releasedRefs_.erase(r);
      releasedFor_ = next;
    } else {
      forgetReleasedRefs();
    }
    h.freeRefHead = next;
    setRefPosition(r, pos);
    return r;
  }
  if (!h.pagedRefs && h.currentRefSlot < 1023) {
    std::uint32_t index = table::append(refTable_);
    setWordAt(refTable_, table::entryOffset(refTable_, index), pos);
    h.currentRefSlot = index;
    h.refTableDirty = 1;
    return index << 16;
  }
  if (!h.pagedRefs) {
    // Change to paged refs once and for all: the first 1024 entries become ref page 0.
    std::uint32_t page0 = allocBlock(refPageBytes);
    byteImage entries(refPageBytes, 0);
    std::size_t available = refTable_.size() - 20;
    std::copy(refTable_.begin() + 20, refTable_.begin() + 20 + std::min<std::size_t>(available, refPageBytes),
              entries.begin());
    write(page0, 0, entries.data(), refPageBytes);
    refTable_ = table::make(64, 1, 64, 4);
    setWordAt(refTable_, 20, page0);
    h.pagedRefs = 1;
    h.currentRefPage = 1;
    h.currentRefSlot = 1023;
    h.currentRefPagePos = page0;
    h.refTableDirty = 1;
    // Page 1 starts at once: the increment below reaches 1024.
  }
  h.currentRefSlot += 1;
  if (h.currentRefSlot >= 1024) {
    if (h.currentRefPage >= 0xFFFF && table::count(refTable_) > 1) raise(invalidRefVal);
    std::uint32_t index = table::append(refTable_);
    h.currentRefPage = index;
    h.currentRefSlot = 0;
    std::uint32_t page = allocBlock(refPageBytes);
    h.currentRefPagePos = page;
    byteImage zeros(refPageBytes, 0);
    write(page, 0, zeros.data(), refPageBytes);
    setWordAt(refTable_, table::entryOffset(refTable_, index), page);
    h.refTableDirty = 1;
  }
  writeWord(h.currentRefPagePos, 4 * h.currentRefSlot, pos);
  return (h.currentRefSlot << 16) | h.currentRefPage;
}

std::uint32_t database::refPosition(ref r, bool mustExist) {
  std::uint32_t page = r & 0xFFFF, slot = r >> 16;
  if (page > h.currentRefPage || slot > 1023) raise(invalidRefVal);
  std::uint32_t pos;
  if (!h.pagedRefs) {
    if (page != 0 || slot >= table::count(refTable_)) raise(invalidRefVal);
    pos = wordAt(refTable_, table::entryOffset(refTable_, slot));
  } else {
    if (page >= table::count(refTable_)) raise(invalidRefVal);
    pos = readWord(wordAt(refTable_, table::entryOffset(refTable_, page)), 4 * slot);
  }
  if (pos == 0 && mustExist) raise(invalidRefVal);
  // A released slot holds a link of the released-ref chain, not a position. The chain outlives a
  // later switch to no reuse (its refs are still given out first), so it is checked either way.
  if (pos != 0 && h.freeRefHead != 0 && isReleasedRef(r)) raise(invalidRefVal);
  return pos;
}

bool database::isReleasedRef(ref r) {
  if (!releasedKnown_ || releasedFor_ != h.freeRefHead) collectReleasedRefs();
  return releasedRefs_.count(r) != 0;
}

void database::collectReleasedRefs() {
  // Walks the chain once (bounded: a loop or a bad link in a hostile file ends it); releases and
  // reuses keep the set in step from then on.
  releasedRefs_.clear();
  ref at = h.freeRefHead;
  while (at != 0 && releasedRefs_.size() <= h.termCount + 1024u * (h.currentRefPage + 1)) {
    if (!releasedRefs_.insert(at).second) break;
    std::uint32_t page = at & 0xFFFF, slot = at >> 16;
    if (page > h.currentRefPage || slot > 1023) break;
    if (!h.pagedRefs) {
      if (slot >= table::count(refTable_)) break;
      at = wordAt(refTable_, table::entryOffset(refTable_, slot));
    } else {
      if (page >= table::count(refTable_)) break;
      at = readWord(wordAt(refTable_, table::entryOffset(refTable_, page)), 4 * slot);
    }
  }
  releasedFor_ = h.freeRefHead;
  releasedKnown_ = true;
}

void database::forgetReleasedRefs() {
  releasedKnown_ = false;
  releasedRefs_.clear();
}

void database::setRefPosition(ref r, std::uint32_t pos) {
  std::uint32_t page = r & 0xFFFF, slot = r >> 16;
  if (!h.pagedRefs) {
    if (page != 0 || slot >= table::count(refTable_)) raise(invalidRefVal);
    setWordAt(refTable_, table::entryOffset(refTable_, slot), pos);
    h.refTableDirty = 1;
    return;
  }
  if (page >= table::count(refTable_) || slot > 1023) raise(invalidRefVal);
  writeWord(wordAt(refTable_, table::entryOffset(refTable_, page)), 4 * slot, pos);
}

void database::releaseRef(ref r) {
  if (h.noRefReuse) {
    setRefPosition(r, 0);
    return;
  }
  const bool inStep = releasedKnown_ && releasedFor_ == h.freeRefHead;
  setRefPosition(r, h.freeRefHead);
  h.freeRefHead = r;
  if (inStep && releasedRefs_.insert(r).second)
    releasedFor_ = r;
  else
    forgetReleasedRefs();
}

} // namespace cvx::chain
