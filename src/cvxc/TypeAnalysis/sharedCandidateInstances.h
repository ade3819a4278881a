// The candidate instances of a named term, shared between the uses of one candidate list while
// type analysis runs: a list whose every candidate is its declaration's own type (nothing
// substituted, no type variable of its own) is made once per list and region and given to each
// later use of that list. Instances are never written after they are made, so sharing them
// changes nothing but the memory they take.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <cstdint>

namespace cvx::compiler::sharedCandidateInstances {

// Shares while it lives (one run of the phase; an inner scope shares the outer one's lists);
// without one, every use makes its own instances. The lists made in the file region or the run
// region stay for the next scopes until that region is released: the runs of the phase over the
// class implementations of a file, one after the other, share them. Lists of any other region (a
// clauses region) end with their scope.
class sharingScope {
public:
  sharingScope();
  ~sharingScope();
  sharingScope(const sharingScope&) = delete;
  sharingScope& operator=(const sharingScope&) = delete;

private:
  bool owns_;
};

// The term's instances: its own when cached already, else a shared list made for an equal list
// of candidates, else the list made now (kept for sharing when it qualifies).
eTree::eList<eTree::memberAndTypeInstance> instancesOf(eTree::eNamedTermInfo& name);

// The instances as instancesOf gives them, with a number for what they are: the candidates of one
// candidate list of the file region or the run region, each instance its declaration's own type.
// No other list gets the number, so it stands for the same instance types. 0 for any other list
// (a term's own, one with instances made for the use, one outside a scope, a single candidate).
// `candidates` numbers the candidate list itself (its declarations and substitutions, whatever
// the instances made for this use): the same for every list of several candidates of the file
// region or the run region that `number` would be, given with instances made for the use too.
struct numberedInstances {
  eTree::eList<eTree::memberAndTypeInstance> list;
  std::uint32_t number = 0;
  std::uint32_t candidates = 0;
};
numberedInstances numberedInstancesOf(eTree::eNamedTermInfo& name);

} // namespace cvx::compiler::sharedCandidateInstances
