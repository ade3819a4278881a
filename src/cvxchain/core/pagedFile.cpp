// The page cache and the rollback journal "<file>.undo".
//
// Journal layout (little-endian):
//   0  8 bytes  "cvxundo1"
//   8  u32      page size (4096)
//   12 u32      nonce: a number new for each write, mixed into every entry's checksum, so entries
//               left over from an earlier write never count
//   16 u64      size of the file at the last commit
//   24 u32      zero
//   28 u32      CRC-32 of bytes 0 to 27
//   32 entries, each: u32 page index, u32 CRC-32 of (nonce, page index, page bytes), 4096 bytes:
//               the page as it was at the last commit (zero past the end of the file).
// Entries are valid up to the first one whose checksum fails; a page never reaches the file in place
// before its entry is flushed, so a torn tail holds only pages that were never overwritten. A commit
// zeroes the head (the file keeps its length); a journal whose head does not check is empty.
#include "cvxchain/core/pagedFile.h"

#include "cvxchain/core/chainError.h"
#include "runtimeCore/crc32.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace cvx::chain {

namespace {

constexpr char journalMagic[8] = {'c', 'v', 'x', 'u', 'n', 'd', 'o', '1'};
constexpr std::uint32_t journalHeaderSize = 32;
constexpr std::uint32_t entrySize = 8 + pagedFile::pageSize;

void putU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t getU32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t entryChecksum(std::uint32_t nonce, std::uint32_t index, const std::uint8_t* bytes) {
  std::uint8_t head[8];
  putU32(head, nonce);
  putU32(head + 4, index);
  std::uint32_t crc = runtime::crc32(head, 8);
  return runtime::crc32(bytes, pagedFile::pageSize, crc);
}

std::uint32_t freshNonce() {
  static std::uint32_t counter = 0;
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<std::uint32_t>(now) ^ static_cast<std::uint32_t>(now >> 32) ^ (++counter * 2654435761u);
}

} // namespace

pagedFile::pagedFile(storage& file, storage* journal, std::uint32_t modifiedOffset)
    : file_(file), journal_(journal), modifiedOffset_(modifiedOffset) {}

void pagedFile::setLimits(std::size_t dirtyPages, std::size_t cleanPages) {
  dirtyLimit_ = std::max<std::size_t>(dirtyPages, 1);
  cleanLimit_ = cleanPages;
}

pagedFile::page& pagedFile::load(std::uint32_t index) {
  if (last_ && lastIndex_ == index) return *last_;
  auto it = pages_.find(index);
  if (it != pages_.end()) {
    lastIndex_ = index;
    last_ = &it->second;
    return it->second;
  }
  if (pages_.size() - dirtyCount_ >= cleanLimit_) {
    // The page found last stays: a two-part view holds it while the other part is loaded.
    for (auto p = pages_.begin(); p != pages_.end();)
      p = p->second.dirty || (last_ && p->first == lastIndex_) ? std::next(p) : pages_.erase(p);
  }
  page fresh;
  fresh.bytes.assign(pageSize, 0);
  // While this opening writes, nobody else does: a page past the file's end is known to be zeros.
  if (!sizeKnown_ || std::uint64_t(index) * pageSize < fileSize_)
    file_.readAt(std::uint64_t(index) * pageSize, fresh.bytes.data(), pageSize);
  page& placed = pages_.emplace(index, std::move(fresh)).first->second;
  lastIndex_ = index;
  last_ = &placed;
  return placed;
}

void pagedFile::read(std::uint64_t position, void* buffer, std::size_t n) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (n > 0) {
    auto index = static_cast<std::uint32_t>(position / pageSize);
    std::size_t offset = position % pageSize;
    std::size_t chunk = std::min<std::size_t>(n, pageSize - offset);
    std::memcpy(out, load(index).bytes.data() + offset, chunk);
    out += chunk;
    position += chunk;
    n -= chunk;
  }
}

const std::uint8_t* pagedFile::view(std::uint64_t position, std::size_t n) {
  const std::size_t offset = position % pageSize;
  if (offset + n > pageSize) return nullptr;
  return load(static_cast<std::uint32_t>(position / pageSize)).bytes.data() + offset;
}

heldRange pagedFile::viewParts(std::uint64_t position, std::size_t n) {
  const std::size_t offset = position % pageSize;
  const auto index = static_cast<std::uint32_t>(position / pageSize);
  if (offset + n <= pageSize) return {load(index).bytes.data() + offset, n, nullptr};
  if (offset + n > 2 * pageSize) return {};
  // The second page first: loading the first one then keeps it (the page found last stays).
  const std::uint8_t* second = load(index + 1).bytes.data();
  return {load(index).bytes.data() + offset, pageSize - offset, second};
}

void pagedFile::startTransaction() {
  if (started_) return;
  started_ = true;
  marked_ = false;
  committedSize_ = file_.size();
  fileSize_ = committedSize_;
  sizeKnown_ = true;
  journalEnd_ = 0;
  journaled_.clear();
  nonce_ = freshNonce();
  writtenEnd_ = committedSize_;
}

void pagedFile::write(std::uint64_t position, const void* buffer, std::size_t n) {
  startTransaction();
  auto* in = static_cast<const std::uint8_t*>(buffer);
  writtenEnd_ = std::max<std::uint64_t>(writtenEnd_, position + n);
  while (n > 0) {
    auto index = static_cast<std::uint32_t>(position / pageSize);
    std::size_t offset = position % pageSize;
    std::size_t chunk = std::min<std::size_t>(n, pageSize - offset);
    page& p = load(index);
    std::memcpy(p.bytes.data() + offset, in, chunk);
    if (!p.dirty) {
      p.dirty = true;
      ++dirtyCount_;
    }
    in += chunk;
    position += chunk;
    n -= chunk;
  }
  if (dirtyCount_ > dirtyLimit_) spill();
}

std::uint8_t* pagedFile::modify(std::uint64_t position, std::size_t n) {
  const std::size_t offset = position % pageSize;
  if (offset + n > pageSize) return nullptr;
  startTransaction();
  // A spill is due before the page is handed out, never while its caller is still changing it.
  if (dirtyCount_ >= dirtyLimit_) spill();
  writtenEnd_ = std::max<std::uint64_t>(writtenEnd_, position + n);
  page& p = load(static_cast<std::uint32_t>(position / pageSize));
  if (!p.dirty) {
    p.dirty = true;
    ++dirtyCount_;
  }
  return p.bytes.data() + offset;
}

// Saves the committed originals of every changed page not saved yet (page 0, which holds the
// header, always), then flushes the journal.
void pagedFile::journalOriginals() {
  std::vector<std::uint32_t> wanted;
  if (!journaled_.count(0) && committedSize_ > 0) wanted.push_back(0);
  for (auto& [index, p] : pages_)
    if (p.dirty && index != 0 && std::uint64_t(index) * pageSize < committedSize_ && !journaled_.count(index))
      wanted.push_back(index);
  if (wanted.empty()) return;
  if (!journal_) raise(invalidDb);
  if (journalEnd_ == 0) {
    std::uint8_t head[journalHeaderSize] = {};
    std::memcpy(head, journalMagic, 8);
    putU32(head + 8, pageSize);
    putU32(head + 12, nonce_);
    putU32(head + 16, static_cast<std::uint32_t>(committedSize_));
    putU32(head + 20, static_cast<std::uint32_t>(committedSize_ >> 32));
    putU32(head + 28, runtime::crc32(head, 28));
    writeExactly(*journal_, 0, head, journalHeaderSize);
    journalEnd_ = journalHeaderSize;
  }
  std::vector<std::uint8_t> entry(entrySize);
  for (auto index : wanted) {
    std::fill(entry.begin(), entry.end(), 0);
    file_.readAt(std::uint64_t(index) * pageSize, entry.data() + 8, pageSize);
    putU32(entry.data(), index);
    putU32(entry.data() + 4, entryChecksum(nonce_, index, entry.data() + 8));
    writeExactly(*journal_, journalEnd_, entry.data(), entrySize);
    journalEnd_ += entrySize;
    journaled_.insert(index);
  }
  journal_->flush();
}

void pagedFile::writeMark() {
  if (marked_) return;
  std::uint8_t one = 1;
  writeExactly(file_, modifiedOffset_, &one, 1);
  file_.flush();
  marked_ = true;
}

void pagedFile::writePagesInPlace() {
  // In order of position, neighbouring pages together in one write.
  constexpr std::size_t longestRun = 64;
  std::vector<std::uint32_t> order;
  order.reserve(dirtyCount_);
  for (auto& [index, p] : pages_)
    if (p.dirty) order.push_back(index);
  std::sort(order.begin(), order.end());
  std::vector<std::uint8_t> run;
  for (std::size_t first = 0; first < order.size();) {
    std::size_t end = first + 1;
    while (end < order.size() && order[end] == order[end - 1] + 1 && end - first < longestRun) ++end;
    std::uint64_t start = std::uint64_t(order[first]) * pageSize;
    std::uint64_t stop = std::min<std::uint64_t>(std::uint64_t(order[end - 1] + 1) * pageSize, writtenEnd_);
    if (stop > start) {
      run.resize(static_cast<std::size_t>(stop - start));
      for (std::size_t k = first; k < end; ++k) {
        std::size_t at = (k - first) * pageSize;
        std::memcpy(run.data() + at, pages_[order[k]].bytes.data(),
                    std::min<std::size_t>(pageSize, run.size() - at));
      }
      // The header in page 0 keeps its mark until the commit point.
      if (order[first] == 0 && modifiedOffset_ < run.size()) run[modifiedOffset_] = 1;
      writeExactly(file_, start, run.data(), run.size());
      fileSize_ = std::max(fileSize_, stop);
    }
    for (std::size_t k = first; k < end; ++k) pages_[order[k]].dirty = false;
    first = end;
  }
  dirtyCount_ = 0;
}

void pagedFile::spill() {
  if (!started_) return;
  journalOriginals();
  writeMark();
  writePagesInPlace();
}

void pagedFile::commit(const std::vector<std::uint8_t>& cleanHeader, std::uint64_t fileEnd) {
  // The new header goes out with the pages, still marked; clearing its one `modified` byte is the
  // commit point, so a torn or short header write can never unmark a half-written file.
  write(0, cleanHeader.data(), cleanHeader.size());
  journalOriginals();
  writeMark();
  writePagesInPlace();
  if (file_.size() < fileEnd) file_.truncate(fileEnd);
  file_.flush();
  std::uint8_t zero = 0;
  writeExactly(file_, modifiedOffset_, &zero, 1);
  file_.flush();
  // The journal keeps its length and only loses its head: rewriting blocks the file already has
  // makes the next write's flush of the journal cheap (no change of the file's size to record).
  // Entries left behind carry an older nonce and never count.
  if (journal_ && journalEnd_ > 0) {
    const std::uint8_t zeros[journalHeaderSize] = {};
    writeExactly(*journal_, 0, zeros, journalHeaderSize);
  }
  started_ = false;
  marked_ = false;
  sizeKnown_ = false;
}

void pagedFile::dropCache() {
  last_ = nullptr;
  pages_.clear();
  dirtyCount_ = 0;
  started_ = false;
  marked_ = false;
  sizeKnown_ = false;
}

bool pagedFile::recover(storage& file, storage& journal, std::uint32_t modifiedOffset) {
  std::uint8_t mark = 0;
  file.readAt(modifiedOffset, &mark, 1);
  std::uint8_t head[journalHeaderSize];
  bool valid = journal.readAt(0, head, journalHeaderSize) == journalHeaderSize &&
               std::memcmp(head, journalMagic, 8) == 0 && getU32(head + 8) == pageSize &&
               getU32(head + 28) == runtime::crc32(head, 28);
  if (!valid || mark == 0) {
    if (journal.size() > 0) journal.truncate(0);
    return false;
  }
  std::uint32_t nonce = getU32(head + 12);
  std::uint64_t originalSize = getU32(head + 16) | (std::uint64_t(getU32(head + 20)) << 32);
  std::vector<std::uint8_t> entry(entrySize);
  std::vector<std::uint8_t> headerPage;
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> others;
  for (std::uint64_t at = journalHeaderSize; journal.readAt(at, entry.data(), entrySize) == entrySize;
       at += entrySize) {
    std::uint32_t index = getU32(entry.data());
    if (getU32(entry.data() + 4) != entryChecksum(nonce, index, entry.data() + 8)) break;
    if (std::uint64_t(index) * pageSize >= originalSize) break;
    std::vector<std::uint8_t> bytes(entry.begin() + 8, entry.end());
    if (index == 0)
      headerPage = std::move(bytes);
    else
      others.emplace_back(index, std::move(bytes));
  }
  // Without the header's page the journal cannot tell the committed state: leave the file marked.
  if (headerPage.empty()) return false;
  // The header's page goes back last: until it is durable the file stays marked, so a crash here
  // runs the same recovery again.
  for (auto& [index, bytes] : others)
    writeExactly(file, std::uint64_t(index) * pageSize, bytes.data(), pageSize);
  file.flush();
  if (file.size() > originalSize) file.truncate(originalSize);
  writeExactly(file, 0, headerPage.data(), pageSize);
  file.flush();
  if (file.size() > originalSize) file.truncate(originalSize);
  journal.truncate(0);
  journal.flush();
  return true;
}

} // namespace cvx::chain
