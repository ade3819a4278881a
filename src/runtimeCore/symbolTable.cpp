#include "symbolTable.h"

#include "platform/singleThread.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace cvx::runtime {
namespace {

constexpr std::size_t initialCapacity = 1087;

std::size_t limitFor(std::size_t capacity) {
  return capacity * 70 / 100;
}

// One generation of the table. Its capacity never changes; slots go from empty to filled once.
// A slot's hash is written before its symbol is published (release), so a reader that sees the
// symbol (acquire) also sees the hash. The slots start empty: an atomic's default constructor
// zeroes its value.
struct Generation {
  explicit Generation(std::size_t capacity)
      : capacity(capacity), limit(limitFor(capacity)), hashes(new std::atomic<std::uint32_t>[capacity]),
        symbols(new std::atomic<Symbol>[capacity]) {}
  const std::size_t capacity;
  const std::size_t limit;
  std::unique_ptr<std::atomic<std::uint32_t>[]> hashes;
  std::unique_ptr<std::atomic<Symbol>[]> symbols;
};

bool sameText(Symbol stored, const char16_t* text, std::size_t length) {
  return std::char_traits<char16_t>::compare(stored, text, length) == 0 && stored[length] == u'\0';
}

// Finds the text, or the free slot where it belongs (returned with a null symbol), searching from
// `slot`: the text's home slot, or a slot of the search where an earlier probe of the same
// generation stopped (slots only ever go from empty to filled, so the slots before it still hold
// other texts).
std::size_t probe(const Generation& table, std::uint32_t hash, const char16_t* text, std::size_t length,
                  Symbol& found, std::size_t slot) {
  for (;;) {
    Symbol stored = table.symbols[slot].load(std::memory_order_acquire);
    if (stored == nullptr) {
      found = nullptr;
      return slot;
    }
    if (table.hashes[slot].load(std::memory_order_relaxed) == hash && sameText(stored, text, length)) {
      found = stored;
      return slot;
    }
    slot = slot + 1 == table.capacity ? 0 : slot + 1;
  }
}

// The default place of new symbol texts: blocks of the C++ heap handed out from their start, never
// freed (symbols live as long as the process). Not a lock of its own: the table takes texts from it
// under its mutex. A text of more than a quarter of a block gets a block of its own, so that the
// room a new block leaves behind stays small.
class SymbolTextRegion {
public:
  char16_t* take(std::size_t units) {
    if (units > blockUnits / 4) return new char16_t[units];
    if (units > room_) {
      next_ = new char16_t[blockUnits];
      room_ = blockUnits;
    }
    char16_t* text = next_;
    next_ += units;
    room_ -= units;
    return text;
  }

private:
  static constexpr std::size_t blockUnits = 32768;
  char16_t* next_ = nullptr;
  std::size_t room_ = 0;
};

// The texts of releasable symbols (InsertReleasableSymbol): blocks of the C++ heap handed out from
// their start, with a mark to go back to. Going back keeps the blocks for the texts that follow.
// Texts longer than a quarter of a block are not taken here (such symbols are made for good).
class RewindableTextRegion {
public:
  static constexpr std::size_t largest = 2048;

  char16_t* take(std::size_t units) {
    if (blocks_.empty() || units > static_cast<std::size_t>(blockEnd(current_) - next_)) {
      if (!blocks_.empty()) ++current_;
      if (current_ == blocks_.size()) blocks_.push_back(std::make_unique<char16_t[]>(blockUnits));
      next_ = blocks_[current_].get();
    }
    char16_t* text = next_;
    next_ += units;
    return text;
  }

  void mark() {
    markBlock_ = current_;
    markNext_ = next_;
  }
  void rewind() {
    current_ = markBlock_;
    next_ = markNext_ || blocks_.empty() ? markNext_ : blocks_[markBlock_].get();
  }

  // Whether the text was taken since the mark.
  bool takenSinceMark(const char16_t* text) const {
    if (blocks_.empty()) return false;
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    for (std::size_t k = markBlock_; k <= current_; ++k) {
      const char16_t* from = k == markBlock_ && markNext_ ? markNext_ : blocks_[k].get();
      const char16_t* to = k == current_ ? next_ : blockEnd(k);
      if (address >= reinterpret_cast<std::uintptr_t>(from) && address < reinterpret_cast<std::uintptr_t>(to))
        return true;
    }
    return false;
  }

private:
  static constexpr std::size_t blockUnits = 4 * largest;
  const char16_t* blockEnd(std::size_t k) const { return blocks_[k].get() + blockUnits; }

  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  std::size_t current_ = 0;
  char16_t* next_ = nullptr;
  std::size_t markBlock_ = 0;
  char16_t* markNext_ = nullptr; // null: the start of the mark's block
};

// Marks the default place: the table then takes texts from its own region.
char16_t* defaultAllocator(std::size_t units) {
  return new char16_t[units];
}

class SymbolTable {
public:
  SymbolTable() : current_(adopt(std::make_unique<Generation>(initialCapacity))) {}

  // With `keepText` a new symbol is the (terminated) text itself, not a copy. `hash` is the text's
  // symbolHash.
  Symbol insert(const char16_t* text, std::size_t length, std::uint32_t hash, bool keepText = false) {
    Generation* const seen = current_.load(std::memory_order_acquire);
    Symbol found;
    const std::size_t freeSlot = probe(*seen, hash, text, length, found, hash % seen->capacity);
    if (found) {
      // A holder that may outlive the stretch met one of its symbols: the stretch stays.
      if (!stretch_.empty() && !stretchMet_ && onlyThread() && releasableTexts_.takenSinceMark(found))
        stretchMet_ = true;
      return found;
    }

    // An installed allocator is called outside the lock (it may take locks of its own); the
    // default region is taken from under it, once the text is known to be new.
    const SymbolTextAllocator allocator = keepText ? nullptr : allocator_.load(std::memory_order_acquire);
    const bool fromRegion = allocator == defaultAllocator;
    Symbol copy = text;
    if (allocator && !fromRegion) copy = copyText(allocator(length + 1), text, length);

    // The only thread of the process (asked after the allocator, which may start threads): nothing
    // can have come between the probe and here, nor come before the insertion is done.
    if (onlyThread())
      return add(*seen, freeSlot, hash, fromRegion ? copyText(region_.take(length + 1), text, length) : copy);

    std::lock_guard lock(mutex_);
    Generation* table = current_.load(std::memory_order_relaxed);
    const std::size_t slot =
        probe(*table, hash, text, length, found, table == seen ? freeSlot : hash % table->capacity);
    if (found) return found; // another thread was first; an allocator's copy is dropped
    if (fromRegion) copy = copyText(region_.take(length + 1), text, length);
    return add(*table, slot, hash, copy);
  }

  // As insert; while a mark is set (on the only thread) a new symbol joins the mark's stretch.
  Symbol insertReleasable(const char16_t* text, std::size_t length, std::uint32_t hash) {
    if (!marked_ || length >= RewindableTextRegion::largest || !onlyThread() ||
        allocator_.load(std::memory_order_acquire) != defaultAllocator)
      return insert(text, length, hash);
    Generation& table = *current_.load(std::memory_order_relaxed);
    Symbol found;
    const std::size_t slot = probe(table, hash, text, length, found, hash % table.capacity);
    if (found) return found;
    Symbol copy = copyText(releasableTexts_.take(length + 1), text, length);
    stretch_.push_back({copy, hash});
    return add(table, slot, hash, copy);
  }

  void mark() {
    stretch_.clear();
    stretchMet_ = false;
    marked_ = true;
    releasableTexts_.mark();
  }

  bool releaseSinceMark(bool poisoned) {
    if (!marked_) return false;
    const bool release = !stretchMet_ && onlyThread();
    if (release) {
      Generation& table = *current_.load(std::memory_order_relaxed);
      for (auto it = stretch_.rbegin(); it != stretch_.rend(); ++it) erase(table, it->symbol, it->hash);
      if (poisoned)
        for (const madeSinceMark& made : stretch_)
          std::fill_n(const_cast<char16_t*>(made.symbol), std::char_traits<char16_t>::length(made.symbol),
                      poisonUnit);
      else
        releasableTexts_.rewind();
    }
    mark();
    return release;
  }

  void clearMark() {
    marked_ = false;
    stretch_.clear();
    stretchMet_ = false;
  }

  void setAllocator(SymbolTextAllocator allocator) { allocator_.store(allocator, std::memory_order_release); }

  SymbolTableStatistics statistics() {
    std::lock_guard lock(mutex_);
    const Generation* table = current_.load(std::memory_order_relaxed);
    std::size_t heldSlots = 0;
    for (const auto& generation : generations_) heldSlots += generation->capacity;
    return {table->capacity, table->limit, count_, heldSlots, stretch_.size()};
  }

private:
  static Symbol copyText(char16_t* to, const char16_t* text, std::size_t length) {
    std::memcpy(to, text, length * sizeof(char16_t));
    to[length] = u'\0';
    return to;
  }

  // Whether the table needs no lock: the process runs no other thread.
  static bool onlyThread() { return platform::runsOnlyThisThread(); }

  // Fills the free slot of the current generation (under mutex_, or on the only thread).
  Symbol add(Generation& table, std::size_t slot, std::uint32_t hash, Symbol copy) {
    table.hashes[slot].store(hash, std::memory_order_relaxed);
    table.symbols[slot].store(copy, std::memory_order_release);
    if (++count_ > table.limit) grow(table);
    return copy;
  }

  // Takes the symbol out of the generation (on the only thread): the symbols after it in its run of
  // filled slots that may stand in its slot move back one by one, so that every probe still finds
  // what it found before.
  void erase(Generation& table, Symbol symbol, std::uint32_t hash) {
    const std::size_t capacity = table.capacity;
    std::size_t hole = hash % capacity;
    while (table.symbols[hole].load(std::memory_order_relaxed) != symbol)
      hole = hole + 1 == capacity ? 0 : hole + 1;
    for (std::size_t next = hole + 1 == capacity ? 0 : hole + 1;;
         next = next + 1 == capacity ? 0 : next + 1) {
      const Symbol moved = table.symbols[next].load(std::memory_order_relaxed);
      if (!moved) break;
      const std::uint32_t movedHash = table.hashes[next].load(std::memory_order_relaxed);
      const std::size_t home = movedHash % capacity;
      // Whether the probe from home to next passes the hole: then the symbol may stand there.
      const bool passesHole = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
      if (!passesHole) continue;
      table.hashes[hole].store(movedHash, std::memory_order_relaxed);
      table.symbols[hole].store(moved, std::memory_order_relaxed);
      hole = next;
    }
    table.symbols[hole].store(nullptr, std::memory_order_relaxed);
    table.hashes[hole].store(0, std::memory_order_relaxed);
    --count_;
  }

  // Builds the next generation completely, then publishes it. Earlier generations stay alive
  // while other threads run: a reader may still be probing one.
  void grow(const Generation& old) {
    auto next = std::make_unique<Generation>(2 * old.capacity + 1);
    // The arrays in locals: the compiler cannot tell that the stores leave the generations alone.
    const std::atomic<std::uint32_t>* const oldHashes = old.hashes.get();
    const std::atomic<Symbol>* const oldSymbols = old.symbols.get();
    std::atomic<std::uint32_t>* const hashes = next->hashes.get();
    std::atomic<Symbol>* const symbols = next->symbols.get();
    const std::size_t capacity = next->capacity;
    for (std::size_t i = 0, end = old.capacity; i < end; ++i) {
      Symbol symbol = oldSymbols[i].load(std::memory_order_relaxed);
      if (!symbol) continue;
      const std::uint32_t hash = oldHashes[i].load(std::memory_order_relaxed);
      std::size_t slot = hash % capacity;
      while (symbols[slot].load(std::memory_order_relaxed)) slot = slot + 1 == capacity ? 0 : slot + 1;
      hashes[slot].store(hash, std::memory_order_relaxed);
      symbols[slot].store(symbol, std::memory_order_relaxed);
    }
    current_.store(adopt(std::move(next)), std::memory_order_release);
    // With no other thread no reader can still probe an earlier generation: they go, so that the
    // table holds one array of each kind and not every size it ever had.
    if (onlyThread()) generations_.erase(generations_.begin(), generations_.end() - 1);
  }

  Generation* adopt(std::unique_ptr<Generation> generation) {
    generations_.push_back(std::move(generation));
    return generations_.back().get();
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<Generation>> generations_;
  std::atomic<Generation*> current_;
  std::atomic<SymbolTextAllocator> allocator_{defaultAllocator};
  SymbolTextRegion region_; // under mutex_ (or on the only thread)
  std::size_t count_ = 0;   // under mutex_ (or on the only thread)

  // The releasable symbols (on the only thread): their texts, those made since the mark, and
  // whether another insertion met one of those.
  struct madeSinceMark {
    Symbol symbol;
    std::uint32_t hash;
  };
  RewindableTextRegion releasableTexts_;
  std::vector<madeSinceMark> stretch_;
  bool marked_ = false;
  bool stretchMet_ = false;
};

SymbolTable& table() {
  static SymbolTable* instance = new SymbolTable; // lives as long as the process
  return *instance;
}

} // namespace

std::uint32_t symbolHash(const char16_t* text, std::size_t length) {
  std::uint32_t hash = symbolHashSeed;
  for (std::size_t i = 0; i < length; ++i) hash = symbolHashStep(hash, text[i]);
  return hash;
}

Symbol InsertSymbol(const char16_t* text) {
  const std::size_t length = std::char_traits<char16_t>::length(text);
  return table().insert(text, length, symbolHash(text, length));
}

Symbol InsertSymbolWithLength(const char16_t* text, std::size_t length) {
  return table().insert(text, length, symbolHash(text, length));
}

Symbol InsertSymbolWithHash(const char16_t* text, std::size_t length, std::uint32_t hash) {
  assert(hash == symbolHash(text, length));
  return table().insert(text, length, hash);
}

Symbol InsertSymbolInPlace(const char16_t* text) {
  const std::size_t length = std::char_traits<char16_t>::length(text);
  return table().insert(text, length, symbolHash(text, length), true);
}

Symbol InsertReleasableSymbol(const char16_t* text, std::size_t length, std::uint32_t hash) {
  assert(hash == symbolHash(text, length));
  return table().insertReleasable(text, length, hash);
}

void markReleasableSymbols() {
  table().mark();
}

bool releaseSymbolsSinceMark(bool poisoned) {
  return table().releaseSinceMark(poisoned);
}

void clearReleasableSymbolsMark() {
  table().clearMark();
}

void setSymbolTextAllocator(SymbolTextAllocator allocator) {
  table().setAllocator(allocator);
}

SymbolTableStatistics symbolTableStatistics() {
  return table().statistics();
}

} // namespace cvx::runtime
