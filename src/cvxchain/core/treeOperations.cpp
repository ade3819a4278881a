// B+tree insertion and deletion on node blocks (order n: every node but the root holds n to 2n
// items).
#include "cvxchain/core/treeOperations.h"

#include "cvxchain/core/chainError.h"

#include <cstring>

namespace cvx::chain {

namespace {

// The bytes [offset, offset + n) of a held range: where they lie, or copied into `scratch` when
// they cross from the first part into the second.
inline const std::uint8_t* heldBytes(const heldRange& held, std::uint32_t offset, std::uint32_t n,
                                     std::uint8_t* scratch) {
  if (!held.second || offset + n <= held.firstLength) return held.first + offset;
  if (offset >= held.firstLength) return held.second + (offset - held.firstLength);
  const std::size_t head = held.firstLength - offset;
  std::memcpy(scratch, held.first + offset, head);
  std::memcpy(scratch + head, held.second, n - head);
  return scratch;
}

// The place of a probe item among the `count` items of a held node: the index of the last item
// not above it, -1 for none. With duplicates the refs count and an equal item counts as lower, so
// a repeated pair goes after the others; without, an equal key is refused (1333).
template <std::uint32_t unitSize, bool inTwoParts>
int lastNotAbove(const heldRange& node, std::uint32_t count, const nodeLayout& layout,
                 const std::uint8_t* probe, bool duplicates, std::uint8_t* scratch) {
  const std::uint32_t itemSize = layout.itemSize();
  int l = 0, r = static_cast<int>(count) - 1;
  while (l <= r) {
    int i = (l + r) / 2;
    const std::uint32_t offset = 8 + std::uint32_t(i) * itemSize;
    const std::uint8_t* item = inTwoParts ? heldBytes(node, offset, itemSize, scratch) : node.first + offset;
    int c = compareRawItems<unitSize>(item, probe, layout.keySlot, duplicates);
    if (c == 0 && !duplicates) raise(duplicateKey);
    if (c <= 0)
      l = i + 1;
    else
      r = i - 1;
  }
  return r;
}

template <std::uint32_t unitSize>
int lastNotAbove(const heldRange& node, std::uint32_t count, const nodeLayout& layout,
                 const std::uint8_t* probe, bool duplicates, std::uint8_t* scratch) {
  return node.second ? lastNotAbove<unitSize, true>(node, count, layout, probe, duplicates, scratch)
                     : lastNotAbove<unitSize, false>(node, count, layout, probe, duplicates, scratch);
}

} // namespace

treeOperations::treeOperations(database& db, treeCursor& cursor)
    : db_(db), c_(cursor), layout_(layoutFor(db.traits(), db.place(), cursor.keySlot, cursor.order)) {}

treeNode treeOperations::read(std::uint32_t pos) {
  if (pos == 0) raise(invalidRefVal);
  std::vector<std::uint8_t> bytes(layout_.nodeSize());
  db_.read(pos, 0, bytes.data(), layout_.nodeSize());
  return decodeNode(bytes.data(), layout_);
}

void treeOperations::write(std::uint32_t pos, const treeNode& node) {
  std::vector<std::uint8_t> bytes(layout_.nodeSize());
  encodeNode(node, layout_, bytes.data());
  db_.write(pos, 0, bytes.data(), layout_.nodeSize());
}

std::uint32_t treeOperations::newNode(const treeNode& node) {
  std::uint32_t pos = db_.allocBlock(layout_.nodeSize());
  c_.nodeCount += 1;
  write(pos, node);
  return pos;
}

std::uint32_t treeOperations::newRawNode(const std::uint8_t* bytes) {
  std::uint32_t pos = db_.allocBlock(layout_.nodeSize());
  c_.nodeCount += 1;
  db_.write(pos, 0, bytes, layout_.nodeSize());
  return pos;
}

void treeOperations::release(std::uint32_t pos) {
  db_.freeBlock(pos, layout_.nodeSize());
  c_.nodeCount = c_.nodeCount ? c_.nodeCount - 1 : 0;
}

void treeOperations::insertWithRoom(std::uint32_t pos, std::uint32_t count, std::uint32_t place,
                                    const std::uint8_t* item, std::vector<std::uint8_t>& scratch) {
  // Only the count and the items from the place on change. The count is checked again: a node
  // that changed below its own place only does so in a file whose links loop, and is refused.
  const std::uint32_t itemSize = layout_.itemSize();
  const std::uint32_t from = 8 + place * itemSize;
  const std::size_t tail = std::size_t(count - place) * itemSize;
  // Accelerate the common case: a node held in one page changes where it lies.
  if (std::uint8_t* counted = db_.modify(pos, 4, static_cast<std::uint32_t>(from - 4 + tail + itemSize))) {
    std::uint8_t* node = counted - 4;
    if (wordOf(node + 4) != count) raise(invalidRefVal);
    std::memmove(node + from + itemSize, node + from, tail);
    std::memcpy(node + from, item, itemSize);
    putWord(node + 4, count + 1);
    return;
  }
  if (db_.readWord(pos, 4) != count) raise(invalidRefVal);
  scratch.resize(itemSize + tail);
  std::memcpy(scratch.data(), item, itemSize);
  db_.read(pos, from, scratch.data() + itemSize, static_cast<std::uint32_t>(tail));
  db_.write(pos, from, scratch.data(), static_cast<std::uint32_t>(itemSize + tail));
  db_.writeWord(pos, 4, count + 1);
}

treeOperations::growth treeOperations::insertAt(std::uint32_t pos, const std::uint8_t* probe,
                                                std::uint32_t depth) {
  // One item buffer per level (and one for the leaves' new item), kept between calls.
  static thread_local std::vector<std::vector<std::uint8_t>> upItems(maxTreeLevels + 1);
  std::vector<std::uint8_t>& upItem = upItems[std::min(depth, maxTreeLevels)];
  const std::uint32_t itemSize = layout_.itemSize();
  if (upItem.size() != itemSize) upItem.resize(itemSize);
  if (pos == 0) {
    std::memcpy(upItem.data(), probe, itemSize);
    return {true, upItem.data()};
  }
  if (depth >= maxTreeLevels) raise(invalidRefVal);
  // The way down bisects the node where it is held, in two parts when it crosses a page boundary
  // (only an item across the boundary is copied; a node over more than two pages is read whole). A
  // node with room takes the new item where it lies, a full one is copied into its level's buffer
  // and split there; items move as they lie, so no node is decoded. The buffers are kept between
  // calls.
  static thread_local std::vector<std::vector<std::uint8_t>> levels(maxTreeLevels);
  std::vector<std::uint8_t>& bytes = levels[depth];
  heldRange held{db_.view(pos, 0, layout_.nodeSize()), layout_.nodeSize(), nullptr};
  if (!held.first) held = db_.viewParts(pos, 0, layout_.nodeSize());
  if (!held.first || held.firstLength < 8) {
    bytes.resize(layout_.nodeSize());
    db_.read(pos, 0, bytes.data(), layout_.nodeSize());
    held = {bytes.data(), bytes.size(), nullptr};
  } else if (held.second && bytes.size() < itemSize) {
    bytes.resize(itemSize); // room for an item that crosses the page boundary
  }
  const std::uint32_t count = wordOf(held.first + 4);
  if (count > 2 * c_.order) raise(invalidRefVal);
  const int r = layout_.unitSize == 2
                    ? lastNotAbove<2>(held, count, layout_, probe, c_.duplicates, bytes.data())
                    : lastNotAbove<1>(held, count, layout_, probe, c_.duplicates, bytes.data());
  const std::uint32_t childAt = r < 0 ? 0 : 8 + std::uint32_t(r) * itemSize + 4;
  std::uint32_t child = wordOf(heldBytes(held, childAt, 4, bytes.data()));
  growth below = insertAt(child, probe, depth + 1);
  if (!below.grew) return {};
  std::uint32_t n = c_.order;
  const std::uint32_t place = static_cast<std::uint32_t>(r + 1);
  if (count < 2 * n) {
    insertWithRoom(pos, count, place, below.up, bytes);
    return {};
  }
  // The held bytes may have moved meanwhile; the node itself is read again (a node that changed
  // below its own place only does so in a file whose links loop: it is refused).
  bytes.resize(layout_.nodeSize());
  db_.read(pos, 0, bytes.data(), layout_.nodeSize());
  if (wordOf(bytes.data() + 4) != count) raise(invalidRefVal);
  auto itemAt = [&](std::uint32_t i) { return bytes.data() + 8 + std::size_t(i) * itemSize; };
  // A full node splits as its items lie in the block, without decoding them: of the 2n + 1 items,
  // the first n stay, item n goes up (its right subtree becomes the new node's first child) and the
  // last n move to a new node.
  static thread_local std::vector<std::uint8_t> all;
  all.resize(std::size_t(count + 1) * itemSize);
  std::memcpy(all.data(), itemAt(0), std::size_t(place) * itemSize);
  std::memcpy(all.data() + std::size_t(place) * itemSize, below.up, itemSize);
  std::memcpy(all.data() + std::size_t(place + 1) * itemSize, itemAt(place),
              std::size_t(count - place) * itemSize);
  std::memcpy(upItem.data(), all.data() + std::size_t(n) * itemSize, itemSize);
  growth result{true, upItem.data()};
  std::vector<std::uint8_t> right(layout_.nodeSize(), 0);
  putWord(right.data(), wordOf(result.up + 4));
  putWord(right.data() + 4, n);
  std::memcpy(right.data() + 8, all.data() + std::size_t(n + 1) * itemSize, std::size_t(n) * itemSize);
  std::uint32_t rightPos = newRawNode(right.data());
  putWord(bytes.data() + 4, n);
  std::memcpy(bytes.data() + 8, all.data(), std::size_t(n) * itemSize);
  std::memset(bytes.data() + 8 + std::size_t(n) * itemSize, 0, std::size_t(n) * itemSize);
  db_.write(pos, 0, bytes.data(), layout_.nodeSize());
  putWord(result.up + 4, rightPos);
  return result;
}

void treeOperations::insert(const unitString& key, std::int32_t ref) {
  static thread_local std::vector<std::uint8_t> probe;
  probe.resize(layout_.itemSize());
  encodeProbe(ref, key, layout_, probe.data());
  growth top = insertAt(c_.rootPos, probe.data(), 0);
  if (top.grew) {
    std::vector<std::uint8_t> root(layout_.nodeSize(), 0);
    putWord(root.data(), c_.rootPos);
    putWord(root.data() + 4, 1);
    std::memcpy(root.data() + 8, top.up, layout_.itemSize());
    c_.rootPos = newRawNode(root.data());
  }
  c_.keyCount += 1;
}

bool treeOperations::repair(std::uint32_t parentPos, std::int32_t s) {
  treeNode c = read(parentPos);
  int count = static_cast<int>(c.items.size());
  if (s >= count) raise(invalidRefVal);
  std::uint32_t aPos = s < 0 ? c.firstChild : c.items[s].rightChild;
  treeNode a = read(aPos);
  int n = static_cast<int>(c_.order);
  if (s < count - 1) {
    std::uint32_t bPos = c.items[s + 1].rightChild;
    treeNode b = read(bPos);
    int k = std::max(0, (static_cast<int>(b.items.size()) - n + 1) / 2);
    treeItem down = c.items[s + 1];
    down.rightChild = b.firstChild;
    a.items.push_back(down);
    if (k > 0) {
      a.items.insert(a.items.end(), b.items.begin(), b.items.begin() + (k - 1));
      treeItem up = b.items[k - 1];
      b.firstChild = up.rightChild;
      up.rightChild = bPos;
      c.items[s + 1] = up;
      b.items.erase(b.items.begin(), b.items.begin() + k);
      write(aPos, a);
      write(bPos, b);
      write(parentPos, c);
      return false;
    }
    a.items.insert(a.items.end(), b.items.begin(), b.items.end());
    c.items.erase(c.items.begin() + (s + 1));
    write(aPos, a);
    write(parentPos, c);
    release(bPos);
    return static_cast<int>(c.items.size()) < n;
  }
  std::uint32_t bPos = s == 0 ? c.firstChild : c.items[s - 1].rightChild;
  if (s < 0) raise(invalidRefVal);
  treeNode b = read(bPos);
  int k = std::max(0, (static_cast<int>(b.items.size()) - n + 1) / 2);
  treeItem down = c.items[s];
  down.rightChild = a.firstChild;
  if (k > 0) {
    int m = static_cast<int>(b.items.size()) - k;
    std::vector<treeItem> moved(b.items.begin() + (m + 1), b.items.end());
    moved.push_back(down);
    a.items.insert(a.items.begin(), moved.begin(), moved.end());
    a.firstChild = b.items[m].rightChild;
    treeItem up = b.items[m];
    up.rightChild = aPos;
    c.items[s] = up;
    b.items.resize(m);
    write(aPos, a);
    write(bPos, b);
    write(parentPos, c);
    return false;
  }
  b.items.push_back(down);
  b.items.insert(b.items.end(), a.items.begin(), a.items.end());
  c.items.pop_back();
  write(bPos, b);
  write(parentPos, c);
  release(aPos);
  return static_cast<int>(c.items.size()) < n;
}

bool treeOperations::removePredecessor(std::uint32_t pos, std::uint32_t ownerPos, std::size_t k,
                                       std::uint32_t depth) {
  if (depth >= maxTreeLevels) raise(invalidRefVal);
  treeNode node = read(pos);
  if (node.items.empty()) raise(invalidRefVal);
  if (node.firstChild != 0) {
    auto last = static_cast<std::int32_t>(node.items.size()) - 1;
    if (removePredecessor(node.items.back().rightChild, ownerPos, k, depth + 1)) return repair(pos, last);
    return false;
  }
  treeNode owner = read(ownerPos);
  if (k >= owner.items.size()) raise(invalidRefVal);
  treeItem replacement = node.items.back();
  replacement.rightChild = owner.items[k].rightChild;
  owner.items[k] = replacement;
  node.items.pop_back();
  write(pos, node);
  write(ownerPos, owner);
  return node.items.size() < c_.order;
}

bool treeOperations::removeAt(std::uint32_t pos, const unitString& key, std::int32_t ref,
                              std::uint32_t depth) {
  if (pos == 0) raise(notFoundKeyAndRef);
  if (depth >= maxTreeLevels) raise(invalidRefVal);
  treeNode node = read(pos);
  int l = 0, r = static_cast<int>(node.items.size()) - 1;
  while (l <= r) {
    int i = (l + r) / 2;
    int c = compareItem(node.items[i], key, ref, true);
    if (c >= 0) r = i - 1;
    if (c <= 0) l = i + 1;
  }
  std::uint32_t q = r < 0 ? node.firstChild : node.items[r].rightChild;
  if (l - r < 2) {
    if (removeAt(q, key, ref, depth + 1)) return repair(pos, r);
    return false;
  }
  std::size_t k = static_cast<std::size_t>(l - 1);
  if (q == 0) {
    node.items.erase(node.items.begin() + k);
    write(pos, node);
    return node.items.size() < c_.order;
  }
  if (removePredecessor(q, pos, k, depth + 1)) return repair(pos, r);
  return false;
}

void treeOperations::remove(const unitString& key, std::int32_t ref) {
  if (removeAt(c_.rootPos, key, ref, 0)) {
    treeNode root = read(c_.rootPos);
    if (root.items.empty()) {
      std::uint32_t old = c_.rootPos;
      c_.rootPos = root.firstChild;
      release(old);
    }
  }
  c_.keyCount = c_.keyCount ? c_.keyCount - 1 : 0;
}

void treeOperations::freeAll() {
  // Children first, with an explicit stack; every node is visited once (bounded by the node count).
  if (c_.rootPos == 0) return;
  struct frame {
    std::uint32_t pos;
    std::uint32_t depth;
    bool expanded;
  };
  std::vector<frame> stack{{c_.rootPos, 0, false}};
  std::uint64_t budget = std::uint64_t(c_.nodeCount) + 1;
  while (!stack.empty()) {
    frame f = stack.back();
    stack.pop_back();
    if (f.expanded) {
      release(f.pos);
      continue;
    }
    if (f.depth >= maxTreeLevels || budget-- == 0) raise(invalidRefVal);
    treeNode node = read(f.pos);
    stack.push_back({f.pos, f.depth, true});
    if (node.firstChild != 0) {
      for (auto it = node.items.rbegin(); it != node.items.rend(); ++it)
        if (it->rightChild) stack.push_back({it->rightChild, f.depth + 1, false});
      stack.push_back({node.firstChild, f.depth + 1, false});
    }
  }
  c_.rootPos = 0;
}

} // namespace cvx::chain
