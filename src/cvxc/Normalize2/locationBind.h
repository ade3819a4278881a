// Location binding: a bind of an output argument to a plain clause variable is turned around and
// moved to the front of its conjunction, and the variable is given the argument's place to live
// in, so that it holds the output from the start. Only conjunctions, disjunctions, case branches
// and shared sub-terms are walked; every other goal stays as it is. One object serves one clause.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <unordered_set>

namespace cvx::compiler {

using namespace eTree;

class locationBind {
public:
  // The clause with the output binds of its body moved; head and result are left alone.
  static const eClause* _bindLocations(const eClause* clause);

private:
  explicit locationBind(eClauseInfo& clause) : clause_(clause) {}

  // The binds taken out of a term, and what remains of it; noterm for none.
  struct split {
    const eTerm* binds;
    const eTerm* rest;
  };
  const eTerm* _bindLocations1(const eTerm* term);
  split bindLocations_split(const eTerm* term);
  eList<eCaseMatch> _bindLocations_cases(eList<eCaseMatch> cases);
  // The output-argument rule; nullptr when it does not apply.
  const eTerm* turnedOutputBind(const eTerm* bind);
  const eTerm* join(const eTerm* first, const eTerm* second);

  eClauseInfo& clause_;
  // Shared sub-terms already entered, registered before their term is walked.
  std::unordered_set<const eTermReferenceInfo*> termreference_store_;
};

} // namespace cvx::compiler
