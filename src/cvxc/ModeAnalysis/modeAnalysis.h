// Phase 9: the cut mode of every clause body, stored in the information of every term met, and
// the check of the inferred determinism mode against the declared one (c631). Later phases ask
// for the cut mode of any term through the tree tools, which reach _getCutMode_eTerm through the
// tree services addTreeServices gives.
#pragma once

#include "cvxc/eTree/ClauseInfo/cutMode.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/treeServices.h"

#include <cstdint>

namespace cvx::compiler::modeAnalysis {

using eTree::eClause;
using eTree::eTerm;

// Phase 9 over every clause of every class implementation of the unit.
void modeAnalyze(eTree::eCompilationUnit& unit);
// One clause: skipped when already erroneous; otherwise its body's mode is computed with the
// clause as the validity object and checked against the declaration.
void ma_eClause(const eClause* clause);
// At most one diagnostic: an error when the body does more than declared, else a warning when it
// does less (not for interface-declared, anonymous-extracted or anyflow-cloned predicates).
void checkMode(eTree::eClauseInfo& clause, const eTree::eBaseInfo& nameInfo, const cutMode::mode& body);

// The cached cut mode of a term; computed and stored when the term's information has none.
cutMode::mode _getCutMode_eTerm(const eTerm* term);
basicTypes::predicateMode _getPredicateMode_eTerm(const eTerm* term);
basicTypes::predicateMode _getPredicateMode_cutMode(const cutMode::mode& mode);

// The arguments whose modes this process worked out by walking them (not read where stored): what
// the modes of nested values cost.
std::uint64_t argumentsWalked();

// Makes the tree tools compute missing cut modes with this analysis.
void addTreeServices(eTree::treeServices& services);

} // namespace cvx::compiler::modeAnalysis
