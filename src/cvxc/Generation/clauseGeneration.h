// clauseGeneration: one clause of the checked tree becomes one function of the object file. The
// clause's entry, profile name, return value, return and frame come from here; its body and local
// subroutines from the installed code schemas (codeSchemaSeam.h). The instructions are laid out,
// optionally listed in the diagnostic log, and translated by the back end under the predicate's
// entity in the unit's code section.
#pragma once

#include "cvxc/eTree/eClauseReadAhead.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::Generation::clauseGeneration {

// Generates, translates and resets; does nothing for a member that is not a predicate or a
// constructor or whose used-state is `unusedstate`. Between its stages it asks for steps of the
// next clause's memory, after the clause's instructions are made and once they are translated
// (outside the back end's timed work), so that the fetches overlap the work; the caller asks for
// the rest.
void generateClause(const eTree::eClause* clause, eTree::eClassImplementation* implementation,
                    eTree::clauseReadAhead& next);
bool isSubjectOfGeneration(const eTree::eMemberDeclaration* member);
// After every clause: the instruction buffer, the variable places and the schemas' clause state.
void reset();
// At the end of the phase: the same and the schemas' whole state.
void clear();

} // namespace cvx::compiler::Generation::clauseGeneration
