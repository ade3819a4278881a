// The report operations of the evaluator: every message of the evaluator's own goes through
// calc_ErrorAndContinue, which a silent evaluation switches off; and the small term makers the
// special predicates share.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/calculate/specialPredicates.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::specialPredicates {

using namespace eTree;

// Gates the evaluator's error messages and builds the constant terms that stand for its results.
// Both halves read the shared evaluator context: reportSwitch decides whether a message goes out,
// and mainterm supplies the position and type information of a result constant. A caller that
// silences reports keeps the returned setting and passes it back afterwards, and mainterm has to
// be set before _mk_ResultConstant is called.
bool _calc_SetErrorReportMode(bool newMode) {
  const bool previous = calculate::context().reportSwitch;
  calculate::context().reportSwitch = newMode;
  return previous;
}

void calc_ErrorAndContinue(const cursor& at, const message::message& m) {
  if (calculate::context().reportSwitch) messageMgr::errorAndContinue(at, m);
}

void calc_ErrorNotConstantExpression(const cursor& at) {
  calc_ErrorAndContinue(at, message::noconstantexpression());
}

// This report is made by the unification object and not through calc_ErrorAndContinue, so the
// switch has to be tested here as well.
void calc_ErrorTermsCannotBeMatched(eUnifyTermInfo& unification, const eTerm* left, const eTerm* right) {
  if (calculate::context().reportSwitch) unification.reportTermsAreNotMatched_ifMustUnify(left, right);
}

const eTerm* mainterm() {
  const eTerm* term = calculate::context().mainterm;
  if (!term)
    messageMgr::internalError2(basicTypes::_createPredefinedCursor(),
                               u"specialPredicates::mainterm: no value");
  return term;
}

const eTerm* _mk_IntegralConstant(const cursor& at, const basicTypes::compileTimeInt_ex& v) {
  return mkTerm::constant(eTermInfo::_new(at), mkLiteral::integral(v));
}

namespace {
// The typed-term information of a term that carries one.
const eTermInfo* termInfoOf(const eTerm* term) {
  // Kinds without a case give nullptr, which _mk_ResultConstant answers by falling back to the
  // term's cursor.
  switch (static_cast<eTerm::Kind>(term->kind)) {
  case eTerm::Kind::termapplication:
    return as<eTerm::termapplication>(term).info;
  case eTerm::Kind::constant:
    return as<eTerm::constant>(term).info;
  case eTerm::Kind::namedterm:
    return as<eTerm::namedterm>(term).info;
  default:
    return nullptr;
  }
}
} // namespace

const eTerm* _mk_ResultConstant(const eLiteral* literal) {
  const eTermInfo* info = termInfoOf(mainterm());
  // A new information object is made in both branches, so the constant does not share the one of
  // the application. Without typed information only the position carries over.
  eTermInfo* fresh =
      info ? eTermInfo::_new_info(*info) : eTermInfo::_new(eTools::_getCursor_eTerm(mainterm()));
  return mkTerm::constant(fresh, literal);
}

} // namespace cvx::compiler::specialPredicates
