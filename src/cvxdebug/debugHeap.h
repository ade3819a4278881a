// Results handed to the environment: blocks of the kernel's collected heap, counted under the
// debugger's memory-profile context, which the environment never frees.
#pragma once

#include <cstdint>
#include <string>

namespace cvx::debug {

inline constexpr std::uint32_t debuggerContextKind = 60;

char16_t* heapText(std::u16string_view text);
// A block that may hold pointers to other heap blocks (zero-filled).
std::uint8_t* heapBlock(std::uint32_t size);
// A pointer-free block.
std::uint8_t* heapBytes(std::uint32_t size);

} // namespace cvx::debug
