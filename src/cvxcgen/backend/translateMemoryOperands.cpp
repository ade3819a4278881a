// Values used where they lie in memory: a variable's place, or [a+offset] through the address on
// top of the operand stack, taken by the next record as a memory operand (push, call, copy through a
// scratch register, return in edx:eax, add/sub or x87 arithmetic, an 8-byte copy through an address
// variable) instead of being loaded first.
#include "cvxcgen/backend/placeKeeper_interface.h"
#include "cvxcgen/backend/translateSupport.h"
#include "cvxcgen/backend/translation.h"

namespace cvx::cgen::translate {

using virType::virOperationKind;

// Gives nullopt for a variable whose place is not a stack one, so callers skip the frame cache for
// it.
std::optional<int32_t> stackOffset(placeKeeper_interface* variable) {
  const placeKeeper::place& place = variable->getPlace();
  if (const auto* stack = std::get_if<placeKeeper::stack>(&place)) return stack->offset;
  return std::nullopt;
}

// True only when the next significant record is a test_then on a signed or unsigned integer type
// of exactly this width. A 1-byte load before a 1-byte compare qualifies, while before a 4-byte
// compare it does not, because the upper bits would then count.
bool onlyTestedNext(translationDriver& driver, uint32_t bytes, size_t after) {
  if (bytes >= 4) return false;
  size_t index = driver.nextSignificant(after);
  if (index >= driver.records().size()) return false;
  const virtualInstructionRecord& next = driver.records()[index];
  if (next.opcode != viOpcode::test_then || next.flag(4)) return false;
  const basisType_interface* type = next.constant(2)->basisType;
  using U = basicTypes::unifyOperationKind;
  U unify = type->getUnifyOperationKind();
  return (unify == U::unifyas_signed || unify == U::unifyas_unsigned) && bytesOf(type) == bytes;
}

// The result is not reserved: a caller that allocates another register while still using it must
// reserve it first, as useInPlace does.
int variableValueRegister(translationDriver& driver, placeKeeper_interface* variable) {
  int registerPlace;
  std::optional<int32_t> offset;
  memoryRef place = driver.variablePlace(variable, &registerPlace, &offset);
  if (registerPlace != reg::none) return registerPlace;
  if (offset) {
    int cached = driver.cachedRegister({registerCache::kind::frameVariable, 4, *offset});
    if (cached != reg::none) return cached;
  }
  int r = driver.allocate();
  loadInteger(driver, r, place, 4);
  // Recorded after the load, because loadInteger begins by forgetting what r held.
  if (offset) driver.remember(r, {registerCache::kind::frameVariable, 4, *offset});
  return r;
}

namespace {

// A store into a variable's place: what registers knew of those frame bytes is dropped.
void storedToVariable(translationDriver& driver, placeKeeper_interface* variable, uint32_t bytes) {
  if (std::optional<int32_t> offset = stackOffset(variable)) driver.storedToFrame(*offset, bytes);
}

// Signedness is ignored, but an 8-byte real and a 64-bit integer do not match, since one lives on
// the x87 stack and the other in a register pair.
bool sameSize(const basisType_interface* a, const basisType_interface* b) {
  return bytesOf(a) == bytesOf(b) && isReal(a) == isReal(b);
}

// The x87 memory forms: D8 (32-bit) or DC (64-bit) with the operation's digit.
bool realMemoryOperation(translationDriver& driver, virOperationKind kind, uint32_t bytes,
                         const memoryRef& source) {
  // The digit picks the instruction: 0 fadd, 1 fmul, 4 fsub, 6 fdiv. Each computes st0 = st0 op
  // memory, so the left operand must already be in st0 and the memory value is the right one.
  uint8_t digit;
  switch (kind) {
  case virOperationKind::plus:
    digit = 0;
    break;
  case virOperationKind::mult:
    digit = 1;
    break;
  case virOperationKind::minus:
    digit = 4;
    break;
  case virOperationKind::realdiv:
    digit = 6;
    break;
  default:
    return false;
  }
  driver.emit8(bytes == 4 ? 0xD8 : 0xDC);
  driver.emitMemory(digit, source);
  return true;
}

} // namespace

// Each case makes all its checks before consumeThrough, so a false return leaves the records
// unconsumed for the caller's general form. Once records are consumed, the case has to emit the
// complete code and return true.
bool useInPlace(translationDriver& driver, const basisType_interface* type, const memoryRef& source,
                bool throughTop) {
  size_t nextIndex = driver.nextSignificant(driver.currentIndex());
  if (nextIndex >= driver.records().size()) return false;
  const virtualInstructionRecord& next = driver.records()[nextIndex];
  uint32_t bytes = bytesOf(type);
  bool real = isReal(type);
  bool wide = isWide(type);
  int address = throughTop ? driver.load(0).low : reg::none;
  // Pops the address entry, which must happen exactly once on each successful path. Only the entry
  // goes: the address register's contents stay readable until something overwrites them.
  auto finish = [&] {
    if (throughTop) driver.pop();
    return true;
  };

  switch (next.opcode) {
  case viOpcode::pushparm: {
    // A push reads a full dword, so a 1- or 2-byte value would drag in neighbouring bytes.
    if (real || bytes < 4 || !sameSize(type, next.basis(1))) return false;
    driver.consumeThrough(nextIndex);
    memoryRef low = source;
    // The high half goes first because the stack grows down, leaving the low half at the lower
    // address. With source [esp+8], the first push reads [esp+12] and lowers esp by 4, so the low
    // half is now also found at [esp+12].
    if (wide) {
      driver.emit8(0xFF); // push dword [source+4]
      driver.emitMemory(6, source.plus(4));
      if (source.base == reg::esp) low = source.plus(4); // the push moved esp
    }
    driver.emit8(0xFF); // push dword [source]
    driver.emitMemory(6, low);
    return finish();
  }
  case viOpcode::varcall: {
    if (real || bytes != 4) return false;
    driver.consumeThrough(nextIndex);
    bool callNotJump = next.flag(1);
    driver.emit8(0xFF); // call / jmp dword [source]
    driver.emitMemory(callNotJump ? 2 : 4, source);
    finish();
    // A call returns here with only the callee-saved registers intact. After a jump control does
    // not come back, so all register knowledge is dropped and the code that follows is marked
    // dead.
    if (callNotJump) {
      driver.invalidateCallerSaved();
    } else {
      driver.invalidateAll();
      driver.dead = true;
    }
    return true;
  }
  case viOpcode::assignvar: {
    if (real || !sameSize(type, next.basis(1))) return false;
    placeKeeper_interface* target = next.variable(2);
    size_t afterIndex = driver.nextSignificant(nextIndex);
    if (afterIndex < driver.records().size() && driver.records()[afterIndex].opcode == viOpcode::variable)
      return false; // the general form may give the target a register
    int targetRegister;
    memoryRef place = driver.variablePlace(target, &targetRegister);
    // A target kept in a register can take only a 4-byte value here; wide and narrow ones go to
    // the general form.
    if (targetRegister != reg::none && (wide || bytes != 4)) return false;
    driver.consumeThrough(nextIndex);
    // Registers still caching the target's old value must lose it before the new value is written.
    for (int r = 0; r < 8; ++r)
      if (driver.variableIn(r) == target) driver.invalidate(r);
    if (targetRegister != reg::none) {
      driver.invalidate(targetRegister);
      loadInteger(driver, targetRegister, source, 4);
      return finish();
    }
    // Nothing reads this target and its place names no entity, so the store is omitted. The record
    // is still consumed and the address still popped.
    if (target->gen_GetUseCount() == 0 && place.entity == nullptr) return finish();
    // Keeps the allocator from handing out the address register as scratch: source is read through
    // it, twice for a wide value. A 1-byte copy also asks for a register with a byte form, as
    // loadInteger demands.
    if (throughTop) driver.reserve(address);
    int scratch = driver.allocate(bytes == 1);
    if (throughTop) driver.release(address);
    // A 64-bit value is copied as two dwords through the one scratch register, the low half being
    // stored before the high half is loaded.
    uint32_t word = wide ? 4 : bytes;
    loadInteger(driver, scratch, source, word);
    storeInteger(driver, place, scratch, word);
    if (wide) {
      loadInteger(driver, scratch, source.plus(4), 4);
      storeInteger(driver, place.plus(4), scratch, 4);
    }
    // This must precede remember, or it would drop the fact just recorded. A wide copy records
    // nothing, since scratch ends up with the high half only.
    storedToVariable(driver, target, bytes);
    std::optional<int32_t> offset = stackOffset(target);
    if (offset && !wide)
      driver.remember(scratch, {registerCache::kind::frameVariable, static_cast<uint8_t>(bytes), *offset});
    return finish();
  }
  case viOpcode::mkreturnval: {
    if (!wide || !isWide(next.basis(1))) return false;
    driver.consumeThrough(nextIndex);
    // Popped before the assertion, because the address itself may sit in eax or edx and its entry
    // would trip the check.
    if (throughTop) driver.pop();
    driver.assertNoEntriesIn({reg::eax, reg::edx}, "eax and edx must be free for a return value");
    driver.invalidate(reg::eax);
    driver.invalidate(reg::edx);
    if (address == reg::eax) { // the address is read by both loads: eax last
      loadInteger(driver, reg::edx, source.plus(4), 4);
      loadInteger(driver, reg::eax, source, 4);
    } else {
      // This order also suits an address in edx: eax is loaded first, and edx is overwritten only
      // by the last load, which still reads through its old value.
      loadInteger(driver, reg::eax, source, 4);
      loadInteger(driver, reg::edx, source.plus(4), 4);
    }
    return true;
  }
  case viOpcode::operation: {
    auto kind = next.kind<virOperationKind>(1);
    const basisType_interface* operationType = next.basis(2);
    // With throughTop the address is entry 0 and the left operand lies beneath it at depth 1, so
    // at least two entries are needed.
    size_t leftDepth = throughTop ? 1 : 0;
    if (!sameSize(type, operationType) || driver.depth() < leftDepth + 1) return false;
    if (real) {
      // x87 arithmetic takes only 32- and 64-bit reals from memory, so an 80-bit one is refused.
      if ((bytes != 4 && bytes != 8) || driver.entryAt(leftDepth).place != stackEntry::where::fpu)
        return false;
      // Filtered here because the records are consumed before realMemoryOperation runs and its
      // result is not looked at.
      if (kind != virOperationKind::plus && kind != virOperationKind::minus &&
          kind != virOperationKind::mult && kind != virOperationKind::realdiv)
        return false;
      driver.consumeThrough(nextIndex);
      realMemoryOperation(driver, kind, bytes, source);
      return finish();
    }
    if ((kind != virOperationKind::plus && kind != virOperationKind::minus) || (bytes != 4 && !wide))
      return false;
    if (driver.entryAt(leftDepth).place == stackEntry::where::fpu) return false;
    driver.consumeThrough(nextIndex);
    bool minus = kind == virOperationKind::minus;
    // The result overwrites the left operand's register, so the entry must own that register
    // first. The address is reserved meanwhile so that it is not chosen, and the entry is read
    // again afterwards because its registers may have changed.
    if (throughTop) driver.reserve(address);
    driver.ownEntry(leftDepth);
    if (throughTop) driver.release(address);
    const stackEntry left = driver.entryAt(leftDepth);
    driver.emit8(minus ? 0x2B : 0x03); // sub / add left, [source]
    driver.emitMemory(static_cast<uint8_t>(left.low), source);
    // The low halves must come first and nothing may alter the flags in between, since adc and sbb
    // use the carry. For 0x00000000FFFFFFFF + 1, the low add gives 0 with carry and adc raises the
    // high half to 1.
    if (wide) {
      driver.emit8(minus ? 0x1B : 0x13); // sbb / adc high, [source+4]
      driver.emitMemory(static_cast<uint8_t>(left.high), source.plus(4));
    }
    // Follows the arithmetic directly, while its flags are still valid; for a wide value they are
    // those of the high half.
    if (next.flag(3)) driver.overflowCheck(isSigned(operationType));
    driver.invalidate(left.low);
    // No push is needed: the left entry already holds the result and becomes the top once the
    // address is popped.
    return finish();
  }
  case viOpcode::variable: { // then indexassign of a 64-bit value: an 8-byte copy
    if (!wide) return false;
    size_t storeIndex = driver.nextSignificant(nextIndex);
    if (storeIndex >= driver.records().size()) return false;
    const virtualInstructionRecord& store = driver.records()[storeIndex];
    // The variable supplies the destination address, so it has to be a 4-byte integer-register
    // value usable as a base.
    if (store.opcode != viOpcode::indexassign || !isWide(store.basis(1)) || bytesOf(next.basis(1)) != 4 ||
        isReal(next.basis(1)))
      return false;
    driver.consumeThrough(storeIndex);
    // Source address, target address and scratch must be three different registers, because both
    // addresses are used again for the second half.
    if (throughTop) driver.reserve(address);
    int target = variableValueRegister(driver, next.variable(2));
    driver.reserve(target);
    int scratch = driver.allocate();
    driver.release(target);
    if (throughTop) driver.release(address);
    // With a store offset of 16, the halves go to [target+16] and [target+20].
    for (int32_t half : {0, 4}) {
      loadInteger(driver, scratch, source.plus(half), 4);
      storeInteger(driver, {target, store.integer(2) + half, nullptr}, scratch, 4);
    }
    // The write may have landed on memory whose value a register caches, so the driver has to be
    // told.
    driver.storedThroughAddress();
    return finish();
  }
  default:
    return false;
  }
}

} // namespace cvx::cgen::translate
