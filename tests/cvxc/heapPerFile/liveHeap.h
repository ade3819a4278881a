// The bytes that the program's allocations through operator new hold right now (liveHeap.cpp
// replaces the global operator new and delete of this test program with counting ones).
#pragma once

#include <cstdint>

namespace cvx::compiler {

std::int64_t liveHeapBytes();

} // namespace cvx::compiler
