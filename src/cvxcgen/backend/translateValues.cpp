// Translators of values and memory access: constants (with their look-ahead combinations),
// variables and their addresses, loads and stores through addresses, frame slots, parameters and
// return values.
#include "cvxcgen/backend/placeKeeper_interface.h"
#include "cvxcgen/backend/translateSupport.h"
#include "cvxcgen/backend/translation.h"
#include "cvxcgen/backend/viTranslators.h"

#include <cstring>

namespace cvx::cgen::translate {

// From the arithmetic translators: cmp of the top entry with an immediate and the jump taken when
// `kind` holds (the entry is popped unless kept).
void compareTopWithImmediate(translationDriver& driver, const basisType_interface* type, int64_t value,
                             virType::virCompKind kind, LocalLabel& label, bool keep);
virType::virCompKind negated(virType::virCompKind kind);

namespace {
using virType::cValKind;
using virType::virOperationKind;

// Skips programcounter and nop records, so the k-th record found is one that matters to a
// look-ahead. `*index` is set even when the records run out and the result is null; otherwise it
// is what a caller hands to consumeThrough.
const virtualInstructionRecord* significant(translationDriver& driver, int k, size_t* index) {
  *index = driver.nextSignificant(driver.currentIndex(), k);
  return *index < driver.records().size() ? &driver.records()[*index] : nullptr;
}

bool samePlace(placeKeeper_interface* a, placeKeeper_interface* b) {
  return a == b || a->getPlace() == b->getPlace();
}

// Adds or subtracts an immediate on register r.
void addImmediate(translationDriver& driver, int r, int32_t value, bool subtract) {
  // The operation sits in the register field of the ModRM byte: 0 means add and 5 means sub for
  // both opcodes 83 and 81.
  uint8_t digit = subtract ? 5 : 0;
  // The shortest encoding wins: an immediate of 100 fits a sign-extended byte and takes 3 bytes,
  // whereas 200 takes 5 bytes on eax, which has an opcode of its own, and 6 on the other
  // registers.
  if (value >= -128 && value <= 127) {
    driver.emit8(0x83);
    driver.emitRegisters(digit, r);
    driver.emit8(value);
  } else if (r == reg::eax) {
    driver.emit8(subtract ? 0x2D : 0x05);
    driver.emit32(value);
  } else {
    driver.emit8(0x81);
    driver.emitRegisters(digit, r);
    driver.emit32(value);
  }
}

// constant followed by an operation on the value below it; true when handled.
bool constantOperation(translationDriver& driver, const virType::virCVal& value, size_t opIndex) {
  // The constant has not been pushed at this point, so entry 0 is the left operand. Each refusal
  // returns before consumeThrough and before anything is emitted, which lets constant() go on to
  // its other cases as if nothing had been tried. Keep that order when adding a case.
  const virtualInstructionRecord& op = driver.records()[opIndex];
  const basisType_interface* type = op.basis(2);
  if (isReal(type) || isWide(type) || value.content->kind == cValKind::lbladdr) return false;
  auto kind = op.kind<virOperationKind>(1);
  bool check = op.flag(3);
  int64_t c = constantValue(value);
  switch (kind) {
  case virOperationKind::plus:
  case virOperationKind::minus: {
    if (bytesOf(type) != 4) return false;
    driver.consumeThrough(opIndex);
    // Adding or subtracting 0 leaves the operand as the result: both records are consumed and no
    // code is needed.
    if (c == 0) return true;
    driver.ownEntry(0);
    int r = driver.entryAt(0).low;
    driver.invalidate(r);
    bool subtract = kind == virOperationKind::minus;
    // One-byte inc (40+r) or dec (48+r). Both leave the carry flag untouched, and the unsigned
    // overflow check tests carry, so a checked operation has to use add or sub.
    if (c == 1 && !check) {
      driver.emit8((subtract ? 0x48 : 0x40) + r);
      return true;
    }
    addImmediate(driver, r, static_cast<int32_t>(c), subtract);
    // Must come straight after the add or sub, because it reads the flags that instruction left:
    // overflow for signed types, carry for unsigned ones.
    if (check) driver.overflowCheck(isSigned(type));
    return true;
  }
  case virOperationKind::mult: {
    bool small = c >= 0 && c <= 5;
    int shift = 0;
    // Finds the powers of two from 4 to 256: 64 gives shift 6, while 6 matches nothing, leaves
    // shift at 0 and is refused below. The value 4 is both small and a power of two, and ends up
    // in the shl branch.
    for (int s = 2; s <= 8; ++s)
      if (c == (int64_t(1) << s)) shift = s;
    // Checked multiplications are refused because lea sets no flags and shl does not report an
    // overflowed product the way the check expects.
    if (check || bytesOf(type) != 4 || (!small && shift == 0)) return false;
    driver.consumeThrough(opIndex);
    if (c == 1) return true;
    // The product is known without the operand, but its entry still has to leave the stack before
    // the zero takes its place.
    if (c == 0) {
      driver.pop();
      int r = driver.allocate();
      loadImmediate(driver, r, 0);
      driver.pushRegister(r);
      return true;
    }
    driver.ownEntry(0);
    int r = driver.entryAt(0).low;
    if (c == 2) {
      driver.emit8(0x03); // add r, r
      driver.emitRegisters(static_cast<uint8_t>(r), r);
    } else if (c == 3 || c == 5) { // lea r,[r+r*2] / [r+r*4]
      driver.emit8(0x8D);
      // With ebp as base, mod 00 in the ModRM byte would mean a 32-bit displacement and no base at
      // all. The form with a byte displacement of 0 is therefore used, one byte longer.
      if (r == reg::ebp) {
        driver.emit8(0x44 | r << 3);
        driver.emit8((c == 3 ? 0x40 : 0x80) | r << 3 | r);
        driver.emit8(0);
      } else {
        // The register is both base and index of the SIB byte, with 40 scaling the index by 2 and
        // 80 by 4. For ecx (1) and c = 3 the bytes are 8D 0C 49, that is lea ecx,[ecx+ecx*2].
        driver.emit8(0x04 | r << 3);
        driver.emit8((c == 3 ? 0x40 : 0x80) | r << 3 | r);
      }
    } else {
      driver.emit8(0xC1); // shl r, shift
      driver.emitRegisters(4, r);
      driver.emit8(shift);
    }
    return true;
  }
  case virOperationKind::intdiv:
  case virOperationKind::intmod: {
    if (bytesOf(type) != 4 || (c != 2 && c != 4)) return false;
    // The mask used below never gives a negative result: -7 and 3 is 1, where a truncating
    // division leaves -3. Only unsigned types can take it.
    if (kind == virOperationKind::intmod && isSigned(type)) return false;
    driver.consumeThrough(opIndex);
    driver.ownEntry(0);
    int r = driver.entryAt(0).low;
    if (kind == virOperationKind::intmod) {
      driver.emit8(0x83); // and r, c - 1
      driver.emitRegisters(4, r);
      driver.emit8(static_cast<int32_t>(c - 1));
      return true;
    }
    // Opcode D1 shifts by one bit, so a division by 4 takes two of them: unsigned 13 becomes 6,
    // then 3.
    for (int i = 0; i < (c == 2 ? 1 : 2); ++i) { // sar (floor) or shr
      driver.emit8(0xD1);
      driver.emitRegisters(isSigned(type) ? 7 : 5, r);
    }
    return true;
  }
  default:
    return false;
  }
}

void pushConstantWords(translationDriver& driver, const virType::virCVal& value,
                       const basisType_interface* type) {
  // Both forms push a full 32-bit word. The byte form is sign-extended by the processor and takes
  // 2 bytes instead of 5, so -1 is pushed as 6A FF.
  auto pushImmediate = [&](int32_t word) {
    if (word >= -128 && word <= 127) {
      driver.emit8(0x6A);
      driver.emit8(word);
    } else {
      driver.emit8(0x68);
      driver.emit32(word);
    }
  };
  if (value.content->kind == cValKind::lbladdr) {
    driver.emit8(0x68);
    return driver.emitFixUp(value.content->entity, 0, false);
  }
  if (value.content->kind == cValKind::realc) {
    double real = value.content->real;
    if (bytesOf(type) == 4) return pushImmediate(Double2Real(real));
    uint64_t bits;
    std::memcpy(&bits, &real, 8);
    // The stack grows downwards, so the high word goes first and the low word ends at the lower
    // address, as a 64-bit value lies in memory. For 1.0 that is 3FF00000, then 0. The 64-bit
    // integers below keep the same order.
    pushImmediate(static_cast<int32_t>(bits >> 32));
    return pushImmediate(static_cast<int32_t>(bits));
  }
  int64_t c = constantValue(value);
  if (isWide(type)) pushImmediate(static_cast<int32_t>(c >> 32));
  pushImmediate(static_cast<int32_t>(c));
}
} // namespace

// Looks at the records that follow and tries to merge the constant into them as an immediate or an
// address, going through the cases from top to bottom. Where a case applies, it consumes the
// records it covers and leaves the operand stack as they would have. Only when none applies is the
// constant loaded and pushed as an entry of its own.
void constant(translationDriver& driver, virtualInstructionRecord& record) {
  const virType::virCVal& value = *record.constant(1);
  const basisType_interface* type = value.basisType;
  size_t nextIndex;
  const virtualInstructionRecord* next = significant(driver, 1, &nextIndex);
  // nop stands for the end of the records. The look-ahead skips real nops, so it cannot be
  // confused with a record found, and `next` may be used wherever nextOp matched another opcode.
  viOpcode nextOp = next != nullptr ? next->opcode : viOpcode::nop;

  if (nextOp == viOpcode::pushparm && (!isReal(type) || bytesOf(type) != 10)) {
    driver.consumeThrough(nextIndex);
    return pushConstantWords(driver, value, type);
  }
  if (isReal(type)) {
    // The bits of the real are written as one or two integer words, without passing through the
    // floating-point unit. A 10-byte real does not fit this scheme and is loaded below.
    if (nextOp == viOpcode::assignvar && bytesOf(type) != 10) {
      int registerPlace;
      memoryRef place = driver.variablePlace(next->variable(2), &registerPlace);
      if (registerPlace == reg::none && place.entity == nullptr) {
        driver.consumeThrough(nextIndex);
        // The frame bytes about to change are reported to the driver, since a register may be
        // remembered as a copy of their former contents.
        if (std::optional<int32_t> offset = stackOffset(next->variable(2)))
          driver.storedToFrame(*offset, bytesOf(type));
        double real = value.content->real;
        if (bytesOf(type) == 4) return storeImmediate(driver, place, Double2Real(real), 4);
        uint64_t bits;
        std::memcpy(&bits, &real, 8);
        storeImmediate(driver, place, static_cast<int32_t>(bits), 4);
        return storeImmediate(driver, place.plus(4), static_cast<int32_t>(bits >> 32), 4);
      }
    }
    loadRealConstant(driver, value.content->real, bytesOf(type));
    return driver.pushFpu();
  }
  bool address = value.content->kind == cValKind::lbladdr;
  uint32_t bytes = bytesOf(type);

  if (nextOp == viOpcode::transferparameter && !address && !isWide(type)) {
    driver.consumeThrough(nextIndex);
    memoryRef slot = {reg::ebp, next->integer(2), nullptr};
    int64_t c = constantValue(value);
    uint32_t width = bytesOf(next->basis(1));
    driver.storedToFrame(slot.displacement, width);
    // The byte immediate is sign-extended, so and with 0 clears all 32 bits and or with -1 sets
    // them. At a byte displacement this takes 4 bytes where mov with a 32-bit immediate takes 7.
    // Unlike mov, it changes the flags.
    if (width == 4 && (c == 0 || c == -1)) {
      driver.emit8(0x83); // and [slot], 0 / or [slot], -1
      driver.emitMemory(c == 0 ? 4 : 1, slot);
      return driver.emit8(static_cast<int32_t>(c));
    }
    return storeImmediate(driver, slot, static_cast<int32_t>(c), width);
  }
  if (nextOp == viOpcode::operation && !address && driver.depth() > 0 &&
      constantOperation(driver, value, nextIndex))
    return;
  if (nextOp == viOpcode::variable && bytesOf(next->basis(1)) == 4 && !isReal(next->basis(1))) {
    // constant, variable (an address), indexassign: the constant is stored through the address.
    size_t storeIndex;
    const virtualInstructionRecord* store = significant(driver, 2, &storeIndex);
    if (store != nullptr && store->opcode == viOpcode::indexassign && !isReal(store->basis(1))) {
      uint32_t width = bytesOf(store->basis(1));
      // The constant has to supply just what the store writes: an entity address only a 4-byte
      // store, a wide constant only an 8-byte one, and a narrower constant up to 4 bytes. Other
      // pairings fall through with nothing consumed.
      if (address ? width == 4 : (isWide(type) ? width == 8 : width <= 4)) {
        driver.consumeThrough(storeIndex);
        int target = variableValueRegister(driver, next->variable(2));
        memoryRef slot = {target, store->integer(2), nullptr};
        if (address) {
          driver.emit8(0xC7);
          driver.emitMemory(0, slot);
          driver.emitFixUp(value.content->entity, 0, false);
        } else if (width == 8) {
          int64_t c = constantValue(value);
          storeImmediate(driver, slot, static_cast<int32_t>(c), 4);
          storeImmediate(driver, slot.plus(4), static_cast<int32_t>(c >> 32), 4);
        } else {
          storeImmediate(driver, slot, static_cast<int32_t>(constantValue(value)), width);
        }
        return driver.storedThroughAddress();
      }
    }
  }
  // The order of the operands does not matter for plus, so 5, y, plus becomes y, 5, plus. resumeAt
  // makes run() start again at this same index, where the variable now stands; the constant then
  // meets the operation directly and becomes an add of 5. `record` and `next` have traded contents
  // after the swap, hence the immediate return.
  if (nextOp == viOpcode::variable && !address && !isWide(type)) {
    size_t secondIndex;
    const virtualInstructionRecord* second = significant(driver, 2, &secondIndex);
    if (second != nullptr && second->opcode == viOpcode::operation &&
        second->kind<virOperationKind>(1) == virOperationKind::plus && !isReal(second->basis(2))) {
      // constant, variable, plus: the variable first, so that the constant becomes an immediate.
      std::swap(driver.records()[driver.currentIndex()], driver.records()[nextIndex]);
      return driver.resumeAt(driver.currentIndex());
    }
  }
  if (nextOp == viOpcode::assignvar && bytes == 4) {
    int registerPlace;
    memoryRef place = driver.variablePlace(next->variable(2), &registerPlace);
    // Only an entity address is written straight into a register variable. Other constants take
    // the general path below and are moved there by assignvar.
    if (registerPlace != reg::none && address) { // mov r, entity address
      driver.consumeThrough(nextIndex);
      driver.invalidate(registerPlace);
      driver.emit8(0xB8 + registerPlace);
      return driver.emitFixUp(value.content->entity, 0, false);
    }
    if (registerPlace == reg::none && place.entity == nullptr) {
      driver.consumeThrough(nextIndex);
      // A register still standing for the variable's old value must not be used for it after the
      // store, just as in assignvar.
      for (int r = 0; r < 8; ++r)
        if (driver.variableIn(r) == next->variable(2)) driver.invalidate(r);
      if (std::optional<int32_t> offset = stackOffset(next->variable(2))) driver.storedToFrame(*offset, 4);
      driver.emit8(0xC7);
      driver.emitMemory(0, place);
      if (address) return driver.emitFixUp(value.content->entity, 0, false);
      return driver.emit32(static_cast<int32_t>(constantValue(value)));
    }
  }
  if (nextOp == viOpcode::comp && !address && bytes == 4 && driver.depth() > 0 && !isReal(next->basis(3)) &&
      bytesOf(next->basis(3)) == 4) {
    driver.consumeThrough(nextIndex);
    // The label of a comp is where control goes when the comparison fails, whereas
    // compareTopWithImmediate jumps when its kind holds, hence the negation. The constant was
    // never pushed, so the top entry is the left operand.
    return compareTopWithImmediate(driver, next->basis(3), constantValue(value),
                                   negated(next->kind<virType::virCompKind>(2)), *next->label(1), false);
  }
  if (nextOp == viOpcode::mkreturnval && isWide(type)) {
    driver.consumeThrough(nextIndex);
    driver.assertNoEntriesIn({reg::eax, reg::edx}, "eax and edx must be free for a return value");
    int64_t c = constantValue(value);
    auto low = static_cast<int32_t>(c);
    auto high = static_cast<int32_t>(c >> 32);
    loadImmediate(driver, reg::eax, low);
    // When both halves are equal, as for -1, copying eax takes 2 bytes instead of a second 5-byte
    // immediate. Zero is left to loadImmediate.
    if (high == low && high != 0)
      moveRegister(driver, reg::edx, reg::eax);
    else
      loadImmediate(driver, reg::edx, high);
    return;
  }
  if (nextOp == viOpcode::indexassign && address && bytesOf(next->basis(1)) == 4 && driver.depth() > 0) {
    // The entity is the address the value below it goes to: a store straight into the entity.
    driver.consumeThrough(nextIndex);
    // The address was never pushed, so the value is entry 0 here, not entry 1 as in indexassign,
    // and a single pop clears the stack.
    int v = driver.load(0).low;
    storeInteger(driver, {reg::none, next->integer(2), value.content->entity}, v, 4);
    driver.storedThroughAddress();
    return driver.pop();
  }

  if (nextOp == viOpcode::indexcontent && address) { // a load straight from the entity
    driver.consumeThrough(nextIndex);
    const basisType_interface* loaded = next->basis(1);
    memoryRef at = {reg::none, next->integer(2), value.content->entity};
    if (isReal(loaded)) {
      loadReal(driver, at, bytesOf(loaded));
      return driver.pushFpu();
    }
    uint32_t width = bytesOf(loaded);
    int r = driver.allocate(width == 1);
    if (isWide(loaded)) {
      // The low register has no entry yet; reserving it keeps the second allocate from handing out
      // the same one.
      driver.reserve(r);
      int high = driver.allocate();
      driver.release(r);
      loadInteger(driver, r, at, 4);
      loadInteger(driver, high, at.plus(4), 4);
      return driver.pushPair(r, high);
    }
    // The upper bits are left unextended if the value is only tested next. That look starts from
    // nextIndex, as the load has already been consumed along with the constant.
    loadInteger(driver, r, at, width, !onlyTestedNext(driver, width, nextIndex));
    return driver.pushRegister(r);
  }

  if (address) {
    int r = driver.allocate();
    driver.emit8(0xB8 + r);
    driver.emitFixUp(value.content->entity, 0, false);
    return driver.pushRegister(r);
  }
  int64_t c = constantValue(value);
  registerCache known = {registerCache::kind::constant, 4, static_cast<int32_t>(c)};
  // Reusing a register means that several entries may share it. This is why translators that
  // change an entry in place call ownEntry first.
  if (!isWide(type)) {
    int cached = driver.cachedRegister(known);
    if (cached != reg::none) return driver.pushRegister(cached); // it already holds the constant
  }
  int r = driver.allocate(bytes == 1);
  if (isWide(type)) {
    driver.reserve(r);
    int high = driver.allocate();
    driver.release(r);
    loadImmediate(driver, r, static_cast<int32_t>(c));
    loadImmediate(driver, high, static_cast<int32_t>(c >> 32));
    return driver.pushPair(r, high);
  }
  loadImmediate(driver, r, static_cast<int32_t>(c));
  driver.remember(r, known);
  driver.pushRegister(r);
}

namespace {
// Whether the value about to be loaded is compared next as a text or a binary (its address is
// then best loaded into esi or edi, where the comparison wants it).
bool comparedAsText(translationDriver& driver) {
  auto textType = [](const basisType_interface* type) {
    using U = basicTypes::unifyOperationKind;
    U unify = type->getUnifyOperationKind();
    return unify == U::unifyas_string || unify == U::unifyas_string8 || unify == U::unifyas_binary;
  };
  // Looks at two significant records at most. The first may be a variable or an indexcontent, such
  // as the load of the other operand or of the text's address; a test_then counts only when it
  // comes directly, and anything else ends the search.
  for (int k = 1; k <= 2; ++k) {
    size_t index = driver.nextSignificant(driver.currentIndex(), k);
    if (index >= driver.records().size()) return false;
    const virtualInstructionRecord& next = driver.records()[index];
    if (next.opcode == viOpcode::comp) return textType(next.basis(3));
    if (next.opcode == viOpcode::test_then && k == 1) {
      std::u16string text;
      const virType::virCVal& constant = *next.constant(2);
      auto kind = next.kind<virType::virCompKind>(3);
      // An equality test against a string constant that laidOutShortText accepts does not count as
      // a text comparison, so the value gets an ordinary register.
      bool shortForm =
          (kind == virType::virCompKind::eqcomp || kind == virType::virCompKind::necomp) &&
          constant.basisType->getUnifyOperationKind() == basicTypes::unifyOperationKind::unifyas_string &&
          laidOutShortText(constant.content->entity, text);
      return textType(constant.basisType) && !shortForm;
    }
    if (next.opcode != viOpcode::variable && next.opcode != viOpcode::indexcontent) return false;
  }
  return false;
}

int allocateForText(translationDriver& driver) {
  // The first operand of a comparison tends to get esi and the second edi. As the register is
  // picked without allocate, anything remembered about its old contents has to be dropped here.
  for (int r : {reg::esi, reg::edi})
    if (driver.isFree(r)) {
      driver.invalidate(r);
      return r;
    }
  return driver.allocate();
}
} // namespace

void variable(translationDriver& driver, virtualInstructionRecord& record) {
  const basisType_interface* type = record.basis(1);
  placeKeeper_interface* variable = record.variable(2);
  int registerPlace;
  std::optional<int32_t> offset;
  memoryRef place = driver.variablePlace(variable, &registerPlace, &offset);
  if (registerPlace != reg::none) {
    backendAssert(!isReal(type) && !isWide(type), "a register place holds a 32-bit integer");
    driver.noteVariableRegister(registerPlace, variable);
    return driver.pushRegister(registerPlace);
  }
  uint32_t bytes = bytesOf(type);
  // The 0 that stands in for a missing offset is never looked up or remembered: both uses of
  // `known` test `offset` first.
  registerCache known = {registerCache::kind::frameVariable, static_cast<uint8_t>(bytes), offset.value_or(0)};
  if (offset && !isReal(type) && !isWide(type)) {
    int cached = driver.cachedRegister(known);
    if (cached != reg::none) return driver.pushRegister(cached); // already loaded
  }
  size_t nextIndex;
  const virtualInstructionRecord* next = significant(driver, 1, &nextIndex);
  // A parameter passed on unchanged: a load from [ebp+8] followed by a transfer of the same width
  // to [ebp+8]. Both records disappear and no entry is pushed, since the transfer would have
  // popped it.
  if (next != nullptr && next->opcode == viOpcode::transferparameter && !isReal(type) &&
      place.entity == nullptr && place.base == reg::ebp && next->integer(2) == place.displacement &&
      bytesOf(next->basis(1)) == bytesOf(type)) {
    return driver.consumeThrough(nextIndex); // the value is already where it would go
  }
  if (useInPlace(driver, type, place, false)) return;
  if (isReal(type)) {
    loadReal(driver, place, bytesOf(type));
    return driver.pushFpu();
  }
  int r = bytes == 4 && comparedAsText(driver) ? allocateForText(driver) : driver.allocate(bytes == 1);
  if (isWide(type)) {
    driver.reserve(r);
    int high = driver.allocate();
    driver.release(r);
    loadInteger(driver, r, place, 4);
    loadInteger(driver, high, place.plus(4), 4);
    return driver.pushPair(r, high);
  }
  // A narrow value loaded without extension leaves old bits in the rest of the register. It serves
  // the test that follows but must not be remembered as the variable's value, as a later load
  // would then take those bits for part of it.
  bool zeroExtend = !onlyTestedNext(driver, bytes, driver.currentIndex());
  loadInteger(driver, r, place, bytes, zeroExtend);
  if (offset && zeroExtend) driver.remember(r, known);
  driver.pushRegister(r);
}

void varaddr(translationDriver& driver, virtualInstructionRecord& record) {
  placeKeeper_interface* variable = record.variable(1);
  int registerPlace;
  memoryRef place = driver.variablePlace(variable, &registerPlace);
  if (registerPlace != reg::none) return driver.pushRegister(registerPlace);
  // Once its address is out, the slot can be written through it, so a register copy of the slot
  // can no longer be relied on.
  if (std::optional<int32_t> offset = stackOffset(variable)) driver.storedToFrame(*offset, 1);
  int r = driver.allocate();
  if (place.entity != nullptr) {
    driver.emit8(0xB8 + r);
    driver.emitFixUp(place.entity, place.displacement, false);
  } else {
    driver.emit8(0x8D);
    driver.emitMemory(static_cast<uint8_t>(r), place);
  }
  driver.pushRegister(r);
}

void effaddr(translationDriver& driver, virtualInstructionRecord& record) {
  int32_t n = record.integer(1);
  size_t nextIndex;
  const virtualInstructionRecord* next = significant(driver, 1, &nextIndex);
  // The offset is folded into the access that follows: effaddr 4 before an indexcontent at 8
  // becomes a load at 12, with no add. The next record is changed but not consumed, so it is
  // translated in its turn with the new displacement. Operands are numbered from 1, hence
  // operand[1] for integer(2).
  if (next != nullptr && (next->opcode == viOpcode::indexcontent || next->opcode == viOpcode::indexassign) &&
      bytesOf(next->basis(1)) == 4 && !isReal(next->basis(1))) {
    virtualInstructionRecord& target = driver.records()[nextIndex];
    target.operand[1] = static_cast<uint32_t>(target.integer(2) + n);
    return;
  }
  driver.ownEntry(0);
  int r = driver.entryAt(0).low;
  if (n == 0) return;
  addImmediate(driver, r, n, false);
}

void indexcontent(translationDriver& driver, virtualInstructionRecord& record) {
  const basisType_interface* type = record.basis(1);
  int32_t offset = record.integer(2);
  if (isReal(type)) {
    int a = driver.load(0).low;
    if (useInPlace(driver, type, {a, offset, nullptr}, true)) return;
    loadReal(driver, {a, offset, nullptr}, bytesOf(type));
    driver.pop();
    return driver.pushFpu();
  }
  uint32_t bytes = bytesOf(type);
  int a = driver.load(0).low;
  if (useInPlace(driver, type, {a, offset, nullptr}, true)) return;
  // The address must survive until the last load has read through it. If it were in ecx and the
  // low word were loaded into ecx, the high word would be read from a wrong address; the
  // reservation therefore lasts until the result registers are chosen.
  driver.reserve(a);
  size_t nextIndex = driver.nextSignificant(driver.currentIndex());
  bool returnedNext = nextIndex < driver.records().size() &&
                      driver.records()[nextIndex].opcode == viOpcode::mkreturnval && driver.isFree(reg::eax);
  // A result that is returned next goes directly to eax, where mkreturnval wants it. If eax holds
  // the address itself it is not free, and allocate decides.
  int r = returnedNext && !isWide(type) ? reg::eax : driver.allocate(bytes == 1);
  if (r == reg::eax && returnedNext) driver.invalidate(reg::eax);
  if (isWide(type)) {
    driver.reserve(r);
    int high = driver.allocate();
    driver.release(r);
    driver.release(a);
    loadInteger(driver, r, {a, offset, nullptr}, 4);
    loadInteger(driver, high, {a, offset + 4, nullptr}, 4);
    driver.pop();
    return driver.pushPair(r, high);
  }
  driver.release(a);
  loadInteger(driver, r, {a, offset, nullptr}, bytes, !onlyTestedNext(driver, bytes, driver.currentIndex()));
  driver.pop();
  driver.pushRegister(r);
}

void indexassign(translationDriver& driver, virtualInstructionRecord& record) {
  const basisType_interface* type = record.basis(1);
  int32_t offset = record.integer(2);
  if (isReal(type)) {
    int a = driver.load(0).low;
    storeReal(driver, {a, offset, nullptr}, bytesOf(type), true);
    driver.storedThroughAddress();
    driver.pop();        // the address
    return driver.pop(); // the real
  }
  uint32_t bytes = bytesOf(type);
  driver.load(0);
  if (bytes == 1) driver.ownEntry(1, true);
  const stackEntry& value = driver.load(1);
  // The address is entry 0 and the value entry 1. The address register is asked for again here,
  // after the value has been given its own, so that `a` is where the address is now. `value`
  // refers to the driver's entry, so both pops wait until the stores are done.
  int a = driver.load(0).low;
  if (isWide(type)) {
    storeInteger(driver, {a, offset, nullptr}, value.low, 4);
    storeInteger(driver, {a, offset + 4, nullptr}, value.high, 4);
  } else {
    storeInteger(driver, {a, offset, nullptr}, value.low, bytes);
  }
  driver.storedThroughAddress();
  driver.pop();
  driver.pop();
}

void assignvar(translationDriver& driver, virtualInstructionRecord& record) {
  const basisType_interface* type = record.basis(1);
  placeKeeper_interface* variable = record.variable(2);
  for (int r = 0; r < 8; ++r)
    if (driver.variableIn(r) == variable) driver.invalidate(r);
  int registerPlace;
  std::optional<int32_t> offset;
  memoryRef place = driver.variablePlace(variable, &registerPlace, &offset);
  size_t nextIndex;
  const virtualInstructionRecord* next = significant(driver, 1, &nextIndex);
  // A store followed by a load of the same place lets the value stay where it is instead of being
  // read back.
  bool nextLoadsIt =
      next != nullptr && next->opcode == viOpcode::variable && samePlace(next->variable(2), variable);
  uint32_t bytes = bytesOf(type);
  if (offset) driver.storedToFrame(*offset, bytes);
  if (isReal(type)) {
    backendAssert(registerPlace == reg::none, "a real lives in memory");
    // The real is stored without being popped and its entry then serves as the loaded value. The
    // x87 can store 80 bits only with a pop, so that size is stored and loaded again.
    if (nextLoadsIt && bytes != 10) {
      driver.consumeThrough(nextIndex);
      return storeReal(driver, place, bytes, false);
    }
    storeReal(driver, place, bytes, true);
    return driver.pop();
  }
  // In 32-bit code only eax, ecx, edx and ebx have a low byte that a byte store can name, so the
  // entry is asked for in such a register.
  if (bytes == 1) driver.ownEntry(0, true);
  const stackEntry& value = driver.load(0);
  if (isWide(type)) {
    backendAssert(registerPlace == reg::none, "a 64-bit value lives in memory");
    storeInteger(driver, place, value.low, 4);
    storeInteger(driver, place.plus(4), value.high, 4);
    return driver.pop();
  }
  if (registerPlace != reg::none) {
    driver.invalidate(registerPlace);
    moveRegister(driver, registerPlace, value.low);
    return driver.pop();
  }
  // No store is emitted and the entry is not popped: it already is the value the consumed load
  // would have pushed. A register that stands for another variable is excluded, because two
  // variables would then share it.
  if (variable->gen_GetUseCount() < 2 && nextLoadsIt && bytes == 4 && place.entity == nullptr &&
      driver.variableIn(value.low) == nullptr) {
    // Its one use follows at once: the variable lives in the register instead.
    driver.consumeThrough(nextIndex);
    variable->gen_SetRegisterPlace(static_cast<uint32_t>(value.low));
    driver.noteVariableRegister(value.low, variable);
    return;
  }
  // A frame variable that is never used needs no store, only the pop. An entity is written
  // regardless of the count.
  if (variable->gen_GetUseCount() != 0 || place.entity != nullptr) {
    storeInteger(driver, place, value.low, bytes);
    // The register holds all 32 bits of what was stored only for a 32-bit variable.
    if (offset && bytes == 4) driver.remember(value.low, {registerCache::kind::frameVariable, 4, *offset});
  }
  driver.pop();
}

void framevalue(translationDriver& driver, virtualInstructionRecord& record) {
  uint32_t bytes = bytesOf(record.basis(1));
  backendAssert(!isReal(record.basis(1)) && bytes <= 4, "a frame value is an integer of 8, 16 or 32 bits");
  int r = driver.allocate(bytes == 1);
  // The displacement is used as the record gives it, with no correction here for what has been
  // pushed since when the base is esp.
  loadInteger(driver, r, {record.flag(3) ? reg::ebp : reg::esp, record.integer(2), nullptr}, bytes);
  driver.pushRegister(r);
}

void transferparameter(translationDriver& driver, virtualInstructionRecord& record) {
  const basisType_interface* type = record.basis(1);
  memoryRef slot = {reg::ebp, record.integer(2), nullptr};
  // The width reported is the width stored, so an 80-bit real counts as 8 bytes.
  driver.storedToFrame(slot.displacement, bytesOf(type) == 10 ? 8 : bytesOf(type));
  if (isReal(type)) { // 80-bit reals travel as 64-bit reals
    storeReal(driver, slot, bytesOf(type) == 4 ? 4 : 8, true);
    return driver.pop();
  }
  uint32_t bytes = bytesOf(type);
  if (bytes == 1) driver.ownEntry(0, true);
  const stackEntry& value = driver.load(0);
  if (isWide(type)) {
    storeInteger(driver, slot, value.low, 4);
    storeInteger(driver, slot.plus(4), value.high, 4);
  } else {
    storeInteger(driver, slot, value.low, bytes);
  }
  driver.pop();
}

void pushparm(translationDriver& driver, virtualInstructionRecord& record) {
  const basisType_interface* type = record.basis(1);
  if (isReal(type)) { // 80-bit reals are passed as 64-bit reals: 8 bytes reserved, 8 stored
    uint32_t bytes = bytesOf(type) == 4 ? 4 : 8;
    // The floating-point unit has no push, so esp is lowered first and the real is stored at the
    // new top of the stack.
    driver.emit({0x83, 0xEC});
    driver.emit8(static_cast<int32_t>(bytes));
    storeReal(driver, {reg::esp, 0, nullptr}, bytes, true);
    return driver.pop();
  }
  const stackEntry& value = driver.load(0);
  // High half first, as in pushConstantWords. A value of 8 or 16 bits is pushed as its whole
  // 32-bit register.
  if (value.wide) driver.emit8(0x50 + value.high);
  driver.emit8(0x50 + value.low);
  driver.pop();
}

void mkreturnval(translationDriver& driver, virtualInstructionRecord& record) {
  const basisType_interface* type = record.basis(1);
  if (isReal(type)) return driver.pop(); // stays in st(0)
  // A copy, not a reference, because the entry is popped before its registers are used. The pop
  // has to come first so that the checks below do not find the value itself in eax or edx.
  const stackEntry value = driver.load(0);
  driver.pop();
  if (!value.wide) {
    driver.assertNoEntriesIn({reg::eax}, "eax must be free for a return value");
    if (value.low != reg::eax) driver.invalidate(reg::eax);
    return moveRegister(driver, reg::eax, value.low);
  }
  driver.assertNoEntriesIn({reg::eax, reg::edx}, "eax and edx must be free for a return value");
  driver.forget(reg::eax);
  driver.forget(reg::edx);
  if (value.low == reg::edx && value.high == reg::eax) return driver.emit({0x92}); // xchg eax, edx
  // The high half leaves eax before the low half overwrites it. The low half cannot be in edx
  // here, as the exchange above dealt with that case.
  if (value.high == reg::eax) {
    moveRegister(driver, reg::edx, reg::eax);
    return moveRegister(driver, reg::eax, value.low);
  }
  // The low half goes first because it may be in edx: with low in edx and high in ecx, eax takes
  // edx before edx takes ecx.
  moveRegister(driver, reg::eax, value.low);
  moveRegister(driver, reg::edx, value.high);
}

// The counterpart of mkreturnval after a call: a real is already in st(0), a wide value has its
// low half in eax and its high half in edx. No code is emitted for the value, only an entry
// pushed; a type of size 0 pushes none.
void getreturnval(translationDriver& driver, virtualInstructionRecord& record) {
  const basisType_interface* type = record.basis(1);
  if (bytesOf(type) == 0) return;
  if (isReal(type)) return driver.pushFpu();
  driver.invalidate(reg::eax);
  driver.assertNoEntriesIn({reg::eax}, "eax must be free for a returned value");
  if (isWide(type)) {
    driver.invalidate(reg::edx);
    driver.assertNoEntriesIn({reg::edx}, "edx must be free for a returned value");
    return driver.pushPair(reg::eax, reg::edx);
  }
  driver.pushRegister(reg::eax);
}

void cleartop(translationDriver& driver, virtualInstructionRecord&) {
  // DD D8 is fstp st(0), which discards the real. Without it the value would go on occupying one
  // of the eight x87 registers after its entry is gone.
  if (driver.depth() > 0 && driver.entryAt(0).place == stackEntry::where::fpu) driver.emit({0xDD, 0xD8});
  driver.pop();
}

void fillmemory(translationDriver& driver, virtualInstructionRecord& record) {
  const virType::virCVal& value = *record.constant(1);
  backendAssert(bytesOf(value.basisType) == 4 && !isReal(value.basisType),
                "memory is filled with 32-bit constants");
  // Counts 32-bit words, not bytes: 3 writes at displacements 0, 4 and 8, and 0 writes nothing.
  // The address is not popped, so it stays on the operand stack for the records that follow.
  uint32_t count = record.unsignedValue(2);
  int a = driver.load(0).low;
  auto c = static_cast<int32_t>(constantValue(value));
  for (uint32_t i = 0; i < count; ++i) {
    memoryRef word = {a, static_cast<int32_t>(4 * i), nullptr};
    if (c == 0 || c == -1) {
      driver.emit8(0x83);
      driver.emitMemory(c == 0 ? 4 : 1, word);
      driver.emit8(c);
    } else {
      storeImmediate(driver, word, c, 4);
    }
  }
  driver.storedThroughAddress();
}

} // namespace cvx::cgen::translate
