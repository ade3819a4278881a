// Uses of declared entities in the reducer: every member a clause names and every domain a type
// in it names is announced to the member's attributes (the deprecation and retirement reports)
// and recorded as a dependency of the implementation; an unchecked conversion between a
// platform-dependent type and one that is not is a warning.
#include "cvxc/Normalize/expressionsReduction.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eGenericParameters.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

#include <optional>
#include <vector>

namespace cvx::compiler {

// --- Named members ------------------------------------------------------------------------------

void expressionsReduction::onUse(eTermInfo* info, const eSelector* selector) {
  // A constant put in place of the name is recorded as a dependency on the scope that owns the
  // constant, and the member's attributes are not told. This branch runs in any reduce mode; the
  // mode test sits in onUse_eSelector.
  if (eConstantInfo* constant = info ? info->constantSubstitutionOpt() : nullptr) {
    eTools::addScopeDependency_eScope(implementation_, constant->_getCursor(), constant->getOwnScope());
    return;
  }
  onUse_eSelector(selector);
}

void expressionsReduction::onUse_eSelector(const eSelector* selector) {
  // Members are announced in the simplification walk only, so the walk that removes binds does not
  // repeat their reports.
  if (state_.currentreducemode != reduceMode::rm_simplification || !selector || !selector->info) return;
  const eMemberDeclaration* declared = selector->info->_tryGetMemberDeclaration();
  if (!declared || selector->info->constantSubstitutionOpt()) return;
  onUse_eMemberDeclaration(declared, *selector->info);
  eTools::addScopeDependency_eMemberDeclaration(implementation_, declared);
}

void expressionsReduction::onUse_eMemberDeclaration(const eMemberDeclaration* declared,
                                                    const eCursorInfo& user) {
  // The list holds the deprecation attribute when initControlData found the clause's own predicate
  // deprecated.
  eTools::_getMemberInfo(declared)->onUse(declared, user, ignoredattributes_inclause_);
}

// --- Types --------------------------------------------------------------------------------------

// An object type uses its interface where the interface is declared: one use site per scope, so
// that the attributes see each such use once.
const eCursorInfo& expressionsReduction::useSiteOfScope(eScope* scope) {
  // site refers to the map's own slot, which operator[] creates as null on the first request. The
  // object stored there is handed out again for later uses of the same scope, and its position is
  // the scope's, not that of the use.
  eBaseInfo*& site = scopeUseSites_[scope];
  if (!site) site = eBaseInfo::_new(scope->_getCursor());
  return *site;
}

// The walk keeps its own stack: a type nested a thousand levels deep drives no recursion.
void expressionsReduction::checkOnUse_typeExpression(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  // The entry pushed last is handled first, which decides the order of the reports throughout the
  // loop.
  std::vector<const eTypeExpression*> pending{type};
  // Pushed in reverse so that the parts are checked in their written order.
  auto pushAll = [&](eList<eTypeExpression> types) {
    // The index is tested before it is lowered, so an empty list pushes nothing and index 0 is
    // still reached. For A, B, C the pushes are C, B, A, and A is popped first.
    for (std::uint32_t i = types.size(); i-- > 0;) pending.push_back(types[i]);
  };
  auto checkOnUse_typeName = [&](const eTypeName* name) {
    const eMemberDeclaration* declared = name && name->info ? name->info->_tryGetDeclaration() : nullptr;
    if (!declared) return;
    onUse_eMemberDeclaration(declared, *name->info);
    eTools::addScopeDependency_eMemberDeclaration(implementation_, declared);
    // A qualified name also uses the types given to its scope as parameters; they are queued here
    // and checked after the name itself.
    if (is<eScopeExprOpt::scope>(name->scope))
      pushAll(as<eScopeExprOpt::scope>(name->scope).expr->parameters);
  };
  while (!pending.empty()) {
    const eTypeExpression* t = pending.back();
    pending.pop_back();
    // Null entries are expected: an unbound meta variable pushes one below.
    if (!t) continue;
    if (const eTypeExpression* inner = eTree::eTypeTools::_wrappedType(t)) {
      pending.push_back(inner);
      continue;
    }
    switch (static_cast<K>(t->kind)) {
    case K::typename_:
      checkOnUse_typeName(as<eTypeExpression::typename_>(t).name);
      break;
    case K::typemetavariable:
      pending.push_back(as<eTypeExpression::typemetavariable>(t).info->_tryGetType());
      break;
    case K::typeapplication: {
      const auto& application = as<eTypeExpression::typeapplication>(t);
      // The name is announced at once, while the parameters only wait on the stack. Pushing them
      // first leaves any scope parameters of the name on top, so the order is name, scope
      // parameters, type parameters.
      pushAll(application.parameters);
      checkOnUse_typeName(application.name);
      break;
    }
    case K::arrowtype: {
      const auto& arrow = as<eTypeExpression::arrowtype>(t);
      // Pushed before the arguments so that it is checked after them.
      pending.push_back(arrow.returnType);
      if (arrow.arguments) pushAll(arrow.arguments->_getListOrEmpty());
      break;
    }
    case K::integraltype:
      checkOnUse_typeName(as<eTypeExpression::integraltype>(t).base);
      break;
    case K::floattype:
      checkOnUse_typeName(as<eTypeExpression::floattype>(t).base);
      break;
    case K::compoundtype: {
      const eList<eMemberDeclaration> functors = as<eTypeExpression::compoundtype>(t).functors;
      for (std::uint32_t i = functors.size(); i-- > 0;) {
        if (!is<eMemberDeclaration::functor>(functors[i])) continue;
        const auto* functor = static_cast<const eFunctorInfo*>(functors[i]->info);
        // Functors in error and those that belong to a fact are passed over.
        if (functor->errorFlag() || functor->_tryGet_FactInfo()) continue;
        const eTypeExpression* functorType = functor->_getMayBeNormalizedType();
        if (is<eTypeExpression::arrowtype>(functorType)) {
          // Only the arguments of the functor are followed; the return type of its arrow is left
          // out. A functor whose type is no arrow has that type queued itself.
          const auto* arguments = as<eTypeExpression::arrowtype>(functorType).arguments;
          if (arguments) pushAll(arguments->_getListOrEmpty());
        } else {
          pending.push_back(functorType);
        }
      }
      break;
    }
    case K::objecttype: {
      eScope* scope = as<eTypeExpression::objecttype>(t).scope;
      if (!scope) break;
      if (eInterfaceDefinition* interface = scope->_isInterfaceDefinition())
        if (const eMemberDeclaration* domain = interface->_tryGetInterfaceDomain())
          onUse_eMemberDeclaration(domain, useSiteOfScope(scope));
      // The dependency is recorded for an object type with a scope even when that scope is no
      // interface or has no interface domain.
      eTools::addScopeDependency_eScope(implementation_, basicTypes::_createPredefinedCursor(), scope);
      break;
    }
    default:
      break;
    }
  }
}

const eTerm* expressionsReduction::_visit_termTypeExpression(eBaseInfo* info, const eTypeExpression* type) {
  checkOnUse_typeExpression(type);
  return eTermRewriterSupport::_visit_termTypeExpression(info, type);
}

const eTerm* expressionsReduction::_visit_hasDomainTerm(eFormulaInfo* info, const eTypeExpression* type,
                                                        const eTerm* term) {
  // The type goes first, so reports about it come before those from walking the term.
  checkOnUse_typeExpression(type);
  return eTermRewriterSupport::_visit_hasDomainTerm(info, type, term);
}

// --- Suspicious conversions ---------------------------------------------------------------------

std::optional<message::message> expressionsReduction::suspiciousConversion(eConversionInfo& info,
                                                                           const eTypeExpression* target,
                                                                           const eTerm* source) {
  if (info.constantSubstitutionOpt() || info.getConversionKind() != conversionKind::ck_unchecked)
    return std::nullopt;
  // An integral constant converts to what it fits, which the range checks decide.
  if (const eLiteral* value = eTools::_tryGetConstantValue_eTerm(source);
      value && is<eLiteral::integral>(value))
    return std::nullopt;
  // The type the source is used in is what gets converted, so the context type is compared and not
  // the source's own type.
  const eTypeExpression* sourceType = eTools::_getContextType(source);
  if (!sourceType || is<eTypeExpression::notypeexpression>(sourceType)) return std::nullopt;
  // A warning needs exactly one platform-dependent side. When both are, or neither is, the two
  // tests agree and nothing is reported.
  if (eTypeTools::isPlatformDependentKnownType(sourceType) ==
      eTypeTools::isPlatformDependentKnownType(target))
    return std::nullopt;
  return message::suspiciousconversion(eTools::_typeExpression2Message(sourceType),
                                       eTools::_typeExpression2Message(target));
}

void expressionsReduction::checkSuspiciousConversion(eConversionInfo& info, const eTypeExpression* target,
                                                     const eTerm* source) {
  // Goes through state_ so that nothing is reported while diagnostics are switched off.
  if (std::optional<message::message> warning = suspiciousConversion(info, target, source))
    state_.warning_local(info._getCursor(), *warning);
}

} // namespace cvx::compiler
