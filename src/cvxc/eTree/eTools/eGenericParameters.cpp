// Type variables, polymorphic conversions, support conflicts, generic class parameters and
// platform-dependent types.
#include "cvxc/eTree/eTools/eGenericParameters.h"

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/treeServices.h"

#include <algorithm>

namespace cvx::compiler::eTree::eTypeTools {
namespace {

// Chains of names and meta-variables end after this many steps.
constexpr std::uint32_t maxSteps = 4096;

// Type analysis's equality without binding, or structural equality.
bool equal(const eTypeExpression* a, const eTypeExpression* b) {
  // The service is fetched on each call, so the comparison follows whatever is in force at that
  // moment.
  const equalWithoutBinding given = servicesInForce().equalWithoutBinding;
  return given ? given(a, b) : eTools::isEqual_eTypeExpression(a, b);
}

bool isGenericClassParameter(const eTypeVariable* variable) {
  return is<eTypeVariable::name>(variable) && as<eTypeVariable::name>(variable).isScopeParameter;
}

// Collects generic class parameters in order of occurrence from a stack of pending types and
// type names, so that deep types are walked without machine recursion.
class parameterCollector {
public:
  // Takes nodes from the stack until it is empty. The node type selects the handler, and whatever
  // is neither a type name nor a type variable is cast to a type expression, so no other sort of
  // node may be put on the stack.
  std::vector<const eTypeVariable*> run(const eNode* first) {
    // Null is allowed: runList fills the stack itself and then starts without a first node.
    if (first) pending_.push_back(first);
    while (!pending_.empty()) {
      const eNode* node = pending_.back();
      pending_.pop_back();
      if (node->ntype == nodeType::eTypeName)
        name(static_cast<const eTypeName*>(node));
      else if (node->ntype == nodeType::eTypeVariable)
        variable(static_cast<const eTypeVariable*>(node));
      else
        type(static_cast<const eTypeExpression*>(node));
    }
    // The result is moved out, so a collector serves for one run; the functions below create a new
    // one for each call.
    return std::move(found_);
  }
  std::vector<const eTypeVariable*> runList(eList<eTypeExpression> types) {
    laterList(types);
    return run(nullptr);
  }

private:
  template <class T> void laterList(eList<T> list) {
    // Pushed from the back, so that the first element is popped first: the list [A,B] is stored as
    // B, A and visited as A, B.
    for (std::uint32_t i = list.size(); i-- > 0;) pending_.push_back(list[i]);
  }
  void later(const eNode* node) {
    if (node) pending_.push_back(node);
  }
  void variable(const eTypeVariable* v) {
    if (isGenericClassParameter(v)) found_.push_back(v);
  }
  void name(const eTypeName* n) {
    // An undeclared name, or one whose domain has no parameters, contributes nothing, and its
    // scope's parameters are not visited either.
    if (!n->info || !n->info->isDeclared() || n->info->domainInfo()->getArity() <= 0) return;
    // The scope's parameters are pushed before the name's own and therefore come out after them.
    if (is<eScopeExprOpt::scope>(n->scope)) laterList(as<eScopeExprOpt::scope>(n->scope).expr->parameters);
    laterList(n->info->parameters());
  }
  void type(const eTypeExpression* t) {
    using K = eTypeExpression::Kind;
    switch (static_cast<K>(t->kind)) {
    case K::formallynamedtype:
      later(as<eTypeExpression::formallynamedtype>(t).type);
      break;
    case K::boxtype:
      later(as<eTypeExpression::boxtype>(t).type);
      break;
    case K::typelibtype:
      later(as<eTypeExpression::typelibtype>(t).type);
      break;
    case K::typename_:
      later(as<eTypeExpression::typename_>(t).name);
      break;
    case K::typevariable:
      variable(as<eTypeExpression::typevariable>(t).variable);
      break;
    case K::typemetavariable:
      // An unbound meta-variable has no type yet; later ignores the null.
      later(as<eTypeExpression::typemetavariable>(t).info->_tryGetType());
      break;
    case K::typeapplication:
      laterList(as<eTypeExpression::typeapplication>(t).parameters);
      // Pushed last, so what the name contributes precedes what the application's parameters
      // contribute.
      later(as<eTypeExpression::typeapplication>(t).name);
      break;
    case K::arrowtype: {
      const auto& arrow = as<eTypeExpression::arrowtype>(t);
      eList<eTypeExpression> arguments;
      // The arguments are visited only if the list can be given; the return type, pushed after
      // them, is visited before them.
      if (arrow.arguments && arrow.arguments->_tryGetList(arguments)) laterList(arguments);
      later(arrow.returnType);
      break;
    }
    case K::compoundtype: {
      const eList<eMemberDeclaration> functors = as<eTypeExpression::compoundtype>(t).functors;
      for (std::uint32_t i = functors.size(); i-- > 0;) later(eTools::_getMemberNormalizedType(functors[i]));
      break;
    }
    case K::objecttype:
      laterList(as<eTypeExpression::objecttype>(t).parameters);
      break;
    default:
      break;
    }
  }

  std::vector<const eNode*> pending_;
  std::vector<const eTypeVariable*> found_;
};

const eTypeExpression* baseDomainType(const eTypeName* name) {
  if (!name->info || !name->info->isDeclared()) return nullptr;
  return _getInfoOfBaseDomain(name->info->domainInfo())->_getType();
}

} // namespace

const eTypeVariable* _tryGetTypeVariable(const eTypeExpression* type) {
  // The type becomes null at an unbound meta-variable, which ends the loop and gives null. Names
  // are not followed, so a synonym counts as no type variable here.
  for (std::uint32_t step = 0; step < maxSteps && type; ++step) {
    if (is<eTypeExpression::typevariable>(type)) return as<eTypeExpression::typevariable>(type).variable;
    if (is<eTypeExpression::boxtype>(type))
      type = as<eTypeExpression::boxtype>(type).type;
    else if (is<eTypeExpression::typemetavariable>(type))
      type = as<eTypeExpression::typemetavariable>(type).info->_tryGetType();
    else
      return nullptr;
  }
  return nullptr;
}

bool isParameterizedScopeApplication(const eTypeExpression* type) {
  type = _beneathWrappers(type, {.boxes = true});
  if (is<eTypeExpression::typemetavariable>(type)) return false; // not bound yet
  // An object type is used as it stands; other types are unfolded first, so that a synonym of a
  // parameterized object type is recognised too.
  const eTypeExpression* unfolded =
      is<eTypeExpression::objecttype>(type) ? type : eTools::_unfoldSynonymType(type);
  return is<eTypeExpression::objecttype>(unfolded) &&
         !as<eTypeExpression::objecttype>(unfolded).parameters.empty();
}

bool isPolymorphicType_inConversion(const eTypeExpression* type) {
  return _tryGetTypeVariable(type) != nullptr || isParameterizedScopeApplication(type);
}

bool isConversionWithPolymorphicType(const eTypeExpression* a, const eTypeExpression* b) {
  return isPolymorphicType_inConversion(a) || isPolymorphicType_inConversion(b);
}

bool isSupportConflict_argList(eList<eTypeExpression> a, eList<eTypeExpression> b) {
  // Only positions present in both lists are compared: [A,B] against [A] is no conflict, while
  // [A,B] against [A,C] is one if B and C differ.
  for (std::uint32_t i = 0; i < a.size() && i < b.size(); ++i)
    if (!equal(a[i], b[i])) return true;
  return false;
}

// A conflict needs one object type given with different parameters. Two different object types
// never conflict, nor does a pair in which either type is not an object type.
bool isSupportConflict(const eTypeExpression* a, const eTypeExpression* b) {
  if (!is<eTypeExpression::objecttype>(a) || !is<eTypeExpression::objecttype>(b)) return false;
  const auto& x = as<eTypeExpression::objecttype>(a);
  const auto& y = as<eTypeExpression::objecttype>(b);
  eScopeSupport* support = x.scope->_scopeSupport();
  // Without scope support, only the identity of the scopes can tell whether the object types are
  // the same.
  const bool sameObjectType = support ? support->isSameObjectType(y.scope) : x.scope == y.scope;
  return sameObjectType && isSupportConflict_argList(x.parameters, y.parameters);
}

std::vector<const eTypeVariable*> _extractGenericClassParameterFromType_inner(const eTypeExpression* type) {
  return parameterCollector().run(type);
}

std::vector<const eTypeVariable*> _extractGenericClassParameter_eTypeName(const eTypeName* name) {
  return parameterCollector().run(name);
}

std::vector<const eTypeVariable*> _extractGenericClassParameter_TypeList(eList<eTypeExpression> types) {
  return parameterCollector().runList(types);
}

// Keeps the first occurrence of each parameter, so occurrences A, B, A give A, B.
std::vector<const eTypeVariable*> _extractGenericClassParameterFromType(const eTypeExpression* type) {
  std::vector<const eTypeVariable*> once;
  for (const eTypeVariable* v : _extractGenericClassParameterFromType_inner(type)) {
    // The same variable: the same name and flag (each occurrence is a node of its own).
    const auto same = [v](const eTypeVariable* w) {
      // The casts hold because the collector records only named variables, and the flag needs no
      // comparison because it is set on each one recorded.
      return as<eTypeVariable::name>(w).variable.symbol == as<eTypeVariable::name>(v).variable.symbol;
    };
    if (std::none_of(once.begin(), once.end(), same)) once.push_back(v);
  }
  return once;
}

bool typeDependsFromGenericClassParameter(const eTypeExpression* type) {
  return !_extractGenericClassParameterFromType_inner(type).empty();
}

// The 64-bit integral kinds are not among the exceptions and so count as platform dependent, as
// does each kind not listed here.
bool isPlatformDependentKnownType_byKind(runtime::TypeKind kind) {
  using R = runtime::TypeKind;
  return kind != R::signedIntegralType && kind != R::unsignedIntegralType && kind != R::characterType &&
         kind != R::floatType;
}

bool isPlatformDependentKnownType(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  // A chain of names that has not ended after maxSteps rounds counts as not platform dependent.
  for (std::uint32_t step = 0; step < maxSteps && type; ++step) {
    switch (static_cast<K>(type->kind)) {
    case K::typevariable:
    case K::typeapplication:
    case K::arrowtype:
    case K::compoundtype:
    case K::objecttype:
      return true;
    case K::integraltype:
      return as<eTypeExpression::integraltype>(type).info->isPlatformDependent();
    case K::floattype:
    case K::notypeexpression:
      return false;
    case K::builtintype: {
      const eTypeAttributes& attributes = *as<eTypeExpression::builtintype>(type).attributes;
      // A dependent base type decides first. A null base type is harmless, as the loop is then not
      // entered and false comes back, leaving the decision to the run-time kind.
      if (isPlatformDependentKnownType(attributes.baseType)) return true;
      return isPlatformDependentKnownType_byKind(attributes.runtimeKind);
    }
    case K::typename_:
      // An undeclared name is not platform dependent; a declared one as its base domain's type.
      type = baseDomainType(as<eTypeExpression::typename_>(type).name);
      break;
    case K::formallynamedtype:
    case K::boxtype:
    case K::typelibtype:
    case K::typemetavariable: {
      // Strips the wrappers together, so the next round sees the type beneath them.
      const eTypeExpression* beneath = _beneathWrappers(type, {.boxes = true, .typeLibrary = true});
      // A meta-variable not bound yet is not platform dependent.
      type = is<eTypeExpression::typemetavariable>(beneath) ? nullptr : beneath;
      break;
    }
    }
  }
  return false;
}

bool isPlatformDependentKnownType_typeName(const eTypeName* name) {
  const eTypeExpression* base = baseDomainType(name);
  // The base test comes first because an undeclared name has no type to pass on.
  return base && isPlatformDependentKnownType(base);
}

// Applies the rule of the builtintype case to attributes that come without a type expression
// around them.
bool isPlatformDependentKnownType_typeAttributes(const eTypeAttributes& attributes) {
  return isPlatformDependentKnownType(attributes.baseType) ||
         isPlatformDependentKnownType_byKind(attributes.runtimeKind);
}

} // namespace cvx::compiler::eTree::eTypeTools
