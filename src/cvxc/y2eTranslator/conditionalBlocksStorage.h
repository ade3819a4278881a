// The store of conditional units and conditional sections. Blocks are stored while files are
// translated and decided one per pass, after the file and every file queued before the pass
// have been translated, through the compile-time calculator: a decided block's chosen branch is
// translated into the unit (or into its scope), a block whose condition cannot be calculated yet
// waits for a later pass, and blocks still waiting at the end of the source file are dropped.
#pragma once

#include "cvxc/y2eTranslator/y2eTranslatorState.h"

#include <string>

namespace cvx::compiler::conditionalBlocksStorage {

using basicTypes::cursor;
using y2eTranslator::conditionalUnitExpression;

void addConditionalUnit(const eTree::namespacePath& nameSpace, const cursor& at,
                        conditionalUnitExpression condition, yTree::yList<yTree::yUnit> thenUnits,
                        yTree::yList<yTree::yUnit> elseUnits, const yTree::yUnit* nextSignificantUnit);
void addConditionalBlock(const cursor& at, const eTree::eTerm* condition,
                         yTree::yList<yTree::yScopeBodyItem> thenItems,
                         yTree::yList<yTree::yScopeBodyItem> elseItems, eTree::eScope* scope);
// One pass: true after translating the chosen branch of one block; false when no block could be
// decided (the look-up errors of the pass are then reported while blocks still wait).
bool y2eTranslateOneBlock_det(eTree::eCompilationUnit* unit);
// Forgets every stored block.
void cleanup();
// The number of blocks stored and not yet decided or dropped.
std::size_t waitingBlocks();

inline std::u16string classInfo() {
  return u"yTree/conditionalBlocksStorage";
}

} // namespace cvx::compiler::conditionalBlocksStorage
