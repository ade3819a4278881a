// The 16-byte this-adjusting thunk blocks of compiled classes. The compiler leaves a placeholder
// that holds the stack displacement of the object argument (and, for constructors, the target
// at bytes 4 to 7); at unit start-up the run time rewrites it into
//   add dword [esp + displacement], adjustment
//   jmp target
// padded with hlt (F4). The adjustment's 8-bit form (opcode 83) is sign-extended by the
// processor, so it is chosen only for -128..127 and decoded sign-extended, so that a chain of
// thunks adds exactly what it executes.
//
// Placeholder: byte 1 the displacement when byte 2 is F4, else bytes 1-2 (low, high) the
// displacement up to 32766.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace cvx::runtime {

inline constexpr std::uint32_t thunkBlockSize = 16;
using ThunkBlock = std::array<std::uint8_t, thunkBlockSize>;

struct ThunkJump {
  std::int32_t adjustment;
  std::uint32_t target;
};

std::uint32_t placeholderDisplacement(const std::uint8_t* block);
// The jump target a constructor placeholder holds at bytes 4 to 7.
std::uint32_t placeholderTarget(const std::uint8_t* block);
// The rewritten block for a thunk that lies at `address`.
ThunkBlock encodeThisAdjustingThunk(std::uint32_t address, std::uint32_t displacement,
                                    std::int32_t adjustment, std::uint32_t target);
// The adjustment and target of code at `address` that is a rewritten thunk, or nothing for any
// other code. A thunk whose jump is neither E9 nor EB raises the internal error 203. `code`
// must give at least 16 readable bytes.
std::optional<ThunkJump> decodeThisAdjustingThunk(const std::uint8_t* code, std::uint32_t address);

} // namespace cvx::runtime
