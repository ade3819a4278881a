// The disassembly entry: reads the code window, decodes one instruction and lays out the line
// (optional address and byte columns, the padded mnemonic, the operands).
#include "cvxdebug/core/disassembler.h"

#include "cvxdebug/core/instructionDecoder.h"

#include <cstdio>

namespace cvx::debug {
namespace {
void padTo(std::u16string& text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), u' ');
}

std::u16string unreadableLine(std::uint32_t address) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X ", address);
  return instructionDecoder::text(buffer) + u"Sorry, this memory can't be read.";
}
} // namespace

disassembledLine disassemble(codeSource& source, std::uint32_t address, unsigned flags) {
  std::uint8_t code[disasmCodeWindow];
  if (!source.readCode(address, code, sizeof code)) return {unreadableLine(address), (address & ~7u) + 16};

  instructionDecoder decoder(source, address, code);
  std::u16string mnemonic, operands;
  unsigned length = disasmCodeWindow;
  try {
    decoder.decode();
    mnemonic = decoder.mnemonicField();
    operands = decoder.operandField();
    length = decoder.length();
  } catch (const pastCodeWindow&) {
    // Prefixes or operands ran to the end of the window: the whole window is one unknown
    // instruction, so that decoding goes on after it.
    mnemonic = u"???";
  }

  std::u16string line;
  if (flags & disasmAddressColumn) {
    line = instructionDecoder::hex(address, 8);
    padTo(line, 12);
    line += u' ';
  }
  if (flags & disasmByteColumn) {
    std::u16string bytes;
    for (unsigned i = 0; i < length; ++i) bytes += instructionDecoder::hex(code[i], 2);
    padTo(bytes, 24);
    line += bytes + u' ';
  }
  padTo(mnemonic, 12);
  line += mnemonic + u' ' + operands;
  if (line.size() > disasmLineLimit) line.resize(disasmLineLimit);
  return {line, address + length};
}

} // namespace cvx::debug
