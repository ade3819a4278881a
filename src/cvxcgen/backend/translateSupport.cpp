// Loads, stores and constants shared by the value and arithmetic translators.
#include "cvxcgen/backend/translateSupport.h"

#include "cvxcgen/backend/segment.h"
#include "cvxcgen/backend/termPool.h"

#include <cstring>

namespace cvx::cgen::translate {

// For a zero-extended 1- or 2-byte load, r must not be the base of m: the xor clears it before the
// address is read. A 4-byte load may use r as its own base.
void loadInteger(translationDriver& driver, int r, const memoryRef& m, uint32_t bytes, bool zeroExtend) {
  driver.forget(r);
  if (bytes == 4) {
    driver.emit8(0x8B);
  } else {
    backendAssert(bytes == 1 || bytes == 2, "integer load of 1, 2 or 4 bytes");
    // In a byte instruction the register numbers 4 to 7 mean ah, ch, dh and bh, not the low bytes
    // of esp to edi.
    backendAssert(bytes != 1 || r <= reg::ebx, "byte load needs eax, ecx, edx or ebx");
    // The narrow mov writes only the low 8 or 16 bits, so without the xor the upper bits keep
    // their old contents.
    if (zeroExtend) {
      driver.emit8(0x33); // xor r, r
      driver.emitRegisters(static_cast<uint8_t>(r), r);
    }
    if (bytes == 2) driver.emit8(0x66);
    driver.emit8(bytes == 1 ? 0x8A : 0x8B);
  }
  driver.emitMemory(static_cast<uint8_t>(r), m);
}

void storeInteger(translationDriver& driver, const memoryRef& m, int r, uint32_t bytes) {
  backendAssert(bytes == 1 || bytes == 2 || bytes == 4, "integer store of 1, 2 or 4 bytes");
  // The same encoding limit as for loads: number 6 would store dh instead of part of esi.
  backendAssert(bytes != 1 || r <= reg::ebx, "byte store needs eax, ecx, edx or ebx");
  if (bytes == 2) driver.emit8(0x66);
  driver.emit8(bytes == 1 ? 0x88 : 0x89);
  driver.emitMemory(static_cast<uint8_t>(r), m);
}

void storeImmediate(translationDriver& driver, const memoryRef& m, int32_t value, uint32_t bytes) {
  backendAssert(bytes == 1 || bytes == 2 || bytes == 4, "immediate store of 1, 2 or 4 bytes");
  if (bytes == 2) driver.emit8(0x66);
  driver.emit8(bytes == 1 ? 0xC6 : 0xC7);
  driver.emitMemory(0, m);
  // The immediate comes after the memory operand and must have exactly the operand's width, since
  // surplus bytes would be decoded as the next instruction. A value of -1 stored as one byte
  // writes FF.
  if (bytes == 1)
    driver.emit8(value);
  else if (bytes == 2)
    driver.emit16(value);
  else
    driver.emit32(value);
}

// Widths other than 4 and 8 are taken as 80-bit.
void loadReal(translationDriver& driver, const memoryRef& m, uint32_t bytes) {
  if (bytes == 4) {
    driver.emit8(0xD9);
    driver.emitMemory(0, m);
  } else if (bytes == 8) {
    driver.emit8(0xDD);
    driver.emitMemory(0, m);
  } else {
    driver.emit8(0xDB);
    driver.emitMemory(5, m);
  }
}

// The x87 can store 80 bits only while popping, so a 10-byte store without pop fails the
// assertion. For the other widths digit 3 pops and digit 2 keeps the value.
void storeReal(translationDriver& driver, const memoryRef& m, uint32_t bytes, bool pop) {
  if (bytes == 10 && pop) {
    driver.emit8(0xDB);
    return driver.emitMemory(7, m);
  }
  backendAssert(bytes == 4 || bytes == 8, "an 80-bit real is only stored with a pop");
  driver.emit8(bytes == 4 ? 0xD9 : 0xDD);
  driver.emitMemory(pop ? 3 : 2, m);
}

void loadImmediate(translationDriver& driver, int r, int32_t value) {
  driver.forget(r);
  // Three bytes at most, against five for the mov. Unlike mov, xor and dec change the flags, so
  // this must not be placed between a comparison and the jump that uses it.
  if (value == 0 || value == -1) {
    driver.emit8(0x33);
    driver.emitRegisters(static_cast<uint8_t>(r), r);
    if (value == -1) driver.emit8(0x48 + r); // dec r
    return;
  }
  driver.emit8(0xB8 + r);
  driver.emit32(value);
}

void moveRegister(translationDriver& driver, int destination, int source) {
  if (destination == source) return;
  driver.invalidate(destination); // a variable kept in the destination is no longer there
  driver.emit8(0x8B);
  driver.emitRegisters(static_cast<uint8_t>(destination), source);
}

void loadRealConstant(translationDriver& driver, double value, uint32_t bytes) {
  // Bits are compared rather than values because -0.0 == 0.0, yet -0.0 has its sign bit set and
  // must come from the data segment.
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  if (bits == 0) return driver.emit({0xD9, 0xEE});                     // fldz (not for -0.0)
  if (bits == 0x3FF0000000000000ull) return driver.emit({0xD9, 0xE8}); // fld1
  ISegment* data = driver.settings().readOnlyDataSegment;
  backendAssert(data != nullptr, "real constants need the read-only data segment");
  TermPool* allocator = TermPool::GEN_CreateROAllocator(data);
  allocator->setAlign(true);
  // A 4-byte constant is rounded to single precision. Any other width, 80-bit included, is kept as
  // a 64-bit real, which holds the double exactly.
  if (bytes == 4) {
    float single = static_cast<float>(value);
    uint32_t singleBits;
    std::memcpy(&singleBits, &single, 4);
    allocator->putDword(singleBits);
  } else {
    allocator->putQword(bits);
  }
  TReferedEntity* entity = allocator->finish();
  loadReal(driver, {reg::none, 0, entity}, bytes == 4 ? 4 : 8);
}

// The intg and chc kinds are cut to 32 bits and sign-extended, so the bits 0xFFFFFFFF give -1;
// intg64 is returned whole. Other kinds throw.
int64_t constantValue(const virType::virCVal& value) {
  switch (value.content->kind) {
  case virType::cValKind::intg:
  case virType::cValKind::chc:
    return static_cast<int32_t>(value.content->value);
  case virType::cValKind::intg64:
    return value.content->value64;
  default:
    throw backendError("an integer constant was expected");
  }
}

} // namespace cvx::cgen::translate

namespace cvx::cgen {
// Units are appended to text, which must therefore arrive empty, and it may hold two units after a
// false return. An immediate terminator gives true with no text; "A" gives true, while "AB" fails
// at its second unit.
bool laidOutShortText(const TReferedEntity* entity, std::u16string& text) {
  if (entity == nullptr || entity->segment == nullptr) return false;
  const ISegment& segment = *entity->segment;
  // Only whole 16-bit units inside the segment's data are read; running out before a zero unit
  // gives false.
  for (uint32_t at = entity->offset; at + 2 <= segment.getRawDataLength(); at += 2) {
    char16_t unit = segment.readWord(at);
    if (unit == 0) return true;
    text += unit;
    if (text.size() > 1) return false;
  }
  return false;
}
} // namespace cvx::cgen
