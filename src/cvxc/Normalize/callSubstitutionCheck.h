// A look over a clause body, before the call-substitution walk of late normalisation, for anything
// that walk would change: most bodies call with plain arguments only, and for those the walk
// gives back the body as it was, having built nothing and changed nothing.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::callSubstitutionCheck {

using namespace eTree;

// False only when the clause pass of call substitution would give back `body` itself and leave
// every information object as it is. True wherever it might not: a call argument that generates
// code or is a functor term (outside a fact operation), a box, unbox or conversion of a call, a
// foreach, a findall whose template is not a variable, a shared sub-term or a literal holding
// terms. Kinds it has no rule for are looked through: each term nested in them is a goal.
bool mayRewrite(const eTerm* body);

} // namespace cvx::compiler::callSubstitutionCheck
