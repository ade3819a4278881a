// Which pieces of an isle a reduction must look at again: a piece whose inputs have not changed
// since it was last reduced would be reduced to itself, so the reduction keeps it as it stands.
// The inputs are read from the change stamps of the meta-variables.
#pragma once

#include "cvxc/TypeAnalysis/typeConstraintIsle.h"

namespace cvx::compiler::reductionStamps {

using eTree::eTypeMetaVariableInfo;
using typeConstraintIsle::oneof;

// The variable was last reduced to itself (unbound, kept in the isle) and has not changed since.
bool isSettledVariable(const eTypeMetaVariableInfo* variable);
// Records that the variable was just reduced to itself, when nothing but its own stamp can
// change that outcome: no tests (they read the named terms) and bounds without meta-variables.
void noteReducedVariable(eTypeMetaVariableInfo* variable);
// The one-of's candidates were last filtered to this list and nothing the filter read has changed.
bool isSettledOneof(const oneof& o);
// Records the filter's reads on a one-of whose candidates were just filtered, when they can be
// told from stamps: every meta-variable its types reach, none with tests or with meta-variables in
// its bounds, and no open argument list.
void noteFilteredOneof(oneof& o);
// The type reads nothing that changes: no meta-variable, and only argument lists fixed for good.
bool isFixedType(const eTree::eTypeExpression* type);

} // namespace cvx::compiler::reductionStamps
