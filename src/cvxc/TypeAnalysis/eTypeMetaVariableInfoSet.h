// Sets of type meta-variables, as the isles of type constraints hold them. A member that
// unification has since bound to another meta-variable stands for that other one: every
// comparison goes through the effective variable. Sets are values; operations return new sets,
// new members in front.
#pragma once

#include "cvxc/TypeAnalysis/twoEndedList.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTree.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace cvx::compiler::eTypeMetaVariableInfoSet {

using eTree::eTypeExpression;
using eTree::eTypeMetaVariableInfo;
// Shareable: a search step borrows its isle's set in place (see twoEnded::lending).
using set = twoEnded::list<eTypeMetaVariableInfo*, true>;

// The end of the chain of bindings to meta-variables, from a variable that is bound to another.
eTypeMetaVariableInfo* _effective_var_ofBound(eTypeMetaVariableInfo* variable);
// The end of the chain of bindings to meta-variables.
inline eTypeMetaVariableInfo* _effective_var(eTypeMetaVariableInfo* variable) {
  // accelerate the common case: a variable bound to no other
  const eTypeExpression* bound = variable->_tryGetType();
  if (!bound || !eTree::is<eTypeExpression::typemetavariable>(bound)) return variable;
  return _effective_var_ofBound(variable);
}
// The next link of that chain: the meta-variable the variable is bound to, else the variable.
eTypeMetaVariableInfo* _effective_var_step(eTypeMetaVariableInfo* variable);
bool isMember(eTypeMetaVariableInfo* variable, const set& s);
// Whether the set holds the variable only as itself: a variable bound to no other, to which no
// other is bound, is a member exactly when its pointer is among the set's (isMember then reads
// no more than that).
inline bool isMemberOnlyAsItself(eTypeMetaVariableInfo* variable) {
  return _effective_var(variable) == variable && !variable->isLinkTarget();
}
// Whether the pointer is among the pieces.
bool holdsPointer(std::span<eTypeMetaVariableInfo* const> pieces, const eTypeMetaVariableInfo* variable);
set _insert(eTypeMetaVariableInfo* variable, set s);
// The same on the set itself: the variable goes in front unless it is a member.
void insertInPlace(eTypeMetaVariableInfo* variable, set& s);
// Without the first member that is that object.
set _remove(set s, eTypeMetaVariableInfo* variable);
// The first member and the rest; none for the empty set.
std::optional<std::pair<eTypeMetaVariableInfo*, set>> tryTakeFirst(const set& s);
// The type's unbound meta-variables inserted (bound ones followed into their types).
set _addVariables(const eTypeExpression* type, set s);
void addVariablesInPlace(const eTypeExpression* type, set& s);
set _addVariables_list(eTree::eList<eTypeExpression> types, set s);
std::vector<eTypeMetaVariableInfo*> _effectiveVars(const std::vector<eTypeMetaVariableInfo*>& variables);
// The second set's effective variables, with the first's inserted in front in its order.
set _union(const set& first, const set& second);
bool isIntersecting(const set& a, const set& b);

} // namespace cvx::compiler::eTypeMetaVariableInfoSet
