// The conditional-block store: blocks are kept in the state object, moved into the waiting list
// at the start of each pass (the newly stored ones in front, in the order of storing), and tried
// front to back until one is decided. A decided block is removed and its chosen branch
// translated; a block whose condition was an error is dropped; one that cannot be calculated yet
// waits. A pass that decides nothing reports the look-up errors it collected.
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"

#include "cvxc/eTree/calculate/primitiveCalculate.h"
#include "cvxc/eTree/calculate/primitiveLookUp.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"

#include <algorithm>

namespace cvx::compiler::conditionalBlocksStorage {

namespace {

using y2eTranslator::conditionalBlock;
using y2eTranslator::scopeDependencyList;
using y2eTranslator::state;

void store(conditionalBlock block) {
  block.number = ++state().blocksStored;
  state().temp_conditionalblocks.push_back(std::move(block));
}

void moveBlocks() {
  auto& temporary = state().temp_conditionalblocks;
  auto& waiting = state().conditionalblocks;
  waiting.insert(waiting.begin(), std::make_move_iterator(temporary.begin()),
                 std::make_move_iterator(temporary.end()));
  temporary.clear();
}

bool isExportedClass(eTree::eCompilationUnit* unit, const eTree::eScopeExpr* scope) {
  bool found = false;
  unit->_getExportClasses_nd([&](const eTree::eScopeExpr* exported) {
    found = y2eTranslator::isEqual_eScopeExpr_byName(exported, scope);
    return !found;
  });
  return found;
}

primitiveCalculate::primitiveCalculateResult _primitiveCalculate(eTree::eCompilationUnit* unit,
                                                                 const conditionalBlock& block) {
  if (block.kind == conditionalBlock::Kind::internal)
    return primitiveCalculate::_calculateTermInDoor(block.scope, block.formula);
  if (block.condition.kind == y2eTranslator::conditionalUnitExpression::Kind::ifformula)
    return primitiveCalculate::_calculateTermOutDoor(block.condition.formula);
  const bool allExported =
      std::all_of(block.condition.exported.begin(), block.condition.exported.end(),
                  [&](const eTree::eScopeExpr* scope) { return isExportedClass(unit, scope); });
  return {allExported ? calculate::succeedvalue() : calculate::failurevalue(), {}};
}

cursor _getCursor_conditionalBlock(const conditionalBlock& block) {
  if (block.kind == conditionalBlock::Kind::internal) return eTree::eTools::_getCursor_eTerm(block.formula);
  if (block.condition.kind == y2eTranslator::conditionalUnitExpression::Kind::ifformula)
    return eTree::eTools::_getCursor_eTerm(block.condition.formula);
  return block.condition.exportCursor;
}

void y2eTranslateOneBlock(eTree::eCompilationUnit* unit, const conditionalBlock& block, bool holds,
                          const scopeDependencyList& dependencies) {
  if (block.kind == conditionalBlock::Kind::internal) {
    y2eTranslator::y2e_AddScopeBody(block.scope, holds ? block.thenItems : block.elseItems);
    return;
  }
  y2eTranslator::y2e_AddUnitList(unit, block.nameSpace, holds ? block.thenUnits : block.elseUnits,
                                 block.nextSignificantUnit, dependencies);
}

} // namespace

void addConditionalUnit(const eTree::namespacePath& nameSpace, const cursor& at,
                        conditionalUnitExpression condition, yTree::yList<yTree::yUnit> thenUnits,
                        yTree::yList<yTree::yUnit> elseUnits, const yTree::yUnit* nextSignificantUnit) {
  conditionalBlock block;
  block.kind = conditionalBlock::Kind::external;
  block.position = at;
  block.nameSpace = nameSpace;
  block.condition = std::move(condition);
  block.thenUnits = thenUnits;
  block.elseUnits = elseUnits;
  block.nextSignificantUnit = nextSignificantUnit;
  store(std::move(block));
}

void addConditionalBlock(const cursor& at, const eTree::eTerm* condition,
                         yTree::yList<yTree::yScopeBodyItem> thenItems,
                         yTree::yList<yTree::yScopeBodyItem> elseItems, eTree::eScope* scope) {
  conditionalBlock block;
  block.kind = conditionalBlock::Kind::internal;
  block.position = at;
  block.formula = condition;
  block.thenItems = thenItems;
  block.elseItems = elseItems;
  block.scope = scope;
  store(std::move(block));
}

bool y2eTranslateOneBlock_det(eTree::eCompilationUnit* unit) {
  primitiveLookUp::clearErrorsDB();
  moveBlocks();
  auto& waiting = state().conditionalblocks;
  for (std::size_t i = 0; i < waiting.size();) {
    const primitiveCalculate::primitiveCalculateResult result = _primitiveCalculate(unit, waiting[i]);
    using outcome = primitiveCalculate::conditionOutcome;
    switch (primitiveCalculate::decideCondition(result.value, _getCursor_conditionalBlock(waiting[i]))) {
    case outcome::thenBranch:
    case outcome::elseBranch: {
      const bool holds = result.value.kind == calculate::termValue::Kind::succeedvalue;
      const conditionalBlock chosen = std::move(waiting[i]);
      waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
      y2eTranslateOneBlock(unit, chosen, holds, {result.dependencies.begin(), result.dependencies.end()});
      return true;
    }
    case outcome::dropBlock:
      waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    case outcome::keepBlock:
      ++i;
      continue;
    }
  }
  if (!waiting.empty()) primitiveLookUp::flushErrorsDB();
  return false;
}

void cleanup() {
  y2eTranslator::clearConditionalBlocks();
}

std::size_t waitingBlocks() {
  return state().temp_conditionalblocks.size() + state().conditionalblocks.size();
}

} // namespace cvx::compiler::conditionalBlocksStorage
