// The consistency checker: walks every structure that a file or memory database holds (tables,
// pools, chains and their terms, refs, trees, free lists) with bounded walks, and in a file checks
// that the blocks lie inside the blocks region, never overlap, and add up to `usedBytes`. Used by
// OpenInvalid on a marked file without a journal, and by the tests after every step.
// The bytes in use are the header and lock area plus every block reached, at its allocated
// (rounded) size; free blocks and bytes no structure reaches are not in use.
#include "cvxchain/core/chainError.h"
#include "cvxchain/core/database.h"
#include "cvxchain/core/treeOperations.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace cvx::chain {

namespace {

// Walks the database and stops at the first broken rule: require throws a problemFound, and
// checkConsistency returns its text. For a file, the walks also record each block they reach with
// its position and size, and sum the space in use. Overlaps and the sum are judged last because
// they need the blocks of all the earlier walks. In the memory place nothing is recorded, and the
// links, counts and tree shapes are checked alone.
struct problemFound {
  std::string what;
};

void require(bool good, const std::string& what) {
  if (!good) throw problemFound{what};
}

// How a block counts in `usedBytes`.
enum class inUse { exactSize, allocatedSize, no };

} // namespace

// Holds references to the database and its live header, so the checker must not outlive the
// database.
class databaseChecker {
public:
  explicit databaseChecker(database& db) : db_(db), h_(db.h) {}

  void run() {
    bool file = h_.placeKind == filePlace;
    if (file) {
      // The only block allowed at position 0, and the only one counted at its exact size without
      // rounding.
      block(0, db_.traits_.firstBlock(), "header and lock area", inUse::exactSize);
      tableBlock(h_.chainNamesPos, db_.chainNames_, "chain names");
      tableBlock(h_.chainTablePos, db_.chainTable_, "chain table");
      tableBlock(h_.refTablePos, db_.refTable_, "ref table");
      tableBlock(h_.treeTablePos, db_.treeTable_, "tree table");
      tableBlock(h_.treeNamesPos, db_.treeNames_, "tree names");
      // 5120 bytes are 1280 list heads of 4 bytes each, the number freeLists() goes through.
      block(h_.freeListsPos, 5120, "free lists", inUse::allocatedSize);
    }
    refPages();
    chains();
    trees();
    if (file) {
      // Must run before overlaps(), so that a free block lying over a used one is found; its
      // blocks add nothing to the sum.
      freeLists();
      overlaps();
      require(usedSum_ == h_.usedBytes, "usedBytes is " + std::to_string(h_.usedBytes) +
                                            " but the blocks in use hold " + std::to_string(usedSum_));
    }
  }

private:
  void block(std::uint32_t pos, std::uint32_t size, const std::string& what, inUse counted) {
    // Positions in the memory place are handles, not offsets, so ranges and overlaps have no
    // meaning there.
    if (h_.placeKind != filePlace) return;
    require(pos != 0 || what == "header and lock area", what + " has no position");
    // Added in 64 bits, since a 32-bit sum could wrap: 0xFFFFFFF0 + 0x20 would become 0x10 and
    // pass.
    require(std::uint64_t(pos) + size <= h_.storageEnd, what + " lies past the end of the storage");
    // Keeps the unrounded size, so overlaps are judged on the stored size while the sum takes the
    // rounded one.
    blocks_.push_back({pos, size, what});
    if (counted == inUse::allocatedSize) usedSum_ += db_.roundedSize(size);
    if (counted == inUse::exactSize) usedSum_ += size;
  }

  void tableBlock(std::uint32_t pos, const byteImage& image, const std::string& what) {
    // The stored image keeps its own size until the next write-back moves or rewrites it.
    std::uint32_t stored = db_.readWord(pos, 0);
    if (!h_.modified) require(stored == image.size(), what + " differs in size from its stored image");
    block(pos, stored, what, inUse::allocatedSize);
  }

  void refPages() {
    if (!h_.pagedRefs) return;
    // currentRefPage is the index of the last page, not a count: a value of 2 means three pages.
    for (std::uint32_t page = 0; page <= h_.currentRefPage; ++page) {
      std::uint32_t pos = wordAt(db_.refTable_, table::entryOffset(db_.refTable_, page));
      if (h_.placeKind == memoryPlace) continue;
      block(pos, 4096, "ref page", inUse::allocatedSize);
    }
  }

  void chains() {
    std::uint32_t count = table::count(db_.chainTable_);
    std::set<std::uint32_t> named;
    bool poolOk = db_.pools_.walk(db_.chainNames_, [&](const unitString&, std::uint32_t value) {
      require(value < count, "a chain name points past the chain table");
      // insert reports false for an index already present, which reveals two names leading to one
      // chain.
      require(named.insert(value).second, "two chain names share one entry");
    });
    require(poolOk, "the chain-name pool is malformed");
    std::uint64_t terms = 0;
    std::set<ref> seenRefs;
    for (std::uint32_t index = 0; index < count; ++index) {
      std::size_t entry = table::entryOffset(db_.chainTable_, index);
      ref first = wordAt(db_.chainTable_, entry), last = wordAt(db_.chainTable_, entry + 4);
      // A last ref of 0 marks an empty or released entry, which no name may point to. The first
      // ref is not looked at, as it may be a free-list link.
      if (last == 0) {
        require(!named.count(index), "a named chain is empty");
        continue;
      }
      require(named.count(index), "a chain has no name");
      ref previous = 0;
      ref at = first;
      while (at != 0) {
        // Counting against termCount while walking also ends the walk on a cycle.
        require(++terms <= h_.termCount, "chains hold more terms than termCount");
        // The set spans all chains, so a term shared by two chains is found as well as one met
        // twice in the same chain.
        require(seenRefs.insert(at).second, "a ref is reached twice");
        std::uint32_t pos = db_.refPosition(at, true);
        std::uint8_t head[12];
        db_.read(pos, 0, head, 12);
        std::uint32_t size = wordOf(head);
        require(size >= 12, "a term block is smaller than its head");
        // In a chain 4, 7 the head of term 7 must hold 4 as its prev link, and the head of term 4
        // must hold 0.
        require(wordOf(head + 4) == previous, "a term's previous link is wrong");
        block(pos, size, "term", inUse::allocatedSize);
        if (h_.placeKind == memoryPlace) require(db_.memory_.sizeOf(pos) >= size, "a term exceeds its block");
        previous = at;
        at = wordOf(head + 8);
      }
      // `previous` now holds the last term visited. It is 0 when the first ref was 0, which also
      // fails here because the last ref is set.
      require(previous == last, "a chain's last ref is wrong");
    }
    // The test inside the loop catches too many terms; this one catches too few.
    require(terms == h_.termCount, "termCount differs from the terms in chains");
  }

  void trees() {
    std::uint32_t count = table::count(db_.treeTable_);
    std::set<std::uint32_t> named;
    bool poolOk = db_.pools_.walk(db_.treeNames_, [&](const unitString&, std::uint32_t value) {
      require(value < count, "a tree name points past the tree table");
      require(named.insert(value).second, "two tree names share one entry");
    });
    require(poolOk, "the tree-name pool is malformed");
    for (std::uint32_t index = 0; index < count; ++index) {
      std::uint32_t pos = db_.descriptorPos(index);
      // Position 0 marks a tree-table entry without a tree.
      if (pos == 0) continue;
      require(named.count(index), "a tree has no name");
      block(pos, 248, "tree descriptor", inUse::allocatedSize);
      std::unique_ptr<treeCursor> c = db_.readDescriptor(index);
      // An open selector may hold newer counts than the block.
      for (auto& s : db_.selectors_)
        if (s && s->treeIndex == index) *c = *s;
      tree(*c);
    }
  }

  // Walks the tree depth first with its own stack and compares the nodes and items met with the
  // cursor's counts.
  void tree(treeCursor& c) {
    treeOperations ops(db_, c);
    struct frame {
      std::uint32_t pos, depth;
    };
    std::vector<frame> stack;
    if (c.rootPos) stack.push_back({c.rootPos, 0});
    std::uint64_t nodes = 0, keys = 0;
    std::int64_t leafDepth = -1;
    while (!stack.empty()) {
      frame f = stack.back();
      stack.pop_back();
      // Bounds the walk, so child links that lead back to a node already visited cannot keep it
      // going.
      require(++nodes <= c.nodeCount, "a tree has more nodes than nodeCount");
      require(f.depth < maxTreeLevels, "a tree is too deep");
      block(f.pos, c.nodeSize, "tree node", inUse::allocatedSize);
      treeNode node = ops.read(f.pos);
      require(!node.items.empty(), "a tree node is empty");
      // The root is exempt from the minimum of `order` items.
      if (f.depth > 0) require(node.items.size() >= c.order, "a tree node holds fewer than n items");
      for (std::size_t i = 1; i < node.items.size(); ++i)
        require(compareItem(node.items[i - 1], node.items[i].key, node.items[i].ref, c.duplicates) <= 0,
                "tree items are out of order");
      keys += node.items.size();
      if (node.firstChild == 0) {
        // The first leaf reached sets the depth that the other leaves must share.
        if (leafDepth < 0) leafDepth = f.depth;
        require(leafDepth == f.depth, "tree leaves lie at different depths");
        for (auto& item : node.items) require(item.rightChild == 0, "a leaf item has a child");
      } else {
        // A node with 3 items has 4 children: firstChild, then the right child of each item.
        stack.push_back({node.firstChild, f.depth + 1});
        for (auto& item : node.items) {
          require(item.rightChild != 0, "an inner item has no child");
          stack.push_back({item.rightChild, f.depth + 1});
        }
      }
    }
    // Catches too few nodes, as the loop itself stops at too many.
    require(nodes == c.nodeCount, "nodeCount differs from the nodes of the tree");
    require(keys == c.keyCount, "keyCount differs from the items of the tree");
  }

  void freeLists() {
    // A free block holds at least its size and next link, 8 bytes, so no more than storageEnd / 8
    // can lie side by side. The budget is shared by all the lists; a storageEnd of 800 allows 101
    // steps.
    std::uint64_t budget = h_.storageEnd / 8 + 1;
    for (std::uint32_t index = 0; index < 1280; ++index) {
      std::uint32_t at = db_.freeListHead(index);
      if (at != 0) require(index <= h_.topFreeList, "a free list above topFreeList is not empty");
      for (; at != 0; at = db_.readWord(at, 4)) {
        require(budget-- > 0, "a free list loops");
        std::uint32_t size = db_.readWord(at, 0);
        // The size stored in the block must map to the list it was found on.
        require(db_.listIndex(size) == index, "a free block lies on the wrong list");
        block(at, size, "free block", inUse::no);
      }
    }
  }

  void overlaps() {
    // Once sorted by position, comparing neighbours is enough: if each block ends before the next
    // begins, no pair further apart can overlap. Blocks may touch, as 100 + 50 <= 150.
    std::sort(blocks_.begin(), blocks_.end(), [](auto& a, auto& b) { return a.pos < b.pos; });
    for (std::size_t i = 1; i < blocks_.size(); ++i) {
      const auto& a = blocks_[i - 1];
      const auto& b = blocks_[i];
      require(std::uint64_t(a.pos) + a.size <= b.pos, a.what + " overlaps " + b.what);
    }
  }

  struct span {
    std::uint32_t pos, size;
    std::string what;
  };
  database& db_;
  const header& h_;
  std::vector<span> blocks_;
  std::uint64_t usedSum_ = 0;
};

// Returns an empty string when the walks finish. A chainError raised by a lookup on the way
// becomes text too, such as "error 1319 while walking"; other exceptions pass through.
std::string database::checkConsistency() {
  try {
    databaseChecker(*this).run();
  } catch (const problemFound& p) {
    return p.what;
  } catch (const chainError& e) {
    return "error " + std::to_string(e.code()) + " while walking";
  }
  return {};
}

} // namespace cvx::chain
