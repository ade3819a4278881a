// Phase 6: flows of the calls in constant expressions, then every clause family of the unit's
// class implementations analysed clause by clause; the families of anyflow predicates go to their
// anyflow information, which brings back each flow variant for analysis when type analysis asks.
#pragma once

#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/treeServices.h"

namespace cvx::compiler::bindAnalysis {

using namespace eTree;

void bindAnalyze(eCompilationUnit& unit, bool implementationsRun);
// All-input flow patterns for the calls in the constant values and fact-variable initial values
// of the scopes the run selects.
void setFlowForConstantExpressions(eCompilationUnit& unit, bool implementationsRun);
// The term whose calls need flows: a constant's value, a fact variable's initial value.
const eTerm* _tryGetTerm_memberDeclaration(const eMemberDeclaration* member);
// The anyflow information of a family whose declaration has an anyflow pattern, else nullptr.
eAnyflowInfo* isAnyflowClauseFamily(eClauseFamily family);
// The analysed clauses of one family, in order; the family's object clauses share `This`.
eClauseFamily _bindAnalyze_eClauseFamily(eClauseFamily family);
// Lets the anyflow information analyse the clauses of new flow variants.
void addTreeServices(eTree::treeServices& services);

} // namespace cvx::compiler::bindAnalysis
