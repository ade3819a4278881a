// The matching machine (see regexMachine.h). Threads of one list are kept in priority order;
// a program position is added to a list at most once per text position, which also stops loops
// of empty repetitions.
#include "cvxedit/core/regexMachine.h"

#include "platform/charClass.h"

namespace cvx::edit::regex {

Machine::Machine(const Program& program) : program_(program), slotCount_(program.slotCount()) {
  for (ThreadList& l : lists_) l.mark.assign(program.code.size(), -1);
}

bool Machine::holds(Op op, std::u16string_view text, int pos) const {
  int size = static_cast<int>(text.size());
  switch (op) {
  case Op::lineStart:
    return pos == 0 || text[pos - 1] == u'\n';
  case Op::lineEnd:
    return pos == size || text[pos] == u'\n';
  case Op::wordBoundary:
  case Op::notWordBoundary: {
    bool before = pos > 0 && isWordUnit(text[pos - 1]);
    bool after = pos < size && isWordUnit(text[pos]);
    return (before != after) == (op == Op::wordBoundary);
  }
  default:
    return false;
  }
}

bool Machine::consumes(const Instruction& in, char16_t c) const {
  switch (in.op) {
  case Op::unit:
    if (c == in.a || c == in.b) return true;
    // Ignoring case, units whose case forms meet (such as title-case letters) also match.
    return program_.ignoreCase && (platform::charUpper(c) == platform::charUpper(in.a) ||
                                   platform::charLower(c) == platform::charLower(in.a));
  case Op::any:
    return c != u'\n';
  case Op::set:
    return unitInSet(program_.sets[in.x], c, program_.ignoreCase);
  default:
    return false;
  }
}

// Follows jumps, splits, saves and assertions from pc at pos, adding the consuming positions
// (and the match) reached to the list with the working capture slots.
void Machine::add(ThreadList& list, int pc, std::u16string_view text, int pos, long long& budget) {
  stack_.clear();
  stack_.push_back({pc, 0, 0});
  while (!stack_.empty()) {
    StackEntry e = stack_.back();
    stack_.pop_back();
    if (e.pc < 0) {
      working_[e.slot] = e.value;
      continue;
    }
    if (list.mark[e.pc] == list.stamp) continue;
    list.mark[e.pc] = list.stamp;
    --budget;
    const Instruction& in = program_.code[e.pc];
    switch (in.op) {
    case Op::jump:
      stack_.push_back({in.x, 0, 0});
      break;
    case Op::split:
      stack_.push_back({in.y, 0, 0});
      stack_.push_back({in.x, 0, 0});
      break;
    case Op::save:
      stack_.push_back({-1, in.x, working_[in.x]});
      working_[in.x] = pos;
      stack_.push_back({e.pc + 1, 0, 0});
      break;
    case Op::lineStart:
    case Op::lineEnd:
    case Op::wordBoundary:
    case Op::notWordBoundary:
      if (holds(in.op, text, pos)) stack_.push_back({e.pc + 1, 0, 0});
      break;
    default:
      list.pcs.push_back(e.pc);
      list.slots.insert(list.slots.end(), working_.begin(), working_.end());
      break;
    }
  }
}

void Machine::reset(ThreadList& list) {
  list.pcs.clear();
  list.slots.clear();
  list.stamp = ++stamps_;
}

RunResult Machine::search(std::u16string_view text, int firstStart, int lastStart, long long& budget) {
  int size = static_cast<int>(text.size());
  ThreadList* current = &lists_[0];
  ThreadList* next = &lists_[1];
  reset(*current);
  bool matched = false;
  captures_.assign(slotCount_, -1);
  for (int pos = firstStart; pos <= size; ++pos) {
    // The threads carried over were added for this position; a fresh start joins them with the
    // lowest priority.
    if (!matched && pos <= lastStart) {
      working_.assign(slotCount_, -1);
      add(*current, 0, text, pos, budget);
    }
    if (current->pcs.empty()) {
      if (matched || pos >= lastStart) break;
      reset(*current);
      continue;
    }
    reset(*next);
    for (std::size_t t = 0; t < current->pcs.size(); ++t) {
      if (--budget < 0) return RunResult::tooMuchWork;
      const Instruction& in = program_.code[current->pcs[t]];
      const int* slots = current->slots.data() + t * slotCount_;
      if (in.op == Op::match) {
        captures_.assign(slots, slots + slotCount_);
        matched = true;
        break; // the threads after this one have lower priority
      }
      if (pos < size && consumes(in, text[pos])) {
        working_.assign(slots, slots + slotCount_);
        add(*next, current->pcs[t] + 1, text, pos + 1, budget);
      }
    }
    if (budget < 0) return RunResult::tooMuchWork;
    std::swap(current, next);
  }
  return matched ? RunResult::found : RunResult::notFound;
}

} // namespace cvx::edit::regex
