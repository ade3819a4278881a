// B+trees of a database: creation and deletion by name, insertion and deletion of (key, ref)
// pairs through a selector, statistics, and the 248-byte descriptor blocks:
//   8 u32 keySlot (k' = key length + 1)  12 u32 order  16 u8 duplicates  20 u32 nodeSize
//   24 u32 rootPos  240 u32 keyCount  244 u32 nodeCount; the rest (owner, dirty, path, level,
//   node buffer, buffered position) belongs to an opening and is written as zero.
#include "cvxchain/core/chainError.h"
#include "cvxchain/core/database.h"
#include "cvxchain/core/treeOperations.h"

namespace cvx::chain {

namespace {
constexpr std::uint32_t descriptorSize = 248;
}

// A result of 0 means no tree, either because the index is past the table or because the tree was
// deleted. Callers must test for it before reading or writing.
std::uint32_t database::descriptorPos(std::uint32_t treeIndex) const {
  if (treeIndex >= table::count(treeTable_)) return 0;
  return wordAt(treeTable_, table::entryOffset(treeTable_, treeIndex) + 12);
}

// Finds its target through the tree table, so the entry's position word has to be set before this
// is called.
void database::writeDescriptor(const treeCursor& c) {
  std::uint8_t b[descriptorSize] = {};
  putWord(b + 8, c.keySlot);
  putWord(b + 12, c.order);
  b[16] = c.duplicates ? 1 : 0;
  putWord(b + 20, c.nodeSize);
  putWord(b + 24, c.rootPos);
  putWord(b + 240, c.keyCount);
  putWord(b + 244, c.nodeCount);
  std::uint32_t pos = descriptorPos(c.treeIndex);
  if (pos == 0) raise(invalidBTreeSel);
  write(pos, 0, b, descriptorSize);
}

// Builds a fresh cursor from the stored block; the shape check below recomputes the node size from
// key slot and order rather than trusting the stored one.
std::unique_ptr<treeCursor> database::readDescriptor(std::uint32_t treeIndex) {
  std::uint32_t pos = descriptorPos(treeIndex);
  if (pos == 0) raise(invalidBTreeSel);
  std::uint8_t b[descriptorSize];
  read(pos, 0, b, descriptorSize);
  auto c = std::make_unique<treeCursor>();
  c->treeIndex = treeIndex;
  c->keySlot = wordOf(b + 8);
  c->order = wordOf(b + 12);
  c->duplicates = b[16] != 0;
  c->nodeSize = wordOf(b + 20);
  c->rootPos = wordOf(b + 24);
  c->keyCount = wordOf(b + 240);
  c->nodeCount = wordOf(b + 244);
  // A descriptor whose shape does not match its own rules names no usable tree.
  if (c->keySlot < 2 || c->keySlot > 256 || c->order < 1 || c->order > 255 ||
      c->nodeSize != layoutFor(traits_, h.placeKind, c->keySlot, c->order).nodeSize())
    raise(invalidRefVal);
  return c;
}

// Brings the per-tree arrays up to the table's capacity, with new items at 0. Call it after the
// table may have grown and before indexing treeOpenCounts_.
void database::growTreeArrays() {
  std::size_t capacity = table::capacity(treeTable_);
  if (treeOpenCounts_.size() < capacity) treeOpenCounts_.resize(capacity, 0);
  if (treeUpdated_.size() < capacity) treeUpdated_.resize(capacity, 0);
}

// Free selectors form a list through selectorFreeLinks_, ended by a negative head. The head is
// copied to the header as an unsigned word, so -1 is stored there as 0xFFFFFFFF.
std::int32_t database::newSelector(std::unique_ptr<treeCursor> c) {
  std::int32_t selector;
  if (freeSelectorHead_ >= 0) {
    selector = freeSelectorHead_;
    freeSelectorHead_ = static_cast<std::int32_t>(selectorFreeLinks_[selector]);
    selectors_[selector] = std::move(c);
  } else {
    selector = static_cast<std::int32_t>(selectors_.size());
    selectors_.push_back(std::move(c));
    selectorFreeLinks_.push_back(0);
  }
  h.freeSelectorHead = static_cast<std::uint32_t>(freeSelectorHead_);
  return selector;
}

// The reference stays valid when selectors_ grows, because the vector holds pointers and the
// cursors themselves do not move.
treeCursor& database::cursor(std::int32_t selector) {
  if (selector < 0 || static_cast<std::size_t>(selector) >= selectors_.size() || !selectors_[selector])
    raise(invalidBTreeSel);
  treeCursor& c = *selectors_[selector];
  // The tree may have been deleted by another process: its selectors name nothing any more.
  if (descriptorPos(c.treeIndex) == 0) raise(invalidBTreeSel);
  return c;
}

// All argument and name checks come before beforeChange, so a rejected call leaves the database
// unmodified and unbroken. The new tree comes back already open through the returned selector.
std::int32_t database::btCreate(const unitString& name, std::int32_t keyLength, std::int32_t order,
                                bool duplicates) {
  requireTransaction();
  if (h.readTransaction) raise(updatingRoTransaction);
  requireUnitsFit(name);
  // A key length of 15 is stored as 16, so its slot is 17 and btStatistics later reports 16.
  if (keyLength == 15) keyLength = 16;
  if (keyLength < 1 || keyLength > 255) raise(invalidKeyValue);
  if (order < 1 || order > 255) raise(invalidOrderValue);
  if (pools_.find(treeNames_, name)) raise(existsBTree);
  beforeChange();
  std::int32_t selector = -1;
  guardChange([&] {
    auto c = std::make_unique<treeCursor>();
    // Lengths 1 to 255 give slots 2 to 256, the very range that readDescriptor accepts.
    c->keySlot = static_cast<std::uint32_t>(keyLength) + 1;
    c->order = static_cast<std::uint32_t>(order);
    c->duplicates = duplicates;
    c->nodeSize = layoutFor(traits_, h.placeKind, c->keySlot, c->order).nodeSize();
    std::uint32_t index;
    // Reuses the slot of a deleted tree if there is one. A head of 0 ends the list, and the slot
    // must really have no descriptor.
    if (h.freeTreeHead != 0 && h.freeTreeHead < table::count(treeTable_) &&
        descriptorPos(h.freeTreeHead) == 0) {
      index = h.freeTreeHead;
      growTreeArrays();
      // While a slot is free, its open count holds the next free index. It must be read here,
      // before the count is set to 1 below.
      h.freeTreeHead = treeOpenCounts_[index];
    } else {
      index = table::append(treeTable_);
      growTreeArrays();
    }
    c->treeIndex = index;
    pools_.insert(treeNames_, name, index);
    h.treeNamesDirty = 1;
    std::uint32_t pos = allocBlock(descriptorSize);
    std::size_t entry = table::entryOffset(treeTable_, index);
    for (int i = 0; i < 3; ++i) setWordAt(treeTable_, entry + 4 * i, 0);
    // Must precede writeDescriptor, which looks the position up in this entry.
    setWordAt(treeTable_, entry + 12, pos);
    treeOpenCounts_[index] = 1;
    writeDescriptor(*c);
    selector = newSelector(std::move(c));
    h.treeTableDirty = 1;
  });
  return selector;
}

// An unknown name returns quietly, without an error. A tree with a non-zero open count is refused.
void database::btDelete(const unitString& name) {
  requireTransaction();
  requireUnitsFit(name);
  if (h.readTransaction) raise(updatingRoTransaction);
  auto index = pools_.find(treeNames_, name);
  if (!index || descriptorPos(*index) == 0) return;
  growTreeArrays();
  if (treeOpenCounts_[*index] != 0) raise(deleteOpenBTree);
  beforeChange();
  // Read before guardChange, so an unusable descriptor raises an error without marking the
  // database broken.
  std::unique_ptr<treeCursor> scratch = readDescriptor(*index);
  guardChange([&] {
    std::uint32_t pos = descriptorPos(*index);
    // The nodes go first, while the scratch cursor still describes the tree; the descriptor block
    // follows.
    treeOperations(*this, *scratch).freeAll();
    freeBlock(pos, descriptorSize);
    h.treeTableDirty = 1;
    setWordAt(treeTable_, table::entryOffset(treeTable_, *index) + 12, 0);
    // The count is 0 at this point, so the field is free to carry the link that btCreate follows.
    treeOpenCounts_[*index] = h.freeTreeHead;
    h.freeTreeHead = *index;
    pools_.remove(treeNames_, name);
    h.treeNamesDirty = 1;
  });
}

// Copies the new root and counts to the other selectors open on the same tree. Setting level to -1
// drops their buffered position, which may refer to nodes that the change moved or freed.
void database::syncSelectors(const treeCursor& changed) {
  for (auto& s : selectors_) {
    if (!s || s->treeIndex != changed.treeIndex) continue;
    s->rootPos = changed.rootPos;
    s->keyCount = changed.keyCount;
    s->nodeCount = changed.nodeCount;
    s->level = -1;
    s->dirty = true;
  }
}

// Runs one change on a tree. The harmless error is the one that is raised before anything is
// written, so it alone leaves the database usable; every other exception sets broken_. On success
// the selectors of this tree are brought into line.
template <class Change>
void database::changeTree(std::int32_t selector, std::uint32_t harmlessError, Change change) {
  requireTransaction();
  treeCursor& c = cursor(selector);
  beforeChange();
  // A change moves only the root and the counts of the cursor; they are put back when it fails.
  const std::uint32_t rootPos = c.rootPos, keyCount = c.keyCount, nodeCount = c.nodeCount;
  auto restore = [&] {
    c.rootPos = rootPos;
    c.keyCount = keyCount;
    c.nodeCount = nodeCount;
  };
  try {
    change(treeOperations(*this, c));
  } catch (const chainError& e) {
    restore();
    if (e.code() != harmlessError) broken_ = true;
    throw;
  } catch (...) {
    restore();
    broken_ = true;
    throw;
  }
  c.level = -1;
  c.dirty = true;
  h.treeTableDirty = 1;
  syncSelectors(c);
}

void database::keyInsert(std::int32_t selector, const unitString& key, std::int32_t r) {
  requireUnitsFit(key);
  // A duplicate is found before anything is written; other errors leave the tree half changed.
  changeTree(selector, duplicateKey, [&](treeOperations&& tree) { tree.insert(key, r); });
}

// The key is cut to the tree's slot size before the search. If the pair is not found, nothing has
// been changed.
void database::keyDelete(std::int32_t selector, const unitString& key, std::int32_t r) {
  requireUnitsFit(key);
  changeTree(selector, notFoundKeyAndRef, [&](treeOperations&& tree) {
    cutKeyInto(key, tree.layout().keySlot, cutKey_);
    tree.remove(cutKey_, r);
  });
}

// Depth is counted along the first children from the root, so an empty tree with root 0 has depth
// 0. The limit on levels stops a damaged tree whose links form a loop.
treeStatistics database::btStatistics(std::int32_t selector) {
  requireTransaction();
  treeCursor& c = cursor(selector);
  std::uint32_t depth = 0;
  treeOperations ops(*this, c);
  for (std::uint32_t pos = c.rootPos; pos != 0; pos = ops.read(pos).firstChild)
    if (++depth > maxTreeLevels) raise(invalidRefVal);
  return {c.keyCount, c.nodeCount, depth, c.keySlot - 1, c.order, c.nodeSize};
}

// An index beyond the array counts as not updated, since growTreeArrays may not have run yet.
bool database::btUpdated(std::int32_t selector) {
  requireTransaction();
  treeCursor& c = cursor(selector);
  return c.treeIndex < treeUpdated_.size() && treeUpdated_[c.treeIndex] != 0;
}

} // namespace cvx::chain
