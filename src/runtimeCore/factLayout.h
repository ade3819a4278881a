// The layout of fact databases and the fact values that the fact routines store, compare and
// rebuild into full terms. A database's type library carries a descriptor of kind 15 (class
// facts) or 16 (object facts): word 3 the byte offset of an object's storage block, word 4 the
// number N of facts, word 4 + n the descriptor of fact n. A fact descriptor: 0 name, 1 arity
// (low 16 bits), 2 representation (1 data, 2 single, 3 determ, 4 nondeterm), 3 the storage
// (class: its address; object: its offset in the storage block), 4 + i argument i's type
// reference. A full term is a block {fact number, arguments...}.
//
// Fact value: arity 0 the term itself; arity 1 the argument word, or for arguments not held
// directly in single and determ facts the address of the argument inside the term; arity 2 or
// more the address of the first argument inside the term.
#pragma once

#include "termComparison.h"
#include "typeDescriptorLayout.h"

#include <vector>

namespace cvx::runtime {

enum class FactRepresentation : std::uint32_t { data = 1, single = 2, determ = 3, nondeterm = 4 };

namespace factDescriptor {
constexpr std::uint32_t name = 0, arity = 1, representation = 2, storage = 3, firstArgument = 4;
}
namespace databaseDescriptor {
constexpr std::uint32_t storageBlockOffset = 3, factCount = 4;
}
// The storage of a single fact that holds no value.
inline constexpr TermWord singleFactWithoutValue = 0xCCCCCCCC;

struct FactView {
  TermMemory memory;
  TermAddress database; // the database's type library
  TermAddress fact;     // the fact's descriptor

  std::uint32_t arity() const { return memory.word(fact, factDescriptor::arity) & 0xFFFF; }
  std::uint32_t representation() const { return memory.word(fact, factDescriptor::representation); }
  TermAddress name() const { return memory.word(fact, factDescriptor::name); }
  TermAddress argumentType(TermAllocator& allocator, std::uint32_t i) const;
};

// Fact n (from 1) of the database; a number outside 1..N raises the internal error 203.
FactView factOf(TermMemory memory, TermAddress database, std::uint32_t n);
std::uint32_t factCount(TermMemory memory, TermAddress database);
// The address of the fact's storage (object: the object's address, else 0).
TermAddress factStorage(const FactView& fact, TermAddress object);

// Whether a fact of the representation keeps a value of the argument type in its word itself
// (rather than the address of a copy or of the argument inside the term). Kinds 15 and 16 raise
// error 339.
bool isHeldDirectly(TermMemory memory, TermAddress argumentType, std::uint32_t representation);
// The fact value of a full term (see above).
TermWord factValueOfTerm(TermAllocator& allocator, const FactView& fact, TermAddress term);
// The fact's argument words as stored behind a fact value.
std::vector<TermWord> factArguments(TermAllocator& allocator, const FactView& fact, TermWord value);
// Whether the stored fact equals the full term argument by argument (compareTerms).
bool factMatchesTerm(TermAllocator& allocator, const FactView& fact, TermWord value, TermAddress term);
// The pointer bitmap of a chain item {value, next} of a full-term assert: the next link always;
// the value when it is a pointer the collector must see.
std::uint32_t fullTermItemBitmap(TermAllocator& allocator, const FactView& fact);

} // namespace cvx::runtime
