// The text store of one editor: rows kept in a doubly linked list of fixed 117-unit chunks that
// live in pages of 256. A row is a head chunk and its continuation chunks; its text ends with
// the terminator 0 (hard end) or 1 (soft break, word-wrap store). Chunks are addressed by
// (page, slot) pairs, never by pointers, and never move while they are in use.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::edit {

struct ChunkRef {
  std::int32_t page;
  std::int32_t slot;
  // Every nil test looks at the slot alone.
  bool isNil() const { return slot == 257; }
  bool failed() const { return slot == 258; }
  bool operator==(const ChunkRef&) const = default;
};

inline constexpr ChunkRef nilChunk{4097, 257};
inline constexpr ChunkRef failedChunk{0, 258};
inline constexpr int chunkUnits = 117;
inline constexpr int pageChunks = 256;
inline constexpr int maxPages = 4096;

inline constexpr std::uint32_t headChunk = 1;
inline constexpr std::uint32_t continuationChunk = 2;

struct Chunk {
  std::uint32_t flags; // bits 0-3 kind, bits 4-7 state bits 0-3
  ChunkRef previous;
  ChunkRef next;
  std::uint32_t reserved;
  std::uint16_t reserved2;
  std::uint16_t stateHigh; // state bits 4-15 in its low twelve bits
  char16_t text[chunkUnits];
};

// Told when a row head is allocated or freed and before and after a row is written.
class LineObserver {
public:
  virtual ~LineObserver() = default;
  virtual void lineAdded() = 0;
  virtual void lineRemoved() = 0;
  virtual void lineChanged() = 0;
};

class TextStore {
public:
  // pageLimit is the number of pages the store may take (4,096 in the product; tests use less).
  explicit TextStore(int pageLimit = maxPages);

  // Frees every page and starts again with one empty row in page 0.
  void reset();
  // Frees every page; the store holds no row until the next reset.
  void releaseAll();
  int pageCount() const { return static_cast<int>(pages_.size()); }
  bool empty() const { return pages_.empty(); }

  void setObserver(LineObserver* observer) { observer_ = observer; }

  ChunkRef textHead() const { return textHead_; }
  ChunkRef freeHead() const { return freeHead_; }
  int lastPage() const { return pageCount() - 1; }

  Chunk& at(ChunkRef ref) { return (*pages_[ref.page])[ref.slot]; }
  const Chunk& at(ChunkRef ref) const { return (*pages_[ref.page])[ref.slot]; }

  // Chunks that can still be handed out before the page limit is reached.
  std::int64_t availableChunks() const;

  // Takes the first free chunk and links it after `after`; false when the page limit is reached
  // (nothing is changed then).
  bool allocChunkAfter(ChunkRef after, bool asHead);
  void freeChunk(ChunkRef chunk, bool notify);
  void removeRow(ChunkRef head);
  // The new row's head, or failedChunk.
  ChunkRef insertRowAfter(ChunkRef head);
  ChunkRef findRow(int row) const;

  bool setRowText(ChunkRef head, std::u16string_view text);
  bool setScreenRowText(ChunkRef head, std::u16string_view text, bool hardEnd);
  // Reads the row's units without the terminator; returns the chunk after the row.
  ChunkRef getRowText(ChunkRef head, std::u16string& out, bool* hardEnd = nullptr) const;
  // The row's unit count without its terminator, and whether it ends hard.
  int rowLength(ChunkRef head, bool* hardEnd = nullptr) const;

  std::uint16_t rowState(ChunkRef head) const;
  void setRowState(ChunkRef head, std::uint16_t state);

  // Chunks needed to hold a row of `units` units with its terminator.
  static int chunksForRow(std::size_t units) { return static_cast<int>(units / chunkUnits) + 1; }

private:
  using Page = std::array<Chunk, pageChunks>;
  void initPage(int index, bool isFirst);
  bool writeRow(ChunkRef head, std::u16string_view text, char16_t terminator);

  int pageLimit_;
  std::vector<std::unique_ptr<Page>> pages_;
  // The row found last: lookups near it walk from there instead of from the text head. Any
  // row added or removed forgets it.
  mutable int hintRow_ = 0;
  mutable ChunkRef hintHead_ = nilChunk;
  ChunkRef textHead_{0, 0};
  ChunkRef freeHead_{0, 1};
  std::int64_t freeCount_ = 0;
  LineObserver* observer_ = nullptr;
};

} // namespace cvx::edit
