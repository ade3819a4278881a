// The memory that syntax trees live in: one arena for the whole run of the compiler. Nodes are
// never freed one by one; phase 1 hands this arena to each builder it makes.
#pragma once

#include <memory_resource>

namespace cvx::compiler::yTree {

// The run-wide arena (main thread only).
std::pmr::memory_resource& runWideTreeMemory();

} // namespace cvx::compiler::yTree
