// The state of one semantic-tree walk of phase 17, shared by the scope walk and the member
// writers: the browse stream every record goes to, the unit and the class implementation being
// written, and while a clause is written its information, its predicate and the way to THIS.
// Reset by browseETree::clear.
#pragma once

#include "cvxc/browse/browseStream.h"
#include "cvxc/eTree/eTreeForward.h"

#include <optional>
#include <stdexcept>

namespace cvx::compiler::browse::browseETree {

struct walkState {
  browseStream* stream = nullptr;
  eTree::eCompilationUnit* unit = nullptr;
  eTree::eClassImplementation* implementation = nullptr;
  // Set only while one clause is written.
  eTree::eClauseInfo* clause = nullptr;
  const eTree::ePredicateInfo* clausePredicate = nullptr;
  std::optional<browseInfoSerialize::varAccessWay> thisAccessWay;
};

walkState& state();

// A member record failed to start (already reported as c090): the scope's remaining members are
// left out; its extra information and dependencies are still written.
class writingBrowseInfo_exception : public std::runtime_error {
public:
  writingBrowseInfo_exception() : std::runtime_error("Error on writing browse information") {}
};

} // namespace cvx::compiler::browse::browseETree
