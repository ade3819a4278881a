// The back end's section, constant-data allocator and entity types, declared for the headers of
// code and data generation that only pass them by pointer or reference (their definitions are in
// cvxcgen/backend: segment.h, termPool.h, referedEntity.h).
#pragma once

namespace cvx::cgen {
class ISegment;
class readOnlyDataAllocator_interface;
struct TReferedEntity;
} // namespace cvx::cgen
