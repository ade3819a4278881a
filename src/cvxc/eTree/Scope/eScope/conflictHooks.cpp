// The conflict checker's hooks and their stand-ins.
#include "cvxc/eTree/Scope/eScope/conflictHooks.h"

#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/treeServices.h"

namespace cvx::compiler::eTree {

namespace {

// The value use of a predicate or constructor follows its type: a predicate type with a return
// type is used for a value, one without as a formula.
bool standInValidUsage(const eMemberDeclaration* member, eScope::returnKind returns) {
  if (!is<eMemberDeclaration::predicate>(member) && !is<eMemberDeclaration::constructor>(member)) return true;
  if (returns == eScope::returnKind::nomatterreturnkind) return true;
  const eTypeExpression* type = member->info->_getType();
  if (!is<eTypeExpression::arrowtype>(type)) return true;
  const bool hasValue =
      !is<eTypeExpression::notypeexpression>(as<eTypeExpression::arrowtype>(type).returnType);
  return hasValue == (returns == eScope::returnKind::returnsvalue);
}

} // namespace

bool checkConflicts(eScopeSupport& table, const eMemberDeclaration* member) {
  const auto& hook = servicesInForce().conflicts.checkConflicts;
  return hook ? hook(table, member) : true;
}

bool checkConflicts_domains(eScopeSupport& table, const eMemberDeclaration* domain) {
  const auto& hook = servicesInForce().conflicts.checkConflicts_domains;
  return hook ? hook(table, domain) : true;
}

bool isValidUsage(const eMemberDeclaration* member, eScope::returnKind returns,
                  eScope::parenthesesKind parentheses) {
  const auto hook = servicesInForce().conflicts.isValidUsage;
  return hook ? hook(member, returns, parentheses) : standInValidUsage(member, returns);
}

std::optional<bool> factOfFunctor(const eMemberDeclaration* functor) {
  const auto hook = servicesInForce().conflicts.factOfFunctor;
  return hook ? hook(functor) : std::nullopt;
}

} // namespace cvx::compiler::eTree
