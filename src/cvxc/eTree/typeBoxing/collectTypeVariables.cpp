// The type variables a declaration's type mentions, as boxing meets them: left to right, depth
// first, synonyms unfolded, the inner type of a boxed type walked too. Each is put in front when
// first met, so the list ends in reverse order of first occurrence. Named variables written as
// scope parameters are left out; an anonymous variable is collected at every occurrence.
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/typeBoxing/typeBoxing.h"

#include <algorithm>

namespace cvx::compiler::typeBoxing {

using namespace eTree;

namespace {

bool sameNamedVariable(const eTypeVariable* a, const eTypeVariable* b) {
  if (!is<eTypeVariable::name>(a) || !is<eTypeVariable::name>(b)) return false;
  const auto& x = as<eTypeVariable::name>(a);
  const auto& y = as<eTypeVariable::name>(b);
  return x.variable.symbol == y.variable.symbol && x.isScopeParameter == y.isScopeParameter;
}

void addToSeen(const eTypeVariable* variable, std::vector<const eTypeVariable*>& collected) {
  if (is<eTypeVariable::name>(variable) && as<eTypeVariable::name>(variable).isScopeParameter) return;
  if (std::any_of(collected.begin(), collected.end(),
                  [&](const eTypeVariable* seen) { return sameNamedVariable(seen, variable); }))
    return;
  collected.insert(collected.begin(), variable);
}

} // namespace

void collectTypeVariables(const eTypeExpression* root, std::vector<const eTypeVariable*>& collected) {
  std::vector<const eTypeExpression*> pending{root}; // the next to visit at the back
  while (!pending.empty()) {
    const eTypeExpression* type = eTools::_unfoldSynonymType(pending.back());
    pending.pop_back();
    std::vector<const eTypeExpression*> children;
    if (is<eTypeExpression::typevariable>(type)) {
      addToSeen(as<eTypeExpression::typevariable>(type).variable, collected);
    } else if (is<eTypeExpression::formallynamedtype>(type)) {
      children.push_back(as<eTypeExpression::formallynamedtype>(type).type);
    } else if (is<eTypeExpression::boxtype>(type)) {
      children.push_back(as<eTypeExpression::boxtype>(type).type);
    } else if (is<eTypeExpression::typeapplication>(type)) {
      for (const eTypeExpression* a : as<eTypeExpression::typeapplication>(type).parameters)
        children.push_back(a);
    } else if (is<eTypeExpression::objecttype>(type)) {
      for (const eTypeExpression* a : as<eTypeExpression::objecttype>(type).parameters) children.push_back(a);
    } else if (is<eTypeExpression::arrowtype>(type)) {
      const auto& arrow = as<eTypeExpression::arrowtype>(type);
      for (const eTypeExpression* a : arrow.arguments->list()) children.push_back(a);
      children.push_back(arrow.returnType);
    }
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

const eTypeExpression* _boxType(const eTypeExpression* type, bool flag,
                                std::vector<const eTypeVariable*>& collected) {
  collectTypeVariables(type, collected);
  return _boxType(type, flag);
}

} // namespace cvx::compiler::typeBoxing
