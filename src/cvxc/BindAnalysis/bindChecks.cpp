// `This` outside object members, and the shapes and grounding of fact terms.

#include "cvxc/BindAnalysis/bindAnalysisTools.h"
#include "cvxc/BindAnalysis/bindingAnalyzer.h"

namespace cvx::compiler::bindAnalysis {

// Reports `This` in clauses that may not use it, and fact operations whose term has the wrong
// shape or a variable not yet bound. checkFactOperation judges the outermost term and hands
// applications to checkFactOperationArgument, which goes down through functor and fact terms. Both
// read the binding states stored at the variables' occurrences, so the fact must have been through
// binding before. Errors go to clauseinfo_ and the walk continues. For the message text, a clause
// without a member declaration takes the one of origclauseinfo_.
std::u16string bindAnalysis_clause::_getMemberImage_forError() const {
  if (const eMemberDeclaration* member = clauseinfo_->_tryGetMemberDeclaration())
    return eTools::_member2Message(member);
  return eTools::_member2Message(origclauseinfo_->_getMemberDeclaration());
}

// A clause without a member declaration is reported too, not only one whose member does not belong
// to objects.
void bindAnalysis_clause::checkThisUsage(variableInfo* variable) {
  if (clauseinfo_->_tryGetMemberDeclaration() && clauseinfo_->isObjectMember()) return;
  clauseinfo_->errorAndContinue(variable->_getDebugInfo()->sourceCursor(),
                                message::illegaluseofthis(_getMemberImage_forError()));
}

namespace {
// The state before the occurrence counts: a variable that is first bound at this very place is not
// grounded.
bool isGrounded(const eLocation* location) {
  return eTools::isGroundedBinding(location->info->_getBindingStateBefore());
}

std::u16string _getOrgName(const eLocation* location) {
  switch (static_cast<eLocation::Kind>(location->kind)) {
  case eLocation::Kind::anonymous:
    return u"_";
  case eLocation::Kind::ellipsis:
    return u"...";
  case eLocation::Kind::variablename:
    return std::u16string(as<eLocation::variablename>(location).name.text);
  default:
    break;
  }
  // Callers ask for a name only where a variable can stand. No value is returned after this, so
  // the call must not come back.
  messageMgr::internalError(location->info->_getCursor(), u"getOrgName: Unexpected location");
}

// Asserting needs every variable in the fact bound. Retracting all accepts `_` but no named free
// variable, and the remaining operations accept free variables.
bool requiresGroundedTerms(const eLocation* location, eFactOperationKind kind) {
  switch (kind) {
  case eFactOperationKind::assertiona:
  case eFactOperationKind::assertionz:
    return true;
  case eFactOperationKind::retractionall:
    return !is<eLocation::anonymous>(location);
  default:
    return false;
  }
}

bool isFactVariableOrPropertyAssign(const eTerm* called, eFactOperationKind kind) {
  if (kind != eFactOperationKind::assertiona && kind != eFactOperationKind::assertionz) return false;
  const eSelector* selector = eTools::_tryGetSelector_eTerm(called);
  return selector && selector->info->isFactVariableOrPropertyAssign();
}
} // namespace

// The outermost term must be a name, an application or a variable; each has its own conditions,
// and other terms are syntax errors.
void bindAnalysis_clause::checkFactOperation(const eTerm* fact, eFactOperationKind kind) {
  auto syntaxError = [&](const cursor& at) { clauseinfo_->errorAndContinue(at, message::syntaxerror()); };
  using K = eTerm::Kind;
  switch (static_cast<K>(fact->kind)) {
  // A bare name is refused for these three operations and accepted for the others, `assertionz`
  // among them.
  case K::namedterm:
    if (kind == eFactOperationKind::assertiona || kind == eFactOperationKind::retraction ||
        kind == eFactOperationKind::retractionall)
      syntaxError(eTools::_getCursor_eTerm(fact));
    return;
  case K::termapplication: {
    const auto& t = as<eTerm::termapplication>(fact);
    if (is<eTerm::namedterm>(t.applied)) return checkFactOperationArgument(fact, kind);
    // A callee selected from an object is accepted only for `assertionz` with exactly one
    // argument, when the selector is a fact variable or a property assignment.
    if (is<eTerm::objectselectorapplication>(t.applied) && kind == eFactOperationKind::assertionz &&
        t.arguments.size() == 1 &&
        as<eTerm::objectselectorapplication>(t.applied).selector->info->isFactVariableOrPropertyAssign())
      return checkFactOperationArgument(fact, eFactOperationKind::assertionz);
    return syntaxError(eTools::_getCursor_eTerm(fact));
  }
  case K::location: {
    const auto& t = as<eTerm::location>(fact);
    // Bound variables pass first. Among unbound ones the ellipsis is a syntax error, while the
    // others are reported by name as not grounded.
    if (isGrounded(t.where)) return;
    if (is<eLocation::ellipsis>(t.where)) return syntaxError(t.info->_getCursor());
    clauseinfo_->errorAndContinue(t.info->_getCursor(), message::notgroundedflowinbody(_getOrgName(t.where)));
    return;
  }
  default:
    syntaxError(eTools::_getCursor_eTerm(fact));
  }
}

// Inside a fact the ellipsis is refused even when it is bound, so it is tested before grounding.
void bindAnalysis_clause::checkFactOperationArgument(const eTerm* term, eFactOperationKind kind) {
  if (is<eTerm::location>(term)) {
    const auto& t = as<eTerm::location>(term);
    if (is<eLocation::ellipsis>(t.where)) {
      clauseinfo_->errorAndContinue(t.info->_getCursor(), message::syntaxerror());
      return;
    }
    if (!isGrounded(t.where) && requiresGroundedTerms(t.where, kind))
      clauseinfo_->errorAndContinue(t.info->_getCursor(),
                                    message::notgroundedflowinbody(_getOrgName(t.where)));
    return;
  }
  if (!is<eTerm::termapplication>(term)) return;
  const auto& t = as<eTerm::termapplication>(term);
  // Goes down only where the arguments are part of the fact's data. In p(f(X), g(Y)), with p a
  // fact, f a functor and g a function, X is checked and Y is not, since g(Y) is a call that gives
  // a value.
  if (bindingAnalyzer::isFunctorOrFactApplication(term) || isFactVariableOrPropertyAssign(t.applied, kind))
    for (const eTerm* argument : t.arguments) checkFactOperationArgument(argument, kind);
}

} // namespace cvx::compiler::bindAnalysis
