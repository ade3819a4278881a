// Build-time tool that writes the parser's automaton as code: every state a block that reads a
// token when it needs one and jumps on its terminal column, every rule a block that computes the
// reduced position, runs the rule's action, pops its symbols and jumps on the state below to the
// block that pushes the goto's target. It is compiled with the generated tables and reads them as
// the table-driven parse would (actionAt, gotoState), so the code does exactly what the tables
// say; the actions' bodies come from grammarActions.inc.
//   automatonTool <grammarActions.inc> <out grammarAutomaton.inc>
// The output is included into ParseSession::parse (parseDriver.cpp), which declares the names it
// uses and defines the labels it jumps to: syntaxError, overflow.
#include "cvxcgen/parser/grammarTableTypes.h"
#include "cvxcgen/parser/grammarTokens.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace cvx::cgen::parser::tables;

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "automatonTool: " << what << "\n";
  std::exit(1);
}

// The bodies of the rules' actions, by rule: grammarActions.inc holds one case per rule with an
// action, "case N: { // lhs", the body, and "} break;".
std::map<int, std::string> readActions(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  std::map<int, std::string> bodies;
  std::string line;
  int rule = -1;
  std::string body;
  while (std::getline(in, line)) {
    if (rule < 0) {
      if (line.rfind("case ", 0) == 0) {
        rule = std::stoi(line.substr(5));
        body.clear();
      }
      continue;
    }
    if (line == "} break;") {
      // An action's own break, continue or return would leave the block it is copied into.
      for (const char* word : {"break", "continue", "return", "goto"})
        if (body.find(word) != std::string::npos)
          fail("the action of rule " + std::to_string(rule) + " uses " + word);
      bodies[rule] = body;
      rule = -1;
      continue;
    }
    body += line + "\n";
  }
  if (rule >= 0) fail("unterminated action of rule " + std::to_string(rule));
  return bodies;
}

bool isRename(const RuleRow& r) {
  return r.length == 1 && !r.hasAction;
}

// Where the block of an action entry (or a state's default) jumps. An error needs no state: the
// state whose block runs is always the one on the stack's top entry, where recovery takes it.
std::string jumpFor(int entry) {
  if (entry > 0) return "goto shift_" + std::to_string(entry - 1) + ";";
  if (entry == explicitError || entry == 0) return "goto syntaxError;";
  const int rule = -entry - 1;
  if (rule == 0) return "return result_;";
  return "goto reduce_" + std::to_string(rule) + ";";
}

// The entry a state's default stands for: its rule, an error, or the accept.
int defaultEntry(const StateRow& row) {
  if (row.defaultAction > 0) return -row.defaultAction - 1;
  return row.defaultAction == -1 ? -1 : 0;
}

// The rules a state reduces: by a column, by its default, or at once.
std::vector<std::set<int>> rulesReducedByState() {
  std::vector<std::set<int>> reduced(stateCount);
  for (int s = 0; s < stateCount; ++s) {
    const StateRow& row = stateRows[s];
    if (row.takesDefaultAtOnce) {
      reduced[s].insert(row.defaultAction);
      continue;
    }
    for (int c = 0; c < terminalCount; ++c)
      if (const int entry = actionAt(s, c); entry < 0 && entry != explicitError && entry != -1)
        reduced[s].insert(-entry - 1);
    if (const int fallback = defaultEntry(row); fallback < -1) reduced[s].insert(-fallback - 1);
  }
  return reduced;
}

// The states that can lie below the right-hand side of each rule when it is reduced (for an
// empty rule, the state that reduces it): the goto after the reduction jumps on them only. The
// stack only ever holds paths of the automaton's transitions from state 0: shifts (the error
// token's too, which recovery takes) and the gotos taken from such states. The gotos depend on
// the sets themselves, so they are grown together until nothing changes; a goto of the tables
// that no reduction can take never counts as a transition.
std::vector<std::set<int>> statesBelowRules() {
  const std::vector<std::set<int>> reduced = rulesReducedByState();
  std::vector<std::set<int>> predecessors(stateCount);
  for (int s = 0; s < stateCount; ++s)
    for (int c = 0; c < terminalCount; ++c)
      if (const int entry = actionAt(s, c); entry > 0) predecessors[entry - 1].insert(s);
  std::vector<std::set<int>> below(ruleCount);
  for (bool changed = true; changed;) {
    changed = false;
    for (int q = 0; q < stateCount; ++q)
      for (int r : reduced[q]) {
        if (r == 0) continue; // the accept
        std::set<int> states{q};
        for (int i = 0; i < ruleRows[r].length; ++i) {
          std::set<int> next;
          for (int s : states) next.insert(predecessors[s].begin(), predecessors[s].end());
          states = std::move(next);
        }
        for (int s : states) {
          if (!below[r].insert(s).second) continue;
          changed = true;
          const int t = gotoState(s, ruleRows[r].lhs);
          if (t < 0) fail(std::string("no goto on ") + nonterminalNames[ruleRows[r].lhs]);
          predecessors[t].insert(s);
        }
      }
  }
  return below;
}

// Which symbols may have no position on the stack. A token shifted has its own, and an empty rule
// takes the lookahead's; the error token takes the last reduced entry's, which is the stack's
// bottom (no position) before the first reduction. A rule of one symbol passes its symbol's on,
// and a longer one is without a position only when its first and its last symbol are. Indexed
// as ruleSymbols: terminal columns, then terminalCount + nonterminal.
std::vector<bool> symbolsThatMayBeAbsent() {
  std::vector<bool> absent(terminalCount + nonterminalCount, false);
  absent[terminalColumn[cvx::cgen::parser::token::ERROR]] = true;
  for (bool changed = true; changed;) {
    changed = false;
    for (int r = 1; r < ruleCount; ++r) {
      const int count = ruleSymbolStart[r + 1] - ruleSymbolStart[r];
      if (count != ruleRows[r].length && !isRename(ruleRows[r]))
        fail("rule " + std::to_string(r) + " lists " + std::to_string(count) + " symbols");
      if (count == 0) continue; // an empty rule, or an added rename (which lists none)
      const int first = ruleSymbols[ruleSymbolStart[r]], last = ruleSymbols[ruleSymbolStart[r + 1] - 1];
      const int lhs = terminalCount + ruleRows[r].lhs;
      if (absent[first] && absent[last] && !absent[lhs]) {
        absent[lhs] = true;
        changed = true;
      }
    }
  }
  return absent;
}

// The jump of the goto after reducing a rule, on the state `below` it, which is one of `states`
// (none: the rule is reduced only in states that nothing enters, whose goto may go anywhere): the
// target of most of them as the default, the others' as cases, no switch when they all agree.
// `prefix` names the target's block.
void writeGotoSwitch(std::ostream& o, const std::string& below, int nonterminal, const std::set<int>& states,
                     const std::string& prefix, std::set<int>& targets) {
  std::map<int, std::vector<int>> byTarget;
  for (int s : states) byTarget[gotoState(s, nonterminal)].push_back(s);
  if (states.empty())
    for (int s = 0; s < stateCount; ++s)
      if (const int t = gotoState(s, nonterminal); t >= 0) byTarget[t].push_back(s);
  if (byTarget.empty()) fail(std::string("no goto on ") + nonterminalNames[nonterminal]);
  int common = byTarget.begin()->first;
  for (const auto& [t, from] : byTarget)
    if (from.size() > byTarget[common].size()) common = t;
  for (const auto& [t, from] : byTarget) targets.insert(t);
  if (byTarget.size() == 1) {
    o << "  goto " << prefix << common << ";\n";
    return;
  }
  o << "  switch (" << below << ") {\n";
  for (const auto& [t, from] : byTarget) {
    if (t == common) continue;
    for (int s : from) o << "  case " << s << ":\n";
    o << "    goto " << prefix << t << ";\n";
  }
  o << "  default:\n    goto " << prefix << common << ";\n  }\n";
}

void writeAutomaton(const std::map<int, std::string>& actions, const std::string& outPath) {
  std::ostringstream o;
  o << "// Generated by automatonTool from the parser tables; do not edit.\n";
  o << "goto state_0;\n";
  o << "// Resumes in `state` (after a recovery).\n";
  o << "dispatch:\n  switch (state) {\n";
  for (int s = 0; s < stateCount; ++s) o << "  case " << s << ": goto state_" << s << ";\n";
  o << "  default: __builtin_unreachable();\n  }\n";

  std::set<int> shiftTargets, pushTargets, pushOverTargets, replaceTargets, renameTargets, reducedRules;
  const std::vector<std::set<int>> below = statesBelowRules();
  const std::vector<bool> absent = symbolsThatMayBeAbsent();
  for (int s = 0; s < stateCount; ++s)
    for (int c = 0; c < terminalCount; ++c)
      if (const int entry = actionAt(s, c); entry > 0) shiftTargets.insert(entry - 1);
  for (int s = 0; s < stateCount; ++s) {
    const StateRow& row = stateRows[s];
    o << "state_" << s << ":\n";
    if (row.takesDefaultAtOnce) {
      reducedRules.insert(row.defaultAction);
      o << "  goto reduce_" << row.defaultAction << ";\n";
      continue;
    }
    const int fallback = defaultEntry(row);
    // The columns whose entry is not the default's, grouped by the jump they make.
    std::map<std::string, std::vector<int>> columns;
    for (int c = 0; c < terminalCount; ++c) {
      const int entry = actionAt(s, c);
      if (entry == 0) continue;
      if (entry < 0 && entry != explicitError && entry != -1) reducedRules.insert(-entry - 1);
      columns[jumpFor(entry)].push_back(c);
    }
    // A token without a column is an error in every state: the driver dispatches it on the
    // column after noLookahead (terminalCount), which keeps the switch's cases in one range.
    const std::string error = jumpFor(explicitError);
    if (fallback != 0) columns[error].push_back(terminalCount + 1);
    if (fallback < -1) reducedRules.insert(-fallback - 1);
    // Without a lookahead (noLookahead, a column of its own) the state reads one first, and a
    // shift comes in at read_s. The column read goes back to the state's one switch (no token has
    // the column noLookahead): a second copy of the switch made the automaton's code a fifth
    // larger and took more instructions, not fewer.
    o << "  switch (lookaheadColumn) {\n";
    o << "  case noLookahead:\n    goto read_" << s << ";\n";
    for (const auto& [jump, cs] : columns) {
      for (int c : cs) o << "  case " << c << ":\n";
      o << "    " << jump << "\n";
    }
    o << "  default:\n    " << jumpFor(fallback) << "\n  }\n";
    o << "read_" << s << ":\n";
    // Accepted without reading the end.
    if (row.defaultAction == -1 && row.hasNoActions) o << "  if (top != base) return result_;\n";
    o << "  stack_.setTop(top);\n  lookaheadColumn = readNext();\n  goto state_" << s << ";\n";
  }

  for (int r : reducedRules) {
    const RuleRow& rule = ruleRows[r];
    o << "reduce_" << r << ": { // " << nonterminalNames[rule.lhs] << "\n";
    if (isRename(rule)) {
      // The value and position stay where they are; only the state changes.
      writeGotoSwitch(o, "top[-1].state", rule.lhs, below[r], "renamed_", renameTargets);
      o << "}\n";
      continue;
    }
    const int k = rule.length;
    if (k >= 2) {
      // The tests of presence that the first and last symbols need.
      const bool first = absent[ruleSymbols[ruleSymbolStart[r]]];
      const bool last = absent[ruleSymbols[ruleSymbolStart[r + 1] - 1]];
      o << "  position = reducedPosition<" << (first ? "true" : "false") << ", " << (last ? "true" : "false")
        << ">(top, " << k << ");\n";
    } else {
      o << "  position = reducedPosition(top, " << k << ");\n";
    }
    o << "  rhs = top + " << 1 - k << ";\n";
    o << (k > 0 ? "  result = rhs->value;\n" : "  result = Value{};\n");
    if (rule.hasAction) {
      auto it = actions.find(r);
      if (it == actions.end()) fail("no action for rule " + std::to_string(r));
      o << "  {\n";
      // The positions that may be absent, for the cursors the action makes (cursorAt): bit 0 the
      // rule's own (absent only when its first and last symbols both may be), bit N its N-th
      // symbol's.
      if (it->second.find("mayLack") != std::string::npos) {
        if (k >= 64) fail("rule " + std::to_string(r) + " has too many symbols for its mask of positions");
        std::uint64_t mayLack = 0;
        for (int n = 1; n <= k; ++n)
          if (absent[ruleSymbols[ruleSymbolStart[r] + n - 1]]) mayLack |= std::uint64_t{1} << n;
        if (k > 0 && absent[ruleSymbols[ruleSymbolStart[r]]] &&
            absent[ruleSymbols[ruleSymbolStart[r + 1] - 1]])
          mayLack |= 1;
        o << "  constexpr std::uint64_t mayLack = " << mayLack << "u;\n";
      }
      o << it->second << "  }\n";
    }
    if (k > 1) o << "  top -= " << k << ";\n";
    // After popping, the pushed entry takes the place of one that was there: no room to test. A
    // rule of one symbol keeps its entry and its position (an action reads positions only) and
    // replaces the value and the state.
    if (k == 1)
      writeGotoSwitch(o, "top[-1].state", rule.lhs, below[r], "replaced_", replaceTargets);
    else if (k > 0)
      writeGotoSwitch(o, "top->state", rule.lhs, below[r], "pushedOver_", pushOverTargets);
    else
      writeGotoSwitch(o, "top->state", rule.lhs, below[r], "pushed_", pushTargets);
    o << "}\n";
  }
  for (int t : shiftTargets) {
    o << "shift_" << t << ":\n  if (top >= edge && !roomForOne()) goto overflow;\n  fill(*++top, " << t
      << ", Value(currentToken_), spanOf(*currentToken_));\n  ++shifts_;\n";
    // A state that reads is entered at its reading: the lookahead it would test was just taken
    // (and is set again by the reading).
    if (stateRows[t].takesDefaultAtOnce)
      o << "  lookaheadColumn = noLookahead;\n  goto state_" << t << ";\n";
    else
      o << "  goto read_" << t << ";\n";
  }
  for (int t : pushTargets)
    o << "pushed_" << t << ":\n  if (top >= edge && !roomForOne()) goto overflow;\n  fill(*++top, " << t
      << ", result, position);\n  lastReduced = top;\n  goto state_" << t << ";\n";
  for (int t : pushOverTargets)
    o << "pushedOver_" << t << ":\n  fill(*++top, " << t
      << ", result, position);\n  lastReduced = top;\n  goto state_" << t << ";\n";
  for (int t : replaceTargets)
    o << "replaced_" << t << ":\n  top->value = result;\n  top->state = " << t
      << ";\n  lastReduced = top;\n  goto state_" << t << ";\n";
  for (int t : renameTargets)
    o << "renamed_" << t << ":\n  top->state = " << t << ";\n  lastReduced = top;\n  goto state_" << t
      << ";\n";

  std::ofstream out(outPath);
  out << o.str();
  if (!out) fail("cannot write " + outPath);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: automatonTool <grammarActions.inc> <out grammarAutomaton.inc>\n";
    return 2;
  }
  writeAutomaton(readActions(argv[1]), argv[2]);
  return 0;
}
