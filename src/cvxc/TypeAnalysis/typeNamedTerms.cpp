// Typing rules of the commonest value terms: variable occurrences (a read must fit its place, a
// binding must hold what the place supplies), type-expression terms (unified at once), named
// terms (an overloaded name becomes a one-of), member selections on objects and calls (typed
// through an arrow type built from the flow pattern that binding analysis chose).
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TypeAnalysis/typeAnalysis.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/TypeAnalysis/typeUnification.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <cstdint>
#include <optional>
#include <span>

namespace cvx::compiler::typeAnalysis {
namespace {

using eTree::as;
using eTree::is;
using TE = eTypeExpression;
using builtIn = eTree::builtIn::embeddedScopesBuilder;
using transition = eTree::eVariableInfo::bindingTransition;

// The exact value of a term built of integral literals with +, - and * (the operands of a sum of
// literals), while it stays within the 64-bit kinds; none for any other term.
__extension__ typedef __int128 exactInt;
// The two limits span both 64-bit kinds together: negative values reach down to the signed
// minimum, positive ones up to the unsigned maximum.
constexpr exactInt smallestExact = INT64_MIN;
constexpr exactInt largestExact = UINT64_MAX;

// Terms nested deeper are not looked into: each application of a long chain would walk the
// rest of the chain again, on the machine stack.
constexpr int literalArithmeticDepth = 8;

// Declared ahead because it and literalOperationValue call each other, one step down the term at a
// time.
std::optional<exactInt> literalArithmeticValue(const eTerm* term, int depth);

// Looks at the first declaration of the name alone. The result is none when the applied term is
// not a named term, when the name has no declarations yet, or when the first one is not a
// predicate.
std::optional<basicTypes::speciallyHandledPredicates> builtInOperation(const eTerm* applied) {
  if (!is<eTerm::namedterm>(applied)) return std::nullopt;
  const eTree::eNamedTermInfo& selector = *as<eTerm::namedterm>(applied).selector->info;
  const auto& members = selector._getMemberDeclarationList();
  if (members.size() == 0 || !is<eTree::eMemberDeclaration::predicate>(members[0])) return std::nullopt;
  return eTree::eTools::_getPredicateInfo(members[0])->speciallyHandledPredicateOpt();
}

// Evaluates one application by its operator and its one or two operands. For (2 + 3) * 4 the
// product is at depth 0, the sum at depth 1 gives 5, and the result is 20. The depth test stands
// here and not in literalArithmeticValue, so applications at depths 0 to 8 are evaluated, one at
// depth 9 gives none, and a plain literal at depth 9 is still read.
std::optional<exactInt> literalOperationValue(const eTerm* applied, eTree::eList<eTerm> arguments,
                                              int depth) {
  if (depth > literalArithmeticDepth) return std::nullopt;
  using special = basicTypes::speciallyHandledPredicates;
  const std::optional<special> operation = builtInOperation(applied);
  if (!operation || arguments.size() == 0 || arguments.size() > 2) return std::nullopt;
  const std::optional<exactInt> left = literalArithmeticValue(arguments[0], depth + 1);
  // One operand without a known value makes the whole term unknown, so a variable anywhere in the
  // sum ends the evaluation.
  if (!left) return std::nullopt;
  if (arguments.size() == 1) {
    // With a single operand, minus is the one operator evaluated; a unary plus gives none.
    if (*operation != special::minuspredicate) return std::nullopt;
    return -*left;
  }
  const std::optional<exactInt> right = literalArithmeticValue(arguments[1], depth + 1);
  if (!right) return std::nullopt;
  exactInt value = 0;
  switch (*operation) {
  case special::pluspredicate:
    value = *left + *right;
    break;
  case special::minuspredicate:
    value = *left - *right;
    break;
  case special::mulpredicate:
    value = *left * *right; // both within 65 bits: the product fits
    break;
  default:
    // Other built-in operators, division for example, have no exact value here, and the caller
    // then adds no bound.
    return std::nullopt;
  }
  // The test applies to intermediate results too: 18446744073709551615 + 1 gives none, and so does
  // the larger term (18446744073709551615 + 1) - 1, although its final value would fit again.
  if (value < smallestExact || value > largestExact) return std::nullopt;
  return value;
}

std::optional<exactInt> literalArithmeticValue(const eTerm* term, int depth) {
  if (is<eTerm::constant>(term)) {
    const eTree::eLiteral* literal = as<eTerm::constant>(term).literal;
    if (!is<eTree::eLiteral::integral>(literal)) return std::nullopt;
    const basicTypes::compileTimeInt_ex& v = as<eTree::eLiteral::integral>(literal).value;
    // The same 64 bits are read by the sign mark: a stored -1 stands for -1 when signed and for
    // 18446744073709551615 when not. Widening without the unsigned cast would turn large unsigned
    // literals negative.
    return v.isSigned ? exactInt{v.value} : exactInt{static_cast<std::uint64_t>(v.value)};
  }
  if (is<eTerm::termapplication>(term)) {
    const auto& t = as<eTerm::termapplication>(term);
    return literalOperationValue(t.applied, t.arguments, depth);
  }
  return std::nullopt;
}

// A sum, difference or product of literals whose value an integer cannot hold has at least the
// type a literal of that value has: an operator row whose result is an integer would only be
// refused later as out of range, while a row of the value's kind computes it.
state addWideLiteralValueBound(eTree::eApplicationInfo& info, const eTerm* applied,
                               eTree::eList<eTerm> arguments, const eTypeExpression* returnType, state s) {
  // Starts from the applied term and its arguments, so this application itself counts as depth 0.
  // An application nested in it is typed on its own and gets its own bound if its value is wide.
  const std::optional<exactInt> value = literalOperationValue(applied, arguments, 0);
  // For 2 + 3 the state returns unchanged. For 2000000000 + 2000000000 the value 4000000000 is
  // above 2147483647, so the bound is added, although both operands fit an integer.
  if (!value || (*value >= INT32_MIN && *value <= INT32_MAX)) return s;
  // The cast keeps the low 64 bits and the flag tells how to read them: 18446744073709551615 is
  // stored as -1 with isSigned false, the same form that literalArithmeticValue decodes.
  const basicTypes::compileTimeInt_ex literalValue{static_cast<std::int64_t>(*value), *value < 0};
  const eTypeExpression* valueType = eTree::eTools::_mk_typeName(
      eTree::eTypeTools::_getIntegralTypeDeclaration_byValue(literalValue), info._getCursor());
  return typeConstraintState::_addSubType_cursor_literal(literalSubtype::literal, info._getCursor(),
                                                         valueType, returnType, std::move(s));
}

// Builds the type name by hand with its declaration already set, so no lookup of the name is done
// here. It belongs to no source text, hence the predefined cursor.
const eTypeExpression* factDbType() {
  eTree::eTypeNameInfo* info = eTree::eTypeNameInfo::_new(basicTypes::_createPredefinedCursor());
  info->setDeclaration(builtIn::declarations().factDbDeclaration);
  return eTree::mkTypeExpression::typename_(
      eTree::mk_eTypeName(info, eTree::mkScopeExprOpt::noscope(), eTree::mkName(u"factdb")));
}

// For a wrap constructor qualified by a scope with actual type parameters, fixes the result type
// of the selector from that scope. In all other cases it returns the state as it came, and the
// type is left to the ordinary choice among candidates.
state handleConstructorHasDomain(eTree::eNamedTermInfo& selector, const eTree::eScopeExprOpt* scope,
                                 const eTypeExpression* expected, state s) {
  if (!is<eTree::eScopeExprOpt::scope>(scope)) return s;
  const eTree::eScopeExpr* qualification = as<eTree::eScopeExprOpt::scope>(scope).expr;
  if (qualification->parameters.empty()) return s;
  const eTree::eList<eTree::declSubst> candidates = selector.declSubstList();
  // The first candidate decides for the whole name whether this is a wrap constructor, so an empty
  // list has to be ruled out before it is read.
  if (candidates.empty() || !is<eTree::eMemberDeclaration::predicate>(candidates[0]->declaration)) return s;
  if (!eTree::eTools::_getPredicateInfo(candidates[0]->declaration)->isWrapConstructor()) return s;
  auto* declaration = dynamic_cast<eTree::eClassDeclarationScope*>(qualification->info->_getScope());
  // The cast gives null when the qualification names a scope that is not a class declaration;
  // there is then no construction type to take.
  if (!declaration) return s;
  // Bindings are followed first, so a meta-variable already bound to an arrow counts as one.
  // Without an arrow there is no flow pattern to reuse below.
  const eTypeExpression* arrow = eTree::eTools::_getEffectiveType(expected);
  if (!is<TE::arrowtype>(arrow)) return s;
  const auto& a = as<TE::arrowtype>(arrow);
  const eTypeExpression* constructed = declaration->_getFormalConstructionType();
  // Replaces the formal type parameters in the construction type by those the candidate was found
  // with. Without a substitution the formal type is used as it is.
  if (candidates[0]->substitution) constructed = candidates[0]->substitution->_substitute(constructed);
  // The argument list is left free, so unifying with this arrow settles the result type and says
  // nothing about the arguments. Info and flow pattern come from the expected arrow.
  const eTypeExpression* type =
      eTree::mkTypeExpression::arrowtype(a.info, eTree::eTypeExpressionList::_free(),
                                         eTree::mkEllipsisType::noellipsis(), constructed, a.flowPattern);
  return typeConstraintState::_mustUnify(selector._getCursor(), selector._getType(), type, std::move(s));
}

state type_selector(eTree::eNamedTermInfo& selector, const eTerm* term, eTree::eSymbol name,
                    const eTypeExpression* expected, state s) {
  // The candidates as they are now (typing a constant may store new ones), read in place: a list
  // of their declarations made for this would stay in the file's region.
  const eTree::eList<eTree::declSubst> candidates = selector.declSubstList();
  // Runs before the one-of is added, so that constants among the candidates have been typed by
  // then. The loop keeps to the list fetched above even if typing a constant stores another one in
  // the selector.
  for (const eTree::declSubst* candidate : candidates) maybe_type_constantDecl(candidate->declaration);
  return typeConstraintState::_unifyOneOf(selector, term, name, expected, std::move(s));
}

// One fresh "A" per flow, then the tail.
typeList _getArgumentTypes_flow_list(eTree::eList<eTree::eFlow> flows, typeList tail) {
  // Two flows and an ellipsis tail give three entries: two distinct meta-variables, then the
  // ellipsis type. Sharing one meta-variable would force all arguments to the same type.
  typeList types;
  types.reserve(flows.size() + tail.size());
  for (std::uint32_t k = 0; k < flows.size(); ++k)
    types.push_back(eTree::eTools::_mk_eTypeMetaVariable(u"A"));
  types.insert(types.end(), tail.begin(), tail.end());
  return types;
}

// Gives the argument types of a call in the order of its flows. Binding analysis must have settled
// on a concrete pattern before: the all-input and anyflow patterns carry no list of flows to
// count, and reaching here with one is an internal error.
typeList _getArgumentTypes(const eTree::eFlowPattern* pattern, const cursor& position) {
  switch (static_cast<eTree::eFlowPattern::Kind>(pattern->kind)) {
  case eTree::eFlowPattern::Kind::allin:
    messageMgr::internalError(as<eTree::eFlowPattern::allin>(pattern).position,
                              u"Call flow cannot be 'all-input'");
  case eTree::eFlowPattern::Kind::anyflowpattern:
    messageMgr::internalError(position, u"Call flow cannot be 'anyflow'");
  case eTree::eFlowPattern::Kind::flowpattern:
    return _getArgumentTypes_flow_list(as<eTree::eFlowPattern::flowpattern>(pattern).flows, {});
  case eTree::eFlowPattern::Kind::flowpatternwithellipsis:
    // The ellipsis takes a place of its own at the end of the list, so it counts in the arity
    // recorded by type_application.
    return _getArgumentTypes_flow_list(as<eTree::eFlowPattern::flowpatternwithellipsis>(pattern).flows,
                                       {_mk_ellipsisType(basicTypes::_createPredefinedCursor())});
  }
  return {};
}

// The arrow type marks an ellipsis separately from its argument list, so this must agree with
// _getArgumentTypes: the marker is set for exactly the pattern that gets the ellipsis type as its
// last entry.
const eTree::eEllipsisType* _getEllipsis(const eTree::eFlowPattern* pattern) {
  if (is<eTree::eFlowPattern::flowpatternwithellipsis>(pattern))
    return eTree::mkEllipsisType::ellipsis(eTree::eBaseInfo::_new(basicTypes::_createPredefinedCursor()));
  return eTree::mkEllipsisType::noellipsis();
}

// Drops the fact type tests from the expected type's meta-variable when the applied term selects a
// property. It does nothing if there is no selector, if the selector has no member declaration
// yet, or if the expected type is not itself a meta-variable.
void removeFactDomainTest_IfNeed_typeApplication(const eTerm* applied, const eTypeExpression* expected) {
  const eTree::eSelector* selector = eTree::eTools::_tryGetSelector_eTerm(applied);
  if (!selector) return;
  const eTree::eMemberDeclaration* member = selector->info->_tryGetMemberDeclaration();
  if (!member || !is<eTree::eMemberDeclaration::property>(member)) return;
  if (!is<TE::typemetavariable>(expected)) return;
  eTree::eTypeMetaVariableInfo* variable = as<TE::typemetavariable>(expected).info;
  if (variable->isFactTypeRepresentation()) variable->removeFactTypeTestsAll();
}

} // namespace

const eTypeExpression* _mk_ellipsisType(const cursor& position) {
  return eTree::eTools::_mk_typeName(builtIn::declarations().ellipsisDeclaration, position);
}

const eTypeExpression* _getLocationType(const eTree::eLocation* location) {
  return eTree::eTools::_getEVariableInfo(location)->_getType();
}

state type_location(eTree::eTermInfo& info, const eTree::eLocation* location, const eTypeExpression* expected,
                    literalSubtype mode, state s) {
  eTree::eVariableInfo* variable = eTree::eTools::_getEVariableInfo(location);
  switch (static_cast<eTree::eLocation::Kind>(location->kind)) {
  case eTree::eLocation::Kind::anonymous:
    // An anonymous variable has no other occurrence to agree with, so it simply takes the expected
    // type; no constraint is needed and the state returns unchanged.
    variable->setType(expected);
    info.setTypeAndContextType(expected);
    return s;
  case eTree::eLocation::Kind::ellipsis:
  case eTree::eLocation::Kind::variablename: {
    // The type belongs to the variable, not to the occurrence, so the constraints from its
    // different occurrences meet in it. The term records both: this type as its own and the
    // expected one as its context type.
    const eTypeExpression* type = variable->_getType();
    info.setType(type);
    info.setContextType(expected);
    return type_variable(*variable, info._getCursor(), type, expected, mode, std::move(s));
  }
  case eTree::eLocation::Kind::functorcomponent:
    messageMgr::internalError(info._getCursor(), u"Unimplemented use of functorComponent");
  case eTree::eLocation::Kind::argument:
    messageMgr::internalError(info._getCursor(), u"argument locations cannot be used in type check");
  case eTree::eLocation::Kind::resultlocation:
    messageMgr::internalError(info._getCursor(), u"result locations cannot be used in type check");
  }
  return s;
}

// The direction of the subtype constraint follows the flow of the value. A variable that is
// already bound supplies a value, so its type must be a subtype of the expected one; otherwise it
// receives a value, and the expected type must be a subtype of the variable's.
state type_variable(eTree::eVariableInfo& variable, const cursor& position, const eTypeExpression* type,
                    const eTypeExpression* expected, literalSubtype mode, state s) {
  if (variable._getBindingTransition() == transition::boundtobound)
    return typeConstraintState::addSubtype_cursor(position, type, expected, std::move(s));
  // The mode matters only when the variable receives its value; the read above uses the normal
  // relation whatever the mode.
  if (mode == literalSubtype::normal)
    return typeConstraintState::addSubtype_cursor(position, expected, type, std::move(s));
  return typeConstraintState::addLiteralSubtype_cursor(position, expected, type, std::move(s));
}

// Takes no constraint state, since the two types are unified directly instead of being recorded as
// a constraint for later.
void type_termTypeExpression(eTree::eBaseInfo& info, const eTypeExpression* type,
                             const eTypeExpression* expected) {
  const eTree::eDomainInfo* domain = eTree::eTypeTools::_tryGetTypeBaseDomainInfo(type);
  // A type based on a fact database domain is not unified as itself: the expected type becomes the
  // general factdb type. A type without a base domain gives null and takes the ordinary path
  // below.
  if (domain && domain->isFactDB()) {
    typeUnification::unify_cursor(typeConstraint::validityInfo(), basicTypes::_createPredefinedCursor(),
                                  factDbType(), expected);
    return;
  }
  typeUnification::unify_cursor(typeConstraint::validityInfo(), info._getCursor(), type, expected);
}

state type_namedTerm(eTree::eTermInfo& info, const eTree::eScopeExprOpt* scope,
                     const eTree::eSelector* selector, const eTypeExpression* expected, state s) {
  info.setContextType(expected);
  // Comes before type_selector, so that a result type fixed by the scope is already in the state
  // when the one-of over the candidates is added.
  s = handleConstructorHasDomain(*selector->info, scope, expected, std::move(s));
  s = type_selector(*selector->info, eTree::mkTerm::noterm(), selector->name.symbol, expected, std::move(s));
  info.setType(selector->info->_getType());
  return s;
}

// Types the object first and leaves the member to a constraint, because the object's type, and
// with it the set of members, may still be open at this point.
state type_objectSelectorApplication(eTree::eTermInfo& info, const eTerm* object,
                                     const eTree::eSelector* selector, const eTypeExpression* expected,
                                     state s) {
  info.setContextType(expected);
  info.setType(selector->info->_getType());
  const eTypeExpression* objectType = eTree::eTools::_mk_eTypeMetaVariable(u"ObjType");
  const eTypeExpression* anyObject = eTree::mkTypeExpression::objecttype(builtIn::_getObjectInterface(), {});
  // Whatever the object's type turns out to be, it must be a subtype of the object interface. The
  // bound is placed before the object is typed, so it already holds for the constraints that
  // follow.
  s = typeConstraintState::addSubtype_cursor(info._getCursor(), objectType, anyObject, std::move(s));
  s = type_term(object, objectType, literalSubtype::literal, std::move(s));
  // Ties the object's type, the selector and the expected type together, so the member can be
  // looked up once the object's type is known.
  return typeConstraintState::addObjectSelector(object, objectType, selector, expected, std::move(s));
}

// Types a call through an arrow: a call with two input arguments gets an arrow from two fresh "A"
// types to a fresh "R". The applied term is typed against the arrow, R against the expected type,
// and the arguments against the same two "A" types, which is how parameter types and argument
// types meet.
state type_application(eTree::eApplicationInfo& info, const eTerm* applied, eTree::eList<eTerm> arguments,
                       const eTypeExpression* expected, state s) {
  const eTree::eFlowPattern* pattern = info._getFlowPattern();
  const typeList argumentTypes = _getArgumentTypes(pattern, info._getCursor());
  const eTree::eEllipsisType* ellipsis = _getEllipsis(pattern);
  // A return type fixed beforehand takes precedence. Otherwise a call used as a statement keeps
  // the no-type expression, so that it matches an applied term without a result, and a call used
  // as a value gets a fresh meta-variable.
  const eTypeExpression* returnType = info.fixedReturnTypeOpt();
  if (!returnType)
    returnType = is<TE::notypeexpression>(expected) ? expected : eTree::eTools::_mk_eTypeMetaVariable(u"R");
  eTree::eArrowTypeInfo* arrowInfo =
      eTree::eArrowTypeInfo::_new_instance(eTree::eTools::_getCursor_eTerm(applied));
  // Counts the entries of the list, so two flows with an ellipsis record an arity of 3.
  arrowInfo->originalArity(static_cast<std::uint32_t>(argumentTypes.size()));
  const eTypeExpression* arrow =
      eTree::mkTypeExpression::arrowtype(arrowInfo,
                                         eTree::eTypeExpressionList::_fixed(eTree::mkList<eTypeExpression>(
                                             std::span<const eTypeExpression* const>(argumentTypes))),
                                         ellipsis, returnType, pattern);
  s = type_term(applied, arrow, literalSubtype::literal, std::move(s));
  // Needs the applied term typed first, because it asks the selector for its member declaration;
  // it also has to run before the expected type receives the return type on the next line.
  removeFactDomainTest_IfNeed_typeApplication(applied, expected);
  s = typeConstraintState::addLiteralSubtype_info(info, returnType, expected, std::move(s));
  // The bound goes on the call's own return type and not on the expected type, so it can steer the
  // choice of the operator's overload.
  s = addWideLiteralValueBound(info, applied, arguments, returnType, std::move(s));
  // The list must be the one placed in the arrow above: new meta-variables here would cut the
  // arguments off from the parameters of the applied term.
  return type_term_list(arguments, argumentTypes, std::move(s));
}

} // namespace cvx::compiler::typeAnalysis
