// The back end's section, constant-data allocator, entity and object-file types, declared for the
// headers of code and data generation that only pass them by pointer or reference (their
// definitions are in cvxcgen/backend: segment.h, termPool.h, referedEntity.h, objectFile.h).
#pragma once

namespace cvx::cgen {
class ISegment;
class readOnlyDataAllocator_interface;
struct TReferedEntity;
class ObjectFile;
struct sectionKind;
} // namespace cvx::cgen
