// Write-back: every dirty table and pool, every changed B+tree descriptor, the free-list table,
// and last the header, which holds every position. In a file the header is the commit point of the
// page cache's journal order; the memory place only clears the flag.
#include "cvxchain/core/chainError.h"
#include "cvxchain/core/database.h"

namespace cvx::chain {

// Stores the image at `storedPos` and updates that position when the block moves. An image of
// unchanged size overwrites its block in place; a position of 0 means no block exists yet.
void database::writeTable(std::uint32_t& storedPos, const byteImage& image) {
  auto size = static_cast<std::uint32_t>(image.size());
  if (storedPos == 0) {
    storedPos = allocBlock(size);
  } else {
    // The block's first word is taken as its old size and decides how many bytes are freed, so an
    // image must begin with its own size.
    std::uint32_t old = readWord(storedPos, 0);
    if (old != size) {
      freeBlock(storedPos, old);
      storedPos = allocBlock(size);
    }
  }
  write(storedPos, 0, image.data(), size);
}

void database::writeBack() {
  if (h.placeKind == memoryPlace) {
    if (h.modified) h.headerCounter.raise();
    h.modified = 0;
    for (auto& s : selectors_)
      if (s) s->dirty = false;
    return;
  }
  if (broken_) raise(invalidDb);
  if (readOnly_ && !h.modified) return;
  guardChange([&] {
    // `pos` refers to a field of `h`, so a table that moves changes the header, which therefore
    // has to be encoded after all steps.
    auto step = [&](std::uint8_t& dirty, changeCounter& counter, std::uint32_t& pos, const byteImage& image) {
      if (!dirty) return;
      counter.raise();
      dirty = 0;
      writeTable(pos, image);
    };
    step(h.chainNamesDirty, h.chainNamesCounter, h.chainNamesPos, chainNames_);
    step(h.chainTableDirty, h.chainTableCounter, h.chainTablePos, chainTable_);
    step(h.refTableDirty, h.refTableCounter, h.refTablePos, refTable_);
    // This loop must run before the tree table's step: it raises the three-word counter at the
    // start of each dirty tree's entry and marks the table dirty.
    for (auto& s : selectors_) {
      if (!s || !s->dirty) continue;
      std::size_t entry = table::entryOffset(treeTable_, s->treeIndex);
      changeCounter c;
      for (int i = 0; i < 3; ++i) c.words[i] = wordAt(treeTable_, entry + 4 * i);
      c.raise();
      for (int i = 0; i < 3; ++i) setWordAt(treeTable_, entry + 4 * i, c.words[i]);
      s->dirty = false;
      writeDescriptor(*s);
      h.treeTableDirty = 1;
    }
    step(h.treeTableDirty, h.treeTableCounter, h.treeTablePos, treeTable_);
    step(h.treeNamesDirty, h.treeNamesCounter, h.treeNamesPos, treeNames_);
    // Comes after the tables because writing them can free and allocate blocks.
    if (h.freeListsDirty) {
      h.freeListsCounter.raise();
      h.freeListsDirty = 0;
      // The size is fixed, so the block is allocated once and then overwritten in place.
      if (h.freeListsPos == 0) h.freeListsPos = allocBlock(5120);
      write(h.freeListsPos, 0, freeLists_.data(), 5120);
    }
    if (h.modified) {
      h.headerCounter.raise();
      h.modified = 0;
      // The transaction flag is set in a copy, so `h` itself keeps its value.
      header image = h;
      image.inTransaction = inTransaction_ ? 1 : 0;
      pages_->commit(encodeHeader(image, traits_), h.storageEnd);
    }
  });
}

// An unmodified database returns here without reaching the `broken_` check.
void database::flush() {
  if (h.placeKind == filePlace && h.modified) writeBack();
}

} // namespace cvx::chain
