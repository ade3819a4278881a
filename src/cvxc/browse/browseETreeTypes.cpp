/*
 * Turns semantic-tree types into the type expressions stored in browse records and, in a second
 * walk, registers the scopes that a type names as dependencies of a scope. Both walks recurse by
 * type kind and carry a depth that ends them at valueNestingLimit. The conversion is all or
 * nothing: one part without a browse form empties the whole result. The dependency walk skips what
 * it does not handle and also enters arrow, integral and float types, which the conversion
 * refuses. While a clause is written, a scope parameter may convert to the way to its type
 * library, so the result depends on the walk state.
 */
#include "cvxc/browse/browseETreeTypes.h"

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/browse/browseETreeVariableTypes.h"
#include "cvxc/browse/browseMemberCodes.h"
#include "cvxc/browseInfoSerialize/browseRecord/browseRecordCodec.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"

namespace cvx::compiler::browse::browseETree {

namespace {

using namespace eTree;
using browseInfoSerialize::typeExpression;
using browseInfoSerialize::valueNestingLimit;

// Declared ahead because application and convertAt call each other.
std::optional<typeExpression> convertAt(const eTypeExpression* type, unsigned depth);

// The name itself must not be null; a missing or undeclared info gives no result. The scope's text
// and arity come from the name's info, the domain's from its declaration, and an internal domain
// name is transformed before it is stored.
std::optional<typeExpression> convertTypeName(const eTypeName* name) {
  if (!name->info || !name->info->isDeclared()) return std::nullopt;
  auto [scopeName, scopeArity] = getScopeNameAndArity_eTypeName(*name->info);
  auto [domainName, arity] = name->info->domainInfo()->deb_GetNameAndArity();
  return typeExpression::typeName(std::move(scopeName), scopeArity,
                                  _transformName_IfInternal(std::move(domainName)), _convertArity(arity));
}

// A scope used as an object type: the domain the scope declares for it.
std::optional<typeExpression> convertScope(eScope* scope) {
  // A scope without an interface domain, or whose interface member is not a domain, cannot be
  // named as a type. The kind check must precede the cast of info to eDomainInfo.
  const eMemberDeclaration* declaration = eTools::_tryGetInterfaceDomain(scope);
  if (!declaration || !is<eMemberDeclaration::domain>(declaration)) return std::nullopt;
  const auto& domain = *static_cast<const eDomainInfo*>(declaration->info);
  auto [scopeName, scopeArity] = getScopeNameAndArity_eMemberInfo(domain);
  auto [domainName, arity] = domain.deb_GetNameAndArity();
  return typeExpression::typeName(std::move(scopeName), scopeArity, std::move(domainName),
                                  _convertArity(arity));
}

// Takes the applied name as an optional so that callers can hand over a failed lookup unchecked.
// Operand 0 is the applied type and the arguments follow in order, so a domain applied to two
// types gives three operands.
std::optional<typeExpression> application(std::optional<typeExpression> applied,
                                          eList<eTypeExpression> arguments, unsigned depth) {
  if (!applied) return std::nullopt;
  typeExpression result;
  result.how = typeExpression::kind::typeApplication;
  result.operands.push_back(std::move(*applied));
  for (const eTypeExpression* argument : arguments) {
    std::optional<typeExpression> converted = convertAt(argument, depth + 1);
    // Dropping just the failed argument would shift the later ones to wrong positions, so the
    // whole application is given up.
    if (!converted) return std::nullopt;
    result.operands.push_back(std::move(*converted));
  }
  return result;
}

// A parameter of the scope whose type library a clause being written can reach is written as the
// way to that library; any other type variable (and every one outside a clause) by its text.
typeExpression convertTypeVariable(const eTypeVariable* variable) {
  // The lookup gets no variable, so an argument's place is not rewritten relative to the stack
  // pointer here. When no way is found, the parameter falls through to its text like other type
  // variables.
  if (is<eTypeVariable::name>(variable) && as<eTypeVariable::name>(variable).isScopeParameter) {
    if (auto way = _tryGetTypeLibraryAccessWay_byTV(variable, nullptr)) {
      typeExpression library;
      library.how = typeExpression::kind::typeLibrary;
      library.library = std::move(*way);
      return library;
    }
  }
  return typeExpression::typeVariable(eTools::_typeVariable2Message(variable));
}

std::optional<typeExpression> convertAt(const eTypeExpression* type, unsigned depth) {
  // The limit bounds the recursion as well as the result: the outermost type is at depth 0, and a
  // part that would sit at depth valueNestingLimit makes the conversion fail.
  if (!type || depth >= valueNestingLimit) return std::nullopt;
  switch (static_cast<eTypeExpression::Kind>(type->kind)) {
  case eTypeExpression::Kind::typename_:
    return convertTypeName(as<eTypeExpression::typename_>(type).name);
  case eTypeExpression::Kind::typevariable:
    return convertTypeVariable(as<eTypeExpression::typevariable>(type).variable);
  case eTypeExpression::Kind::formallynamedtype:
    return convertAt(as<eTypeExpression::formallynamedtype>(type).type, depth + 1);
  case eTypeExpression::Kind::typemetavariable: {
    const auto& meta = as<eTypeExpression::typemetavariable>(type);
    // A bound meta-variable stands for its type and leaves no trace in the result; an unbound one
    // is written under its own name as a type variable.
    if (const eTypeExpression* bound = meta.info ? meta.info->_tryGetType() : nullptr)
      return convertAt(bound, depth + 1);
    return typeExpression::typeVariable(std::u16string(meta.name()));
  }
  case eTypeExpression::Kind::typeapplication: {
    const auto& applied = as<eTypeExpression::typeapplication>(type);
    return application(convertTypeName(applied.name), applied.parameters, depth);
  }
  case eTypeExpression::Kind::objecttype: {
    const auto& object = as<eTypeExpression::objecttype>(type);
    // Without parameters the bare type name is returned, not an application with a single operand.
    if (object.parameters.empty()) return convertScope(object.scope);
    return application(convertScope(object.scope), object.parameters, depth);
  }
  case eTypeExpression::Kind::boxtype:
    // Box and type-library wrappers vanish from the result, yet each still uses up one level of
    // depth.
    return convertAt(as<eTypeExpression::boxtype>(type).type, depth + 1);
  case eTypeExpression::Kind::typelibtype:
    return convertAt(as<eTypeExpression::typelibtype>(type).type, depth + 1);
  default:
    return std::nullopt;
  }
}

void addDependencyAt(eScope* scope, const eTypeExpression* type, unsigned depth);

// Elements are visited one level below the type that holds them, which keeps the depth limit
// effective through lists.
void addDependency_list(eScope* scope, eList<eTypeExpression> types, unsigned depth) {
  for (const eTypeExpression* type : types) addDependencyAt(scope, type, depth + 1);
}

// A missing name or info, or a name that resolves to no domain, is skipped silently, since
// dependencies are collected as far as they can be found.
void addDependency_typeName(eScope* scope, const eTypeName* name, unsigned depth) {
  if (!name || !name->info) return;
  const eDomainInfo* domain = _tryGetDomainInfo_TNI(*name->info);
  if (!domain) return;
  if (eScope* owner = domain->getOwnScope())
    scope->_scopeSupport()->addDependencyFromScope(owner, name->info->_getCursor());
  // The types applied to the qualifying scope count too: a name qualified by a generic scope also
  // depends on the scopes that declare that scope's type arguments.
  if (name->scope && is<eScopeExprOpt::scope>(name->scope))
    addDependency_list(scope, as<eScopeExprOpt::scope>(name->scope).expr->parameters, depth);
}

// Unlike convertAt, an unsupported or too deep part ends just its own branch; dependencies already
// added stay, and sibling types are still visited.
void addDependencyAt(eScope* scope, const eTypeExpression* type, unsigned depth) {
  if (!type || depth >= valueNestingLimit) return;
  switch (static_cast<eTypeExpression::Kind>(type->kind)) {
  case eTypeExpression::Kind::formallynamedtype:
    return addDependencyAt(scope, as<eTypeExpression::formallynamedtype>(type).type, depth + 1);
  case eTypeExpression::Kind::boxtype:
    return addDependencyAt(scope, as<eTypeExpression::boxtype>(type).type, depth + 1);
  case eTypeExpression::Kind::typelibtype:
    return addDependencyAt(scope, as<eTypeExpression::typelibtype>(type).type, depth + 1);
  case eTypeExpression::Kind::typename_:
    return addDependency_typeName(scope, as<eTypeExpression::typename_>(type).name, depth);
  case eTypeExpression::Kind::typemetavariable: {
    const auto& meta = as<eTypeExpression::typemetavariable>(type);
    if (meta.info) addDependencyAt(scope, meta.info->_tryGetType(), depth + 1);
    return;
  }
  case eTypeExpression::Kind::typeapplication: {
    const auto& applied = as<eTypeExpression::typeapplication>(type);
    addDependency_typeName(scope, applied.name, depth);
    return addDependency_list(scope, applied.parameters, depth);
  }
  // Arrow types have no browse form, but the types of their arguments and return value still
  // create dependencies. A null return type needs no test here because the recursive call ends on
  // null.
  case eTypeExpression::Kind::arrowtype: {
    const auto& arrow = as<eTypeExpression::arrowtype>(type);
    if (arrow.arguments) addDependency_list(scope, arrow.arguments->_getListOrEmpty(), depth);
    return addDependencyAt(scope, arrow.returnType, depth + 1);
  }
  // Integral and float types contribute through the named type they are based on;
  // addDependency_typeName accepts a null base.
  case eTypeExpression::Kind::integraltype:
    return addDependency_typeName(scope, as<eTypeExpression::integraltype>(type).base, depth);
  case eTypeExpression::Kind::floattype:
    return addDependency_typeName(scope, as<eTypeExpression::floattype>(type).base, depth);
  case eTypeExpression::Kind::objecttype: {
    const auto& object = as<eTypeExpression::objecttype>(type);
    // An object type carries no type name whose cursor could be passed on, so the predefined
    // cursor takes its place.
    if (object.scope)
      scope->_scopeSupport()->addDependencyFromScope(object.scope, basicTypes::_createPredefinedCursor());
    return addDependency_list(scope, object.parameters, depth);
  }
  default:
    return;
  }
}

} // namespace

std::optional<typeExpression> _eTypeExpression_2_brwTypeExpression(const eTypeExpression* type) {
  return convertAt(type, 0);
}

std::optional<typeExpression> _eTypeExpression_2_brwTypeExpression_eTypeName(const eTypeName* name) {
  return convertTypeName(name);
}

// A domain without an own scope gets an empty scope text and scope arity 0. The declared name is
// used as it is, without the transformation convertTypeName applies to internal names.
typeExpression _domainInfo2fisTypeName(const eDomainInfo& domain) {
  eScope* scope = domain.getOwnScope();
  return typeExpression::typeName(scope ? scope->_message() : u"", scope ? scope->parameterList().size() : 0,
                                  std::u16string(domain.originalName()), _convertArity(domain.getArity()));
}

// Scope parameters are left out because they belong to the scope, not the domain; unnamed
// variables are dropped, so the result can be shorter than the list passed in.
std::vector<std::u16string> _get_fisTypeParameters(eList<eTypeVariable> variables) {
  std::vector<std::u16string> texts;
  for (const eTypeVariable* variable : variables)
    if (is<eTypeVariable::name>(variable) && !as<eTypeVariable::name>(variable).isScopeParameter)
      texts.push_back(eTools::_typeVariable2Message(variable));
  return texts;
}

// The test here lets the walk use the scope's support object without checking it at each step;
// without one nothing is recorded.
void addScopeDependency_eTypeExpression(eScope* scope, const eTypeExpression* type) {
  if (scope->_scopeSupport()) addDependencyAt(scope, type, 0);
}

} // namespace cvx::compiler::browse::browseETree
