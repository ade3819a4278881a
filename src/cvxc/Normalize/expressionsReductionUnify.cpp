// Unifications in the reducer. A unification the evaluator decides becomes succeed or fail; the
// evaluator reports its findings only when both sides are constants. A unification of a constant
// with a side whose domain range decides it is decided too (c666), the other side still run for
// its effects. An undecided comparison of a constant is made in the other side's own type. A
// must-unify decided to fail is c540, once, and not while a closure is reduced again.
#include "cvxc/Normalize/expressionsReduction.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eConversions.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler {

using calculate::termValue;

namespace {

const eTypeExpression* _getActualType_unify(const eTerm* term) {
  const eTypeExpression* type = eTools::_getType(term);
  if (is<eTypeExpression::arrowtype>(type)) return as<eTypeExpression::arrowtype>(type).returnType;
  return type;
}

// The unification is made in the other side's own type when the constant fits it and that type
// lies inside the context type, so that no conversion of the other side is generated.
void avoidExtraImplicitConversion_comparisonWithConstant(eTermInfo* constantInfo, const eLiteral* literal,
                                                         const eTerm* other) {
  eFormulaInfo* otherInfo = eTools::_tryGetTermInfo(other);
  if (!otherInfo || !otherInfo->_tryGetType() || !otherInfo->_tryGetContextType()) return;
  const eTypeExpression* own = eTools::_getEffectiveType(otherInfo->_tryGetType());
  const eTypeExpression* context = eTools::_getEffectiveType(otherInfo->_tryGetContextType());
  if (!eTypeTools::isConversionNeeded(own, context) || !eTypeTools::inRange_eTypeExpression(own, context))
    return;
  const auto numeric = eTypeTools::tryGetNumericTypeProperties(own);
  if (!numeric ||
      !eTypeTools::isInRange_IfSameNumericProperties(numeric->unifyKind, *numeric->properties, literal))
    return;
  if (eTypeTools::is_BoxedType(own) || eTypeTools::is_BoxedType(context)) return;
  otherInfo->resetContextType(own);
  constantInfo->resetTypeAndContextType(own);
}

void avoidExtraImplicitConversion_comparison(const eTerm* left, const eTerm* right) {
  if (is<eTerm::constant>(left))
    avoidExtraImplicitConversion_comparisonWithConstant(as<eTerm::constant>(left).info,
                                                        as<eTerm::constant>(left).literal, right);
  else if (is<eTerm::constant>(right))
    avoidExtraImplicitConversion_comparisonWithConstant(as<eTerm::constant>(right).info,
                                                        as<eTerm::constant>(right).literal, left);
}

} // namespace

const eTerm* expressionsReduction::_tryCalculate_unifyWithLiteral(eBaseInfo* info, const eLiteral* literal,
                                                                  const eTerm* other) {
  const eTypeExpression* type = _getActualType_unify(other);
  const eTerm* decided = _tryCalculateLiteral_byRange(info, type, literal);
  if (!decided) return nullptr;
  if (eTools::noSideEffects(other)) return decided;
  // The other side still runs before the outcome.
  const eTerm* run =
      mkTerm::bind(info, eTools::_mk_anonymousVariable(info->_getCursor(), clause_, type), other);
  return is<eTerm::succeedterm>(decided) ? run : eTools::_mk_andTerm(run, decided);
}

const eTerm* expressionsReduction::_tryPostCalculate_unify(const termValue& value) {
  if (state_.currentreducemode != reduceMode::rm_simplification ||
      value.kind != termValue::Kind::nocalculate || !value.term || !is<eTerm::unify>(value.term))
    return nullptr;
  const auto& unification = as<eTerm::unify>(value.term);
  if (const eLiteral* literal = eTools::_tryGetConstantValue_eTerm(unification.left))
    return _tryCalculate_unifyWithLiteral(unification.info, literal, unification.right);
  if (const eLiteral* literal = eTools::_tryGetConstantValue_eTerm(unification.right))
    return _tryCalculate_unifyWithLiteral(unification.info, literal, unification.left);
  return nullptr;
}

const eTerm* expressionsReduction::_visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right) {
  const eTerm* walked = eTermRewriterSupport::_visit_unify(info, left, right);
  const eTerm* result = walked;
  if (is<eTerm::unify>(walked)) {
    const auto& unification = as<eTerm::unify>(walked);
    const bool silent = !(isConstant_eTerm(unification.left) && isConstant_eTerm(unification.right)) ||
                        !state_.diagnostics_isenabled;
    const termValue value = _calculate_eTerm(walked, silent);
    if (value.kind == termValue::Kind::succeedvalue)
      result = eTools::_mk_succeedTerm(*info);
    else if (value.kind == termValue::Kind::failurevalue)
      result = eTools::_mk_failTerm(*info);
    else if (const eTerm* decided = _tryPostCalculate_unify(value))
      result = decided;
    else {
      avoidExtraImplicitConversion_comparison(unification.left, unification.right);
      if (is<eTerm::location>(unification.left))
        markVariableBindingAsUnremovable_IfAny(as<eTerm::location>(unification.left).where);
      if (is<eTerm::location>(unification.right))
        markVariableBindingAsUnremovable_IfAny(as<eTerm::location>(unification.right).where);
    }
  }
  if (is<eTerm::failterm>(result) && state_.diagnostics_isenabled && state_.firstMustMatchReport(info))
    info->reportTermsAreNotMatched_ifMustUnify(left, right);
  return result;
}

} // namespace cvx::compiler
