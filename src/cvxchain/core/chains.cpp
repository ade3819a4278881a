// Chains and terms: named doubly linked lists of term blocks {size, prevRef, nextRef, data},
// reached through refs. Each change checks what it will read before it changes anything, so an
// error on a bad ref leaves the database as it was.
#include "cvxchain/core/chainError.h"
#include "cvxchain/core/database.h"

namespace cvx::chain {

namespace {
// Stores terms as blocks linked by refs and keeps, for each named chain, a table entry of two
// words: the first ref and the last ref. A name leads through the name pool to an entry index, the
// entry to a ref, and refPosition to the block. Insertions meet in insertTerm and deletions in
// removeChainTerm, which both do their edits inside guardChange. Since neighbours hold refs and
// not positions, a block can move without its neighbours being rewritten.
struct termHead {
  std::uint32_t size, prev, next;
};
constexpr int front = 0, back = 1, afterRef = 2;
} // namespace

static termHead readHead(database& db, std::uint32_t pos) {
  std::uint8_t b[12];
  db.read(pos, 0, b, 12);
  termHead t{wordOf(b), wordOf(b + 4), wordOf(b + 8)};
  // A size that reaches past the block's storage names no term (and must not size an allocation).
  if (t.size < 12 || !db.fits(pos, t.size)) raise(invalidRefVal);
  return t;
}

void database::requireUnitsFit(const unitString& units) const {
  if (traits_.unitSize != 1) return;
  for (char16_t u : units)
    if (u > 0xFF) raiseOsError(noUnicodeTranslation);
}

// Returns 0xFFFFFFFF for an unknown name unless `create` is set; then it takes an entry from the
// free list, or appends one when the list offers none, and records the name.
std::uint32_t database::chainIndex(const unitString& chain, bool create) {
  requireUnitsFit(chain);
  if (auto found = pools_.find(chainNames_, chain)) {
    if (*found >= table::count(chainTable_)) raise(invalidRefVal);
    return *found;
  }
  if (!create) return 0xFFFFFFFF;
  std::uint32_t index;
  // Head 0 means an empty free list, which is why entry 0 is never put on it. A head past the
  // table's end is ignored and a new entry is appended.
  if (h.freeChainHead != 0 && h.freeChainHead < table::count(chainTable_)) {
    index = h.freeChainHead;
    h.freeChainHead = wordAt(chainTable_, table::entryOffset(chainTable_, index));
  } else {
    index = table::append(chainTable_);
  }
  // A recycled entry still holds the link to the next free entry in its first word, so both words
  // are cleared to make an empty chain.
  setWordAt(chainTable_, table::entryOffset(chainTable_, index), 0);
  setWordAt(chainTable_, table::entryOffset(chainTable_, index) + 4, 0);
  pools_.insert(chainNames_, chain, index);
  h.chainTableDirty = h.chainNamesDirty = 1;
  return index;
}

ref database::insertTerm(const unitString& chain, const binary& term, int where, ref after) {
  requireTransaction();
  beforeChange();
  // Keeps n, which includes the 12-byte head, within fileLimit: the largest term is 2147483635
  // bytes and gives n = 2147483647.
  if (term.size() > fileLimit - 12) throw chainError(osNativeError, 223);
  auto n = static_cast<std::uint32_t>(term.size()) + 12;
  termHead afterHead{};
  std::uint32_t afterPos = 0;
  // The neighbours are resolved before guardChange starts, so a bad `after` raises while the chain
  // and its blocks are still untouched.
  if (where == afterRef) {
    afterPos = refPosition(after, true);
    afterHead = readHead(*this, afterPos);
    if (afterHead.next) refPosition(afterHead.next, true);
  }
  ref r = 0;
  guardChange([&] {
    std::uint32_t index = chainIndex(chain, true);
    std::size_t entry = table::entryOffset(chainTable_, index);
    // Read only after chainIndex, which may have created the entry; a new chain yields 0 for both.
    std::uint32_t first = wordAt(chainTable_, entry), last = wordAt(chainTable_, entry + 4);
    std::uint32_t pos = allocBlock(n);
    r = allocRef(pos);
    termHead head{n, 0, 0};
    // Inserting at the front of a chain whose first ref is 5 gives the new term next = 5 and prev
    // = 0; further down, term 5 gets the new ref as its prev.
    if (where == front) head.next = first;
    if (where == back) head.prev = last;
    if (where == afterRef) head = {n, after, afterHead.next};
    std::uint8_t b[12];
    putWord(b, head.size);
    putWord(b + 4, head.prev);
    putWord(b + 8, head.next);
    write(pos, 0, b, 12);
    if (!term.empty()) write(pos, 12, term.data(), static_cast<std::uint32_t>(term.size()));
    if (where == front) {
      setWordAt(chainTable_, entry, r);
      // When the chain was empty the new term is both its first and its last. In a term block,
      // offset 4 is the prev link and offset 8 the next link.
      if (last == 0) setWordAt(chainTable_, entry + 4, r);
      if (first) writeWord(refPosition(first, true), 4, r);
    } else if (where == back) {
      setWordAt(chainTable_, entry + 4, r);
      if (first == 0) setWordAt(chainTable_, entry, r);
      if (last) writeWord(refPosition(last, true), 8, r);
    } else {
      writeWord(afterPos, 8, r);
      if (afterHead.next) writeWord(refPosition(afterHead.next, true), 4, r);
      // Inserting behind the tail makes the new term the tail, so the entry's last ref has to
      // follow.
      if (last == after) setWordAt(chainTable_, entry + 4, r);
      if (first == 0) setWordAt(chainTable_, entry, r);
    }
    h.chainTableDirty = 1;
  });
  return r;
}

ref database::chainInsertFront(const unitString& chain, const binary& term) {
  return insertTerm(chain, term, front, 0);
}
ref database::chainInsertBack(const unitString& chain, const binary& term) {
  return insertTerm(chain, term, back, 0);
}
ref database::chainInsertAfter(const unitString& chain, ref after, const binary& term) {
  return insertTerm(chain, term, afterRef, after);
}

binary database::refTerm(ref r) {
  requireTransaction();
  std::uint32_t pos = refPosition(r, true);
  termHead head = readHead(*this, pos);
  // readHead refuses sizes below 12, so the subtraction cannot wrap; a block of size 20 yields 8
  // data bytes, and one of size 12 an empty binary.
  binary data(head.size - 12);
  if (!data.empty()) read(pos, 12, data.data(), static_cast<std::uint32_t>(data.size()));
  return data;
}

std::optional<ref> database::chainFirst(const unitString& chain) {
  requireTransaction();
  std::uint32_t index = chainIndex(chain, false);
  if (index == 0xFFFFFFFF) return std::nullopt;
  std::size_t entry = table::entryOffset(chainTable_, index);
  // The last ref decides whether a chain is empty, because the first word of a released entry
  // serves as a free-list link.
  if (wordAt(chainTable_, entry + 4) == 0) return std::nullopt;
  return wordAt(chainTable_, entry);
}

std::optional<ref> database::chainLast(const unitString& chain) {
  requireTransaction();
  std::uint32_t index = chainIndex(chain, false);
  if (index == 0xFFFFFFFF) return std::nullopt;
  std::uint32_t last = wordAt(chainTable_, table::entryOffset(chainTable_, index) + 4);
  if (last == 0) return std::nullopt;
  return last;
}

std::optional<ref> database::chainNext(ref r) {
  requireTransaction();
  termHead head = readHead(*this, refPosition(r, true));
  if (head.next == 0) return std::nullopt;
  return head.next;
}

std::optional<ref> database::chainPrev(ref r) {
  requireTransaction();
  termHead head = readHead(*this, refPosition(r, true));
  if (head.prev == 0) return std::nullopt;
  return head.prev;
}

// Unlinks one term and drops the chain's name with its last term. The callers check the
// transaction and call beforeChange first.
void database::removeChainTerm(const unitString& chain, ref r) {
  std::uint32_t index = chainIndex(chain, false);
  if (index == 0xFFFFFFFF) raise(absentChain);
  std::size_t entry = table::entryOffset(chainTable_, index);
  std::uint32_t pos = refPosition(r, true);
  termHead head = readHead(*this, pos);
  std::uint32_t first = wordAt(chainTable_, entry), last = wordAt(chainTable_, entry + 4);
  // A term without a prev link must be the chain's first, and one without a next link its last;
  // otherwise it belongs to another chain.
  if (head.prev == 0 && first != r) raise(wrongChainToDeleteTerm);
  if (head.next == 0 && last != r) raise(wrongChainToDeleteTerm);
  // With terms 4, 7, 9, deleting 4 gives newFirst = 7 and newLast = 9; deleting the only term of a
  // chain gives 0 for both.
  std::uint32_t newFirst = head.prev == 0 ? head.next : first;
  std::uint32_t newLast = head.next == 0 ? head.prev : last;
  // One end at 0 while the other is set means the links contradict the table entry, so the
  // deletion is refused before any edit.
  if ((newFirst == 0) != (newLast == 0)) raise(wrongChainToDeleteTerm);
  // Resolved ahead of the edits so that a dangling neighbour raises here; 0 stands for no
  // neighbour.
  std::uint32_t prevPos = head.prev ? refPosition(head.prev, true) : 0;
  std::uint32_t nextPos = head.next ? refPosition(head.next, true) : 0;
  guardChange([&] {
    h.termCount = h.termCount ? h.termCount - 1 : 0;
    setWordAt(chainTable_, entry, newFirst);
    setWordAt(chainTable_, entry + 4, newLast);
    h.chainTableDirty = 1;
    if (newFirst == 0) {
      pools_.remove(chainNames_, chain);
      h.chainNamesDirty = 1;
      // Entry 0 stays unused in the table, since an index of 0 as list head would read as an empty
      // free list. For other entries the first word becomes the link and the last ref stays 0,
      // which still reads as empty.
      if (index != 0) {
        setWordAt(chainTable_, entry, h.freeChainHead);
        h.freeChainHead = index;
      }
    }
    freeBlock(pos, head.size);
    if (prevPos) writeWord(prevPos, 8, head.next);
    if (nextPos) writeWord(nextPos, 4, head.prev);
    releaseRef(r);
  });
}

void database::termDelete(const unitString& chain, ref r) {
  requireTransaction();
  beforeChange();
  removeChainTerm(chain, r);
}

// Removes the terms from front to back; the removal of the last one also removes the name. Returns
// false when the chain is absent or empty.
bool database::chainDelete(const unitString& chain) {
  requireTransaction();
  auto first = chainFirst(chain);
  if (!first) return false;
  beforeChange();
  ref at = *first;
  std::uint64_t limit = walkLimit();
  while (at != 0) {
    // Ends the walk when the links form a cycle.
    if (limit-- == 0) raise(invalidRefVal);
    // The next link is fetched before the removal, which frees the block that holds it.
    ref next = readHead(*this, refPosition(at, true)).next;
    removeChainTerm(chain, at);
    at = next;
  }
  return true;
}

void database::termReplace(ref r, const binary& term) {
  requireTransaction();
  beforeChange();
  if (term.size() > fileLimit - 12) throw chainError(osNativeError, 223);
  auto n = static_cast<std::uint32_t>(term.size()) + 12;
  std::uint32_t pos = refPosition(r, true);
  termHead head = readHead(*this, pos);
  guardChange([&] {
    // At equal size only the data is overwritten, as the head stays valid. The return leaves the
    // lambda, not a larger loop or step.
    if (n == head.size) {
      if (!term.empty()) write(pos, 12, term.data(), static_cast<std::uint32_t>(term.size()));
      return;
    }
    // The old links are already held in `head`, so the block can be freed before the new one is
    // allocated.
    freeBlock(pos, head.size);
    std::uint32_t moved = allocBlock(n);
    std::uint8_t b[12];
    putWord(b, n);
    putWord(b + 4, head.prev);
    putWord(b + 8, head.next);
    write(moved, 0, b, 12);
    if (!term.empty()) write(moved, 12, term.data(), static_cast<std::uint32_t>(term.size()));
    // The ref now points to the new block. Neighbours and the chain's entry name the term by this
    // ref and need no change.
    setRefPosition(r, moved);
  });
}

std::vector<unitString> database::chainNames() {
  requireTransaction();
  std::vector<unitString> names;
  pools_.walk(chainNames_, [&](const unitString& n, std::uint32_t) { names.push_back(n); });
  return names;
}

std::vector<unitString> database::treeNames() {
  requireTransaction();
  std::vector<unitString> names;
  pools_.walk(treeNames_, [&](const unitString& n, std::uint32_t) { names.push_back(n); });
  return names;
}

void database::reuseRefs(bool reuse) {
  requireTransaction();
  h.noRefReuse = reuse ? 0 : 1;
}

} // namespace cvx::chain
