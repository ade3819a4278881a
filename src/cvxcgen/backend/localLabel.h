// LocalLabel: a code label inside one predicate. Before it is defined it chains the jumps that
// wait for it; defining it (x86Encoder's defineLocalLabel) patches them. An entity is made on
// demand when code needs the label's absolute address.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <vector>

namespace cvx::cgen {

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
  std::pmr::vector<pendingReference> pending;
  TReferedEntity* entity = nullptr;
};

} // namespace cvx::cgen
