// LocalLabel: a code label inside one predicate. Before it is defined it chains the jumps that
// wait for it; defining it (x86Encoder's defineLocalLabel) patches them. An entity is made on
// demand when code needs the label's absolute address. A label and the jumps to it belong to one
// segment; its address may be taken from any segment.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <vector>

namespace cvx::cgen {

class ISegment;
struct TReferedEntity;

struct LocalLabel {
  enum class referenceKind : uint8_t { relative8 = 0, relative32 = 1, absolute = 2 };
  struct pendingReference {
    referenceKind kind;
    uint32_t position; // of the displacement field in the current segment
  };

  explicit LocalLabel(std::pmr::memory_resource* pool) : pending(pool) {}

  bool defined = false;
  uint32_t offset = 0;
  ISegment* segment = nullptr; // where it is defined, or where its pending jumps are
  std::pmr::vector<pendingReference> pending;
  TReferedEntity* entity = nullptr;
};

} // namespace cvx::cgen
