// Copying a database into another place: refs keep their values (ref pages are copied, then every
// term gets a new block), trees are copied node by node with their items laid out for the target's
// key slots. A file copy is written to "<file>.new" and renamed into place; when anything fails the
// partial file is removed and error 777 is raised.
#include "cvxchain/core/chainError.h"
#include "cvxchain/core/database.h"
#include "cvxchain/core/treeOperations.h"
#include "platform/lockableFile.h"

#include <unordered_set>

namespace cvx::chain {

// Rebuilds a database in an empty target, which may differ from the source in its place. The
// header and tables are taken over whole, then ref pages, terms and tree nodes get new blocks and
// the positions naming them are replaced. Refs stay valid as they are, so chain entries and term
// links need no translation. The source is only read, and run() leaves the tables marked dirty for
// the writeBack that both copy methods call next.
class databaseCopier {
public:
  databaseCopier(database& source, database& target) : s_(source), t_(target) {}

  void run() {
    header& th = t_.h;
    // Saved because the assignment of the whole header overwrites the target's own place.
    std::uint8_t place = th.placeKind;
    th = s_.h;
    th.placeKind = place;
    // Space accounting restarts from zero, since the source's totals and free lists describe a
    // different layout.
    th.usedBytes = 0;
    th.storageEnd = 0;
    th.modified = 1;
    th.topFreeList = 0;
    th.freeSelectorHead = 0xFFFFFFFF;
    th.inTransaction = 1;
    th.readTransaction = 0;
    th.refPagesCached = 0;
    th.shareMode = 3;
    th.accessMode = 0;
    th.updated = 0;
    t_.inTransaction_ = true;
    t_.chainTable_ = s_.chainTable_;
    t_.chainNames_ = s_.chainNames_;
    t_.treeTable_ = s_.treeTable_;
    t_.treeNames_ = s_.treeNames_;
    t_.refTable_ = s_.refTable_;
    t_.growTreeArrays();
    if (place == filePlace) {
      t_.freeLists_.assign(5120, 0);
      th.freeListsDirty = 1;
      th.freeListsPos = 0;
      // Allocated first, while storageEnd is 0, so that the start of the file is reserved before
      // any page, term or node.
      t_.allocBlock(t_.traits_.headerSize);
      t_.allocBlock(256);
    } else {
      t_.freeLists_.clear();
      th.freeListsDirty = 0;
      th.freeListsPos = 0;
    }
    // Ref pages come before chains, because chains() calls setRefPosition on the target and needs
    // the target's own pages in place by then.
    refPages();
    chains();
    trees();
    if (th.pagedRefs)
      th.currentRefPagePos = wordAt(t_.refTable_, table::entryOffset(t_.refTable_, th.currentRefPage));
    // These positions came from the source's header and mean nothing here; they are cleared and
    // the tables marked dirty so that writeBack stores them afresh.
    th.chainNamesPos = th.chainTablePos = th.refTablePos = th.treeTablePos = th.treeNamesPos = 0;
    th.chainNamesDirty = th.chainTableDirty = th.refTableDirty = th.treeTableDirty = th.treeNamesDirty = 1;
  }

private:
  void refPages() {
    if (!s_.h.pagedRefs) return;
    std::vector<std::uint8_t> page(4096);
    for (std::uint32_t p = 0; p <= s_.h.currentRefPage; ++p) {
      std::size_t entry = table::entryOffset(s_.refTable_, p);
      s_.read(wordAt(s_.refTable_, entry), 0, page.data(), 4096);
      std::uint32_t pos = t_.allocBlock(4096);
      t_.write(pos, 0, page.data(), 4096);
      // The source's entry offset serves for the target too, as the target's table is a copy of
      // the same one.
      setWordAt(t_.refTable_, entry, pos);
    }
  }

  void chains() {
    std::uint64_t budget = s_.walkLimit();
    for (std::uint32_t index = 0; index < table::count(s_.chainTable_); ++index) {
      std::size_t entry = table::entryOffset(s_.chainTable_, index);
      // Skips empty and released entries; the first word of a released one is a free-list link,
      // not a ref.
      if (wordAt(s_.chainTable_, entry + 4) == 0) continue;
      for (ref r = wordAt(s_.chainTable_, entry); r != 0;) {
        if (budget-- == 0) raise(invalidRefVal);
        std::uint32_t pos = s_.refPosition(r, true);
        std::uint32_t size = s_.readWord(pos, 0);
        // Checked before the size is used for a buffer and an allocation.
        if (size < 12 || !s_.fits(pos, size)) raise(invalidRefVal);
        std::vector<std::uint8_t> block(size);
        s_.read(pos, 0, block.data(), size);
        std::uint32_t target = t_.allocBlock(size);
        // The head is copied unchanged, since its links are refs; only the position behind r
        // changes.
        t_.write(target, 0, block.data(), size);
        t_.setRefPosition(r, target);
        r = wordOf(block.data() + 8);
      }
    }
  }

  // Copies the subtree at `pos`. Each node of a tree is reached once: a node reached again (links of
  // a damaged file that lead to one node from several places) is refused, since following every
  // such path could take exponentially many steps.
  std::uint32_t copyNode(treeOperations& from, treeOperations& to, std::uint32_t pos, std::uint32_t depth,
                         std::uint32_t& written, std::unordered_set<std::uint32_t>& reached) {
    if (depth >= maxTreeLevels) raise(invalidRefVal);
    if (!reached.insert(pos).second) raise(invalidRefVal);
    treeNode node = from.read(pos);
    if (node.firstChild) {
      // Children are copied before their parent, because the parent is written with the new
      // positions of its children.
      node.firstChild = copyNode(from, to, node.firstChild, depth + 1, written, reached);
      for (auto& item : node.items)
        item.rightChild = copyNode(from, to, item.rightChild, depth + 1, written, reached);
    }
    written += 1;
    std::uint32_t copy = t_.allocBlock(to.layout().nodeSize());
    to.write(copy, node);
    return copy;
  }

  void trees() {
    for (std::uint32_t index = 0; index < table::count(s_.treeTable_); ++index) {
      if (s_.descriptorPos(index) == 0) continue;
      std::unique_ptr<treeCursor> source;
      for (auto& sel : s_.selectors_)
        if (sel && sel->treeIndex == index && !source) source = std::make_unique<treeCursor>(*sel);
      // An open selector's cursor is preferred; the stored descriptor is read only when no
      // selector is open on the tree.
      if (!source) source = s_.readDescriptor(index);
      treeCursor copy = *source;
      // The node size depends on the engine and the place, so it is worked out anew for the
      // target.
      copy.nodeSize = layoutFor(t_.traits_, t_.h.placeKind, copy.keySlot, copy.order).nodeSize();
      // The path of an open selector names nodes of the source, so the copy starts without a
      // current item.
      copy.level = -1;
      treeOperations from(s_, *source);
      treeOperations to(t_, copy);
      std::uint32_t written = 0;
      std::unordered_set<std::uint32_t> reached;
      // An empty tree keeps root position 0 and ends with a nodeCount of 0.
      if (source->rootPos) copy.rootPos = copyNode(from, to, source->rootPos, 0, written, reached);
      copy.nodeCount = written;
      std::uint32_t pos = t_.allocBlock(248);
      // The entry must name the new block before writeDescriptor is called, as that call receives
      // only the cursor and no position.
      setWordAt(t_.treeTable_, table::entryOffset(t_.treeTable_, index) + 12, pos);
      t_.writeDescriptor(copy);
    }
  }

  database& s_;
  database& t_;
};

void database::copyToFile(const std::string& hostPath, const unitString& name) {
  std::string fresh = hostPath + ".new";
  // Stays false when creating the ".new" file fails, so the cleanup removes only a file that this
  // call created.
  bool opened = false;
  try {
    auto target = std::make_unique<database>(traits_.kind, filePlace);
    target->file_ = openFileStorage(fresh, openIntent::create, shareIntent::read);
    opened = true;
    target->pages_ =
        std::make_unique<pagedFile>(*target->file_, nullptr, traits_.offset(modifiedFieldOffset));
    databaseCopier(*this, *target).run();
    target->name_ = name;
    target->writeBack();
    // Closes the file before it is renamed.
    target->file_.reset();
    platform::renameFile(fresh, hostPath);
    // An undo file left under this name belongs to the replaced database, not to the copy.
    platform::removeFile(hostPath + ".undo");
    platform::flushDirectoryOf(hostPath);
  } catch (...) {
    if (opened) {
      // A failing cleanup is swallowed so that the caller still gets copyFailed.
      try {
        platform::removeFile(fresh);
      } catch (...) {
      }
    }
    raise(copyFailed);
  }
}

// A partial copy is freed with `target` when an exception leaves the try block, and the caller
// sees copyFailed whatever the cause.
std::unique_ptr<database> database::copyToMemory(const unitString& name) {
  try {
    auto target = std::make_unique<database>(traits_.kind, memoryPlace);
    databaseCopier(*this, *target).run();
    target->name_ = name;
    target->writeBack();
    return target;
  } catch (...) {
    raise(copyFailed);
  }
}

} // namespace cvx::chain
