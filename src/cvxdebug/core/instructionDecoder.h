// The state of decoding one instruction and the operand syntax shared by the one-byte, two-byte
// and x87 maps. Private to the disassembler.
#pragma once

#include "cvxdebug/core/disassembler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cvx::debug {

// Memory-operand size kinds; 5 and 7 print nothing.
enum memSize : int {
  sizeNone = 0,
  sizeByte = 1,
  sizeWord = 2,
  sizeWordOrDword = 3,
  sizeDword = 4,
  sizeFar = 6,
  sizeQword = 8,
  sizeXmmword = 9,
  sizeTword = 10
};

// Thrown when an instruction runs past the bytes that were read.
struct pastCodeWindow {};

class instructionDecoder {
public:
  instructionDecoder(codeSource& source, std::uint32_t address, const std::uint8_t* code)
      : source(source), address(address), code(code) {}

  void decode(); // prefixes, then the opcode through the maps
  const std::u16string& mnemonicField() const { return mnemonic; }
  std::u16string operandField() const;
  unsigned length() const { return count; }

  // Bytes of the instruction, in order; each throws pastCodeWindow at the end of the window.
  std::uint8_t nextByte();
  std::int32_t nextImm8() { return static_cast<std::int8_t>(nextByte()); }
  std::int32_t nextImm16();
  std::int32_t nextImm32();
  std::int32_t nextFullImm() { return opSize32 ? nextImm32() : nextImm16(); }

  void emit(const char* text) { append(mnemonic, text, mnemonicLimit); }
  void emit(const std::u16string& text) { append(mnemonic, text, mnemonicLimit); }
  void unknown() { emit("???"); }
  void operand(const std::u16string& text) { operands.push_back(text); }

  // ModRM byte, read once per instruction.
  void readModRM();
  int mod() const { return modrm >> 6; }
  int regField() const { return (modrm >> 3) & 7; }
  int rmField() const { return modrm & 7; }
  bool rmIsRegister() const { return mod() == 3; }

  // Operand texts.
  std::u16string generalRegister(int number) const; // by the width and operand-size flags
  std::u16string rmOperand(int size);               // register by width, or memory of that size
  std::u16string rmOperandWithRegisters(int size, std::u16string (*registerName)(int));
  std::u16string immediate(std::int32_t value, int bytes);
  std::u16string relativeTarget(std::int32_t displacement);
  std::u16string farPointer();
  std::u16string memoryOffset();
  static std::u16string stackRegister(int number);
  static std::u16string text(const char* ascii);
  static std::u16string hex(std::uint32_t value, int digits);

  void decodeOneByte(std::uint8_t opcode);
  void decodeTwoByte();
  void decodeX87(std::uint8_t opcode);

  bool opSize32 = true;
  bool addrSize32 = true;
  bool fullWidth = true;

private:
  static constexpr std::size_t mnemonicLimit = 200, operandLimit = 200;
  static void append(std::u16string& field, const std::u16string& text, std::size_t limit);
  static void append(std::u16string& field, const char* text, std::size_t limit) {
    append(field, instructionDecoder::text(text), limit);
  }
  std::u16string memoryOperand(int size);
  std::u16string absoluteAddress(std::uint32_t value, int digits);
  std::optional<std::u16string> symbolFor(std::uint32_t value);

  codeSource& source;
  std::uint32_t address;
  const std::uint8_t* code;
  unsigned count = 0;
  int segment = -1;
  std::uint8_t modrm = 0;
  bool haveModRM = false;
  std::u16string mnemonic;
  std::vector<std::u16string> operands;
};

extern const char* const conditionNames[16];
extern const char* const segmentNames[6];

} // namespace cvx::debug
