// Address ranges: the back end's call-back and the completion of variables' ranges.
#include "cvxc/eTree/ClauseInfo/eAddressRange.h"

#include "cvxc/eTree/eInfoDump.h"
#include "runtimeCore/coreError.h"

namespace cvx::compiler::eTree {

// Keeps code intervals as a linked list, newest first, plus at most one interval still open.
// Offsets arrive through set, and updateVariableCodeIntervals completes a variable's list against
// its clause's range. The functions share intervals_ and currentStart_, where noOpenInterval means
// that nothing is open.
eAddressRange* eAddressRange::_new() {
  return currentRegion().make<eAddressRange>();
}

void eAddressRange::addCodeInterval(const codeInterval& interval) {
  intervals_ = holderRegion().make<cell>(cell{interval, intervals_});
}

std::optional<eAddressRange::codeInterval> eAddressRange::_tryRemoveLastCodeInterval() {
  if (!intervals_) return std::nullopt;
  const codeInterval newest = intervals_->interval;
  intervals_ = intervals_->next;
  return newest;
}

void eAddressRange::set(codeOffset offset, std::uint32_t kind) {
  switch (static_cast<startOrEndKind>(kind)) {
  case startOrEndKind::startkind:
    if (isOpenedCurrentCodeInterval()) {
      // Nothing lies between the open start and this one: keep the interval open as it is
      // rather than record an inverted one (or compute 0 - 1).
      if (offset == currentStart_) return;
      if (offset == 0) runtime::raiseCoreError(runtime::ErrorCode::integerOverflow);
      // Interval ends are inclusive: a start at 32 while 16 is open records 16 to 31 and leaves 32
      // open.
      addCodeInterval(codeInterval{currentStart_, offset - 1});
    }
    currentStart_ = offset;
    break;
  case startOrEndKind::endkind:
    if (isOpenedCurrentCodeInterval()) {
      addCodeInterval(codeInterval{currentStart_, offset});
      currentStart_ = noOpenInterval;
    } else if (intervals_) {
      // With nothing open, a further end replaces the newest interval's end, whether that moves it
      // forward or back; with no interval at all it is ignored.
      intervals_->interval.end = offset;
    }
    break;
  case startOrEndKind::preliminaryendkind:
    preliminaryEnd_ = offset;
    break;
  case startOrEndKind::localsubroutinesstartkind:
    localSubroutinesStart_ = offset;
    break;
  }
}

std::optional<eAddressRange::codeInterval> eAddressRange::_tryGetLastCodeInterval() const {
  if (isOpenedCurrentCodeInterval() || !intervals_) return std::nullopt;
  return intervals_->interval;
}

void eAddressRange::getCodeIntervalStartAndEnd_nd(eYield<codeOffset, codeOffset> yield) const {
  for (const cell* c = intervals_; c; c = c->next)
    if (!yield(c->interval.start, c->interval.end)) return;
}

// Walks to the last cell, so intervals_ must not be empty. With clauseStart 0 and an oldest
// interval of 16 to 40, a true flag adds 0 to 16 as a separate interval, while a false flag
// stretches the old one to 0 to 40.
void eAddressRange::updateFirstInterval(codeOffset clauseStart, bool flag) {
  cell* oldest = intervals_;
  while (oldest->next) oldest = oldest->next;
  if (flag && clauseStart < oldest->interval.start) {
    oldest->next =
        holderRegion().make<cell>(cell{codeInterval{clauseStart, oldest->interval.start}, nullptr});
  } else {
    oldest->interval.start = clauseStart;
  }
}

void eAddressRange::updateOrSetCodeIntervalForHeadVariable(const codeInterval& clause, bool flag) {
  if (intervals_) {
    // The open interval must be recorded before currentStart_ is reset below, or its range would
    // be lost.
    if (isOpenedCurrentCodeInterval()) addCodeInterval(codeInterval{currentStart_, clause.end});
    updateFirstInterval(clause.start, flag);
  } else {
    addCodeInterval(clause);
  }
  currentStart_ = noOpenInterval;
}

void eAddressRange::updateVariableCodeIntervals(const codeInterval& clause, std::optional<bool> headFlag,
                                                std::optional<codeOffset> endVisibility) {
  if (endVisibility) {
    codeInterval made{clause.start, *endVisibility};
    // The newest interval is taken off and put back with its start kept and its end replaced; an
    // open start counts only when no interval was recorded.
    if (auto newest = _tryRemoveLastCodeInterval())
      made.start = newest->start;
    else if (isOpenedCurrentCodeInterval())
      made.start = currentStart_;
    addCodeInterval(made);
    if (headFlag) updateOrSetCodeIntervalForHeadVariable(clause, *headFlag);
    return;
  }
  if (headFlag) {
    updateOrSetCodeIntervalForHeadVariable(clause, *headFlag);
    return;
  }
  // A closed newest interval is left alone; an open one ends with the clause, and a variable
  // without any range gets the whole clause.
  if (_tryGetLastCodeInterval()) return;
  if (isOpenedCurrentCodeInterval()) {
    set(clause.end, static_cast<std::uint32_t>(startOrEndKind::endkind));
  } else if (!isAddressInfoPresent()) {
    addCodeInterval(clause);
  }
}

} // namespace cvx::compiler::eTree
