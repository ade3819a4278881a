// The clauses regions: phase 3 translates the clauses of each class implementation into a region
// of the implementation's own, and what the later phases make lazily for those clauses goes there
// too (an object's lazy parts go where it lives). When the phases run one implementation at a
// time, the region is given back as soon as the implementation's phases are done, so that the
// clause forms of only one implementation stay; otherwise the regions end with the file.
// An implementation's clauses take some kilobytes, and thousands of implementations may hold theirs
// at once: the regions take pieces of one pool (eRegionPool.h), so that they share pages instead
// of each leaving the rest of a chunk of its own unused, and a region given back leaves its pieces
// to the next ones.
#pragma once

#include "cvxc/eTree/eRegion.h"

#include <cstddef>

namespace cvx::compiler::eTree {

// A new clauses region for `implementation`, which must have none yet. The caller makes it
// current while it translates the implementation's clauses.
eRegion& makeClausesRegion(const void* implementation);
// The clauses region of `implementation`, or nullptr when it has none (any more).
eRegion* clausesRegionOf(const void* implementation);
// Gives the clauses region of `implementation` back to the system, unless an object of it was
// entered where something that outlives the implementation reads it (noteOutlivesImplementation):
// then it stays to the end of the file. Nothing when it has none.
void releaseClausesRegion(const void* implementation);
// Gives every clauses region back (the end of the file).
void releaseAllClausesRegions();
// The clauses region whose memory holds `address`, or nullptr.
eRegion* clausesRegionContaining(const void* address);
// The bytes of memory the clauses regions that live hold (for tests and statistics).
std::size_t clausesRegionsBytes();

} // namespace cvx::compiler::eTree
