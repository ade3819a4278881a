// The memory that syntax trees live in: one arena of nodes for the whole run of the compiler,
// released at once when no tree is needed any more, and one arena of their texts (literals,
// names' own units), kept for the run because the semantic tree reads them (the texts of a file
// that nothing of the run reads after it are given back behind it). Nodes are never
// freed one by one; phase 1 hands both arenas to each builder it makes.
#pragma once

#include "cvxcgen/parser/chunkArena.h"

#include <cstddef>
#include <cstdint>
#include <memory_resource>

namespace cvx::compiler::yTree {

// The run-wide arena (main thread only).
std::pmr::memory_resource& runWideTreeMemory();

// The run-wide arena of the trees' texts (main thread only); never released as a whole.
std::pmr::memory_resource& runWideTextMemory();

// A place in the run-wide arena of texts: the texts made after it can be given back at once.
using textPlace = ChunkArena::mark;
textPlace runWideTextPlace();
// Gives back every text made since `place` (the texts of a source file that nothing reads after
// the file): their memory serves the next texts, and reads as zeros until then. Nothing made
// since may be read afterwards.
void releaseTextsSince(const textPlace& place);

// The bytes of memory that the two run-wide arenas hold (for statistics and benchmarks).
std::size_t runWideTreeMemoryBytes();
// The bytes that the arena of texts holds for the texts it handed out (for tests).
std::size_t runWideTextBytes();

// Gives every node of every syntax tree made so far back to the system (their texts stay). Only
// when nothing will read a tree again: its pages are gone, a read faults.
void releaseRunWideTreeMemory();

// The run-wide arena's chunk that holds a node or list cell (number 0: none does). Chunks are
// numbered in the order they began, and every node and cell lies in the chunk that was current
// when it was made: so the chunks between the one of a node made earlier and the one of a node
// made later hold only what was made in between.
using treeChunk = ChunkArena::chunkPlace;
treeChunk treeChunkOf(const void* node);
// Gives back the chunks that began after chunk number `after` and before chunk number `before`
// (their texts stay). Only when nothing made in them will be read again: a read faults.
void releaseTreeChunksBetween(std::uint64_t after, std::uint64_t before);
// The size of the run-wide arena's chunks begun from now on (one large page at start). Tests make
// them small, so that a small tree spans many.
void setTreeChunkBytes(std::size_t bytes);

} // namespace cvx::compiler::yTree
