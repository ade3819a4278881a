// The state of one semantic-tree walk of phase 17, shared by the scope walk and the member
// writers: the browse stream every record goes to, the unit and the class implementation being
// written. Reset by browseETree::clear.
#pragma once

#include "cvxc/browse/browseStream.h"

#include <stdexcept>

namespace cvx::compiler::eTree {
class eCompilationUnit;
class eClassImplementation;
} // namespace cvx::compiler::eTree

namespace cvx::compiler::browse::browseETree {

struct walkState {
  browseStream* stream = nullptr;
  eTree::eCompilationUnit* unit = nullptr;
  eTree::eClassImplementation* implementation = nullptr;
};

walkState& state();

// A member record failed to start (already reported as c090): the scope's remaining members are
// left out; its extra information and dependencies are still written.
class writingBrowseInfo_exception : public std::runtime_error {
public:
  writingBrowseInfo_exception() : std::runtime_error("Error on writing browse information") {}
};

} // namespace cvx::compiler::browse::browseETree
