// The matching machine: runs a compiled pattern over a text in one pass, all alternatives side
// by side (a thread per program position), so that its time grows with the text's length times
// the program's size and never explodes on nested repetitions. The earliest start wins; among
// the matches from one start, the one the pattern prefers (greedy or lazy quantifiers, earlier
// alternatives first).
#pragma once

#include "cvxedit/core/regexProgram.h"

#include <string_view>
#include <vector>

namespace cvx::edit::regex {

enum class RunResult { found, notFound, tooMuchWork };

class Machine {
public:
  explicit Machine(const Program& program);

  // Tries start offsets firstStart..lastStart (0-based, within the text, firstStart <= lastStart)
  // in order and stops at the first that matches. The capture slots of the match, -1 for a group
  // that took no part, are in captures(). Each call may take at most `budget` steps.
  RunResult search(std::u16string_view text, int firstStart, int lastStart, long long& budget);
  const std::vector<int>& captures() const { return captures_; }

private:
  struct ThreadList {
    std::vector<int> pcs;
    std::vector<int> slots; // slotCount per entry of pcs
    std::vector<int> mark;  // the stamp of the round in which a pc was added
    int stamp = 0;          // one per text position the list was filled for
  };

  void reset(ThreadList& list);
  void add(ThreadList& list, int pc, std::u16string_view text, int pos, long long& budget);
  bool holds(Op op, std::u16string_view text, int pos) const;
  bool consumes(const Instruction& in, char16_t c) const;

  const Program& program_;
  int slotCount_;
  ThreadList lists_[2];
  int stamps_ = 0;
  std::vector<int> working_;
  struct StackEntry {
    int pc; // -1: restore working_[slot] to value
    int slot;
    int value;
  };
  std::vector<StackEntry> stack_;
  std::vector<int> captures_;
};

} // namespace cvx::edit::regex
