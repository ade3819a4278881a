// Reading a clause ahead. A pass that walks a file's clauses one after another reads memory that
// was written long before and lies outside the caches, and it reads it node by node, each node
// found only through its parent. Asking for a clause's memory a clause or two before the walk
// reaches it lets the processor fetch it all at once.
//
// A clause lies from its information object to its node: the translator and the clause copies
// make the information first and the node last, and everything in between in the same region.
// Nothing relies on this but the hint: parts made elsewhere are read when the walk reaches them.
#pragma once

#include <cstddef>

namespace cvx::compiler::eTree {

struct eClause;

// At most this many bytes of a clause are asked for, from its information object on.
inline constexpr std::size_t clauseReadAheadLimit = 16384;

// Asks for the memory of the clause (nothing for nullptr); never reads it.
void readAheadClause(const eClause* clause);

} // namespace cvx::compiler::eTree
