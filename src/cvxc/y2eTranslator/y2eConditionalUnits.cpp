// Conditional units between the units of a file: the condition is translated (a formula, or an
// #export test; any other directive is c161 and a condition that fails as no constant
// expression), the unit is stored with the namespace it stands in and the next significant unit
// after it, and a chosen branch is translated later, as a unit list of its own.
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/y2eTranslator/y2eTranslatorParts.h"
#include "cvxc/yTree/yTools.h"

namespace cvx::compiler::y2eTranslator {

namespace {

conditionalUnitExpression _translateConditionalUnitExpression(const yConditionalUnitExpression* condition) {
  conditionalUnitExpression translated;
  if (is<yConditionalUnitExpression::ifformula>(condition)) {
    translated.formula = _translateTerm(as<yConditionalUnitExpression::ifformula>(condition).formula);
    return translated;
  }
  const yCompilerDirective* directive = as<yConditionalUnitExpression::ifdirective>(condition).directive;
  if (is<yCompilerDirective::directiveexport>(directive)) {
    const auto& exportTest = as<yCompilerDirective::directiveexport>(directive);
    translated.kind = conditionalUnitExpression::Kind::ifdirective;
    translated.exportCursor = exportTest.cursor;
    translated.exported = _translateScopeExprList(exportTest.scopes);
    return translated;
  }
  const cursor at = yTools::_getCursor_yCompilerDirective(directive);
  messageMgr::errorAndContinue(at, message::tokenexpected(u"directive #export"));
  translated.formula = eTree::mkTerm::failterm(eTree::eBaseTermInfo::_new(at));
  return translated;
}

} // namespace

const yUnit* _getNextSignificantUnit(yList<yUnit> rest) {
  for (const yUnit* unit : rest) {
    if (is<yUnit::directiveoutsidescope>(unit) &&
        !is<yCompilerDirective::directiveinclude>(as<yUnit::directiveoutsidescope>(unit).directive))
      continue;
    return unit;
  }
  return nullptr;
}

// The condition and its scope expressions belong to the run: the block may wait for a later
// pass of the source file.
void translateConditionalUnit(const yUnit::conditionalunit& unit, yList<yUnit> rest) {
  eTree::regionGuard inRun(eTree::runRegion());
  conditionalUnitExpression condition = _translateConditionalUnitExpression(unit.condition);
  conditionalBlocksStorage::addConditionalUnit(state().currentnamespace_fv, unit.cursor, std::move(condition),
                                               unit.thenUnits, unit.elseUnits, _getNextSignificantUnit(rest));
}

void y2e_AddUnitList(eCompilationUnit* unit, const namespacePath& path, yList<yUnit> units,
                     const yUnit* nextSignificantUnit, const scopeDependencyList& dependencies) {
  const namespacePath remembered = state().currentnamespace_fv;
  state().currentnamespace_fv = path;
  translateUnitList_internal(unit, units, false, dependencies);
  checkNamespaceStructure(path, nextSignificantUnit);
  state().currentnamespace_fv = remembered;
}

} // namespace cvx::compiler::y2eTranslator
