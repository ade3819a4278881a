// The clause records of a class implementation written from the semantic tree: one per clause of
// a browsed predicate or constructor (a property's clauses under its predicate), with the code
// range generation reported for it, the offsets of its epilogue, its head lines, the records of its
// variables and the argument records of its predicate. A clause without a complete code range is written with
// range (0, 0) and without variable records.
#pragma once

#include "cvxc/browseInfoSerialize/browseRecord/fileInfoTypes.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <span>
#include <vector>

namespace cvx::compiler::browse::browseETree {

void flush_clauses(eTree::eClassImplementation* implementation);
// One clause's record, or nothing for a clause of no browsed predicate or constructor.
void flush_clause(const eTree::eClause* clause);

// The first and last offset of a clause's code from the interval generation reported (its end
// is the offset after the last instruction).
browseInfoSerialize::addressRange _getClauseActualCodeInterval(std::uint32_t start, std::uint32_t end);
// The bytes from the epilogue (at `preliminaryEnd`) to the end of the clause's own code (before
// the local subroutines, which start at `localSubroutinesStart` when not 0), the epilogue's
// offset, then the head lines.
std::vector<std::uint32_t> _getBodyLineList(std::uint32_t preliminaryEnd, std::uint32_t localSubroutinesStart,
                                            std::uint32_t lastOffset,
                                            std::span<const std::uint32_t> headLines);

} // namespace cvx::compiler::browse::browseETree
