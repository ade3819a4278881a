// Applications in the reducer: an operation written on constants is evaluated at compile time
// with the evaluator's reports (division by zero c225, overflow c302); any other application is
// evaluated silently and stays when nothing comes of it. A value that replaces an application
// takes its types; a comparison with a constant is done in the other operand's own type; a
// superfluous toAny is dropped (c656). The isErroneous test of a fact variable that can never be
// erroneous fails at once (c207).
#include "cvxc/Normalize/expressionsReduction.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/calculate/calculate.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantData.h"
#include "cvxc/eTree/eTools/eConversions.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/eSharedReports.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler {

using calculate::termValue;
using K = termValue::Kind;
using S = basicTypes::speciallyHandledPredicates;

bool expressionsReduction::isConstant_eTerm(const eTerm* term) {
  if (is<eTerm::constant>(term)) return true;
  if (!is<eTerm::namedterm>(term)) return false;
  const eSelector* selector = as<eTerm::namedterm>(term).selector;
  const eMemberDeclaration* declared = selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
  if (!declared || !is<eMemberDeclaration::constant>(declared)) return false;
  const std::optional<termValue> value = static_cast<const eConstantInfo*>(declared->info)->_tryGetValue();
  return value && value->kind == K::value;
}

namespace {

bool allConstants(eList<eTerm> terms) {
  for (const eTerm* term : terms)
    if (!expressionsReduction::isConstant_eTerm(term)) return false;
  return true;
}

// The evaluator reports its findings only for an operation written on constants.
bool silentCalculation(const eTerm* term) {
  if (!is<eTerm::termapplication>(term)) return true;
  const auto& application = as<eTerm::termapplication>(term);
  // The arguments first: most applications have a variable among them, which settles it.
  if (!allConstants(application.arguments)) return true;
  const auto operation = eTools::_tryGetSpeciallyHandledPredicates_eTerm(application.applied);
  return !(operation && eTools::isOperation(*operation));
}

bool isReservedIsErroneous(const eMemberDeclaration* declared) {
  if (!declared || !is<eMemberDeclaration::reservedterm>(declared)) return false;
  const auto special =
      static_cast<const eReservedTermInfo*>(declared->info)->_tryGetSpeciallyHandledPredicates();
  return special == S::iserroneouspredicate;
}

// The evaluated term gets the types of the term it replaces; a real result in a place that is
// not real becomes of type real.
void resetCalculatedTermTypes(const eTerm* replaced, const eTerm* value) {
  eFormulaInfo* info = eTools::_tryGetTermInfo(value);
  if (!info)
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(replaced),
                               u"No terminfo for calculated value: '%s' ==> '%s'",
                               eTools::_term2Message(replaced), eTools::_term2Message(value));
  const eTypeExpression* type = eTools::_getType(replaced);
  const eTypeExpression* context = eTools::_getContextType(replaced);
  if (is<eTerm::constant>(value) && is<eLiteral::float_>(as<eTerm::constant>(value).literal) &&
      !eTypeTools::isBoxRealOrRealType(type)) {
    const eMemberDeclaration* real = eTypeTools::currentBasicDeclarations().realDeclaration;
    if (real) {
      const eTypeExpression* realType = eTools::_mk_typeName(real, info->_getCursor());
      info->resetType(realType);
      info->resetContextType(eTypeTools::isBoxRealOrRealType(context) ? context : realType);
      return;
    }
  }
  info->resetType(type);
  info->resetContextType(context);
}

bool isNotBoxedIntegral4Type(const eTypeExpression* type) {
  return type && eTypeTools::is_IntegralType(type) && !eTypeTools::is_BoxedType(type) &&
         eTypeTools::_getTypeSize_InMemory(type) <= 4;
}

// A comparison of a constant with an operand of a narrower domain is done in that domain when the
// constant fits it, so that the constant is converted, not the operand.
void verifyTypes_comparissonWithConstant(eTermInfo* constantInfo, const eLiteral* literal,
                                         const eTerm* other) {
  eFormulaInfo* otherInfo = eTools::_tryGetTermInfo(other);
  if (!otherInfo) return;
  const eTypeExpression* types[] = {constantInfo->_tryGetType(), constantInfo->_tryGetContextType(),
                                    otherInfo->_tryGetType(), otherInfo->_tryGetContextType()};
  for (const eTypeExpression* type : types)
    if (!isNotBoxedIntegral4Type(type)) return;
  const eTypeExpression* own = eTools::_getEffectiveType(types[2]);
  const eTypeExpression* context = eTools::_getEffectiveType(types[3]);
  if (!eTypeTools::isConversionNeeded(own, context)) return;
  const auto properties = eTypeTools::tryGetNumericTypeProperties(own);
  if (!properties ||
      !eTypeTools::isInRange_IfSameNumericProperties(properties->unifyKind, *properties->properties, literal))
    return;
  constantInfo->resetContextType(own);
  otherInfo->resetContextType(own);
}

void avoidExcessiveImplicitConversion_termApplication(const eTerm* term) {
  if (!is<eTerm::termapplication>(term)) return;
  const auto& application = as<eTerm::termapplication>(term);
  // Only an application to two arguments can be a comparison: the look-up waits for that.
  if (application.arguments.size() == 2) {
    const auto operation = eTools::_tryGetSpeciallyHandledPredicates_eTerm(application.applied);
    if (operation && eTools::isRelationOperation(*operation)) {
      const eTerm* a = application.arguments[0];
      const eTerm* b = application.arguments[1];
      if (is<eTerm::constant>(a) == is<eTerm::constant>(b)) return;
      const eTerm* constant = is<eTerm::constant>(a) ? a : b;
      verifyTypes_comparissonWithConstant(as<eTerm::constant>(constant).info,
                                          as<eTerm::constant>(constant).literal, constant == a ? b : a);
      return;
    }
  }
  const eTypeExpression* context = application.info->_tryGetContextType();
  const eTypeExpression* type = application.info->_tryGetType();
  if (context && type && eTypeTools::isInlineApplicationOfType(context, type) &&
      eTools::isConstantData_eTerm_list(application.arguments))
    application.info->resetType(context);
}

} // namespace

termValue expressionsReduction::_calculate_eTerm(const eTerm* term, bool silent) {
  if (silent) return calculate::_calculateTerm_Silent(term);
  if (const std::optional<termValue> known = state_._tryGetAlreadyNotCalculatedValue(term)) return *known;
  const termValue value = calculate::_calculateTerm(term);
  state_.registerNotCalculatedTerm_IfAny(term, value);
  return value;
}

const eTerm* expressionsReduction::_termValue_2_eTerm(eBaseInfo* info, const eTerm* replaced,
                                                      const termValue& value) {
  switch (value.kind) {
  case K::nocalculate:
  case K::fatalerror:
    return replaced;
  case K::value:
    if (value.term == replaced) return replaced;
    resetCalculatedTermTypes(replaced, value.term);
    return value.term;
  case K::succeedvalue:
    return eTools::_mk_succeedTerm(*info);
  case K::failurevalue:
    return eTools::_mk_failTerm(*info);
  }
  return replaced;
}

// toAny of a value that already has the universal type and was converted is that value (c656).
const eTerm* expressionsReduction::_visit_termApplication_Calculate2(const eTerm* term,
                                                                     const termValue& value, termValue& out) {
  out = value;
  if (value.kind != K::nocalculate || !is<eTerm::termapplication>(term)) return term;
  const auto& application = as<eTerm::termapplication>(term);
  if (application.arguments.size() != 1 ||
      eTools::_tryGetSpeciallyHandledPredicates_eTerm(application.applied) != S::toanypredicate)
    return term;
  const eTerm* argument = application.arguments[0];
  const eFormulaInfo* argumentInfo = eTools::_tryGetTermInfo(argument);
  if (!argumentInfo || !argumentInfo->convertedValueKindOpt() ||
      !eTypeTools::is_UniversalType(eTools::_getType(argument)))
    return term;
  if (!clause_.isCloned() && state_.diagnostics_isenabled)
    messageMgr::warning(application.info->_getCursor(),
                        message::superfluousconversion(eTypeTools::_format(eTools::_getType(argument))));
  out = calculate::value(argument);
  return term;
}

const eTerm* expressionsReduction::_visit_termApplication_tryRewriteProperty(
    eApplicationInfo* info, const eTerm* applied, eList<eTerm> arguments, const eNamedTermInfo& named,
    const eMemberDeclaration* declared) {
  if (named.isFactVariableOrPropertyAssign() || !is<eMemberDeclaration::property>(declared)) return nullptr;
  const auto* property = static_cast<const ePropertyInfo*>(declared->info);
  if (!property->_tryGetNativeArrowType() || property->isReadOnly()) return nullptr;
  // The property's read becomes a call of its get predicate.
  const eTerm* read = _visit_eTerm(applied);
  const eList<eTerm> visited = _visit_eTerm_list(arguments);
  if (!is<eTerm::termapplication>(read)) return mkTerm::termapplication(info, read, visited);
  const auto& getter = as<eTerm::termapplication>(read);
  const ePropertyInfo* readable = property->roPropertyOpt();
  const eMemberDeclaration* predicate = readable ? readable->_tryGetPredicateDeclaration() : nullptr;
  const eTypeExpression* arrow = readable ? readable->_getPredicateArrowType() : nullptr;
  const eSelector* selector = eTools::_tryGetSelector_eTerm(getter.applied);
  eFormulaInfo* getterInfo = eTools::_tryGetTermInfo(getter.applied);
  if (!predicate || !arrow || !is<eTypeExpression::arrowtype>(arrow) || !selector || !selector->info ||
      !getterInfo) {
    // Applied, the property's value would be read; without a readable form it cannot be. Reported
    // once: a closure's parts reduced again stay silent.
    if (state_.diagnostics_isenabled)
      eTools::reportUndeclaredPropertyByFlow(info->_getCursor(), mkScopeExprOpt::noscope(), *property);
    return mkTerm::termapplication(info, read, visited);
  }
  getter.info->setFlowPattern(as<eTypeExpression::arrowtype>(arrow).flowPattern);
  getterInfo->resetTypeAndContextType(arrow);
  selector->info->resetTypeAndContextType(arrow);
  selector->info->resetMemberDeclaration(predicate);
  const eTypeExpression* value = as<eTypeExpression::arrowtype>(arrow).returnType;
  const cursor at = selector->info->_getCursor();
  const auto [binding, bound] = eTools::mk_newVariablePair(u"Prop", at, value, clause_);
  // The called variable holds the predicate value: it has the value's type.
  eTermInfo* called = eTermInfo::_new_info(*selector->info);
  called->resetTypeAndContextType(value);
  return eTools::_mk_andTerm(*eFormulaInfo::_new(at), mkTerm::bind(eBaseInfo::_new(at), binding, read),
                             mkTerm::termapplication(info, mkTerm::location(called, bound), visited));
}

const eTerm* expressionsReduction::_visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                                          eList<eTerm> arguments) {
  if (state_.currentreducemode != reduceMode::rm_simplification)
    return eTermRewriterSupport::_visit_termApplication(info, applied, arguments);
  const eSelector* selector = eTools::_tryGetSelector_eTerm(applied);
  const eMemberDeclaration* declared =
      selector && selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
  if (declared)
    if (const eTerm* rewritten =
            _visit_termApplication_tryRewriteProperty(info, applied, arguments, *selector->info, declared))
      return rewritten;
  if (isReservedIsErroneous(declared)) {
    if (arguments.size() != 1)
      state_.errorAndContinue_local(eTools::_getCursor_eTerm(applied), message::factvariableexpected());
    else if (_checkArgument_isErroneous(arguments[0], true))
      return eTools::_mk_failTerm(*info);
  }
  const eTerm* rewritten = eTermRewriterSupport::_visit_termApplication(info, applied, arguments);
  termValue value{K::nocalculate, nullptr};
  // While a closure's parts are reduced again, the evaluator stays silent too: its clause reports.
  const bool silent = silentCalculation(rewritten) || !state_.diagnostics_isenabled;
  _visit_termApplication_Calculate2(rewritten, _calculate_eTerm(rewritten, silent), value);
  const eTerm* result = _termValue_2_eTerm(info, rewritten, value);
  avoidExcessiveImplicitConversion_termApplication(result);
  return result;
}

} // namespace cvx::compiler
