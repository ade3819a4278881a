// The tree tools and information classes that the sources of phase 6 use.
#pragma once

#include "cvxc/BindAnalysis/bindAnalysisClause.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxc/eTree/variableInfo/variableInfo_deb.h"

#include <span>
#include <vector>

namespace cvx::compiler::bindAnalysis {

// Turns the argument buffers into the term lists that the tree nodes take, and gives the tail of
// such a list. Both forms of termList pass mkList a span over the buffer's pointers, in order; the
// terms themselves are not copied.
inline eList<eTerm> termList(const std::vector<const eTerm*>& terms) {
  return mkList<eTerm>(std::span<const eTerm* const>(terms));
}
inline eList<eTerm> termList(const boundTermList& terms) {
  return mkList<eTerm>(std::span<const eTerm* const>(terms.begin(), terms.size()));
}

// The tail is a view into the same items: for a list of 3 it starts at the second term and has
// size 2. The list must hold at least one term, since an empty one has no first item to step over
// and no count to take one from.
inline eList<eTerm> rest(eList<eTerm> terms) {
  return eList<eTerm>{terms.items + 1, terms.size() - 1};
}

} // namespace cvx::compiler::bindAnalysis
