// Source-line look-up of code addresses, for the fatal report and for programs: a process-wide
// cache over the reader of the line tables ("NB09" CodeView data of the debug directory) that the
// tool-chain's linker writes into images built with debug information.
#pragma once

#include "cvxkern/kernelTypes.h"

#include <string>

namespace cvx::kernel {

// Stores the line and the file name (on the collected heap) of the code address; fails through
// Run_Fail when no file is found.
void CVX_STDCALL GetLineFromAddrRavave(const void* address, std::uint32_t* line, const char16_t** fileName);

namespace detail {
// The look-up itself: true with the line and file when an image's line tables cover the address.
bool lookUpLine(std::uint32_t address, std::uint32_t* line, std::u16string* fileName);
} // namespace detail

} // namespace cvx::kernel
