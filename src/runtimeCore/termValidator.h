// The checks that a reader of terms from outside input (binary forms, text, consulted facts)
// makes before it keeps a word that the run time would later dereference: the type library of
// an `any` value, an interface object, the database and object of a fact-database value and the
// code word of a predicate value. The readers call only these; the i386 run time answers them
// from the descriptor index, the collected heap and the executable segments, host tests from
// the arena in which they built their types and objects.
#pragma once

#include "termMemory.h"

namespace cvx::runtime {

class TermValidator {
public:
  // Whether [address, address + bytes) can be read.
  virtual bool readable(TermAddress address, std::uint32_t bytes) const = 0;
  // Whether `descriptor` is a type descriptor of a loaded unit.
  virtual bool isTypeDescriptor(TermAddress descriptor) const = 0;
  // Whether `reference` lies in a collected-heap block and passes the object validity test.
  virtual bool isObject(TermAddress reference) const = 0;
  // Whether code can run at `address`.
  virtual bool isCode(TermAddress address) const = 0;
  // The sub-object of a valid object that implements the interface of the descriptor, or 0 when
  // the object has no such interface. Where objects carry no interface tables, the object itself.
  virtual TermAddress interfaceOf(TermAddress object, TermAddress interfaceDescriptor) const {
    (void)interfaceDescriptor;
    return object;
  }

protected:
  ~TermValidator() = default;
};

// How deep the type arguments of a type library given by outside input may nest.
inline constexpr std::uint32_t maximumTypeArgumentDepth = 16;

// A readable type library whose descriptor is known, and whose type arguments are such
// libraries too, to maximumTypeArgumentDepth levels.
bool isValidTypeLibrary(const TermValidator& validator, TermMemory memory, TermAddress library);
// The two words of a fact-database value: a valid type library of kind 15 or 16, and an object
// that is null or valid.
bool isValidFactDatabaseValue(const TermValidator& validator, TermMemory memory, TermWord database,
                              TermWord object);
// An interface value: null or a valid object.
inline bool isValidInterfaceValue(const TermValidator& validator, TermWord reference) {
  return reference == 0 || validator.isObject(reference);
}

} // namespace cvx::runtime
