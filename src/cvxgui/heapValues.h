// Values the library hands to the program, made on the kernel's collected heap in the library's
// memory-profile context: strings, and binaries (a pointer to the data, with the size word,
// data size + 4, just before it).
#pragma once

#include "cvxgui/core/byteFields.h"
#include "cvxgui/core/windowTypes.h"
#include "guiRecords.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace cvx::gui {

inline constexpr std::uint32_t guiProfileContext = 14;

char16_t* heapString(std::u16string_view text);
// A new rectangle (pointer-free).
CVX_XGI::rect_struct* heapRect(rectangle r);
// A binary holding the data.
unsigned char* heapBinary(byteView data);
// A binary from a sized block (size word first): the data after the word.
unsigned char* heapBinaryFromSizedBlock(byteView sizedBlock);
// The data of a program's binary, by its size word; empty for a null binary.
byteView binaryData(const unsigned char* binary);
// The binary with its size word in front (the sized block).
byteView binarySizedBlock(const unsigned char* binary);

} // namespace cvx::gui
