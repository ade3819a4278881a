// Phase 4, "Semantic Analysis", of one compilation unit: run once over the declarations and once
// over the class implementations. The driver links the scopes and checks the declarations in four
// steps; each of the first three can end the phase early (after errors that would only cause
// follow-up faults), and the clean-up runs in every case. Which faults stop which step is decided
// here; the work itself is done by the scope linker, the checks and the member semantics.
#pragma once

#include "cvxc/Semantics/phase4Context.h"
#include "cvxc/eTree/treeServices.h"

namespace cvx::compiler::semanticsAnalysis {

// The phase entry: always completes; the errors reported decide afterwards whether compilation
// goes on. Uses the driver's own context. With `clauseTermsWait` the implementations run leaves
// the linking of the clause terms to linkWaitingClauseTerms.
void semanticAnalyser(eTree::eCompilationUnit* unit, bool implementationsRun, bool clauseTermsWait = false);
// The same over a given context (tests make a fresh one per case).
void semanticAnalyser(phase4Context& context, eTree::eCompilationUnit* unit, bool implementationsRun);

// The steps; each says whether the phase goes on.
bool step01_failIfNewErrors(phase4Context& context, bool implementationsRun);
bool step02_failIfFatalErrorOrInterfaceRecursion(phase4Context& context, bool implementationsRun);
bool step03(phase4Context& context, bool implementationsRun);
void step04(phase4Context& context, bool implementationsRun);
// The #export and #externally directives (declarations run only).
void processExportAndExternallyDirectives(eTree::eCompilationUnit* unit);
// c352 for every named type parameter of a declaration (not an implementation) that nothing uses.
void checkUnusedScopeParameters(phase4Context& context, bool implementationsRun);
void finishSemanticAnalyser(phase4Context& context, bool implementationsRun);

// When the later phases take the class implementations one at a time, the clause terms of each
// are linked in its turn, so that the linked clauses of only one implementation exist at a time:
// after an implementations run that left them, the first links those of the implementations the
// unit shows, the second calculates their type-operator applications (what each reports comes
// after what the first reported for every implementation in the run over the whole file). Both do
// nothing when the run left nothing; they use the driver's context.
void linkWaitingClauseTerms(eTree::eCompilationUnit* unit);
void calculateWaitingTypeOperators(eTree::eCompilationUnit* unit);

// The driver's context, which lives for the compiler run.
phase4Context& driverContext();

// Adds phase 4's tree services, which serve the phases before it too: the conflict rules the name
// tables ask before adding a member, and the domain semantics and member linking the compile-time
// evaluator asks for.
void addTreeServices(eTree::treeServices& services);
// Phase 4's answers to the compile-time evaluator (one object for the process).
calculate::calculateServices& calculateServices();

} // namespace cvx::compiler::semanticsAnalysis
