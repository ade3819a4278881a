// The i386 disassembler of the debugger: one instruction at a time, read through a code source
// that hides planted breakpoints and names addresses, printed in Intel syntax as one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace cvx::debug {

// What the disassembler needs of the debugged process.
class codeSource {
public:
  virtual ~codeSource() = default;
  // Copies count bytes at address into out (planted breakpoints show their saved bytes); false
  // when any of them cannot be read.
  virtual bool readCode(std::uint32_t address, std::uint8_t* out, std::size_t count) = 0;
  // The session's name of a code or data address; nothing when it has none.
  virtual std::optional<std::u16string> symbolAt(std::uint32_t address) = 0;
};

// Flags of a disassembly call.
inline constexpr unsigned disasmAddressColumn = 2;
inline constexpr unsigned disasmByteColumn = 4;

struct disassembledLine {
  std::u16string text;    // at most lineLimit characters
  std::uint32_t next = 0; // address of the following instruction
};

inline constexpr std::size_t disasmCodeWindow = 30; // bytes read per instruction
inline constexpr std::size_t disasmLineLimit = 768;

// Decodes the instruction at address. Unreadable memory gives the "Sorry" line and the next
// 8-byte boundary after the following one; unknown encodings print "???". Never fails.
disassembledLine disassemble(codeSource& source, std::uint32_t address, unsigned flags);

} // namespace cvx::debug
