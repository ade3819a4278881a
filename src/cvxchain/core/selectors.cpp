// Selectors: each holds its own copy of a tree's descriptor and a path from the root to its
// current item (level -1 before the first item, -2 after the last). Searching leaves the selector
// on the item found or on the successor of the key; walking steps along the path.
#include "cvxchain/core/chainError.h"
#include "cvxchain/core/database.h"
#include "cvxchain/core/treeOperations.h"

namespace cvx::chain {

// Opens, copies and closes selectors and moves them through a tree's items in key order. A search
// or step reads nodes through treeOperations and records, level by level, the node position and
// item index in the selector's path, from which the next step resumes. An item index of -1 means
// the path runs through the node's firstChild, before its first item. Open and copy raise the
// tree's entry in treeOpenCounts_ and close lowers it, so calls must pair up.
std::int32_t database::btOpen(const unitString& name) {
  requireTransaction();
  requireUnitsFit(name);
  auto index = pools_.find(treeNames_, name);
  if (!index || descriptorPos(*index) == 0) raise(absentBTree);
  growTreeArrays();
  if (*index >= treeOpenCounts_.size()) raise(absentBTree);
  // The block must hold the newest root and counts before the new copy is read from it.
  for (auto& s : selectors_)
    if (s && s->treeIndex == *index && s->dirty && !readOnly_ && !h.readTransaction) writeDescriptor(*s);
  std::unique_ptr<treeCursor> c;
  bool adopted = false;
  for (auto& s : selectors_)
    if (s && s->treeIndex == *index && !adopted) {
      // An open selector may hold a newer root than the block when the write above was skipped, so
      // its copy is preferred to reading the block.
      c = std::make_unique<treeCursor>(*s);
      adopted = true;
    }
  if (!c) c = readDescriptor(*index);
  // The adopted copy brings along the other selector's place; a newly opened selector starts
  // before the first item instead.
  c->level = -1;
  c->dirty = c->dirty && adopted;
  treeOpenCounts_[*index] += 1;
  return newSelector(std::move(c));
}

// The copy keeps the source's current item as well as its descriptor, and counts as one more
// opening that needs its own close.
std::int32_t database::btCopySelector(std::int32_t selector) {
  requireTransaction();
  treeCursor& source = cursor(selector);
  treeOpenCounts_[source.treeIndex] += 1;
  return newSelector(std::make_unique<treeCursor>(source));
}

// A number outside the selector array raises, while an already empty slot returns at once, so a
// second close does not lower the count again.
void database::btClose(std::int32_t selector) {
  requireTransaction();
  if (selector < 0 || static_cast<std::size_t>(selector) >= selectors_.size()) raise(invalidBTreeSel);
  if (!selectors_[selector]) return;
  treeCursor& c = *selectors_[selector];
  if (descriptorPos(c.treeIndex) == 0 || c.treeIndex >= treeOpenCounts_.size() ||
      treeOpenCounts_[c.treeIndex] == 0)
    return;
  treeOpenCounts_[c.treeIndex] -= 1;
  if (c.dirty) {
    // The newest counts stay with the remaining selectors of the tree; the block gets them at write-back.
    bool others = false;
    for (auto& s : selectors_)
      if (s && s.get() != &c && s->treeIndex == c.treeIndex) others = true;
    if (!others) {
      // Keep the change for the write-back by leaving the tree table dirty and writing the block now.
      if (!readOnly_ && !h.readTransaction && !broken_) writeDescriptor(c);
      h.treeTableDirty = 1;
      std::size_t entry = table::entryOffset(treeTable_, c.treeIndex);
      // The first three words of the 16-byte table entry are the tree's change counter.
      // reloadChanged compares whole entries, so raising it tells other processes to read the
      // descriptor again.
      changeCounter counter;
      for (int i = 0; i < 3; ++i) counter.words[i] = wordAt(treeTable_, entry + 4 * i);
      counter.raise();
      for (int i = 0; i < 3; ++i) setWordAt(treeTable_, entry + 4 * i, counter.words[i]);
    }
  }
  selectors_[selector].reset();
  // Closed numbers form a linked list for reuse: with head 4, closing selector 2 stores 4 in link
  // 2 and makes 2 the head.
  selectorFreeLinks_[selector] = static_cast<std::uint32_t>(freeSelectorHead_);
  freeSelectorHead_ = selector;
  h.freeSelectorHead = static_cast<std::uint32_t>(selector);
}

std::optional<std::int32_t> database::keySearch(std::int32_t selector, const unitString& key,
                                                std::int32_t r) {
  requireTransaction();
  requireUnitsFit(key);
  treeCursor& c = cursor(selector);
  treeOperations ops(*this, c);
  unitString cut = cutKey(key, c.keySlot);
  // Among duplicates the ref decides the order of equal keys; a nonzero r asks for that exact pair
  // even in a tree without duplicates.
  bool withRefs = c.duplicates || r != 0;
  c.level = -1;
  if (c.rootPos == 0) {
    c.level = -2;
    return std::nullopt;
  }
  std::uint32_t pos = c.rootPos;
  std::int32_t level = -1;
  std::vector<treeNode> nodes;
  while (pos != 0) {
    // Also ends the descent when child links in the file form a loop.
    if (++level >= static_cast<std::int32_t>(maxTreeLevels)) raise(invalidRefVal);
    treeNode node = ops.read(pos);
    c.path[level] = {pos, -1};
    int lo = 0, hi = static_cast<int>(node.items.size()) - 1;
    while (lo <= hi) {
      int i = (lo + hi) / 2;
      int cmp = compareItem(node.items[i], cut, r, withRefs);
      if (cmp == 0) {
        c.path[level].itemIndex = i;
        c.level = level;
        return node.items[i].ref;
      }
      if (cmp < 0)
        lo = i + 1;
      else
        hi = i - 1;
    }
    // Here hi is the last item below the key. With items 10, 20, 30 and key 25 it is 1, so the
    // search goes on under the right child of 20; key 5 gives -1 and firstChild.
    c.path[level].itemIndex = hi;
    pos = hi < 0 ? node.firstChild : node.items[hi].rightChild;
    nodes.push_back(std::move(node));
  }
  // Not found: stand on the successor.
  while (level >= 0 && c.path[level].itemIndex == static_cast<std::int32_t>(nodes[level].items.size()) - 1)
    --level;
  if (level < 0) {
    c.level = -2;
    return std::nullopt;
  }
  // Levels standing on their last item were dropped, so this one has a larger item next. In a leaf
  // 10, 20 the key 15 leaves index 0, and the successor is item 1.
  c.path[level].itemIndex += 1;
  c.level = level;
  const treeItem& at = nodes[level].items[c.path[level].itemIndex];
  // With refs above 0, searching for ref 0 stops just before the key's first duplicate, so a
  // successor with the same key counts as found.
  if (c.duplicates && r == 0 && compareKeys(at.key, cut) == 0) return at.ref;
  return std::nullopt;
}

namespace {

struct walker {
  database& db;
  treeCursor& c;
  treeOperations ops;
  walker(database& d, treeCursor& cursor) : db(d), c(cursor), ops(d, cursor) {}

  // Adds levels down one edge of a subtree. On the left edge every index is -1, so the next
  // advance gives item 0; on the right edge it is the last item. Position 0 adds nothing.
  void push(std::uint32_t pos, bool rightmost) {
    while (pos != 0) {
      if (c.level + 1 >= static_cast<std::int32_t>(maxTreeLevels)) raise(invalidRefVal);
      treeNode node = ops.read(pos);
      if (node.items.empty()) raise(invalidRefVal);
      c.level += 1;
      auto last = static_cast<std::int32_t>(node.items.size()) - 1;
      c.path[c.level] = {pos, rightmost ? last : -1};
      pos = rightmost ? node.items[last].rightChild : node.firstChild;
    }
  }
  treeNode at(std::int32_t level) { return ops.read(c.path[level].nodePos); }
};

} // namespace

// The next item is the leftmost one under the current item's right child or, without such a child,
// the next item in this node or in the nearest ancestor that has one left.
std::optional<std::int32_t> database::keyNext(std::int32_t selector) {
  requireTransaction();
  treeCursor& c = cursor(selector);
  walker w(*this, c);
  if (c.level == -2) return std::nullopt;
  if (c.level == -1) {
    w.push(c.rootPos, false);
  } else {
    treeNode node = w.at(c.level);
    std::int32_t i = c.path[c.level].itemIndex;
    if (i < 0 || i >= static_cast<std::int32_t>(node.items.size())) raise(invalidRefVal);
    w.push(node.items[i].rightChild, false);
  }
  while (c.level >= 0) {
    treeNode node = w.at(c.level);
    if (c.path[c.level].itemIndex < static_cast<std::int32_t>(node.items.size()) - 1) {
      c.path[c.level].itemIndex += 1;
      return node.items[c.path[c.level].itemIndex].ref;
    }
    // The parent's index still names the item to the left of the finished subtree, so the loop
    // goes on with the item after it.
    c.level -= 1;
  }
  c.level = -2;
  return std::nullopt;
}

std::optional<std::int32_t> database::keyPrev(std::int32_t selector) {
  requireTransaction();
  treeCursor& c = cursor(selector);
  walker w(*this, c);
  if (c.level == -1) return std::nullopt;
  if (c.level == -2) {
    // push counts up from the current level, so -2 must become -1 first for the root to land in
    // path[0].
    c.level = -1;
    w.push(c.rootPos, true);
  } else {
    treeNode node = w.at(c.level);
    std::int32_t i = c.path[c.level].itemIndex - 1;
    // Stored before descending: once the subtree is used up, this index names the item to return,
    // or is -1 when the node has none left.
    c.path[c.level].itemIndex = i;
    if (i + 1 >= static_cast<std::int32_t>(node.items.size())) raise(invalidRefVal);
    w.push(i < 0 ? node.firstChild : node.items[i].rightChild, true);
  }
  while (c.level >= 0) {
    if (c.path[c.level].itemIndex >= 0) {
      treeNode node = w.at(c.level);
      return node.items[c.path[c.level].itemIndex].ref;
    }
    c.level -= 1;
  }
  c.level = -1;
  return std::nullopt;
}

std::optional<std::int32_t> database::keyFirst(std::int32_t selector) {
  cursor(selector).level = -1;
  return keyNext(selector);
}

std::optional<std::int32_t> database::keyLast(std::int32_t selector) {
  cursor(selector).level = -2;
  return keyPrev(selector);
}

std::optional<std::pair<unitString, std::int32_t>> database::keyCurrent(std::int32_t selector) {
  requireTransaction();
  treeCursor& c = cursor(selector);
  if (c.level < 0) return std::nullopt;
  treeNode node = treeOperations(*this, c).read(c.path[c.level].nodePos);
  std::int32_t i = c.path[c.level].itemIndex;
  if (i < 0 || i >= static_cast<std::int32_t>(node.items.size())) raise(invalidRefVal);
  const treeItem& item = node.items[i];
  // Stored keys are filled with zeros up to the key slot; the caller gets only the units before
  // the first zero.
  unitString key = item.key.substr(0, item.key.find(u'\0'));
  return std::make_pair(key, item.ref);
}

} // namespace cvx::chain
