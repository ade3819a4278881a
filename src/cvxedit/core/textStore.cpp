// The chunk list of the text store: page set-up, chunk allocation and release, row writes and
// reads, and the carried state split over the head chunk's flag bits and its 12-bit word.
#include "cvxedit/core/textStore.h"

#include <algorithm>
#include <cstring>

namespace cvx::edit {

namespace {

// A page without zeroing its 66 KB: initPage sets every field that is read before it is written.
std::unique_ptr<std::array<Chunk, pageChunks>> newPage() {
  return std::unique_ptr<std::array<Chunk, pageChunks>>(new std::array<Chunk, pageChunks>);
}

} // namespace

namespace {

std::uint32_t kindOf(const Chunk& c) {
  return c.flags & 0xF;
}

} // namespace

TextStore::TextStore(int pageLimit) : pageLimit_(std::clamp(pageLimit, 1, maxPages)) {
  reset();
}

void TextStore::releaseAll() {
  hintRow_ = 0;
  pages_.clear();
  freeCount_ = 0;
}

void TextStore::reset() {
  releaseAll();
  pages_.push_back(newPage());
  initPage(0, true);
  textHead_ = {0, 0};
  freeHead_ = {0, 1};
  freeCount_ = pageChunks - 1;
}

void TextStore::initPage(int index, bool isFirst) {
  Page& page = *pages_[index];
  for (int k = 0; k < pageChunks; ++k) {
    Chunk& c = page[k];
    c.flags = 0;
    c.reserved = 0;
    c.reserved2 = 0;
    c.stateHigh = 0;
    c.text[0] = 0;
    c.previous = nilChunk;
    c.next = k + 1 < pageChunks ? ChunkRef{index, k + 1} : nilChunk;
  }
  if (isFirst) {
    page[0].flags = headChunk;
    page[0].next = nilChunk;
    page[1].previous = nilChunk;
    for (int k = 2; k < pageChunks; ++k) page[k].previous = {0, k - 1};
  }
}

std::int64_t TextStore::availableChunks() const {
  // The last free chunk of the last allowed page is never handed out.
  return freeCount_ - 1 + static_cast<std::int64_t>(pageLimit_ - pageCount()) * pageChunks;
}

bool TextStore::allocChunkAfter(ChunkRef after, bool asHead) {
  ChunkRef f = freeHead_;
  ChunkRef followingFree = at(f).next;
  // Capacity is checked before anything is linked, so that a refused allocation leaves the
  // list and the free chain as they were.
  if (followingFree.isNil() && pageCount() >= pageLimit_) return false;
  if (asHead) {
    hintRow_ = 0;
    if (observer_) observer_->lineAdded();
  }

  Chunk& fc = at(f);
  Chunk& ac = at(after);
  fc.previous = after;
  fc.next = ac.next;
  if (!ac.next.isNil()) at(ac.next).previous = f;
  ac.next = f;
  fc.flags = (fc.flags & ~0xFu) | (asHead ? headChunk : continuationChunk);
  --freeCount_;

  if (followingFree.isNil()) {
    int index = pageCount();
    pages_.push_back(newPage());
    initPage(index, false);
    freeHead_ = {index, 0};
    freeCount_ += pageChunks;
  } else {
    freeHead_ = followingFree;
  }
  at(freeHead_).previous = nilChunk;
  return true;
}

void TextStore::freeChunk(ChunkRef p, bool notify) {
  if ((at(p).flags & 0xF) == headChunk) hintRow_ = 0;
  if (notify && observer_) observer_->lineRemoved();
  Chunk& pc = at(p);
  ChunkRef b = pc.previous;
  ChunkRef a = pc.next;
  if (!b.isNil() && !a.isNil()) {
    at(b).next = a;
    at(a).previous = b;
  } else if (!a.isNil()) {
    at(a).previous = nilChunk;
    textHead_ = a;
  } else if (!b.isNil()) {
    at(b).next = nilChunk;
  }
  pc.previous = nilChunk;
  pc.next = freeHead_;
  freeHead_ = p;
  ++freeCount_;
}

void TextStore::removeRow(ChunkRef head) {
  ChunkRef c = at(head).next;
  while (!c.isNil() && kindOf(at(c)) == continuationChunk) {
    ChunkRef following = at(c).next;
    freeChunk(c, false);
    c = following;
  }
  freeChunk(head, true);
}

ChunkRef TextStore::insertRowAfter(ChunkRef head) {
  ChunkRef last = head;
  for (ChunkRef c = at(head).next; !c.isNil() && kindOf(at(c)) == continuationChunk; c = at(c).next) last = c;
  // A row added after the row found last leaves that row's number as it was: the hint stays, so
  // that rows added one after another (Enter held down) are found without a walk from the top.
  const bool hintStays = hintRow_ > 0 && hintHead_ == head;
  const int hintRow = hintRow_;
  if (!allocChunkAfter(last, true)) return failedChunk;
  if (hintStays) hintRow_ = hintRow;
  ChunkRef fresh = at(last).next;
  Chunk& nc = at(fresh);
  nc.flags = headChunk;
  nc.stateHigh = 0;
  nc.text[0] = 0;
  return fresh;
}

ChunkRef TextStore::findRow(int row) const {
  if (row < 1 || pages_.empty()) return nilChunk;
  ChunkRef c = textHead_;
  int n = 1;
  if (hintRow_ > 0 && hintRow_ <= 2LL * row - 1) {
    // Nearer to the last row found than to the first: start there.
    c = hintHead_;
    n = hintRow_;
    while (n > row) {
      c = at(c).previous;
      if (kindOf(at(c)) == headChunk) --n;
    }
  }
  while (!c.isNil()) {
    if (kindOf(at(c)) == headChunk) {
      if (n == row) {
        hintRow_ = row;
        hintHead_ = c;
        return c;
      }
      ++n;
    }
    c = at(c).next;
  }
  return nilChunk;
}

bool TextStore::writeRow(ChunkRef head, std::u16string_view text, char16_t terminator) {
  ChunkRef current = head;
  std::size_t done = 0;
  while (text.size() - done > chunkUnits - 1) {
    std::memcpy(at(current).text, text.data() + done, chunkUnits * sizeof(char16_t));
    done += chunkUnits;
    ChunkRef next = at(current).next;
    if (next.isNil() || kindOf(at(next)) == headChunk) {
      if (!allocChunkAfter(current, false)) return false;
      next = at(current).next;
    }
    current = next;
  }
  Chunk& last = at(current);
  std::size_t rest = text.size() - done;
  std::memcpy(last.text, text.data() + done, rest * sizeof(char16_t));
  last.text[rest] = terminator;
  for (ChunkRef c = last.next; !c.isNil() && kindOf(at(c)) == continuationChunk;) {
    ChunkRef following = at(c).next;
    freeChunk(c, false);
    c = following;
  }
  return true;
}

bool TextStore::setRowText(ChunkRef head, std::u16string_view text) {
  if (observer_) observer_->lineChanged();
  if (!writeRow(head, text, 0)) return false;
  if (observer_) observer_->lineChanged();
  return true;
}

bool TextStore::setScreenRowText(ChunkRef head, std::u16string_view text, bool hardEnd) {
  return writeRow(head, text, hardEnd ? 0 : 1);
}

ChunkRef TextStore::getRowText(ChunkRef head, std::u16string& out, bool* hardEnd) const {
  out.clear();
  ChunkRef c = head;
  while (true) {
    const Chunk& ch = at(c);
    // Accelerate the chunks inside a long row: writeRow fills every chunk that a continuation
    // chunk follows, so only the row's last chunk is searched for the terminator.
    if (!ch.next.isNil() && kindOf(at(ch.next)) == continuationChunk) {
      out.append(ch.text, chunkUnits);
      c = ch.next;
      continue;
    }
    int n = 0;
    while (n < chunkUnits && ch.text[n] > 1) ++n;
    out.append(ch.text, n);
    if (n < chunkUnits) {
      if (hardEnd) *hardEnd = ch.text[n] == 0;
      return ch.next;
    }
    c = ch.next;
  }
}

int TextStore::rowLength(ChunkRef head, bool* hardEnd) const {
  int length = 0;
  ChunkRef c = head;
  while (true) {
    const Chunk& ch = at(c);
    if (!ch.next.isNil() && kindOf(at(ch.next)) == continuationChunk) {
      length += chunkUnits; // a full chunk, as in getRowText
      c = ch.next;
      continue;
    }
    int n = 0;
    while (n < chunkUnits && ch.text[n] > 1) ++n;
    length += n;
    if (n < chunkUnits) {
      if (hardEnd) *hardEnd = ch.text[n] == 0;
      return length;
    }
    c = ch.next;
  }
}

std::uint16_t TextStore::rowState(ChunkRef head) const {
  const Chunk& c = at(head);
  return static_cast<std::uint16_t>(((c.flags >> 4) & 0xF) | ((c.stateHigh & 0xFFF) << 4));
}

void TextStore::setRowState(ChunkRef head, std::uint16_t state) {
  Chunk& c = at(head);
  c.flags = (c.flags & ~0xF0u) | ((state & 0xFu) << 4);
  c.stateHigh = static_cast<std::uint16_t>((state >> 4) & 0xFFF);
}

} // namespace cvx::edit
