// Translators of arithmetic, comparisons and conversions: integer operations with overflow checks,
// the division family (quotients toward negative infinity for intdiv and intmod), x87 arithmetic,
// and comparisons that jump for integers (64-bit ones ordered by their high words first), reals,
// strings and binaries.
#include "cvxcgen/backend/eAddressRange_interface.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/translateSupport.h"
#include "cvxcgen/backend/viTranslators.h"
#include "cvxcgen/backend/x86Encoder.h"

#include <utility>

namespace cvx::cgen::translate {

using virType::virCompKind;
using virType::virOperationKind;

virCompKind negated(virCompKind kind) {
  switch (kind) {
  case virCompKind::eqcomp:
    return virCompKind::necomp;
  case virCompKind::necomp:
    return virCompKind::eqcomp;
  case virCompKind::ltcomp:
    return virCompKind::gecomp;
  case virCompKind::gecomp:
    return virCompKind::ltcomp;
  case virCompKind::lecomp:
    return virCompKind::gtcomp;
  case virCompKind::gtcomp:
    return virCompKind::lecomp;
  }
  throw backendError("unknown comparison kind");
}

namespace {
// The short jump opcode taken when `kind` holds for left against right.
uint8_t jumpOpcode(virCompKind kind, bool signedOrder) {
  switch (kind) {
  case virCompKind::eqcomp:
    return 0x74;
  case virCompKind::necomp:
    return 0x75;
  case virCompKind::ltcomp:
    return signedOrder ? 0x7C : 0x72;
  case virCompKind::lecomp:
    return signedOrder ? 0x7E : 0x76;
  case virCompKind::gtcomp:
    return signedOrder ? 0x7F : 0x77;
  case virCompKind::gecomp:
    return signedOrder ? 0x7D : 0x73;
  }
  throw backendError("unknown comparison kind");
}

// The jump for the same comparison with its operands exchanged.
uint8_t exchanged(uint8_t opcode) {
  switch (opcode) {
  case 0x72:
    return 0x77;
  case 0x77:
    return 0x72;
  case 0x73:
    return 0x76;
  case 0x76:
    return 0x73;
  case 0x7C:
    return 0x7F;
  case 0x7F:
    return 0x7C;
  case 0x7D:
    return 0x7E;
  case 0x7E:
    return 0x7D;
  default:
    return opcode;
  }
}

// A short jump inside one translator's sequence, patched by landHere.
uint32_t shortJumpAhead(translationDriver& driver, uint8_t opcode) {
  driver.emit8(opcode);
  driver.emit8(0);
  return driver.offset();
}
void landHere(translationDriver& driver, uint32_t after) {
  int64_t distance = int64_t(driver.offset()) - int64_t(after);
  backendAssert(distance <= 127, "short jump inside a sequence out of reach");
  currentSegment().patchByte(static_cast<uint8_t>(distance), after - 1);
}

// The operand stack joins the label's layout. One-jump comparisons do this between the comparison
// and the jump (the joining code keeps the flags); the longer sequences first, with everything
// spilled (their labels keep no entries in registers).
void prepareJump(translationDriver& driver, LocalLabel& label) {
  driver.noteJumpTo(label);
}

// The text and binary comparisons walk both operands with esi and edi (and count binaries in
// ecx): nothing those registers held survives, neither at the comparison's label nor after it.
// Called before the label is joined, which records what is known there.
void forgetComparisonRegisters(translationDriver& driver) {
  for (int r : {reg::esi, reg::edi, reg::ecx}) driver.invalidate(r);
}

void jumpTo(translationDriver& driver, uint8_t opcode, LocalLabel& label) {
  driver.jumpToLabel(opcode, label);
}

// cmp r, imm (or test r, r for 0) with the width.
void compareImmediate(translationDriver& driver, int r, int64_t value, uint32_t bytes) {
  auto c = static_cast<int32_t>(value);
  if (bytes == 2) driver.emit8(0x66);
  if (c == 0) {
    driver.emit8(bytes == 1 ? 0x84 : 0x85);
    return driver.emitRegisters(static_cast<uint8_t>(r), r);
  }
  if (bytes == 1) {
    if (r == reg::eax) {
      driver.emit8(0x3C);
    } else {
      driver.emit8(0x80);
      driver.emitRegisters(7, r);
    }
    return driver.emit8(c);
  }
  if (c >= -128 && c <= 127) {
    driver.emit8(0x83);
    driver.emitRegisters(7, r);
    return driver.emit8(c);
  }
  if (r == reg::eax) {
    driver.emit8(0x3D);
  } else {
    driver.emit8(0x81);
    driver.emitRegisters(7, r);
  }
  if (bytes == 2)
    driver.emit16(c);
  else
    driver.emit32(c);
}

// cmp left, right (registers) with the width.
void compareRegisters(translationDriver& driver, int left, int right, uint32_t bytes) {
  if (bytes == 2) driver.emit8(0x66);
  driver.emit8(bytes == 1 ? 0x3A : 0x3B);
  driver.emitRegisters(static_cast<uint8_t>(left), right);
}

// 64-bit: jumps to the label when `kind` holds, comparing with emitCompare(high?) each half.
template <class CompareHalf>
void wideJump(translationDriver& driver, virCompKind kind, bool signedOrder, LocalLabel& label,
              CompareHalf compareHalf) {
  if (kind == virCompKind::eqcomp) {
    compareHalf(false);
    uint32_t skip = shortJumpAhead(driver, 0x75);
    compareHalf(true);
    jumpTo(driver, 0x74, label);
    return landHere(driver, skip);
  }
  if (kind == virCompKind::necomp) {
    compareHalf(false);
    jumpTo(driver, 0x75, label);
    compareHalf(true);
    return jumpTo(driver, 0x75, label);
  }
  // Ordering: the high words decide (signed or unsigned), equal high words leave it to the low
  // words, compared unsigned.
  bool less = kind == virCompKind::ltcomp || kind == virCompKind::lecomp;
  compareHalf(true);
  jumpTo(driver, less ? (signedOrder ? 0x7C : 0x72) : (signedOrder ? 0x7F : 0x77), label);
  uint32_t skip = shortJumpAhead(driver, 0x75);
  compareHalf(false);
  jumpTo(driver, jumpOpcode(kind, false), label);
  landHere(driver, skip);
}

// Brings two addresses into esi and edi; returns true when the right one is in esi.
bool addressesIntoEsiEdi(translationDriver& driver, int left, int right) {
  if (left == reg::esi && right == reg::edi) return false;
  if (left == reg::edi && right == reg::esi) return true;
  if (left == reg::esi) {
    moveRegister(driver, reg::edi, right);
    return false;
  }
  if (left == reg::edi) {
    moveRegister(driver, reg::esi, right);
    return true;
  }
  if (right == reg::esi) {
    moveRegister(driver, reg::edi, left);
    return true;
  }
  moveRegister(driver, reg::edi, right);
  moveRegister(driver, reg::esi, left);
  return false;
}

// The loop over two NUL-terminated texts at esi and edi; jumps to the label when `kind` holds.
void compareStrings(translationDriver& driver, virCompKind kind, bool rightInEsi, bool wide,
                    LocalLabel& label) {
  uint8_t jump = jumpOpcode(kind, false);
  if (rightInEsi) jump = exchanged(jump);
  P6_EMIT_Pad(0);
  uint32_t top = driver.offset();
  if (wide)
    driver.emit({0x66, 0xA7}); // cmpsw
  else
    driver.emit({0xA6}); // cmpsb
  uint32_t exit = 0;
  if (jump == 0x75)
    jumpTo(driver, 0x75, label);
  else
    exit = shortJumpAhead(driver, 0x75);
  if (wide)
    driver.emit({0x66, 0x83, 0x7E, 0xFE, 0x00}); // cmp word [esi-2], 0
  else
    driver.emit({0x80, 0x7E, 0xFF, 0x00}); // cmp byte [esi-1], 0
  driver.emit8(0x75);
  driver.emit8(static_cast<int32_t>(top) - static_cast<int32_t>(driver.offset() + 1));
  if (jump == 0x74) {
    jumpTo(driver, 0xEB, label);
    landHere(driver, exit);
  } else if (jump != 0x75) {
    landHere(driver, exit);
    jumpTo(driver, jump, label);
  }
  driver.invalidate(reg::esi);
  driver.invalidate(reg::edi);
}

void compareBinaries(translationDriver& driver, virCompKind kind, int left, int right, LocalLabel& label) {
  if (kind == virCompKind::eqcomp || kind == virCompKind::necomp) {
    addressesIntoEsiEdi(driver, left, right);
    uint32_t header =
        driver.settings().target != nullptr ? driver.settings().target->getBinaryHeaderSizeInBytes() : 4;
    driver.emit({0x83, 0xEE});
    driver.emit8(static_cast<int32_t>(header)); // sub esi, header
    driver.emit({0x83, 0xEF});
    driver.emit8(static_cast<int32_t>(header)); // sub edi, header
    driver.emit({0x8B, 0x0E});                  // mov ecx, [esi]
    driver.emit({0xF3, 0xA6});                  // repe cmpsb
    for (int r : {reg::esi, reg::edi, reg::ecx}) driver.invalidate(r);
    return jumpTo(driver, jumpOpcode(kind, false), label);
  }
  TReferedEntity* routine = driver.settings().comparisonRoutine;
  backendAssert(routine != nullptr, "ordering binaries needs the comparison routine");
  driver.emit8(0x50 + right);
  driver.emit8(0x50 + left);
  driver.emit({0xE8});
  driver.emitFixUp(routine, 0, true);
  driver.invalidateCallerSaved();
  driver.emit({0x83, 0xF8, 0x02}); // cmp eax, 2
  jumpTo(driver, jumpOpcode(kind, true), label);
}

bool isStringType(const basisType_interface* type) {
  auto unify = type->getUnifyOperationKind();
  return unify == basicTypes::unifyOperationKind::unifyas_string ||
         unify == basicTypes::unifyOperationKind::unifyas_string8;
}
bool isBinaryType(const basisType_interface* type) {
  return type->getUnifyOperationKind() == basicTypes::unifyOperationKind::unifyas_binary;
}

} // namespace

void compareTopWithImmediate(translationDriver& driver, const basisType_interface* type, int64_t value,
                             virCompKind kind, LocalLabel& label, bool keep) {
  uint32_t bytes = bytesOf(type);
  bool signedOrder = isSigned(type);
  if (bytes == 1) driver.ownEntry(0, true);
  const stackEntry entry = driver.load(0);
  if (!keep) driver.pop();
  if (entry.wide) {
    prepareJump(driver, label);
    return wideJump(driver, kind, signedOrder, label, [&](bool high) {
      compareImmediate(driver, high ? entry.high : entry.low, high ? value >> 32 : value & 0xFFFFFFFF, 4);
    });
  }
  compareImmediate(driver, entry.low, value, bytes);
  prepareJump(driver, label);
  jumpTo(driver, jumpOpcode(kind, signedOrder), label);
}

void test_then(translationDriver& driver, virtualInstructionRecord& record) {
  LocalLabel* label = record.label(1);
  const virType::virCVal& value = *record.constant(2);
  auto kind = record.kind<virCompKind>(3);
  bool keep = record.flag(4);
  // test L; jmp M; L: becomes a test for the opposite that jumps to M.
  size_t jmpIndex = driver.nextSignificant(driver.currentIndex());
  size_t afterIndex = driver.nextSignificant(jmpIndex);
  if (afterIndex < driver.records().size() && driver.records()[jmpIndex].opcode == viOpcode::jmp &&
      driver.records()[afterIndex].opcode == viOpcode::lbldef &&
      driver.records()[afterIndex].label(1) == label) {
    virtualInstructionRecord& jump = driver.records()[jmpIndex];
    label = jump.label(1);
    kind = negated(kind);
    driver.turnIntoNop(jmpIndex);
  }
  const basisType_interface* type = value.basisType;
  if (isReal(type)) {
    loadRealConstant(driver, value.content->real, bytesOf(type));
    driver.emit({0xDF, 0xF1, 0xDD, 0xD8}); // fcomip st, st(1); fstp st(0)
    driver.pop();
    prepareJump(driver, *label);
    return jumpTo(driver, exchanged(jumpOpcode(kind, false)), *label);
  }
  if (isStringType(type) || isBinaryType(type)) {
    backendAssert(value.content->kind == virType::cValKind::lbladdr, "a text constant is an address");
    std::u16string text;
    bool wideText = type->getUnifyOperationKind() == basicTypes::unifyOperationKind::unifyas_string;
    if (wideText && (kind == virCompKind::eqcomp || kind == virCompKind::necomp) &&
        laidOutShortText(value.content->entity, text)) {
      int r = driver.load(0).low;
      if (!keep) driver.pop();
      prepareJump(driver, *label);
      if (text.empty()) {
        driver.emit({0x66, 0x83}); // cmp word [r], 0
        driver.emitMemory(7, {r, 0, nullptr});
        driver.emit8(0);
      } else {
        driver.emit8(0x81); // cmp dword [r], character (and the terminating 0)
        driver.emitMemory(7, {r, 0, nullptr});
        driver.emit32(text[0]);
      }
      return jumpTo(driver, jumpOpcode(kind, false), *label);
    }
    int left = driver.load(0).low;
    driver.pop();
    forgetComparisonRegisters(driver);
    prepareJump(driver, *label);
    if (left == reg::esi || left == reg::edi) {
      int other = left == reg::esi ? reg::edi : reg::esi;
      driver.emit8(0xB8 + other);
    } else {
      moveRegister(driver, reg::esi, left);
      left = reg::esi;
      driver.emit8(0xB8 + reg::edi);
    }
    driver.emitFixUp(value.content->entity, 0, false);
    int right = left == reg::esi ? reg::edi : reg::esi;
    if (isBinaryType(type)) return compareBinaries(driver, kind, left, right, *label);
    return compareStrings(driver, kind, right == reg::esi, wideText, *label);
  }
  compareTopWithImmediate(driver, type, constantValue(value), kind, *label, keep);
}

void comp(translationDriver& driver, virtualInstructionRecord& record) {
  LocalLabel& label = *record.label(1);
  virCompKind kind = negated(record.kind<virCompKind>(2)); // jumps when the comparison does not hold
  const basisType_interface* type = record.basis(3);
  if (isReal(type)) {
    driver.emit({0xDF, 0xF1, 0xDD, 0xD8}); // fcomip st, st(1); fstp st(0)
    driver.pop();
    driver.pop();
    prepareJump(driver, label);
    return jumpTo(driver, exchanged(jumpOpcode(kind, false)), label);
  }
  uint32_t bytes = bytesOf(type);
  if (bytes == 1) {
    driver.ownEntry(1, true);
    driver.ownEntry(0, true);
  }
  driver.load(0);
  const stackEntry left = driver.load(1);
  const stackEntry right = driver.load(0);
  driver.pop();
  driver.pop();
  if (!isStringType(type) && !isBinaryType(type) && !left.wide) {
    compareRegisters(driver, left.low, right.low, bytes);
    prepareJump(driver, label);
    return jumpTo(driver, jumpOpcode(kind, isSigned(type)), label);
  }
  if (isStringType(type) || isBinaryType(type)) forgetComparisonRegisters(driver);
  prepareJump(driver, label);
  if (isStringType(type)) {
    bool rightInEsi = addressesIntoEsiEdi(driver, left.low, right.low);
    bool wideText = type->getUnifyOperationKind() == basicTypes::unifyOperationKind::unifyas_string;
    return compareStrings(driver, kind, rightInEsi, wideText, label);
  }
  if (isBinaryType(type)) return compareBinaries(driver, kind, left.low, right.low, label);
  wideJump(driver, kind, isSigned(type), label, [&](bool high) {
    compareRegisters(driver, high ? left.high : left.low, high ? right.high : right.low, 4);
  });
}

namespace {
// Frees eax and edx of other entries, keeps `right` out of eax (and out of edx unless allowed) and
// brings `left` into eax. Returns the register that now holds the right operand.
int arrangeForEaxEdx(translationDriver& driver, int left, int right, bool rightMayBeEdx) {
  for (int r : {left, right, reg::eax, reg::edx}) driver.reserve(r);
  driver.evict(reg::eax);
  driver.evict(reg::edx);
  int other = right;
  if (right == reg::eax || (right == reg::edx && !rightMayBeEdx)) {
    other = driver.allocate();
    moveRegister(driver, other, right);
  }
  moveRegister(driver, reg::eax, left);
  return other;
}

void releaseAll(translationDriver& driver) {
  for (int r = 0; r < 8; ++r) driver.release(r);
}

void integerOperation(translationDriver& driver, virOperationKind kind, const basisType_interface* type,
                      bool check) {
  bool signedType = isSigned(type);
  if (kind == virOperationKind::unaryminus) {
    driver.ownEntry(0);
    const stackEntry& value = driver.entryAt(0);
    if (value.wide) {
      // -x = ~x + 1: not high; neg low (carry unless the low word is 0); sbb high, -1 adds the
      // carry the low word passes on. Its overflow flag is set for -2^63 alone (a neg of the high
      // word after the carry would also set it for the values just below 2^63).
      driver.emit8(0xF7);
      driver.emitRegisters(2, value.high); // not high
      driver.emit8(0xF7);
      driver.emitRegisters(3, value.low); // neg low
      driver.emit8(0x83);
      driver.emitRegisters(3, value.high); // sbb high, -1
      driver.emit8(-1);
    } else {
      driver.emit8(0xF7);
      driver.emitRegisters(3, value.low); // neg
    }
    if (check) driver.emit({0xCE}); // into, for every type
    return;
  }
  driver.load(0);
  driver.ownEntry(1);
  const stackEntry left = driver.load(1);
  const stackEntry right = driver.load(0);
  if (kind == virOperationKind::plus || kind == virOperationKind::minus) {
    bool minus = kind == virOperationKind::minus;
    driver.emit8(minus ? 0x2B : 0x03); // sub / add left, right
    driver.emitRegisters(static_cast<uint8_t>(left.low), right.low);
    if (left.wide) {
      driver.emit8(minus ? 0x1B : 0x13); // sbb / adc
      driver.emitRegisters(static_cast<uint8_t>(left.high), right.high);
    }
    if (check) driver.overflowCheck(signedType);
    driver.invalidate(left.low);
    return driver.pop();
  }
  backendAssert(!left.wide, "64-bit multiplication and division go through run-time routines");
  driver.pop();
  driver.pop();
  if (kind == virOperationKind::mult) {
    int first = left.low;
    int second = right.low;
    if (second == reg::eax) std::swap(first, second); // a factor already in eax stays there
    int other = first == second ? reg::eax : arrangeForEaxEdx(driver, first, second, true);
    if (first == second) {
      for (int r : {first, reg::eax, reg::edx}) driver.reserve(r);
      driver.evict(reg::eax);
      driver.evict(reg::edx);
      moveRegister(driver, reg::eax, first);
    }
    driver.emit8(0xF7);
    driver.emitRegisters(signedType ? 5 : 4, other); // imul / mul
    if (check) driver.overflowCheck(signedType);
    releaseAll(driver);
    driver.invalidate(reg::eax);
    driver.invalidate(reg::edx);
    return driver.pushRegister(reg::eax);
  }
  backendAssert(kind == virOperationKind::intdiv || kind == virOperationKind::intquot ||
                    kind == virOperationKind::intmod || kind == virOperationKind::intrem,
                "an integer operation of this kind has no translation");
  int divisor = arrangeForEaxEdx(driver, left.low, right.low, false);
  if (signedType) {
    driver.emit({0x99}); // cdq
    driver.emit8(0xF7);
    driver.emitRegisters(7, divisor); // idiv
  } else {
    driver.emit({0x33, 0xD2}); // xor edx, edx
    driver.emit8(0xF7);
    driver.emitRegisters(6, divisor); // div
  }
  bool remainder = kind == virOperationKind::intmod || kind == virOperationKind::intrem;
  if (signedType && kind == virOperationKind::intdiv) {
    // A non-zero remainder whose sign differs from the divisor's: the quotient is one lower.
    driver.emit({0x85, 0xD2, 0x74, 0x05, 0x33});
    driver.emitRegisters(reg::edx, divisor); // xor edx, divisor
    driver.emit({0x79, 0x01, 0x48});         // jns +1; dec eax
  } else if (signedType && kind == virOperationKind::intmod) {
    // ... and the remainder takes the divisor's sign by adding the divisor.
    driver.emit({0x85, 0xD2, 0x74, 0x08, 0x8B, 0xC2, 0x33});
    driver.emitRegisters(reg::eax, divisor); // xor eax, divisor
    driver.emit({0x79, 0x02, 0x03});
    driver.emitRegisters(reg::edx, divisor); // add edx, divisor
  }
  releaseAll(driver);
  driver.invalidate(reg::eax);
  driver.invalidate(reg::edx);
  driver.pushRegister(remainder ? reg::edx : reg::eax);
}
} // namespace

void operation(translationDriver& driver, virtualInstructionRecord& record) {
  auto kind = record.kind<virOperationKind>(1);
  const basisType_interface* type = record.basis(2);
  bool check = record.flag(3);
  if (!isReal(type)) return integerOperation(driver, kind, type, check);
  switch (kind) {
  case virOperationKind::plus:
    driver.emit({0xDE, 0xC1});
    break;
  case virOperationKind::minus:
    driver.emit({0xDE, 0xE9});
    break;
  case virOperationKind::mult:
    driver.emit({0xDE, 0xC9});
    break;
  case virOperationKind::realdiv:
    driver.emit({0xDE, 0xF9});
    break;
  case virOperationKind::unaryminus:
    return driver.emit({0xD9, 0xE0});
  default:
    throw backendError("a real operation of this kind has no translation");
  }
  driver.pop();
}

void numericconvert(translationDriver& driver, virtualInstructionRecord& record) {
  const basisType_interface* from = record.basis(1);
  const basisType_interface* to = record.basis(2);
  uint32_t fromBytes = bytesOf(from);
  uint32_t toBytes = bytesOf(to);
  if (fromBytes >= toBytes) return;
  backendAssert(!isReal(from) && !isReal(to) && toBytes <= 4, "only integers are widened in registers");
  driver.ownEntry(0, fromBytes == 1);
  int r = driver.entryAt(0).low;
  bool sign = isSigned(from);
  if (toBytes == 2) driver.emit8(0x66);
  driver.emit8(0x0F);
  driver.emit8(fromBytes == 1 ? (sign ? 0xBE : 0xB6) : (sign ? 0xBF : 0xB7));
  driver.emitRegisters(static_cast<uint8_t>(r), r);
  driver.invalidate(r);
}

} // namespace cvx::cgen::translate
