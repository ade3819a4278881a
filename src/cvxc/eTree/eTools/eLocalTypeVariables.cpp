// Localisation of type variables in copies of type expressions, made by the shared rebuild of type
// expressions; nested types recurse with room from deepStack.
#include "cvxc/eTree/eTools/eLocalTypeVariables.h"

#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTermWalkers/typeExpressionRebuild.h"

#include <algorithm>

namespace cvx::compiler::eTree::eTools {

using basicTypes::compareResult;

// Serves as an equality test, not as an ordering: any difference gives less, whichever way round
// the arguments are, so it cannot be used for sorting. A variable that is not a name is unequal
// even to itself.
compareResult _isSameTypeVariable(const eTypeVariable* a, const eTypeVariable* b) {
  if (!is<eTypeVariable::name>(a) || !is<eTypeVariable::name>(b)) return compareResult::less;
  const auto& x = as<eTypeVariable::name>(a);
  const auto& y = as<eTypeVariable::name>(b);
  return x.variable.symbol == y.variable.symbol && x.isScopeParameter == y.isScopeParameter
             ? compareResult::equal
             : compareResult::less;
}

// Variables that are not names or not scope parameters come back as the same node. The new
// variable has the scope flag cleared, so a second pass leaves it alone and does not add another
// mark.
const eTypeVariable* _makeTypeVariablesLocal_typeVariable(const eTypeVariable* variable) {
  if (!is<eTypeVariable::name>(variable) || !as<eTypeVariable::name>(variable).isScopeParameter)
    return variable;
  const auto& v = as<eTypeVariable::name>(variable);
  // The symbol is preferred, and the text stands in when there is none. A variable T gets the
  // symbol T#, while its text is kept as it was.
  std::u16string name(v.variable.symbol ? std::u16string_view(v.variable.symbol) : v.variable.text.view());
  name += u'#';
  return mkTypeVariable::name(v.info, eName{runtime::InsertSymbol(name), v.variable.text}, false);
}

const eTypeVariable* _makeTypeVariablesLocal_typeVariable(const eTypeVariable* variable,
                                                          typeVariableCollection& collected) {
  const eTypeVariable* local = _makeTypeVariablesLocal_typeVariable(variable);
  // The comparison uses the localised variable, since that is the form the collection holds. Named
  // variables that were local from the start are collected as well.
  const bool known = std::any_of(collected.begin(), collected.end(), [&](const eTypeVariable* c) {
    return _isSameTypeVariable(c, local) == compareResult::equal;
  });
  // Inserting at the front puts the variable met last first: K followed by V leaves V#, K#.
  // Variables that are not names never compare equal, so each occurrence is added.
  if (!known) collected.insert(collected.begin(), local);
  return local;
}

eList<eTypeExpression> _makeTypeVariablesLocal_list(eList<eTypeExpression> types,
                                                    typeVariableCollection& collected) {
  std::vector<const eTypeExpression*> copies;
  copies.reserve(types.size());
  // Types are handled from left to right with one shared collection, so a variable repeated in a
  // later type is not added again. The order here determines the order of the collection.
  for (const eTypeExpression* t : types) copies.push_back(_makeTypeVariablesLocal1(t, collected));
  return mkList<eTypeExpression>(std::span<const eTypeExpression* const>(copies));
}

// Passing the same collection for several lists gathers their variables together without repeating
// the named ones.
eTypeExpressionList* _makeTypeVariablesLocalList(const eTypeExpressionList* list,
                                                 typeVariableCollection& collected) {
  return eTypeExpressionList::_fixed(_makeTypeVariablesLocal_list(list->list(), collected));
}

// A copy node for node in which only the type variables change; terms, type names and
// information objects are kept.
const eTypeExpression* _makeTypeVariablesLocal1(const eTypeExpression* type,
                                                typeVariableCollection& collected) {
  // Variables are replaced here because none of the functions passed to the rebuild below handles
  // them. This is also where the recursion through nested types does its actual work.
  if (is<eTypeExpression::typevariable>(type))
    return mkTypeExpression::typevariable(
        _makeTypeVariablesLocal_typeVariable(as<eTypeExpression::typevariable>(type).variable, collected));
  const eTypeExpression* result = type;
  // The result is passed out through the captured variable. The nested calls capture the
  // collection by reference, so variables found at any depth reach the caller.
  deepStack::call([&] {
    result = rebuildTypeExpression(
        type, [](const eTerm* term) { return term; },
        [&](const eTypeExpression* inner) { return _makeTypeVariablesLocal1(inner, collected); },
        [&](eList<eTypeExpression> types) { return _makeTypeVariablesLocal_list(types, collected); },
        [](const eTypeName* name) { return name; });
  });
  return result;
}

localisedType _makeTypeVariablesLocal(const eTypeExpression* type) {
  typeVariableCollection collected;
  // The copy must be made before the list is built, because making it fills the collection. For a
  // type that mentions T, U and T again, the copy mentions T#, U# and T#, and the list holds U#,
  // T#.
  const eTypeExpression* copy = _makeTypeVariablesLocal1(type, collected);
  return {mkList<eTypeVariable>(std::span<const eTypeVariable* const>(collected)), copy};
}

} // namespace cvx::compiler::eTree::eTools
