/*
 * Classifies terms by their outermost form, for callers that need to know whether an argument is a
 * predicate name, a predicate call, or something that generates a call or reads a fact variable or
 * property. The tests look at the term's kind and, for names, at the declaration behind the
 * selector; they do not search nested terms.
 */
#include "cvxc/Normalize/callArgumentKinds.h"

#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eTools/eConstantData.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eSideEffects.h"

namespace cvx::compiler::callArgumentKinds {

namespace {

// The term must be a namedterm, which callers check first. Null means that the name has no
// declaration.
const eMemberDeclaration* declarationOfName(const eTerm* term) {
  const eSelector* selector = as<eTerm::namedterm>(term).selector;
  return selector && selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
}

} // namespace

bool namesPredicate(const eTerm* term) {
  if (!is<eTerm::namedterm>(term)) return false;
  const eMemberDeclaration* declaration = declarationOfName(term);
  return declaration && is<eMemberDeclaration::predicate>(declaration);
}

// Only a named functor is ruled out, since applying it builds a value. A callee that is no name,
// such as a variable holding a predicate, counts as a call, and so does a name without a
// declaration.
bool isPredicateCall(const eTerm* term) {
  if (!is<eTerm::termapplication>(term)) return false;
  const eTerm* callee = as<eTerm::termapplication>(term).applied;
  if (!is<eTerm::namedterm>(callee)) return true;
  const eMemberDeclaration* declaration = declarationOfName(callee);
  return !declaration || !is<eMemberDeclaration::functor>(declaration);
}

bool isFactVariableOrProperty_eTerm(const eTerm* term) {
  const eSelector* selector = eTools::_tryGetSelector_eTerm(term);
  if (!selector || !selector->info) return false;
  const eMemberDeclaration* declaration = selector->info->_tryGetMemberDeclaration();
  return declaration &&
         (is<eMemberDeclaration::factvariable>(declaration) || is<eMemberDeclaration::property>(declaration));
}

bool generatesPredicateCallOrFactVariableOrProperty(const eTerm* term) {
  if (isPredicateCall(term) || isFactVariableOrProperty_eTerm(term)) return true;
  switch (static_cast<eTerm::Kind>(term->kind)) {
  case eTerm::Kind::box:
  case eTerm::Kind::unbox:
  case eTerm::Kind::findalloperation:
  case eTerm::Kind::tobooleanoperation:
  case eTerm::Kind::anonymouspredicateterm:
    return true;
  // A conversion of constant data needs no call.
  case eTerm::Kind::conversionoperation:
    return !eTools::isConstantData_eTerm(term);
  // One library not statically known among the parameters is enough for true.
  case eTerm::Kind::typelib:
    return !eTypeTools::isStaticallyKnown_TypeLibraryExpression_list(
        as<eTerm::typelib>(term).parameterLibraries);
  default:
    return false;
  }
}

} // namespace cvx::compiler::callArgumentKinds
