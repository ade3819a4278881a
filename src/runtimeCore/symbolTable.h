// The process-wide symbol table: interned UTF-16 texts that compare by identity. The compiler,
// the parser and compiled programs share it through InsertSymbol.
//
// Look-ups of existing symbols take no lock and allocate nothing. Insertions and growth run
// under a mutex and re-check there, so two threads that insert the same new text get the
// same symbol (a process that runs no other thread inserts without the lock). The table is published as an
// immutable-capacity snapshot through an atomic pointer: a reader never sees a half-grown table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cvx::runtime {

// An interned, zero-terminated UTF-16 text. Equal texts give the same pointer.
using Symbol = const char16_t*;

// Returns the symbol for the zero-terminated text; copies the text when it is new.
Symbol InsertSymbol(const char16_t* text);
// Returns the symbol for the first `length` units of `text` (which need not be terminated).
Symbol InsertSymbolWithLength(const char16_t* text, std::size_t length);

// The hash by which the table places a text: FNV-1a over its UTF-16 units, one step per unit from
// the seed. A caller that reads a text unit by unit anyway (the lexer, a name) takes it on the way
// and hands it to InsertSymbolWithHash, which then does not read the text a second time for it.
inline constexpr std::uint32_t symbolHashSeed = 2166136261u;
constexpr std::uint32_t symbolHashStep(std::uint32_t hash, char16_t unit) {
  return (hash ^ unit) * 16777619u;
}
std::uint32_t symbolHash(const char16_t* text, std::size_t length);
// InsertSymbolWithLength for a caller that has taken symbolHash(text, length) already.
Symbol InsertSymbolWithHash(const char16_t* text, std::size_t length, std::uint32_t hash);
// As InsertSymbol, but a new symbol is `text` itself, which must live as long as the process (the
// symbol texts of a unit's image).
Symbol InsertSymbolInPlace(const char16_t* text);
// Convenience form of InsertSymbolWithLength for views.
inline Symbol InsertSymbol(std::u16string_view text) {
  return InsertSymbolWithLength(text.data(), text.size());
}

// Symbols that may be taken back together: the compiler's names of one source file, which nothing
// of the run holds once the file is done. From a mark on, InsertReleasableSymbol makes new symbols
// in a stretch of their own; releaseSymbolsSinceMark takes every symbol of the stretch out of the
// table and gives its texts back, so that the next file's new names take their place. A symbol
// that any other insertion (InsertSymbol and the rest: the holders of a symbol that outlives a
// file intern it so) met since the mark keeps the whole stretch. Only a process that runs one
// thread takes symbols back.
//
// As InsertSymbolWithHash; a symbol made new while a mark is set belongs to the mark's stretch.
Symbol InsertReleasableSymbol(const char16_t* text, std::size_t length, std::uint32_t hash);
// Sets the mark: the stretch before it, if any, stays for good.
void markReleasableSymbols();
// Takes back the symbols of the stretch since the mark unless another insertion met one of them
// (or another thread runs), and sets the mark anew. Returns whether they were taken back. With
// `poisoned` their texts are not used again but overwritten with units of poisonUnit: a holder
// that kept one of them reads no name, and no later symbol has its address (a check of the
// compiler's tests).
inline constexpr char16_t poisonUnit = u'\xDBDB';
bool releaseSymbolsSinceMark(bool poisoned = false);
// Clears the mark: the stretch stays for good, and symbols made from now on stay too.
void clearReleasableSymbolsMark();

// Where new symbol texts are allocated. The host default hands them out from large blocks of the
// C++ heap and never frees them (symbols live as long as the process); the target run time
// installs its collected heap before the first insertion.
using SymbolTextAllocator = char16_t* (*)(std::size_t units);
void setSymbolTextAllocator(SymbolTextAllocator allocator);

// Facts about the table, for tests and statistics.
struct SymbolTableStatistics {
  std::size_t capacity;
  std::size_t limit;
  std::size_t count;
  // The slots of every generation the table holds: the current one's, and the earlier ones' that
  // readers of other threads may still probe (none once the process runs one thread only).
  std::size_t heldSlots;
  // The symbols made since the mark that releaseSymbolsSinceMark would take back.
  std::size_t releasable;
};
SymbolTableStatistics symbolTableStatistics();

} // namespace cvx::runtime
