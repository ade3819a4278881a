// The memory that syntax trees live in: one arena of nodes for the whole run of the compiler,
// released at once when no tree is needed any more, and one arena of their texts (literals,
// names' own units), kept for the whole run because the semantic tree reads them. Nodes are never
// freed one by one; phase 1 hands both arenas to each builder it makes.
#pragma once

#include <cstddef>
#include <memory_resource>

namespace cvx::compiler::yTree {

// The run-wide arena (main thread only).
std::pmr::memory_resource& runWideTreeMemory();

// The run-wide arena of the trees' texts (main thread only); never released.
std::pmr::memory_resource& runWideTextMemory();

// The bytes of memory that the two run-wide arenas hold (for statistics and benchmarks).
std::size_t runWideTreeMemoryBytes();

// Gives every node of every syntax tree made so far back to the system (their texts stay). Only
// when nothing will read a tree again: its pages are gone, a read faults.
void releaseRunWideTreeMemory();

// Makes the symbol table take the texts of new symbols from an arena of large pages instead of
// one heap block each (phase 1 interns every distinct spelling of a run). Once per process.
void takeSymbolTextsFromArena();

} // namespace cvx::compiler::yTree
