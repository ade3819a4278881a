// The two value types of mode and binding analysis that term information stores: the cut mode
// of a term (for each of five outcomes, the cursor where it can arise, if any) and the map of
// variables seen by binding analysis with their binding states.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTreeCommon.h"

#include <array>
#include <optional>

namespace cvx::compiler::cutMode {

// nocursor (empty) or cursor.
using cursorOpt = std::optional<basicTypes::cursor>;

// One field for each outcome: fail before cut, fail after cut, succeed before cut, succeed after
// cut, backtrack. F is what a field holds of its outcome.
template <class F> struct outcomeFields {
  F FailPreCut{};
  F FailPostCut{};
  F SucceedPreCut{};
  F SucceedPostCut{};
  F Backtrack{};
  friend bool operator==(const outcomeFields&, const outcomeFields&) = default;
};
// For each outcome, the cursor where it can arise, if it can.
using mode = outcomeFields<cursorOpt>;

// Which outcomes a mode has, without the cursors where they arise: one bit per field of `mode`.
// Most questions asked of a mode are of this kind; a byte answers them.
struct outcomes {
  enum field : std::uint8_t {
    FailPreCut = 1,
    FailPostCut = 2,
    SucceedPreCut = 4,
    SucceedPostCut = 8,
    Backtrack = 16,
  };
  static constexpr std::uint8_t all = 31;
  std::uint8_t bits = 0;
  bool has(field f) const { return (bits & f) != 0; }
  void clear(field f) { bits = static_cast<std::uint8_t>(bits & ~f); }
  friend bool operator==(outcomes, outcomes) = default;
};

inline outcomes outcomesOf(const mode& m) {
  return outcomes{static_cast<std::uint8_t>(
      (m.FailPreCut ? outcomes::FailPreCut : 0) | (m.FailPostCut ? outcomes::FailPostCut : 0) |
      (m.SucceedPreCut ? outcomes::SucceedPreCut : 0) | (m.SucceedPostCut ? outcomes::SucceedPostCut : 0) |
      (m.Backtrack ? outcomes::Backtrack : 0))};
}

} // namespace cvx::compiler::cutMode

namespace cvx::compiler::bindAnalysisSeenMap {

// Variable names with their binding states: a persistent balanced tree in region memory, ordered
// by the names' texts (never by addresses), and the names set since, newest first, not yet in the
// tree; the empty map is the shared constant `empty`. Maps are values: operations
// (BindAnalysis/bindAnalysisSeenMap.h) build new nodes and cells and share the rest.
struct seenNode;
struct seenCell;
struct seen {
  const seenNode* root = nullptr;
  const seenCell* recent = nullptr;
  std::uint32_t count = 0; // number of names
  friend bool operator==(const seen& a, const seen& b) { return a.root == b.root && a.recent == b.recent; }
};
inline constexpr seen empty{};

} // namespace cvx::compiler::bindAnalysisSeenMap
