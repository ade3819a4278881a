// The two value types of mode and binding analysis that term information stores: the cut mode
// of a term (for each of five outcomes, the cursor where it can arise, if any) and the map of
// variables seen by binding analysis with their binding states.
#pragma once

#include "cvxc/compiler/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTreeCommon.h"

#include <array>
#include <optional>

namespace cvx::compiler::cutMode {

// nocursor (empty) or cursor.
using cursorOpt = std::optional<basicTypes::cursor>;

// Fail before cut, fail after cut, succeed before cut, succeed after cut, backtrack.
struct mode {
  cursorOpt FailPreCut;
  cursorOpt FailPostCut;
  cursorOpt SucceedPreCut;
  cursorOpt SucceedPostCut;
  cursorOpt Backtrack;
  friend bool operator==(const mode&, const mode&) = default;
};

} // namespace cvx::compiler::cutMode

namespace cvx::compiler::bindAnalysisSeenMap {

// Variable names with their binding states: a persistent balanced tree in region memory, ordered
// by the names' texts (never by addresses); the empty map is the shared constant `empty`. Maps
// are values: operations (BindAnalysis/bindAnalysisSeenMap.h) build new nodes and share the rest.
struct seenNode;
struct seen {
  const seenNode* root = nullptr;
  std::uint32_t count = 0; // number of names
  friend bool operator==(const seen& a, const seen& b) { return a.root == b.root; }
};
inline constexpr seen empty{};

} // namespace cvx::compiler::bindAnalysisSeenMap
