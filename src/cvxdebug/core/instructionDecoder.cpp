// Fetching instruction bytes, prefixes and the operand syntax: registers, memory operands in
// 32-bit and 16-bit addressing, immediates, branch targets and symbol names of addresses.
#include "cvxdebug/core/instructionDecoder.h"

#include <cstdio>

namespace cvx::debug {

// Turns the bytes of one i386 instruction into mnemonic and operand text. decode consumes the
// prefixes, which set the segment and size flags, then passes the opcode to the one-byte map. The
// fetch functions share one position, count, so operands must be taken in encoding order: ModRM,
// SIB, displacement, then immediates. An instruction that outruns the window leaves through
// pastCodeWindow.
const char* const conditionNames[16] = {"o", "no", "b",  "nb", "z", "nz", "be", "a",
                                        "s", "ns", "pe", "po", "l", "ge", "le", "g"};
// decode stores an index into this table in segment, so the order must match its prefix cases.
const char* const segmentNames[6] = {"es", "cs", "ss", "ds", "fs", "gs"};

namespace {
const char* const registers32[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
const char* const registers16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
// Numbers 4 to 7 are the high bytes here: register 4 is ah, but esp or sp in the wider tables.
const char* const registers8[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
const char* const bases16[8] = {"bx+si", "bx+di", "bp+si", "bp+di", "si", "di", "bp", "bx"};

// An import thunk jumps through its table; chains of thunks are followed this far at most.
constexpr int thunkChainLimit = 8;
} // namespace

void instructionDecoder::append(std::u16string& field, const std::u16string& text, std::size_t limit) {
  // Besides stopping a full field, this keeps the unsigned difference below from wrapping.
  if (field.size() >= limit) return;
  field.append(text, 0, limit - field.size());
}

std::u16string instructionDecoder::text(const char* ascii) {
  std::u16string result;
  while (*ascii) result.push_back(static_cast<char16_t>(static_cast<unsigned char>(*ascii++)));
  return result;
}

// Pads with zeros but never cuts, so callers mask a value to its width first; hex(5, 4) gives
// 0005.
std::u16string instructionDecoder::hex(std::uint32_t value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*x", digits, value);
  return text(buffer);
}

std::u16string instructionDecoder::operandField() const {
  std::u16string field;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (i) append(field, ", ", operandLimit);
    append(field, operands[i], operandLimit);
  }
  return field;
}

// count is both the fetch position and the instruction length, so a byte fetched by mistake also
// shifts the address of the next instruction.
std::uint8_t instructionDecoder::nextByte() {
  if (count >= disasmCodeWindow) throw pastCodeWindow{};
  return code[count++];
}

std::int32_t instructionDecoder::nextImm16() {
  // The low byte needs its own statement: the two sides of | may be evaluated in either order.
  std::uint32_t low = nextByte();
  return static_cast<std::int16_t>(low | nextByte() << 8);
}

std::int32_t instructionDecoder::nextImm32() {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(nextByte()) << (8 * i);
  return static_cast<std::int32_t>(value);
}

// Lock and repeat prefixes go straight into the mnemonic and so stand before the instruction's
// name. A segment prefix is only remembered, the last one winning, until a memory operand prints
// it.
void instructionDecoder::decode() {
  for (;;) {
    std::uint8_t byte = nextByte();
    switch (byte) {
    case 0x26:
      segment = 0;
      continue;
    case 0x2E:
      segment = 1;
      continue;
    case 0x36:
      segment = 2;
      continue;
    case 0x3E:
      segment = 3;
      continue;
    case 0x64:
      segment = 4;
      continue;
    case 0x65:
      segment = 5;
      continue;
    case 0x66:
      opSize32 = !opSize32;
      continue;
    case 0x67:
      addrSize32 = !addrSize32;
      continue;
    case 0xF0:
      emit("lock ");
      continue;
    case 0xF2:
      emit("repne ");
      continue;
    case 0xF3:
      emit("repe ");
      continue;
    default:
      decodeOneByte(byte);
      return;
    }
  }
}

void instructionDecoder::readModRM() {
  // Several operand functions may ask for the byte; without this guard the second would swallow
  // the byte that follows it.
  if (!haveModRM) {
    modrm = nextByte();
    haveModRM = true;
  }
}

std::u16string instructionDecoder::generalRegister(int number) const {
  if (!fullWidth) return text(registers8[number & 7]);
  return text(opSize32 ? registers32[number & 7] : registers16[number & 7]);
}

std::u16string instructionDecoder::stackRegister(int number) {
  if (number == 0) return u"st";
  return u"st(" + text(std::to_string(number).c_str()) + u")";
}

// Call this once per instruction and before fetching an immediate: the ModRM byte is kept, but the
// SIB and displacement bytes are consumed anew by every call.
std::u16string instructionDecoder::rmOperand(int size) {
  readModRM();
  if (rmIsRegister()) return generalRegister(rmField());
  return memoryOperand(size);
}

std::u16string instructionDecoder::rmOperandWithRegisters(int size, std::u16string (*registerName)(int)) {
  readModRM();
  if (rmIsRegister()) return registerName(rmField());
  return memoryOperand(size);
}

namespace {
// A null result makes memoryOperand leave out the "ptr" prefix altogether.
const char* sizeName(int size, bool opSize32) {
  switch (size) {
  case sizeByte:
    return "byte";
  case sizeWord:
    return "word";
  case sizeWordOrDword:
    return opSize32 ? "dword" : "word";
  case sizeDword:
    return "dword";
  case sizeFar:
    return "fword";
  case sizeQword:
    return "qword";
  case sizeXmmword:
    return "xmmword";
  case sizeTword:
    return "tword";
  default:
    return nullptr;
  }
}

// "+" or "-" and the magnitude of a displacement after a base or index; nothing for 0.
std::u16string signedDisplacement(std::int32_t value, int digits) {
  if (value == 0) return {};
  // Negating in unsigned arithmetic keeps the most negative value defined: it yields 80000000.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // Eight digits need no mask, and the shift by 32 it would take is undefined.
  if (digits < 8) magnitude &= (1u << (4 * digits)) - 1;
  return (value < 0 ? u"-" : u"+") + instructionDecoder::hex(magnitude, digits);
}
} // namespace

std::u16string instructionDecoder::memoryOperand(int size) {
  std::u16string address;
  if (addrSize32) {
    int base = rmField();
    std::u16string index;
    bool hasBase = true;
    // rm 4 announces a SIB byte. ModRM 44, SIB 98 and displacement 10 give base 0, index 3 and
    // scale 1 << 2, printed as [eax+ebx*4+10].
    if (base == 4) {
      std::uint8_t sib = nextByte();
      base = sib & 7;
      int indexNumber = (sib >> 3) & 7;
      // Index 4 means no index, so esp can never be scaled.
      if (indexNumber != 4) {
        index = text(registers32[indexNumber]);
        if (int scale = 1 << (sib >> 6); scale > 1) index += u"*" + text(std::to_string(scale).c_str());
      }
      // Base 5 with mod 0 stands for a 32-bit displacement without a base, here and without a SIB
      // byte alike; ebp as a base needs mod 1 or 2.
      if (base == 5 && mod() == 0) hasBase = false;
    } else if (base == 5 && mod() == 0) {
      hasBase = false;
    }
    if (hasBase) address = text(registers32[base]);
    if (!index.empty()) address += (hasBase ? u"+" : u"") + index;
    if (!hasBase) {
      std::int32_t displacement = nextImm32();
      // Alone, the displacement is an address and may get a symbol name; after an index it is
      // printed as a signed offset.
      address += address.empty() ? absoluteAddress(static_cast<std::uint32_t>(displacement), 8)
                                 : signedDisplacement(displacement, 8);
    } else if (mod() == 1) {
      address += signedDisplacement(nextImm8(), 2);
    } else if (mod() == 2) {
      address += signedDisplacement(nextImm32(), 8);
    }
  } else if (mod() == 0 && rmField() == 6) {
    address = absoluteAddress(static_cast<std::uint16_t>(nextImm16()), 4);
  } else {
    address = text(bases16[rmField()]);
    if (mod() == 1) address += signedDisplacement(nextImm8(), 2);
    if (mod() == 2) address += signedDisplacement(nextImm16(), 4);
  }
  std::u16string result;
  if (const char* name = sizeName(size, opSize32)) result = text(name) + u" ptr ";
  if (segment >= 0) result += text(segmentNames[segment]) + u":";
  return result + u"[" + address + u"]";
}

std::optional<std::u16string> instructionDecoder::symbolFor(std::uint32_t value) {
  // An address without a name may be an import thunk, FF 25 and a slot address: the pointer in
  // that slot is tried next. The bound also ends thunks that lead back to each other.
  for (int depth = 0; depth < thunkChainLimit; ++depth) {
    std::optional<std::u16string> name = source.symbolAt(value);
    if (name && *name != u"???") return name;
    std::uint8_t thunk[7];
    if (!source.readCode(value, thunk, sizeof thunk) || thunk[0] != 0xFF || thunk[1] != 0x25) return {};
    std::uint32_t slot =
        thunk[2] | thunk[3] << 8 | thunk[4] << 16 | static_cast<std::uint32_t>(thunk[5]) << 24;
    std::uint8_t pointer[4];
    if (!source.readCode(slot, pointer, sizeof pointer)) return {};
    value = pointer[0] | pointer[1] << 8 | pointer[2] << 16 | static_cast<std::uint32_t>(pointer[3]) << 24;
  }
  return {};
}

std::u16string instructionDecoder::absoluteAddress(std::uint32_t value, int digits) {
  if (auto name = symbolFor(value)) return *name + u" ( L" + hex(value, digits) + u" )";
  return hex(value, digits);
}

std::u16string instructionDecoder::immediate(std::int32_t value, int bytes) {
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  // Drops the sign extension, so a one-byte -1 prints as "ff (-1)". Four bytes skip the mask
  // because shifting by 32 is undefined.
  if (bytes < 4) bits &= (1u << (8 * bytes)) - 1;
  std::u16string result = hex(bits, 2 * bytes);
  if (bytes == 4)
    if (auto name = symbolFor(bits)) result = *name + u" : " + result;
  // From 0 to 9 the hexadecimal and decimal digits agree, so the decimal form is left out.
  if (value < 0 || value > 9) result += u" (" + text(std::to_string(value).c_str()) + u")";
  return result;
}

std::u16string instructionDecoder::relativeTarget(std::int32_t displacement) {
  // Branches count from the end of the instruction, so the displacement must already be fetched
  // and be its last part. At 401000, a five-byte call with displacement 10 goes to 401015.
  std::uint32_t target = address + count + static_cast<std::uint32_t>(displacement);
  std::u16string result = opSize32 ? hex(target, 8) : hex(target & 0xFFFF, 4);
  if (auto name = symbolFor(target)) result = *name + u" ( " + result + u" )";
  // The suffix gives the direction from the instruction's start; $ marks a branch to itself.
  return result + (target > address ? u" +" : target < address ? u" -" : u" $");
}

std::u16string instructionDecoder::farPointer() {
  // The offset is encoded before the selector but printed after it, so both are fetched before any
  // text is built.
  std::int32_t offset = nextFullImm();
  std::uint32_t selector = static_cast<std::uint16_t>(nextImm16());
  return hex(selector, 4) + u":" +
         hex(static_cast<std::uint32_t>(offset) & (opSize32 ? 0xFFFFFFFFu : 0xFFFFu), opSize32 ? 8 : 4);
}

std::u16string instructionDecoder::memoryOffset() {
  // The address size, not the operand size, decides how many bytes the offset takes.
  std::uint32_t value =
      addrSize32 ? static_cast<std::uint32_t>(nextImm32()) : static_cast<std::uint16_t>(nextImm16());
  std::u16string prefix = segment >= 0 ? text(segmentNames[segment]) + u":" : u"";
  return prefix + u"[" + absoluteAddress(value, addrSize32 ? 8 : 4) + u"]";
}

} // namespace cvx::debug
