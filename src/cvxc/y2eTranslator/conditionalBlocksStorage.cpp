// The conditional-block store: blocks are kept in the state object, moved into the waiting blocks
// at the start of each pass (the newly stored ones in front, in the order of storing), and tried
// front to back until one is decided. A decided block is removed and its chosen branch
// translated; a block whose condition was an error is dropped; one that cannot be calculated yet
// waits. A pass that decides nothing reports the look-up errors it collected.
// A waiting block whose look-ups failed sleeps until one of the names it failed on is declared or
// a scope opens another: until then its calculation would give what it gave, so a pass skips it
// and the passes take time in proportion to the blocks, not to their square.
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"

#include "cvxc/eTree/Scope/declarationWatch.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/calculate/primitiveCalculate.h"
#include "cvxc/eTree/calculate/primitiveLookUp.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace cvx::compiler::conditionalBlocksStorage {

namespace {

using y2eTranslator::conditionalBlock;
using y2eTranslator::scopeDependencyList;
using y2eTranslator::state;

using y2eTranslator::waitingBlock;
using y2eTranslator::waitingOrder;

// Wakes the blocks that wait for a declared name; a change of look-ups wakes every block.
class sleeperWatch final : public eTree::declarationWatch::watcher {
public:
  void declared(eTree::eSymbol name) override {
    auto& waiters = state().waitersOf;
    const auto found = waiters.find(name);
    if (found == waiters.end()) return;
    for (const waitingOrder& order : found->second)
      if (state().conditionalblocks.contains(order)) state().awakeBlocks.insert(order);
    waiters.erase(found);
  }
  void lookUpsChanged() override {
    for (const auto& [order, block] : state().conditionalblocks) state().awakeBlocks.insert(order);
    state().waitersOf.clear();
  }
};

void watchDeclarations(bool on) {
  static sleeperWatch watch;
  eTree::declarationWatch::installed() = on ? &watch : nullptr;
}

void store(conditionalBlock block) {
  block.number = ++state().blocksStored;
  state().temp_conditionalblocks.push_back(std::move(block));
  watchDeclarations(true);
}

void moveBlocks() {
  auto& temporary = state().temp_conditionalblocks;
  if (temporary.empty()) return;
  const std::uint64_t pass = ++state().blockPasses;
  for (conditionalBlock& block : temporary) {
    const waitingOrder order{pass, block.number};
    state().conditionalblocks.emplace(order, waitingBlock{std::move(block), {}});
    state().awakeBlocks.insert(order);
  }
  temporary.clear();
}

// The errors recorded from position `from` on.
std::vector<calculate::recordedError> recordedSince(std::size_t from) {
  const auto& recorded = calculate::context().errorsDB;
  return {recorded.begin() + static_cast<std::ptrdiff_t>(std::min(from, recorded.size())), recorded.end()};
}

// An undecided block sleeps on the names its look-ups failed on; with none it stays awake.
bool putToSleep(const waitingOrder& order) {
  std::vector<eTree::eSymbol>& names = calculate::context().failedNames;
  if (names.empty()) return false;
  std::unordered_set<eTree::eSymbol> seen;
  for (eTree::eSymbol name : names)
    if (seen.insert(name).second) state().waitersOf[name].push_back(order);
  return true;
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
  auto& awake = state().awakeBlocks;
  // What the blocks dropped in this pass recorded: reported with the others if it decides nothing.
  std::map<waitingOrder, std::vector<calculate::recordedError>> droppedErrors;
  for (auto next = awake.begin(); next != awake.end();) {
    const waitingOrder order = *next;
    const auto entry = waiting.find(order);
    if (entry == waiting.end()) {
      next = awake.erase(next);
      continue;
    }
    const std::size_t recordedBefore = primitiveLookUp::recordedErrorCount();
    calculate::context().failedNames.clear();
    const conditionalBlock& block = entry->second.block;
    const primitiveCalculate::primitiveCalculateResult result = _primitiveCalculate(unit, block);
    using outcome = primitiveCalculate::conditionOutcome;
    switch (primitiveCalculate::decideCondition(result.value, _getCursor_conditionalBlock(block))) {
    case outcome::thenBranch:
    case outcome::elseBranch: {
      const bool holds = result.value.kind == calculate::termValue::Kind::succeedvalue;
      const conditionalBlock chosen = std::move(entry->second.block);
      waiting.erase(entry);
      awake.erase(next);
      y2eTranslateOneBlock(unit, chosen, holds, {result.dependencies.begin(), result.dependencies.end()});
      return true;
    }
    case outcome::dropBlock:
      droppedErrors.emplace(order, recordedSince(recordedBefore));
      waiting.erase(entry);
      next = awake.erase(next);
      continue;
    case outcome::keepBlock:
      entry->second.errors = recordedSince(recordedBefore);
      next = putToSleep(order) ? awake.erase(next) : std::next(next);
      continue;
    }
  }
  if (waiting.empty()) return false;
  // The errors of every waiting block, in the order of the blocks, as if each had been tried now.
  auto& recorded = calculate::context().errorsDB;
  recorded.clear();
  auto dropped = droppedErrors.begin();
  for (const auto& [order, block] : waiting) {
    for (; dropped != droppedErrors.end() && dropped->first < order; ++dropped)
      recorded.insert(recorded.end(), dropped->second.begin(), dropped->second.end());
    recorded.insert(recorded.end(), block.errors.begin(), block.errors.end());
  }
  for (; dropped != droppedErrors.end(); ++dropped)
    recorded.insert(recorded.end(), dropped->second.begin(), dropped->second.end());
  primitiveLookUp::flushErrorsDB();
  return false;
}

void cleanup() {
  y2eTranslator::clearConditionalBlocks();
  watchDeclarations(false);
}

std::size_t waitingBlocks() {
  return state().temp_conditionalblocks.size() + state().conditionalblocks.size();
}

} // namespace cvx::compiler::conditionalBlocksStorage
