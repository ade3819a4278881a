// The row types of the generated parser tables (grammarTables.inc): the parser's driver and the
// build-time writer of its direct-coded automaton (automatonTool) read the same tables through
// them.
#pragma once

#include <cstdint>

namespace cvx::cgen::parser::tables {

// An entry of a packed table: its value belongs to the row `owner` (see grammarTool).
struct PackedEntry {
  std::int16_t owner;
  std::int16_t value;
};

// What the driver asks of a state before it looks at a token.
struct StateRow {
  std::uint16_t actionBase;   // where its action row starts in actionEntries
  std::int16_t defaultAction; // a rule to reduce, 0 error, -1 accept
  bool takesDefaultAtOnce;    // reduces its default without reading a token
  bool hasNoActions;          // no token has an action of its own
};

struct RuleRow {
  std::int16_t lhs;    // the nonterminal it reduces to
  std::uint8_t length; // symbols on its right-hand side
  bool hasAction;      // whether the rule has an action of its own
};

#include "cvxcgen/parser/grammarTables.inc"

// The value of an action entry that marks an explicit syntax error (a token the state refuses
// before reducing anything).
constexpr std::int16_t explicitError = -32768;

// The action of a state on a terminal column: 0 for the state's default; v > 0 shifts to state
// v - 1, v < 0 reduces rule -v - 1 (rule 0: accept), explicitError.
constexpr int actionAt(int state, int column) {
  const PackedEntry& e = actionEntries[stateRows[state].actionBase + column];
  return e.owner == state ? e.value : 0;
}

// The state entered by a nonterminal from `state`.
constexpr int gotoState(int state, int nonterminal) {
  const PackedEntry& e = gotoEntries[gotoBase[nonterminal] + state];
  return e.owner == nonterminal ? e.value : gotoDefault[nonterminal];
}

} // namespace cvx::cgen::parser::tables
