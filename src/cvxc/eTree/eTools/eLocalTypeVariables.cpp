// Localisation of type variables in copies of type expressions; nested types recurse with room
// from deepStack.
#include "cvxc/eTree/eTools/eLocalTypeVariables.h"

#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"

#include <algorithm>

namespace cvx::compiler::eTree::eTools {

using basicTypes::compareResult;

compareResult _isSameTypeVariable(const eTypeVariable* a, const eTypeVariable* b) {
  if (!is<eTypeVariable::name>(a) || !is<eTypeVariable::name>(b)) return compareResult::less;
  const auto& x = as<eTypeVariable::name>(a);
  const auto& y = as<eTypeVariable::name>(b);
  return x.variable.symbol == y.variable.symbol && x.isScopeParameter == y.isScopeParameter
             ? compareResult::equal
             : compareResult::less;
}

const eTypeVariable* _makeTypeVariablesLocal_typeVariable(const eTypeVariable* variable) {
  if (!is<eTypeVariable::name>(variable) || !as<eTypeVariable::name>(variable).isScopeParameter)
    return variable;
  const auto& v = as<eTypeVariable::name>(variable);
  std::u16string name(v.variable.symbol ? std::u16string_view(v.variable.symbol) : v.variable.text.view());
  name += u'#';
  return mkTypeVariable::name(v.info, eName{runtime::InsertSymbol(name), v.variable.text}, false);
}

const eTypeVariable* _makeTypeVariablesLocal_typeVariable(const eTypeVariable* variable,
                                                          typeVariableCollection& collected) {
  const eTypeVariable* local = _makeTypeVariablesLocal_typeVariable(variable);
  const bool known = std::any_of(collected.begin(), collected.end(), [&](const eTypeVariable* c) {
    return _isSameTypeVariable(c, local) == compareResult::equal;
  });
  if (!known) collected.insert(collected.begin(), local);
  return local;
}

eList<eTypeExpression> _makeTypeVariablesLocal_list(eList<eTypeExpression> types,
                                                    typeVariableCollection& collected) {
  std::vector<const eTypeExpression*> copies;
  copies.reserve(types.size());
  for (const eTypeExpression* t : types) copies.push_back(_makeTypeVariablesLocal1(t, collected));
  return mkList<eTypeExpression>(std::span<const eTypeExpression* const>(copies));
}

eTypeExpressionList* _makeTypeVariablesLocalList(const eTypeExpressionList* list,
                                                 typeVariableCollection& collected) {
  return eTypeExpressionList::_fixed(_makeTypeVariablesLocal_list(list->list(), collected));
}

const eTypeExpression* _makeTypeVariablesLocal1(const eTypeExpression* type,
                                                typeVariableCollection& collected) {
  using K = eTypeExpression::Kind;
  const eTypeExpression* result = type;
  deepStack::call([&] {
    switch (static_cast<K>(type->kind)) {
    case K::notypeexpression:
      break;
    case K::formallynamedtype: {
      const auto& t = as<eTypeExpression::formallynamedtype>(type);
      result = mkTypeExpression::formallynamedtype(_makeTypeVariablesLocal1(t.type, collected), t.formalName);
      break;
    }
    case K::typename_:
      result = mkTypeExpression::typename_(as<eTypeExpression::typename_>(type).name);
      break;
    case K::typevariable:
      result = mkTypeExpression::typevariable(
          _makeTypeVariablesLocal_typeVariable(as<eTypeExpression::typevariable>(type).variable, collected));
      break;
    case K::typemetavariable: {
      const auto& t = as<eTypeExpression::typemetavariable>(type);
      result = mkTypeExpression::typemetavariable(t.info, t.name(), t.number);
      break;
    }
    case K::typeapplication: {
      const auto& t = as<eTypeExpression::typeapplication>(type);
      result =
          mkTypeExpression::typeapplication(t.name, _makeTypeVariablesLocal_list(t.parameters, collected));
      break;
    }
    case K::arrowtype: {
      const auto& t = as<eTypeExpression::arrowtype>(type);
      eTypeExpressionList* arguments = _makeTypeVariablesLocalList(t.arguments, collected);
      const eTypeExpression* returnType = _makeTypeVariablesLocal1(t.returnType, collected);
      result = mkTypeExpression::arrowtype(t.info, arguments, t.ellipsis, returnType, t.flowPattern);
      break;
    }
    case K::integraltype: {
      const auto& t = as<eTypeExpression::integraltype>(type);
      result = mkTypeExpression::integraltype(t.info, t.base, t.range, t.sizeInBits);
      break;
    }
    case K::floattype: {
      const auto& t = as<eTypeExpression::floattype>(type);
      result = mkTypeExpression::floattype(t.info, t.base, t.range, t.digits);
      break;
    }
    case K::compoundtype: {
      const auto& t = as<eTypeExpression::compoundtype>(type);
      result = mkTypeExpression::compoundtype(t.functors, t.alignment);
      break;
    }
    case K::builtintype:
      result = mkTypeExpression::builtintype(as<eTypeExpression::builtintype>(type).attributes);
      break;
    case K::boxtype:
      result = mkTypeExpression::boxtype(
          _makeTypeVariablesLocal1(as<eTypeExpression::boxtype>(type).type, collected));
      break;
    case K::typelibtype:
      result = mkTypeExpression::typelibtype(
          _makeTypeVariablesLocal1(as<eTypeExpression::typelibtype>(type).type, collected));
      break;
    case K::objecttype: {
      const auto& t = as<eTypeExpression::objecttype>(type);
      result = mkTypeExpression::objecttype(t.scope, _makeTypeVariablesLocal_list(t.parameters, collected));
      break;
    }
    }
  });
  return result;
}

localisedType _makeTypeVariablesLocal(const eTypeExpression* type) {
  typeVariableCollection collected;
  const eTypeExpression* copy = _makeTypeVariablesLocal1(type, collected);
  return {mkList<eTypeVariable>(std::span<const eTypeVariable* const>(collected)), copy};
}

} // namespace cvx::compiler::eTree::eTools
