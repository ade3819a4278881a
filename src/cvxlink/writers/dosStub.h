// The 144-byte DOS block in front of PE, NE and LX images: an MZ header and a program that
// prints that the image cannot run under DOS, with the offset of the new header (0x90) at 0x3C.
#pragma once

#include "cvxlink/writers/outputFile.h"

namespace cvx::link {

inline constexpr std::uint32_t newHeaderOffset = 0x90;

void writeDosStub(OutputFile& out);

} // namespace cvx::link
