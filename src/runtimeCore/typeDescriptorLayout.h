// The record layouts of type descriptors and type libraries as the run time reads them and the
// compiler's run-time data generation writes them. All records are 32-bit words.
//
// Type descriptor, common words: 0 kind (TypeKind), 1 name (UTF-16 text), 2 owning scope's
// descriptor (its word 1 is the scope's name), 3 number of type parameters. Kind-specific words:
//   7, 8          3 size in bytes (1, 2, 4); 4 lower bound; 5 upper bound
//   9             3 size (4, 8); 4-5 lower bound, 6-7 upper bound (doubles); 8 significant digits
//   20, 21        3 size (8); 4-5 lower bound, 6-7 upper bound (low word first)
//   5             3 is 2 when the data holds no pointers
//   11, 15, 16    4 number of functors; 4 + f the functor record of functor f (f from 1); the
//                 fact databases' words and fact functors' records in factLayout.h
//   12, 13        4 alignment in bytes; 5 the single functor record
//   14            4 number of values; 4 + v the name of value v (v from 1)
//   17, 18        3 16-bit count, 16 bits of flags
//   19            3 the interface descriptor; 4 the interface's arity
//   23            4 element count; 5 a record whose word 2 is the element type's reference
//   24            3 characters dropped from alternative names; 4 alternatives; 4 + a alternative a
// Functor record: 0 name; 1 arity (low 16 bits) and pointer mask (high 16 bits); compound and
// functorless: 2 + i the type reference of argument i; aligned: 2 the address of arity + 1
// 16-bit field offsets, 3 + i the reference of argument i; fact functors: 4 + i.
//
// Type library: word 0 the descriptor, word k the library of type argument k. A type reference
// is a word whose two low bits tag it: 0 the address of a type library (for a type without
// arguments a one-word library holding its descriptor); 1 the reference - 1 addresses a pair
// {descriptor, reference of its argument}; 2 the reference - 2 addresses {descriptor,
// references of its n arguments}, n from the descriptor's word 3; 3 the enclosing library itself
// (value 3) or its word at byte offset value - 3.
#pragma once

#include "termMemory.h"
#include "typeNames.h"

namespace cvx::runtime::descriptor {

constexpr std::uint32_t kind = 0, name = 1, scope = 2, typeParameters = 3;
constexpr std::uint32_t numericSize = 3, lowerBound = 4, upperBound = 5;
constexpr std::uint32_t realLowerBound = 4, realUpperBound = 6, realDigits = 8;
constexpr std::uint32_t wideLowerBound = 4, wideUpperBound = 6; // 64-bit integral kinds
constexpr std::uint32_t binaryAtomic = 3, binaryAtomicValue = 2;
constexpr std::uint32_t functorCount = 4; // functor f at functorCount + f
constexpr std::uint32_t functorlessAlignment = 4, singleFunctor = 5;
constexpr std::uint32_t valueCount = 4; // name of value v at valueCount + v
constexpr std::uint32_t arrowCount = 3;
constexpr std::uint32_t interfaceDescriptor = 3, interfaceArity = 4;
constexpr std::uint32_t arrayElementCount = 4, arrayElementRecord = 5, arrayElementTypeInRecord = 2;
constexpr std::uint32_t unionDroppedCharacters = 3, unionCount = 4; // alternative a at unionCount + a

} // namespace cvx::runtime::descriptor

namespace cvx::runtime::functorRecord {

constexpr std::uint32_t name = 0, arityAndMask = 1;
constexpr std::uint32_t firstArgument = 2; // compound and functorless
constexpr std::uint32_t alignedOffsets = 2, alignedFirstArgument = 3;
constexpr std::uint32_t factFirstArgument = 4;

} // namespace cvx::runtime::functorRecord

namespace cvx::runtime {

// Reading type libraries, descriptors and functor records.
class TypeView {
public:
  TypeView(TermMemory memory, TermAddress library) : memory_(memory), library_(library) {}

  TermMemory memory() const { return memory_; }
  TermAddress library() const { return library_; }
  TermAddress descriptor() const { return memory_.word(library_); }
  TermWord descriptorWord(std::uint32_t index) const { return memory_.word(descriptor(), index); }
  std::uint32_t kindNumber() const { return descriptorWord(descriptor::kind); }
  TypeKind kind() const { return static_cast<TypeKind>(kindNumber()); }
  std::u16string_view name() const { return memory_.text(descriptorWord(descriptor::name)); }
  std::uint32_t typeParameterCount() const { return descriptorWord(descriptor::typeParameters); }
  std::uint32_t numericSize() const { return descriptorWord(descriptor::numericSize); }
  // The library of type argument k (from 1).
  TermAddress argument(std::uint32_t k) const { return memory_.word(library_, k); }

private:
  TermMemory memory_;
  TermAddress library_;
};

inline std::uint32_t functorArity(TermMemory memory, TermAddress record) {
  return memory.word(record, functorRecord::arityAndMask) & 0xFFFF;
}
inline std::uint32_t functorMask(TermMemory memory, TermAddress record) {
  return memory.word(record, functorRecord::arityAndMask) >> 16;
}

} // namespace cvx::runtime
