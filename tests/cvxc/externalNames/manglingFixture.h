// A small fixture for the names of predicates: scopes with a name, a namespace path and a kind;
// type expressions made through the tree's factories; and the answers the mangler asks for
// (calling conventions, argument lists, which type names are structures and who declares them).
#pragma once

#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/externalName/cppMangling.h"

#include <map>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {

// A scope known only by its names: its address stands for the scope, which the names of
// predicates never enter (the queries answer its names).
struct namedScope {
  namedScope(std::u16string_view name, std::vector<std::u16string_view> namespacePath, bool isInterface,
             std::uint32_t parameterCount = 0) {
    std::vector<const eNamespaceName*> path;
    for (std::u16string_view n : namespacePath) path.push_back(mk_eNamespaceName(cursor{}, mkName(n)));
    naming = {mkName(name).text, mkList<eNamespaceName>(std::span<const eNamespaceName* const>(path)),
              parameterCount, isInterface};
  }
  eScope* handle() { return reinterpret_cast<eScope*>(this); }
  externalName::scopeNaming naming;
};

// The mangler's questions answered from tables the test fills.
class fixtureQueries final : public externalName::manglingQueries {
public:
  const eTypeExpression* effectiveType(const eTypeExpression* type) const override { return type; }
  eCallingConvention callingConvention(const eTypeExpression::arrowtype& arrow) const override {
    return conventions.at(&arrow);
  }
  eList<eTypeExpression> argumentTypes(const eTypeExpression::arrowtype& arrow) const override {
    return arguments.at(&arrow);
  }
  bool hasCompoundBaseDomain(const eTypeName& name) const override {
    return structures.contains(name.name.symbol);
  }
  eScope* declaringScope(const eTypeName& name) const override {
    const auto found = structures.find(name.name.symbol);
    return found == structures.end() ? nullptr : found->second;
  }
  std::u16string typeText(const eTypeExpression*) const override { return u"type"; }
  externalName::scopeNaming namingOf(eScope* scope) const override {
    return reinterpret_cast<namedScope*>(scope)->naming;
  }

  std::map<const eTypeExpression::arrowtype*, eCallingConvention> conventions;
  std::map<const eTypeExpression::arrowtype*, eList<eTypeExpression>> arguments;
  std::map<eSymbol, eScope*> structures; // structure domains with the scope that declares them
};

inline std::string narrowAscii(std::u16string_view text) {
  std::string result;
  for (char16_t c : text) result += c < 0x80 ? static_cast<char>(c) : '?';
  return result;
}

// Type expressions.
inline const eTypeExpression* named(std::u16string_view name) {
  return mkTypeExpression::typename_(mk_eTypeName(nullptr, mkScopeExprOpt::noscope(), mkName(name)));
}
inline const eTypeExpression* namedIn(std::u16string_view name, std::u16string_view scope,
                                      std::vector<const eTypeExpression*> scopeArguments = {}) {
  const eScopeExpr* expr =
      mk_eScopeExpr(nullptr, {}, mkName(scope),
                    mkList<eTypeExpression>(std::span<const eTypeExpression* const>(scopeArguments)));
  return mkTypeExpression::typename_(mk_eTypeName(nullptr, mkScopeExprOpt::scope(expr), mkName(name)));
}
inline const eTypeExpression* listOf(const eTypeExpression* element) {
  return mkTypeExpression::typeapplication(mk_eTypeName(nullptr, mkScopeExprOpt::noscope(), mkName(u"*")),
                                           mkList<eTypeExpression>({element}));
}
inline const eFlow* in() {
  return mkFlow::input(nullptr);
}
inline const eFlow* out() {
  return mkFlow::output(nullptr);
}

// An arrow type registered with the queries: arguments with their flows, the result (null: none).
inline const eTypeExpression* arrow(fixtureQueries& queries, eCallingConvention convention,
                                    std::vector<std::pair<const eTypeExpression*, const eFlow*>> arguments,
                                    const eTypeExpression* result = nullptr) {
  std::vector<const eTypeExpression*> types;
  std::vector<const eFlow*> flows;
  for (const auto& [type, flow] : arguments) types.push_back(type), flows.push_back(flow);
  const eTypeExpression* node = mkTypeExpression::arrowtype(
      nullptr, nullptr, mkEllipsisType::noellipsis(), result ? result : mkTypeExpression::notypeexpression(),
      mkFlowPattern::flowpattern(mkList<eFlow>(std::span<const eFlow* const>(flows))));
  const auto* a = &as<eTypeExpression::arrowtype>(node);
  queries.conventions[a] = convention;
  queries.arguments[a] = mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types));
  return node;
}

} // namespace cvx::compiler::eTree::testing
