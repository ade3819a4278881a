// The token records of one parse: the value of each token the lexer hands to the grammar. A
// record is needed only while the driver holds it (on its stack, as the lookahead, as the last
// reduced value or as the token pushed back for a resumption), so the records live in a small
// pool of slots that the session recycles: when no slot is free, the session marks the records
// the driver still refers to, and every other slot is poisoned and freed.
#pragma once

#include "compilerCommon/sourceTypes.h"
#include "runtimeCore/packedCursor.h"
#include "runtimeCore/symbolTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string_view>
#include <vector>

namespace cvx::cgen::parser {

// The value of a token handed to the grammar.
struct TokenRecord {
  int kind = 0;                          // the token code (keywords carry their own code)
  std::uint32_t symbolLength = 0;        // (a text's length fits: texts are far below 4G units)
  cvx::runtime::Symbol symbol = nullptr; // interned lower-cased name, or the literal's content
  std::u16string_view text;              // as written (literals: their content)
  cvx::runtime::PackedCursor start = 0;
  cvx::runtime::PackedCursor end = 0;

  // The kind of a freed slot: no token has it, so a record used after it was recycled shows.
  static constexpr int recycledKind = -0x5EC1C1ED;
  bool recycled() const { return kind == recycledKind; }
};

class TokenRecords {
public:
  // Slots come in blocks from `upstream`; the first block holds `firstBlockRecords` records.
  explicit TokenRecords(std::pmr::memory_resource& upstream, std::size_t firstBlockRecords = 256);
  TokenRecords(const TokenRecords&) = delete;
  TokenRecords& operator=(const TokenRecords&) = delete;
  ~TokenRecords();

  // A free slot (its content is a recycled record), or nullptr when every slot is taken: then
  // the owner collects (startMarking, mark, sweep) and asks again.
  TokenRecord* take() {
    if (freeTop_ == free_.get()) return nullptr;
    TokenRecord* r = *--freeTop_;
    // A free slot is never null: the caller's test of the answer is then the test of the count.
    if (!r) __builtin_unreachable();
    return r;
  }

  // Collection: marks are cleared; `mark` keeps the record at `p` when `p` is one of this pool's
  // slots (any other pointer, nullptr included, is ignored); `sweep` poisons and frees every
  // slot not marked, and adds a block first when more than half the slots stay in use, so that
  // collections stay rare however much the driver holds. After a sweep, take() succeeds.
  void startMarking();
  void mark(const void* p);
  void sweep();
  // Between marking and sweep: calls `visit` with each record marked so far.
  template <class Visit> void forEachMarked(Visit visit) {
    for (Kept& k : kept_) visit(*k.slot);
  }

  std::size_t capacity() const { return capacity_; }

private:
  struct Block {
    TokenRecord* records;
    std::size_t count;
    std::unique_ptr<bool[]> marked; // one flag per slot: a record is listed once however often marked
    std::size_t firstFreeIndex;     // where the block's last slot stands in allFree_
  };
  // A record kept by the collection under way: its slot, its place in allFree_ and its content,
  // saved while its block is poisoned.
  struct Kept {
    TokenRecord* slot;
    bool* mark;
    std::size_t freeIndex;
    TokenRecord content;
  };

  void addBlock(std::size_t count);

  std::pmr::memory_resource& upstream_;
  std::vector<Block> blocks_;
  // The free slots: room for every slot, so that a sweep frees without a check per slot. Taken
  // from the top, which is kept as a pointer: a take is then one comparison and one step of it.
  std::unique_ptr<TokenRecord*[]> free_;
  TokenRecord** freeTop_ = nullptr;
  std::size_t capacity_ = 0;
  // The free stack as a sweep that keeps no record leaves it, copied whole by every sweep: the
  // blocks from the last to the first, each from its last slot to its first, so that the first
  // block is handed out from its start.
  std::unique_ptr<TokenRecord*[]> allFree_;
  std::vector<Kept> kept_;
};

} // namespace cvx::cgen::parser
