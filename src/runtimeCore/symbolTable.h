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
};
SymbolTableStatistics symbolTableStatistics();

} // namespace cvx::runtime
