// Last-call marking: every call of a member in a last position of a clause body is marked as a
// final call (no backtrack point made earlier in the body can still exist there) or as a tail
// call. A shared term reached from last positions that disagree gets a copy for the other case.
// Runs only while final-call optimisation is on.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::tailCallAnalysis {

// Marks the last calls of every clause of the unit; does nothing while final-call optimisation
// is off.
void tailCallAnalyze(eTree::eCompilationUnit* unit);

// Last-call marking of one family at a time, inside a walk over the unit's families that another
// pass makes (term optimisation's), so that each family is marked while it is still in cache. The
// caller checks that final-call optimisation is on. A family whose marking meets a term that cannot
// be in a last position is left unmarked and marking stops there: `finish` then marks the unit in
// a walk of its own, as when the two passes run one after the other, so the internal error is
// reported after everything the other pass reports (a family marked already is marked again the
// same way, which changes nothing).
class familyMarking {
public:
  // The family with its last calls marked (the family itself when no clause changed); the family
  // as it came once marking has stopped. A clauseFamilyRewrite over a familyMarking.
  static eTree::eClauseFamily next(void* marking, eTree::eClauseFamily family);
  // Marks the families that `next` left, if any; does nothing when it marked them all.
  void finish(eTree::eCompilationUnit* unit);

private:
  // Marking met a family it could not mark.
  bool stopped_ = false;
};

// The clause with its last calls marked: the same clause object unless a shared term had to be
// copied for one of its last positions.
const eTree::eClause* _tca_clause(const eTree::eClause* clause);

} // namespace cvx::compiler::tailCallAnalysis
