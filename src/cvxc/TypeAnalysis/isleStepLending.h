// A list of the search's working isle lent to one step, and how the step's result gives it back.
// The step works in the lent array and notes in its journal what it overwrites: undoing the step
// costs what it wrote. A step whose result no longer reads the lent array (it copied the pieces
// out, for a long write or once the journal was full) gives the list back at once and keeps what
// turns its result back into the list instead: a lent array kept for the undo of every level of a
// deep search would hold a whole list per level.
#pragma once

#include "cvxc/TypeAnalysis/listRestore.h"
#include "cvxc/TypeAnalysis/settledRuns.h"
#include "cvxc/TypeAnalysis/twoEndedList.h"

#include <optional>
#include <utility>

namespace cvx::compiler::isleStepLending {

template <class T> class stepLending {
public:
  using list = twoEnded::list<T, true>;
  // Takes the list, which is left empty.
  explicit stepLending(list& lent) : lending_(lent) {}
  // The step's list: the lent pieces, in the lent array.
  list borrower() const { return lending_.borrower(); }
  // Once the step's result (a working isle) is known: keeps the lending while the result's list
  // reads the lent array, else gives the list back and keeps the difference. The runs are those
  // of the lent list and of the result's, which shorten the comparison.
  template <class Same>
  void settle(const list& result, const typeConstraintIsle::runList& lentRuns,
              const typeConstraintIsle::runList& resultRuns, Same same) {
    if (lending_.isReadBy(result)) return;
    const list lent = lending_.giveBack();
    settledRuns::sharedRuns shared(lent, lentRuns, result, resultRuns);
    restore_ = listRestore::restoreOf(lent, result, same, shared);
  }
  // Puts the lent list back in place of the result's, which the deeper search left as the step
  // made it.
  void takeBack(list& current) {
    if (restore_) return listRestore::apply(current, *restore_);
    current = {};
    current = lending_.giveBack();
  }

private:
  twoEnded::lending<T> lending_;
  std::optional<listRestore::restore<T>> restore_;
};

} // namespace cvx::compiler::isleStepLending
