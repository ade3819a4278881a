// Texts of scope expressions, scopes with their arities, namespace paths, type names, type
// expressions and their lists, type variables, predicate resolutions and calling conventions.
// Types are written by the message printer (typeTextPrinter.h); lists of types are joined by ","
// without blanks.
#include "cvxc/Support/decimalText.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTools/eFlowTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/eTools/typeTextPrinter.h"

namespace cvx::compiler::eTree::eTools {
namespace {

// The null test comes first because a string view cannot be built from a null pointer; a name
// without a symbol therefore does not count as the root.
bool isRootName(const eNamespaceName* name) {
  return name->name.symbol && std::u16string_view(name->name.symbol) == u"\\";
}

} // namespace

std::u16string _namespace2Message(eList<eNamespaceName> path) {
  std::u16string out;
  for (const eNamespaceName* name : path) {
    if (isRootName(name)) continue;
    out += name->name.text;
    out += u"\\";
  }
  return out;
}

// The separator stands between components here, so a and b give a\b with nothing at the end. A
// root component is not skipped and adds its own text.
std::u16string _namespace2Message2(eList<eNamespaceName> path) {
  std::u16string out;
  for (std::uint32_t i = 0; i < path.size(); ++i) {
    if (i) out += u"\\";
    out += path[i]->name.text;
  }
  return out;
}

std::u16string _scopeExpr2Message(const eScopeExpr* scope) {
  return _namespace2Message(scope->namespacePath) + std::u16string(scope->name.text) +
         _typeExpressionList2Message(scope->parameters);
}

// Anything but a real scope gives an empty text, so callers can prepend the result without testing
// the kind first.
std::u16string _scopeExprOpt2Message(const eScopeExprOpt* scope) {
  if (!is<eScopeExprOpt::scope>(scope)) return {};
  return _scopeExpr2Message(as<eScopeExprOpt::scope>(scope).expr) + u"::";
}

// An arity of 0 leaves the suffix out: path p and name c give p\c for arity 0 and p\c/2 for arity
// 2.
std::u16string _scope2NameArity2(eList<eNamespaceName> path, std::u16string_view name, std::int64_t arity) {
  std::u16string out = _namespace2Message(path) + std::u16string(name);
  if (arity != 0) out += u"/" + decimalText(arity);
  return out;
}

std::u16string _scope2NameArity(const eScope* scope) {
  return _scope2NameArity2(scope->eNamespace(), scope->originalName(), scope->arity());
}

// The number of type parameters serves as the arity, so the text matches that of _scope2NameArity
// for a scope with the same path, name and arity.
std::u16string _scopeExpr2NameArity(const eScopeExpr* scope) {
  return _scope2NameArity2(scope->namespacePath, scope->name.text, scope->parameters.size());
}

std::u16string _typeName2Message(const eTypeName* name) {
  return _scopeExprOpt2Message(name->scope) + std::u16string(name->name.text);
}

std::u16string _typeExpression2Message(const eTypeExpression* type) {
  return eTypeTools::_format(type);
}

std::u16string _typeExpressionList2Message_inner(eList<eTypeExpression> types) {
  std::u16string out;
  for (std::uint32_t i = 0; i < types.size(); ++i) {
    if (i) out += u",";
    out += eTypeTools::_format(types[i]);
  }
  return out;
}

// An empty list gives no text at all rather than a pair of braces, so a scope without parameters
// is written as its bare name.
std::u16string _typeExpressionList2Message(eList<eTypeExpression> types) {
  if (types.empty()) return {};
  return u"{" + _typeExpressionList2Message_inner(types) + u"}";
}

// The message printer's text of the type variable as a type.
std::u16string _typeVariable2Message(const eTypeVariable* variable) {
  return typeTexts().typeVariableText(variable);
}

std::u16string _typeVariableList2Message(eList<eTypeVariable> variables) {
  if (variables.empty()) return {};
  std::u16string out = u"{";
  for (std::uint32_t i = 0; i < variables.size(); ++i) {
    if (i) out += u",";
    out += _typeVariable2Message(variables[i]);
  }
  return out + u"}";
}

// Without properties, whether the pointer is null or the node is of another kind, the name stands
// alone. Otherwise a slash follows, then the arity, the predicate or function text and the
// ellipsis text.
std::u16string _predicateResolution2Message(const ePredicateResolution* resolution) {
  std::u16string out(resolution->name.text);
  if (!resolution->properties ||
      !is<ePredicateResolutionProperties::predicateresolutionproperties>(resolution->properties))
    return out;
  const auto& p = as<ePredicateResolutionProperties::predicateresolutionproperties>(resolution->properties);
  out += u"/";
  // With noArity the number is left out but the slash already written stays.
  if (p.arity != noArity) out += decimalText(p.arity);
  out += _predicateOrFunction2String(p.predicateOrFunction);
  out += _ellipsis2Message(p.ellipsis);
  return out;
}

std::u16string_view _callingConvention2Message(eCallingConvention convention) {
  return callingConventionText(convention);
}

} // namespace cvx::compiler::eTree::eTools
