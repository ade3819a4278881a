// Binds and uses of variables in the reducer. The first walk records the constant value a
// reducible variable is bound to and puts a copy of it in at every use that sees it; any use
// that does not see a value keeps the variable's bind. The second walk turns a bind into succeed
// when its variable was bound once, to a constant, and every use took the value; a user variable
// removed that way without ever being used is c651. A read of a property becomes a call of its
// get predicate or a read of the fact variable that implements it.
#include "cvxc/Normalize/expressionsReduction.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eConstantData.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxc/eTree/variableInfo/variableInfo_deb.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

namespace cvx::compiler {

namespace {

// The object shared by the occurrences of the variable, under which state_ keeps its records. The
// location must have passed variableCanBeReduced first, which tests that the variable information
// is set.
variableInfo* sharedOf(const eLocation* location) {
  return eTools::_getEVariableInfo(location)->_getVariableInfo();
}

bool isTypeOK_ForVariableReduction(const eTypeExpression* type) {
  using namespace eTypeTools;
  // Boxed types are refused before the other tests, so a boxed type is out even where one of them
  // would accept it.
  if (is_BoxedType(type)) return false;
  return is_NumericType(type) || is_StringType(type) || is_SymbolType(type) || is_CharType(type) ||
         is_PointerType(type) || is_HandleType(type) || is_BinaryType(type) || is_EnumericType(type) ||
         is_CompoundType(type);
}

bool isFloatConstant(const eTerm* value) {
  return is<eTerm::constant>(value) && is<eLiteral::float_>(as<eTerm::constant>(value).literal);
}

// A recorded value is used in the variable's type, except a real kept by an integral variable.
void resetValueContextTypeByVariableType_IfNeed(const eTypeExpression* type, const eTerm* value) {
  // With 2.5 kept for an integral variable the context type stays as it is; 2 in the same variable
  // gets the variable's type.
  if (isFloatConstant(value) && eTypeTools::is_IntegralType(type)) return;
  eTools::resetContextType(value, type);
}

// A value that does not fit the variable's domain is c224 once its bind goes.
void checkVariableValue_OnBindRemoving(const eTypeExpression* type, const eTerm* value) {
  if (!is<eTerm::constant>(value)) return;
  const auto& constant = as<eTerm::constant>(value);
  if (is<eLiteral::float_>(constant.literal) && eTypeTools::is_IntegralType(type)) return;
  if (constant.info->convertedValueKindOpt() == conversionKind::ck_unchecked) return;
  eTypeTools::check_eLiteral_IsInRange(constant.info->_getCursor(), type, constant.literal);
}

} // namespace

// Only a plain variable name whose information is set qualifies; a component of a variable does
// not, nor does a variable tied to another location. The tests run in this order because each one
// makes sure of what the next one uses.
bool expressionsReduction::variableCanBeReduced(const eLocation* location) {
  return is<eLocation::variablename>(location) && location->info && location->info->isVariableInfoSet() &&
         !location->info->_getVariableInfo()->_tryGetSameAsLocation();
}

// --- Binds ---------------------------------------------------------------------------------------

const eTerm* expressionsReduction::_visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value) {
  // The value is walked before the bind is judged, so constants known by now are already in it:
  // after X = 1, the bind Y = X arrives here as Y = 1 and Y is recorded too. The place bound is
  // not walked, so it does not count as a use of the variable.
  const eTerm* walked = _visit_eTerm(value);
  switch (state_.currentreducemode) {
  case reduceMode::rm_simplification:
    saveBindInfo_IfNeed(where, walked);
    return keptOrMade<eTerm::bind>(info, where, walked);
  case reduceMode::rm_bindsremoving:
    return _removeBindTerm_IfNeed(info, where, walked);
  case reduceMode::rm_none:
    break;
  }
  return mkTerm::bind(info, where, walked);
}

void expressionsReduction::saveBindInfo_IfNeed(const eLocation* where, const eTerm* value) {
  if (!variableCanBeReduced(where)) return;
  variableInfo* variable = sharedOf(where);
  const eTypeExpression* type = variable->_getType();
  // The value's test first: most values are no constant data, and it costs less than the type's.
  if (eTools::isConstantData_eTerm(value) && isTypeOK_ForVariableReduction(type)) {
    resetValueContextTypeByVariableType_IfNeed(type, value);
    state_.addUniqueVariableValue_InCurrentContext(variable, value);
    // The bind is counted as well as the value: the second walk removes it only if the count stays
    // at one and no use marks it unremovable.
    state_.registerVariableBinding(variable, true);
    return;
  }
  // A bind to something else must be counted too. A variable bound to 1 in one branch and to a
  // call in another then has two binds, and neither is removed.
  state_.registerVariableBinding(variable, false);
}

const eTerm* expressionsReduction::_removeBindTerm_IfNeed(eBaseInfo* info, const eLocation* where,
                                                          const eTerm* value) {
  // The state answers from the counts and marks of the first walk, plus the marks the second walk
  // has added so far.
  if (!variableCanBeReduced(where) || !state_.variableBindingCanBeRemoved(sharedOf(where)))
    return mkTerm::bind(info, where, value);
  variableInfo* variable = sharedOf(where);
  const eTypeExpression* type = variable->_getType();
  resetValueContextTypeByVariableType_IfNeed(type, value);
  checkVariableValue_OnBindRemoving(type, value);
  saveDebugInfo_IfNeed(info, variable, value);
  mk_WarningExcessiveCode_IfNeed(info->_getCursor(), variable);
  return eTools::_mk_succeedTerm(*info);
}

// With full debug information a removed variable keeps its value, shown where it holds: in the
// scope whose end dropped it, or from the bind to the end of the clause.
void expressionsReduction::saveDebugInfo_IfNeed(eBaseInfo* info, variableInfo* variable, const eTerm* value) {
  if (!compilerState::isDebugFull()) return;
  variable->valueOpt = value;
  const std::optional<cursor> scope = state_.maybeReducedVariableCursor(variable);
  variable->_getDebugInfo()->forceValueCursor(
      scope ? *scope : basicTypes::_fromToCursor(info->_getCursor(), clause_._getCursor()));
}

void expressionsReduction::mk_WarningExcessiveCode_IfNeed(const cursor& at, variableInfo* variable) {
  // isVariableReduced is set by _visit_location when a use takes the value, so a variable that
  // gets past this test had its bind removed with no use at all.
  if (variable->isVariableReduced ||
      variable->getVariableKind() != variableInfo::variableKind::vk_userdefined ||
      variable->isConverted2FunctorComponent)
    return;
  // Set before the next test, so variables of cloned clauses and those whose name isUndescoredName
  // accepts are marked unused without a warning.
  variable->isUnusedVariable = true;
  if (clause_.isCloned() || eTools::isUndescoredName(std::u16string_view(variable->name()))) return;
  state_.warning_local(at, message::unreachableorexcessivecode());
}

// --- Uses ----------------------------------------------------------------------------------------

void expressionsReduction::markVariableBindingAsUnremovable_IfAny(const eLocation* location) {
  // Climbs from a component to the variable that holds it: a use of a component inside a component
  // visits both levels and then the variable, and marks whichever has variable information.
  // Without this, removing the bind would leave the component with nothing to be taken from.
  for (;;) {
    if (location->info && location->info->isVariableInfoSet())
      state_.markVariableBindingRegistrationAsUnremovable_IfAny(location->info->_getVariableInfo());
    if (!is<eLocation::functorcomponent>(location)) return;
    location = as<eLocation::functorcomponent>(location).parent;
  }
}

// Each use gets its own copy because _visit_location then sets the context type on it; with a
// shared term one use would change the type seen by the others and by the recorded value.
// Constants and locations get fresh information at the position of the use, while other terms are
// copied whole and do not take that position.
const eTerm* expressionsReduction::_mk_VariableValueCopy(const cursor& at, const eTerm* value) {
  auto infoFor = [&](eTermInfo* original) {
    eTermInfo* copy = eTermInfo::_new(at);
    original->set_eTermInfo(*copy);
    return copy;
  };
  if (is<eTerm::constant>(value)) {
    const auto& constant = as<eTerm::constant>(value);
    return mkTerm::constant(infoFor(constant.info), eTools::_copyLiteral(constant.literal));
  }
  if (is<eTerm::location>(value)) {
    const auto& location = as<eTerm::location>(value);
    return mkTerm::location(infoFor(location.info), eTools::_copyLocation(location.where));
  }
  return eTools::_getDereferencedTerm(eTools::_copyTerm(value));
}

const eTerm* expressionsReduction::_visit_location(eTermInfo* info, const eLocation* where) {
  checkUsage_THIS_eLocation(where);
  if (variableCanBeReduced(where)) {
    variableInfo* variable = sharedOf(where);
    // A use that takes the value returns before the marking below, so it does not hold the bind.
    // Any other use falls through and keeps it.
    if (const eTerm* value = state_._tryGetVariableValue_InCurrentContext(variable)) {
      // Also turns off the warning in mk_WarningExcessiveCode_IfNeed.
      variable->isVariableReduced = true;
      const eTerm* copy = _mk_VariableValueCopy(where->info->_getCursor(), value);
      // The recorded value normally has the variable's type as its context; the copy gets the
      // context of this use instead. An integer 5 read where a real is wanted is thus used as a
      // real.
      eTools::resetContextType(copy, info->_getContextType());
      return copy;
    }
  }
  // Reached for components as well: reading component 1 of P keeps the bind of P even when its
  // value is known.
  markVariableBindingAsUnremovable_IfAny(where);
  return eTermRewriterSupport::_visit_location(info, where);
}

// Finds what is known about a location without changing any mark. A component asks for the value
// of its parent first and picks its argument from that, so nested components resolve from the
// variable outwards. With P recorded as pt(3, 4), component 2 of P gives arguments[1], which is 4,
// together with the information of P. An empty result means the value is not known.
std::optional<expressionsReduction::knownValue>
expressionsReduction::tryGetVariableInfoAndValue_forUnification(const eLocation* location) const {
  if (variableCanBeReduced(location)) {
    const eTerm* value = state_._tryGetVariableValue_InCurrentContext(sharedOf(location));
    if (!value) return std::nullopt;
    return knownValue{eTools::_getEVariableInfo(location), value};
  }
  if (!is<eLocation::functorcomponent>(location)) return std::nullopt;
  const auto& component = as<eLocation::functorcomponent>(location);
  // Components count from 1. Index 0 names no argument, and the subtraction further down would
  // leave the list with it.
  if (component.index == 0) return std::nullopt;
  const std::optional<knownValue> whole = tryGetVariableInfoAndValue_forUnification(component.parent);
  if (!whole || !is<eTerm::termapplication>(whole->value)) return std::nullopt;
  const eList<eTerm> arguments = as<eTerm::termapplication>(whole->value).arguments;
  if (component.index > arguments.size()) return std::nullopt;
  return knownValue{whole->variable, arguments[component.index - 1]};
}

// --- Named terms ---------------------------------------------------------------------------------

namespace {

// Null stands for a missing selector, a selector without information, one with no member behind
// it, and a member that is no property.
const eMemberDeclaration* propertyOf(const eSelector* selector) {
  const eMemberDeclaration* declared =
      selector && selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
  return declared && is<eMemberDeclaration::property>(declared) ? declared : nullptr;
}

// The read of a property with a get predicate: a call of that predicate without arguments, typed
// with the property's type as the use sees it.
const eTerm* _termWithSelector_2_PropertyFunctionCall(const ePropertyInfo* property,
                                                      const eMemberDeclaration* predicate,
                                                      eNamedTermInfo* named, eFormulaInfo* termInfo,
                                                      const eTerm* term) {
  // The substitution and both types are taken while named still stands for the property; below it
  // is turned over to the predicate.
  typeSubstitution* substitution = named->_getTypeSubstitution();
  const eTypeExpression* arrow = substitution->_substitute(property->_getPredicateArrowType());
  const eTypeExpression* result = substitution->_substitute(property->_getType());
  const cursor at = termInfo->_getCursor();
  // The call takes over the context type of the read. It has to be built before
  // resetTypeAndContextType replaces that type in named with the arrow type.
  eApplicationInfo* application = eApplicationInfo::_new(at, result, named->_getContextType());
  application->setFlowPattern(eTools::_getFlowPattern_arrowType(arrow));
  named->resetMemberDeclaration(predicate);
  named->resetTypeAndContextType(arrow);
  termInfo->resetTypeAndContextType(arrow);
  return mkTerm::termapplication(application, term, {});
}

// The fact variable of the same name and kind that implements the property.
const eMemberDeclaration* _getFactVariableDeclaration_forPropertyUsage(const ePropertyInfo* property,
                                                                       const eNamedTermInfo* named,
                                                                       eSymbol name, eMemberKind kind) {
  for (const eMemberDeclaration* candidate : named->_getMemberDeclarationList()) {
    if (!is<eMemberDeclaration::factvariable>(candidate) || candidate->name->name.symbol != name ||
        as<eMemberDeclaration::factvariable>(candidate).memberKind != kind)
      continue;
    // The first fact variable with this name and kind settles the search: if it does not implement
    // the property, the loop stops and the internal error follows.
    if (static_cast<const eFactInfo*>(candidate->info)->isPropertyImplementation(property)) return candidate;
    break;
  }
  messageMgr::internalErrorf(named->_getCursor(), u"%s: No predicate of fact variable for property '%s'",
                             u"getFactVariableDeclaration_forPropertyUsage",
                             eTools::_property2Message(property));
}

} // namespace

// A read of a property becomes a call of its get predicate, or a read of the fact variable that
// implements it; the term is copied first so that the walked term keeps its information.
const eTerm* expressionsReduction::_doVisitTerm_withSelector(const eSelector* selector, const eTerm* term) {
  const eMemberDeclaration* declared = propertyOf(selector);
  if (!declared) return term;
  const auto* property = static_cast<const ePropertyInfo*>(declared->info);
  const eTerm* copy = eTools::_copyTerm(term);
  const eSelector* copied = eTools::_tryGetSelector_eTerm(copy);
  eFormulaInfo* termInfo = eTools::_tryGetTermInfo(copy);
  if (!copied || !copied->info || !termInfo)
    messageMgr::internalError(eTools::_getCursor_eTerm(copy), u"Unexpected term ",
                              eTools::_term2Message(copy));
  // A get predicate takes precedence; the fact variable is looked up only when the property has
  // none.
  if (const eMemberDeclaration* predicate = property->_tryGetPredicateDeclaration())
    return _termWithSelector_2_PropertyFunctionCall(property, predicate, copied->info, termInfo, copy);
  copied->info->resetMemberDeclaration(_getFactVariableDeclaration_forPropertyUsage(
      property, copied->info, copied->name.symbol, as<eMemberDeclaration::property>(declared).memberKind));
  return copy;
}

const eTerm* expressionsReduction::_visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                                    const eSelector* selector) {
  // The use and THIS checks look at the selector before the walk, while it still names the
  // property and not what implements it.
  onUse(info, selector);
  checkUsage_THIS_eSelector(selector);
  const eTerm* walked = eTermRewriterSupport::_visit_namedTerm(info, scope, selector);
  // The property an assignment writes is no read.
  if (state_.currentreducemode != reduceMode::rm_simplification ||
      (selector->info && selector->info->isFactVariableOrPropertyAssign()))
    return walked;
  return _doVisitTerm_withSelector(selector, walked);
}

const eTerm* expressionsReduction::_visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                                    const eSelector* selector) {
  onUse(info, selector);
  checkUsage_THIS_objectSelectorApplication(object, selector);
  const eTerm* walked = eTermRewriterSupport::_visit_objectSelectorApplication(info, object, selector);
  if (state_.currentreducemode != reduceMode::rm_simplification ||
      !is<eTerm::objectselectorapplication>(walked))
    return walked;
  // May turn the term into a call, which is why its kind is tested again. The target is then taken
  // from the result, so that the mark lands on the term that is returned.
  const eTerm* result = _doVisitTerm_withSelector(selector, walked);
  if (is<eTerm::objectselectorapplication>(result)) {
    const eTerm* target = as<eTerm::objectselectorapplication>(result).object;
    if (is<eTerm::namedterm>(target)) {
      const eSelector* targetSelector = as<eTerm::namedterm>(target).selector;
      const eMemberDeclaration* held =
          targetSelector->info ? targetSelector->info->_tryGetMemberDeclaration() : nullptr;
      if (held && is<eMemberDeclaration::factvariable>(held))
        as<eTerm::namedterm>(target).info->setOptimizationKind(
            eFormulaInfo::optimizationKind::opk_skiplinenoinfo);
    }
  }
  return result;
}

// --- Matches with a property ------------------------------------------------------------------------

// The read of the property that a member-reference literal names, in the context of the matched
// location's type: a call of its get predicate, or the fact variable that implements it.
const eTerm* expressionsReduction::_tryGetPropertyUsageTerm_literalMatch(const eLocation* matched,
                                                                         const eLiteral* literal) {
  if (!is<eLiteral::predicate>(literal)) return nullptr;
  const auto& reference = as<eLiteral::predicate>(literal);
  const eSelector* selector = reference.selector;
  const eMemberDeclaration* declared = propertyOf(selector);
  if (!declared) return nullptr;
  const auto* property = static_cast<const ePropertyInfo*>(declared->info);
  // The literal's own selector is changed in place from here on, unlike in
  // _doVisitTerm_withSelector, which works on a copy. The literal no longer names the property
  // afterwards.
  eNamedTermInfo* named = selector->info;
  const eTypeExpression* context = eTools::_getType_eLocation(matched);
  if (const eMemberDeclaration* predicate = property->_tryGetPredicateDeclaration()) {
    typeSubstitution* substitution = named->_getTypeSubstitution();
    const eTypeExpression* arrow = substitution->_substitute(property->_getPredicateArrowType());
    named->resetMemberDeclaration(predicate);
    named->resetTypeAndContextType(arrow);
    const cursor at = named->_getCursor();
    // The call gives a value of the property's type, to be used in the type of the matched
    // location.
    eApplicationInfo* application =
        eApplicationInfo::_new(at, substitution->_substitute(property->_getType()), context);
    application->setFlowPattern(eTools::_getFlowPattern_arrowType(arrow));
    eTermInfo* calleeInfo = eTermInfo::_new(at);
    calleeInfo->setTypeAndContextType(arrow);
    const eTerm* callee = mkTerm::namedterm(calleeInfo, mkScopeExprOpt::noscope(), selector);
    if (!is<eTerm::noterm>(reference.object)) {
      callee = mkTerm::objectselectorapplication(calleeInfo, reference.object, selector);
      // The call now reads this variable, so its bind has to stay.
      if (is<eTerm::location>(reference.object))
        markVariableBindingAsUnremovable_IfAny(as<eTerm::location>(reference.object).where);
    }
    return mkTerm::termapplication(application, callee, {});
  }
  // The qualifier is dropped: the fact variable is read as it is.
  named->resetMemberDeclaration(_getFactVariableDeclaration_forPropertyUsage(
      property, named, selector->name.symbol, as<eMemberDeclaration::property>(declared).memberKind));
  named->resetType(property->_getType());
  named->resetContextType(context);
  // The term and its selector hold separate information objects, and both must get the property's
  // type and the matched context.
  eTermInfo* info = eTermInfo::_new(named->_getCursor());
  info->setType(property->_getType());
  info->setContextType(context);
  return mkTerm::namedterm(info, mkScopeExprOpt::noscope(), selector);
}

// Builds the unification of matched with value on a copy of the given information, leaving the
// original as it was. The location side gets the variable's type as both type and context, so
// nothing asks for a conversion there. matched must carry variable information, since its position
// and type are read from it.
const eTerm* expressionsReduction::_mk_unifyTerm(eUnifyTermInfo* info, const eLocation* matched,
                                                 const eTerm* value) {
  eVariableInfo* occurrence = eTools::_getEVariableInfo(matched);
  const eTypeExpression* type = occurrence->_getVariableInfo()->_getType();
  eTermInfo* location = eTermInfo::_new(occurrence->_getCursor());
  location->setTypeAndContextType(type);
  return mkTerm::unify(eUnifyTermInfo::_new_info(*info), mkTerm::location(location, matched), value);
}

} // namespace cvx::compiler
