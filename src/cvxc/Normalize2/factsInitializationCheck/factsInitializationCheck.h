// The facts initialisation check, run last in the second normalisation: every single fact and
// fact variable of a class implementation must get its value before anything reads it. Class
// facts are given theirs by the class facts initializer, object facts by the object facts
// initializer or by every constructor. Reports c309, c310, c211 and c657; may put the fact
// variables of an initializer clause into an order in which each follows those it reads.
#pragma once

#include "cvxc/eTree/eTreeForward.h"

namespace cvx::compiler::factsInitializationCheck {

// Checks every class implementation of the unit; does nothing unless `implementationsRun` (the
// run of the phases over the class implementations).
void check_eCompilationUnit(eTree::eCompilationUnit* unit, bool implementationsRun);

} // namespace cvx::compiler::factsInitializationCheck
