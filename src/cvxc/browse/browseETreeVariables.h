// The variable records of a clause whose code range generation reported: THIS first, then the
// clause's variables and its deleted variables in the order they were made. A variable gets up to
// four records, each for its own code ranges: while it is a field of a just-matched functor term,
// its own, while it is still reached through the clause head, and during a final call.
#pragma once

#include "cvxc/browseInfoSerialize/browseRecord/fileInfoTypes.h"
#include "cvxc/eTree/eTree.h"

#include <vector>

namespace cvx::compiler::browse::browseETree {

// The records of the clause being written (state().clause), whose code is `code` (first and last
// offset); `head` are its head arguments.
void flush_clauseVariableAll(const browseInfoSerialize::addressRange& code, eTree::eList<eTree::eTerm> head);

// The address ranges of a variable's completed code intervals, newest first. An interval's end is
// the offset after its code, except for the first interval (in this order) that is longer than one
// byte when the variable is to stay visible at the clause's end (that request is used up).
std::vector<browseInfoSerialize::addressRange> _getVariableAddressRange_list(eTree::variableInfo_deb& debug);

} // namespace cvx::compiler::browse::browseETree
