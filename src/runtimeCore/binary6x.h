// The older binary layout of terms. A top-level term of a compound, functorless or aligned domain
// is a memory image: its block at offset 0, every argument at a packed position of the block
// (from 4 after a compound's functor word, else from 0; an argument of s bytes goes to the next
// multiple of 4 when (position mod 4) + s > 4, else to the next multiple of 2 when
// (position mod 2) + s > 2), inline when it is a character, number or one-word value, otherwise an
// offset to the value placed after the block (texts with their zero, a binary's data after its
// size word, two-word values, blocks and enumeration words, each block and enumeration word at a
// multiple of 4). The image is followed by the offsets of those slots in the order written and
// their count. Lists are blocks too: a cell {1, head, offset of the tail}, the empty list {2}.
// Top-level terms of other domains (enumerations included) have their ordinary binary form.
//
// Writer and reader use the same packed positions. The reader takes outside input: every offset
// must point forward, past the block that holds it, at most once, and inside the data; so reading
// always ends, and it walks nested blocks on an explicit stack.
#pragma once

#include "termValidator.h"

#include <span>
#include <vector>

namespace cvx::runtime {

std::vector<std::uint8_t> termToBinary6x(TermMemory memory, TermAllocator& allocator, TermAddress library,
                                         TermWord term);
// Errors: 304 for bad data (with the domain's name and the data's text), 302 for a real out of
// its domain's range, 339 for kinds the layout does not have.
TermWord binary6xToTerm(TermMemory memory, TermAllocator& allocator, const TermValidator& validator,
                        TermAddress library, std::span<const std::uint8_t> data);

} // namespace cvx::runtime
