// Helpers shared by the value and arithmetic translators (private to the back end): basis-type
// properties, integer loads and stores of each width, x87 loads and stores, and constants.
#pragma once

#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/basisType.h"
#include "cvxcgen/backend/translationDriver.h"

#include <optional>
#include <string>

namespace cvx::cgen::translate {

inline uint32_t bytesOf(const basisType_interface* type) {
  switch (type->getSize()) {
  case basisType::size::bit_0_size:
    return 0;
  case basisType::size::bit_8_size:
    return 1;
  case basisType::size::bit_16_size:
    return 2;
  case basisType::size::bit_32_size:
    return 4;
  case basisType::size::bit_64_size:
    return 8;
  case basisType::size::bit_80_size:
    return 10;
  }
  return 4;
}
inline bool isReal(const basisType_interface* type) {
  return type->getRegistersKind() == basisType::registersKind::floatregister;
}
inline bool isSigned(const basisType_interface* type) {
  return type->getUnifyOperationKind() == basicTypes::unifyOperationKind::unifyas_signed;
}
inline bool isWide(const basisType_interface* type) {
  return !isReal(type) && bytesOf(type) == 8;
}

// mov r, [m] with the width, narrower widths zero-extended (xor r, r first) unless told otherwise.
void loadInteger(translationDriver& driver, int r, const memoryRef& m, uint32_t bytes,
                 bool zeroExtend = true);
// Whether the record after `after` compares only the low `bytes` of the value just loaded and drops it (a
// narrow load for it needs no zero extension).
bool onlyTestedNext(translationDriver& driver, uint32_t bytes, size_t after);
// The frame offset of a variable that lives in the frame.
std::optional<int32_t> stackOffset(placeKeeper_interface* variable);
// A register holding the 32-bit variable's value (its register place, a register that caches it,
// or a new one loaded from its place); the register is not pushed.
int variableValueRegister(translationDriver& driver, placeKeeper_interface* variable);
// The look-ahead combinations of a value read from memory (a variable's place, or [a+offset] with
// the address a on top of the operand stack when `throughTop`): the next records use it where it
// is. True when records were consumed and the code emitted.
bool useInPlace(translationDriver& driver, const basisType_interface* type, const memoryRef& source,
                bool throughTop);
// mov [m], r with the width.
void storeInteger(translationDriver& driver, const memoryRef& m, int r, uint32_t bytes);
// mov [m], imm with the width.
void storeImmediate(translationDriver& driver, const memoryRef& m, int32_t value, uint32_t bytes);
// fld / fstp / fst of a real of the type's width (80-bit reals stored as 64-bit when `as64`).
void loadReal(translationDriver& driver, const memoryRef& m, uint32_t bytes);
void storeReal(translationDriver& driver, const memoryRef& m, uint32_t bytes, bool pop);
// mov r, value with the shortest form (xor for 0, xor and dec for -1).
void loadImmediate(translationDriver& driver, int r, int32_t value);
// mov dst, src unless they are the same register.
void moveRegister(translationDriver& driver, int destination, int source);
// Pushes a real constant onto the x87 stack (fldz, fld1 or from the read-only data segment).
void loadRealConstant(translationDriver& driver, double value, uint32_t bytes);
// The integer value of a constant (chc, intg) or its low word (intg64).
int64_t constantValue(const virType::virCVal& value);

} // namespace cvx::cgen::translate

namespace cvx::cgen {
// The UTF-16 text laid out at an entity already written, when it has at most one character.
bool laidOutShortText(const TReferedEntity* entity, std::u16string& text);
} // namespace cvx::cgen
