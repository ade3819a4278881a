// One open chain database, in a file or in the memory place, in either engine. It holds the
// header, the tables and name pools, the per-B+tree arrays and the selectors, and offers the
// operations on chains, terms and B+trees. Terms are binaries (the term codec lies above). Errors
// are chainError exceptions; "nothing found" is an empty optional or false.
#pragma once

#include "cvxchain/core/byteTable.h"
#include "cvxchain/core/engineTraits.h"
#include "cvxchain/core/header.h"
#include "cvxchain/core/namePool.h"
#include "cvxchain/core/pagedFile.h"
#include "cvxchain/core/storage.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace cvx::chain {

using ref = std::uint32_t;
using binary = std::vector<std::uint8_t>;

inline constexpr std::uint8_t memoryPlace = 1;
inline constexpr std::uint8_t filePlace = 3;
inline constexpr std::uint32_t maxTreeLevels = 64;
inline constexpr std::uint32_t fileLimit = 0x7FFFFFFF;

// A selector's copy of a B+tree descriptor with its position.
struct treeCursor {
  std::uint32_t treeIndex = 0;
  std::uint32_t keySlot = 0;
  std::uint32_t order = 0;
  bool duplicates = false;
  std::uint32_t nodeSize = 0;
  std::uint32_t rootPos = 0;
  std::uint32_t keyCount = 0;
  std::uint32_t nodeCount = 0;
  bool dirty = false;
  struct step {
    std::uint32_t nodePos;
    std::int32_t itemIndex;
  };
  std::array<step, maxTreeLevels> path{};
  std::int32_t level = -1;
};

struct treeStatistics {
  std::uint32_t keyCount, nodeCount, depth, keyLength, order, nodeSize;
};

struct spaceStatistics {
  std::uint32_t termCount, memoryBytes, usedBytes, freeBytes;
};

// The memory place: heap blocks named by non-zero handles, checked on every access.
class memoryBlocks {
public:
  std::uint32_t allocate(std::uint32_t size);
  void release(std::uint32_t handle);
  std::uint8_t* at(std::uint32_t handle, std::uint32_t offset, std::uint32_t n);
  std::uint32_t sizeOf(std::uint32_t handle) const;

private:
  std::vector<std::vector<std::uint8_t>> blocks_;
  std::vector<std::uint32_t> freeHandles_;
};

class database {
public:
  database(engineKind kind, std::uint8_t place);
  ~database();
  database(const database&) = delete;
  database& operator=(const database&) = delete;

  // ---- lifecycle (lifecycle.cpp) ----
  static std::unique_ptr<database> createFile(engineKind kind, const std::string& hostPath,
                                              const unitString& name);
  static std::unique_ptr<database> createMemory(engineKind kind, const unitString& name);
  enum class openMode { normal, readOnly, invalidAccepted };
  static std::unique_ptr<database> openFile(engineKind kind, const std::string& hostPath,
                                            const unitString& name, openMode mode);
  static std::unique_ptr<database> openShared(engineKind kind, const std::string& hostPath,
                                              const unitString& name, std::uint8_t accessMode,
                                              std::uint8_t shareMode);
  // Copies into a new file (written to "<file>.new" and renamed into place) or a new memory database.
  void copyToFile(const std::string& hostPath, const unitString& name);
  std::unique_ptr<database> copyToMemory(const unitString& name);
  // Writes back pending changes (file place); drops the uncommitted work of a broken opening.
  void close();
  void flush();

  // ---- chains and terms (chains.cpp) ----
  ref chainInsertFront(const unitString& chain, const binary& term);
  ref chainInsertBack(const unitString& chain, const binary& term);
  ref chainInsertAfter(const unitString& chain, ref after, const binary& term);
  binary refTerm(ref r);
  std::optional<ref> chainFirst(const unitString& chain);
  std::optional<ref> chainLast(const unitString& chain);
  std::optional<ref> chainNext(ref r);
  std::optional<ref> chainPrev(ref r);
  bool chainDelete(const unitString& chain);
  void termDelete(const unitString& chain, ref r);
  void termReplace(ref r, const binary& term);
  std::vector<unitString> chainNames();
  std::vector<unitString> treeNames();
  void reuseRefs(bool reuse);

  // ---- B+trees and selectors (btree*.cpp, selectors.cpp) ----
  std::int32_t btCreate(const unitString& name, std::int32_t keyLength, std::int32_t order, bool duplicates);
  void btDelete(const unitString& name);
  std::int32_t btOpen(const unitString& name);
  std::int32_t btCopySelector(std::int32_t selector);
  void btClose(std::int32_t selector);
  void keyInsert(std::int32_t selector, const unitString& key, std::int32_t r);
  void keyDelete(std::int32_t selector, const unitString& key, std::int32_t r);
  treeStatistics btStatistics(std::int32_t selector);
  std::optional<std::int32_t> keySearch(std::int32_t selector, const unitString& key, std::int32_t r);
  std::optional<std::int32_t> keyFirst(std::int32_t selector);
  std::optional<std::int32_t> keyLast(std::int32_t selector);
  std::optional<std::int32_t> keyNext(std::int32_t selector);
  std::optional<std::int32_t> keyPrev(std::int32_t selector);
  std::optional<std::pair<unitString, std::int32_t>> keyCurrent(std::int32_t selector);
  bool btUpdated(std::int32_t selector);

  // ---- space (space.cpp) ----
  void garbageCollect();
  spaceStatistics statistics();

  // ---- transactions (transactions.cpp) ----
  void beginTransaction(std::uint8_t mode);
  void endTransaction();
  void setRetry(std::int32_t delay, std::int32_t count);
  bool updated() const { return h.updated != 0; }
  // Draws the reader byte (0 to n - 1); tests replace it to force collisions.
  static std::function<std::uint32_t(std::uint32_t)> randomSource;

  // ---- checks (checker.cpp) ----
  // Walks every structure of the database; returns an empty text when consistent, else what is wrong.
  std::string checkConsistency();

  const engineTraits& traits() const { return traits_; }
  const header& stored() const { return h; }
  std::uint8_t place() const { return h.placeKind; }
  const unitString& name() const { return name_; }
  bool isBroken() const { return broken_; }
  bool inTransaction() const { return inTransaction_.load(); }
  pagedFile* pages() { return pages_.get(); }

  // ---- storage layer (blocks.cpp, refs.cpp, writeBack.cpp) ----
  void read(std::uint32_t pos, std::uint32_t offset, void* buffer, std::uint32_t n);
  void write(std::uint32_t pos, std::uint32_t offset, const void* buffer, std::uint32_t n);
  // The bytes of a block range where they are held, without copying them, or null when they do not
  // lie together (a file range across a page boundary); checked as read() checks. Valid until the
  // next access to the database.
  const std::uint8_t* view(std::uint32_t pos, std::uint32_t offset, std::uint32_t n);
  // The same in up to two parts (heldRange), for ranges that may cross a page boundary.
  heldRange viewParts(std::uint32_t pos, std::uint32_t offset, std::uint32_t n);
  // The bytes of a block range to change where they are held, already counted as changed, or null
  // when they do not lie together; checked as write() checks. Every change through the pointer must
  // be made before the next access to the database.
  std::uint8_t* modify(std::uint32_t pos, std::uint32_t offset, std::uint32_t n);
  // Whether n bytes from a block position lie inside the storage (file) or the block (memory).
  bool fits(std::uint32_t pos, std::uint32_t n) const;
  std::uint32_t readWord(std::uint32_t pos, std::uint32_t offset);
  void writeWord(std::uint32_t pos, std::uint32_t offset, std::uint32_t value);
  std::uint32_t allocBlock(std::uint32_t size);
  void freeBlock(std::uint32_t pos, std::uint32_t size);
  ref allocRef(std::uint32_t pos);
  std::uint32_t refPosition(ref r, bool mustExist);
  void setRefPosition(ref r, std::uint32_t pos);
  void releaseRef(ref r);
  void writeBack();
  void markModified();

private:
  friend class databaseCopier;
  friend class treeOperations;
  friend class databaseChecker;

  void initEmpty();
  void loadTables();
  void loadTablesFrom(const header& source);
  byteImage loadBlock(std::uint32_t pos, std::uint32_t minimum);
  void writeTable(std::uint32_t& storedPos, const byteImage& image);
  // Every call on an open database needs a transaction (always open for databases not shared).
  void requireTransaction() const;
  // The most term blocks a walk can meet: bounded by the file's size, so a cycle in a hostile file
  // ends the walk.
  std::uint64_t walkLimit() const;
  void beforeChange();
  void guardChange(const std::function<void()>& change);
  std::uint32_t roundedSize(std::uint32_t size) const;
  std::uint32_t listIndex(std::uint32_t size) const;
  void lowerTopFreeList();
  std::uint32_t freeListHead(std::uint32_t index) const { return wordAt(freeLists_, 4 * index); }
  void setFreeListHead(std::uint32_t index, std::uint32_t pos) { setWordAt(freeLists_, 4 * index, pos); }
  // The 8-bit engine stores one byte per unit: a name or key with a unit above 0xFF is refused
  // (1336, "OS error: 1113", as a code page without the character reports), never cut.
  void requireUnitsFit(const unitString& units) const;
  std::uint32_t chainIndex(const unitString& chain, bool create);
  ref insertTerm(const unitString& chain, const binary& term, int where, ref after);
  void removeChainTerm(const unitString& chain, ref r);
  bool isReleasedRef(ref r);
  void collectReleasedRefs();
  // Called wherever the header or the ref table is read anew.
  void forgetReleasedRefs();
  treeCursor& cursor(std::int32_t selector);
  std::int32_t newSelector(std::unique_ptr<treeCursor> c);
  void writeDescriptor(const treeCursor& c);
  std::unique_ptr<treeCursor> readDescriptor(std::uint32_t treeIndex);
  std::uint32_t descriptorPos(std::uint32_t treeIndex) const;
  void growTreeArrays();
  void syncSelectors(const treeCursor& changed);
  // Changes the selector's tree by `change`; when it fails the cursor keeps its root and counts. An
  // error other than `harmlessError` (found before anything is written) marks the opening broken.
  template <class Change> void changeTree(std::int32_t selector, std::uint32_t harmlessError, Change change);
  void reloadChanged(const header& stored);
  void takeLocks(std::uint8_t mode, std::uint32_t& attemptsLeft);
  void releaseLocks();
  void recoverIfMarked(bool& marked);
  void pause();

  const engineTraits& traits_;
  header h;
  unitString name_;
  std::string hostPath_;
  std::unique_ptr<storage> file_;
  std::unique_ptr<storage> journal_;
  std::unique_ptr<pagedFile> pages_;
  memoryBlocks memory_;
  namePool pools_;
  byteImage chainNames_, chainTable_, refTable_, treeTable_, treeNames_, freeLists_;
  std::vector<std::uint32_t> treeOpenCounts_;
  std::vector<std::uint8_t> treeUpdated_;
  std::vector<std::unique_ptr<treeCursor>> selectors_;
  std::vector<std::uint32_t> selectorFreeLinks_;
  std::int32_t freeSelectorHead_ = -1;
  std::atomic<bool> inTransaction_{false};
  bool broken_ = false;
  bool readOnly_ = false;
  bool lockHeld_ = false;
  // The refs of the released-ref chain whose head is `releasedFor_`, while `releasedKnown_`.
  std::unordered_set<ref> releasedRefs_;
  ref releasedFor_ = 0;
  bool releasedKnown_ = false;
  // The key of the B+tree deletion in progress, cut to its tree's key slot (kept to spare allocations).
  unitString cutKey_;
};

// A byte count as statistics report it: counts above 2^32 - 1 stop there.
std::uint32_t saturatedBytes(std::uint64_t bytes);

// The text form of refs: "~" and upper-case hexadecimal digits.
std::u16string refToText(std::uint32_t r);
// The ref of a text; nothing when the text is not a ref; 1319 when its value overflows 31 bits.
std::optional<std::uint32_t> textToRef(const std::u16string& text);

} // namespace cvx::chain
