// Copies of type expressions in which every non-local type variable (written with "@") becomes a
// local one named with a "#" added, with the list of the copy's type variables, most recently
// met first. The given type is never changed.
#pragma once

#include "cvxc/eTree/eTools/eTools.h"

#include <vector>

namespace cvx::compiler::eTree::eTools {

// The collected type variables, most recently met first, each named variable once.
using typeVariableCollection = std::vector<const eTypeVariable*>;

struct localisedType {
  eList<eTypeVariable> variables;
  const eTypeExpression* type;
};
localisedType _makeTypeVariablesLocal(const eTypeExpression* type);
const eTypeExpression* _makeTypeVariablesLocal1(const eTypeExpression* type,
                                                typeVariableCollection& collected);
eList<eTypeExpression> _makeTypeVariablesLocal_list(eList<eTypeExpression> types,
                                                    typeVariableCollection& collected);
// A new fixed list of the localised argument types (a list still open raises its error).
eTypeExpressionList* _makeTypeVariablesLocalList(const eTypeExpressionList* list,
                                                 typeVariableCollection& collected);
const eTypeVariable* _makeTypeVariablesLocal_typeVariable(const eTypeVariable* variable);
const eTypeVariable* _makeTypeVariablesLocal_typeVariable(const eTypeVariable* variable,
                                                          typeVariableCollection& collected);
// equal for two named variables of the same symbol and flag; less otherwise.
basicTypes::compareResult _isSameTypeVariable(const eTypeVariable* a, const eTypeVariable* b);

} // namespace cvx::compiler::eTree::eTools
