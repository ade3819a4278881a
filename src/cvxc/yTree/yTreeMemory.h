// The memory that syntax trees live in: one arena for the whole run of the compiler. Nodes are
// never freed one by one; phase 1 hands this arena to each builder it makes.
#pragma once

#include <cstddef>
#include <memory_resource>

namespace cvx::compiler::yTree {

// The run-wide arena (main thread only).
std::pmr::memory_resource& runWideTreeMemory();

// The bytes of memory that the run-wide arena has taken so far (for statistics and benchmarks).
std::size_t runWideTreeMemoryBytes();

// Makes the symbol table take the texts of new symbols from an arena of large pages instead of
// one heap block each (phase 1 interns every distinct spelling of a run). Once per process.
void takeSymbolTextsFromArena();

} // namespace cvx::compiler::yTree
