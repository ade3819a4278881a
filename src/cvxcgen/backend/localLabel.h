// LocalLabel: a code label inside one predicate. Before it is defined it chains the jumps that
// wait for it; defining it (x86Encoder's defineLocalLabel) patches them. An entity is made on
// demand when code needs the label's absolute address. A label and the jumps to it belong to one
// segment; its address may be taken from any segment.
#pragma once

#include <cstddef>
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

  // How the predicate being translated reaches the label, found by the translation driver before
  // it translates (kept here, not in tables keyed by label, as it is asked at every jump).
  bool reachedBySimpleJump = false;   // a jmp or a one-jump comparison
  bool reachedWithAllSpilled = false; // any other jump, or a local subroutine's entry
  uint32_t factsScan = 0;             // the driver's walk that set these facts; 0 for none
  std::size_t lastReference = 0;      // index of the last record naming it; 0 for none
  // Where the driver translating the predicate keeps what holds at the label (the operand stack's
  // layout, the registers' knowledge): the index in its table, valid while `stateOwner` is that
  // driver's number (a label is recycled for later predicates; no driver is number 0).
  uint32_t stateOwner = 0;
  uint32_t stateIndex = 0;
};

} // namespace cvx::cgen
