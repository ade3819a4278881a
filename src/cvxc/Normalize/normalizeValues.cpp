// The test that a term written where a value is expected produces one (c502): formulas,
// matches and binds do not; a call does when its predicate or property returns a value.

#include "cvxc/Normalize/normalize.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler {

namespace {

// A type that is no arrow gives false at once. The return type goes through isNoType, so a missing
// result is found behind a bound meta variable or a box too.
bool returnsValue(const eTypeExpression* arrow) {
  return is<eTypeExpression::arrowtype>(arrow) &&
         !normalize::isNoType(as<eTypeExpression::arrowtype>(arrow).returnType);
}

bool termProducesValue_eSelector(const eSelector* selector) {
  const eMemberDeclaration* declaration = selector->info->_tryGetMemberDeclaration();
  // With no declaration there is nothing to judge by, so the term passes and no c502 is reported
  // for it here.
  if (!declaration) return true;
  if (is<eMemberDeclaration::predicate>(declaration))
    return returnsValue(eTools::_getMemberInfo(declaration)->_getType());
  if (is<eMemberDeclaration::property>(declaration)) {
    const auto* property = static_cast<const ePropertyInfo*>(eTools::_getMemberInfo(declaration));
    const eTypeExpression* native = property->_tryGetNativeArrowType();
    // A native arrow type without a return type is the one case that makes a property fail.
    return !native || !is<eTypeExpression::arrowtype>(native) || returnsValue(native);
  }
  return true;
}

} // namespace

// Peels boxes and bound meta variables one layer per round: a meta variable bound to a box around
// the no-type expression takes two rounds and returns true in the third.
bool normalize::isNoType(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  for (;;) {
    switch (static_cast<K>(type->kind)) {
    case K::notypeexpression:
      return true;
    case K::typemetavariable: {
      const eTypeExpression* bound = as<eTypeExpression::typemetavariable>(type).info->_tryGetType();
      // An unbound meta variable counts as a type, so a predicate whose return type is still open
      // is taken to return a value.
      if (!bound) return false;
      type = bound;
      break;
    }
    case K::boxtype:
      type = as<eTypeExpression::boxtype>(type).type;
      break;
    default:
      return false;
    }
  }
}

// Judges the callee, not the call. A callee without a selector is tested as a term itself, which
// can lead back here when it is an application in turn.
bool normalize::termProducesValue_termApplication(const eTerm* applied) {
  if (const eSelector* selector = eTools::_tryGetSelector_eTerm(applied))
    return termProducesValue_eSelector(selector);
  return termProducesValue(applied);
}

// Boxes, unboxes and term references are looked through in the loop, as they produce a value
// exactly when the term inside them does.
bool normalize::termProducesValue(const eTerm* term) {
  using K = eTerm::Kind;
  for (;;) {
    switch (static_cast<K>(term->kind)) {
    case K::location:
    case K::namedterm:
    case K::objectselectorapplication:
    case K::constant:
    case K::conversionoperation:
    case K::typelib:
    case K::childthis:
    case K::findalloperation:
    case K::tobooleanoperation:
    case K::anonymouspredicateterm:
    case K::failterm:
    case K::succeedterm:
    case K::erroneousvalue:
    case K::typeexpressionterm:
      return true;
    case K::termapplication:
      return termProducesValue_termApplication(as<eTerm::termapplication>(term).applied);
    case K::box:
      term = as<eTerm::box>(term).value;
      break;
    case K::unbox:
      term = as<eTerm::unbox>(term).value;
      break;
    case K::factoperation:
      return as<eTerm::factoperation>(term).operation == eFactOperationKind::factcall;
    case K::termreference:
      term = as<eTerm::termreference>(term).info->term();
      break;
    // Kinds not listed above are refused, so a new kind of term that yields a value must be added
    // there or it will be reported as a formula.
    default:
      return false;
    }
  }
}

void normalize::checkThatTermProducesValue(const eTerm* term) {
  if (!termProducesValue(term))
    clauseinfo_->errorAndContinue(eTools::_getCursor_eTerm(term), message::formulainsteadofexpr());
}

// Takes the callee without its arguments, so the error is placed at the callee's cursor.
void normalize::checkThatTermProducesValue_TermToApply(const eTerm* applied) {
  if (!termProducesValue_termApplication(applied))
    clauseinfo_->errorAndContinue(eTools::_getCursor_eTerm(applied), message::formulainsteadofexpr());
}

} // namespace cvx::compiler
