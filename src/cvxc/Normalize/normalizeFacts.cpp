// Fact operations in normal form. A reading operation (a fact call, a retraction) finds its fact
// through a fresh fact variable ("FactLoc"); the arguments of the call become fresh anonymous
// variables, and each argument that was written is unified with its component of the fact
// variable in the operation's test. Asserts and erroneous tests keep their shape.

#include "cvxc/Normalize/normalize.h"
#include "cvxc/Normalize/normalizeMatches.h"
#include "cvxc/Normalize/normalizeSeams.h"
#include "cvxc/Normalize/substituteFuncCalls.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/eTreeDump.h"
#include "cvxc/eTree/eTreeMake.h"

#include <span>
#include <vector>

namespace cvx::compiler {

namespace {

// A constant match on a component of the fact goes before the tests of the arguments before it.
const eTerm* _mk_andFactTestArgument_tryMoveMatchesForward(const eFunctor* functor, const eTerm* argumentTest,
                                                           const eTerm* restTest) {
  // Only the whole of restTest is looked at. When it is already a conjunction the check is false
  // and the written order stays, so a match is moved only while it stands alone as the rest.
  if (normalizeMatches::isConstantMatchForFunctor(functor, restTest))
    return eTools::_mk_andTerm(restTest, argumentTest);
  return eTools::_mk_andTerm(argumentTest, restTest);
}

// Such an argument puts no condition on the fact, so the caller keeps it as it is and makes no
// unification for it.
bool isAnonymousArgument(const eTerm* argument) {
  return is<eTerm::location>(argument) && is<eLocation::anonymous>(as<eTerm::location>(argument).where);
}

} // namespace

const eTerm* normalize::_norm_Unify_factOperation(eTermInfo* info, const eTerm* fact,
                                                  const eFactLocation* location, const eTerm* test,
                                                  eFactOperationKind kind) {
  using F = eFactOperationKind;
  // An assert builds its fact instead of looking one up, so the fact is normalised like an
  // ordinary term and no fact variable is made.
  if (kind == F::assertiona || kind == F::assertionz) {
    const eTerm* normalFact = _norm_Unify(fact);
    return mkTerm::factoperation(info, normalFact, location, _norm_Unify(test), kind);
  }
  // Here the fact term is passed on untouched; only the test is normalised.
  if (kind == F::checkerroneous) return mkTerm::factoperation(info, fact, location, _norm_Unify(test), kind);
  // A fact that is already a location has no written arguments to split off, so it can stand as it
  // is.
  if (is<eTerm::location>(fact)) return mkTerm::factoperation(info, fact, location, _norm_Unify(test), kind);
  // From here on the operation gets a location and a test of its own, and the ones passed in are
  // not used again. Anything but an empty location and a plain succeed would be lost silently,
  // hence the internal error.
  if (!is<eTerm::termapplication>(fact) || !is<eTerm::namedterm>(as<eTerm::termapplication>(fact).applied) ||
      !is<eFactLocation::nolocation>(location) || !is<eTerm::succeedterm>(test))
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(fact),
                               u"Unexpected arguments Fact: %, Loc: %, Test: %", dumpNode(fact),
                               dumpNode(location), dumpNode(test));

  const auto& application = as<eTerm::termapplication>(fact);
  const eSelector* selector = as<eTerm::namedterm>(application.applied).selector;
  const eFunctor* functor = mk_eFunctor(selector->info, selector->name);
  // The tests below read components of the fact variable directly, with no functor match made
  // first; the mark on the selector's information goes with that.
  selector->info->isAccessToSubTermWithoutFunctor(true);
  const eTools::newVariable factVariable =
      eTools::_mk_unboundVariable(info->_getCursor(), u"FactLoc", selector->info->_getType(), *clauseinfo_);

  // The argument tests are made in order and joined from the last, as the arguments are.
  std::vector<const eTerm*> tests, preTerms, arguments;
  for (std::uint32_t k = 0; k < application.arguments.size(); ++k) {
    const eTerm* argument = application.arguments[k];
    // Skipped arguments leave no entry in tests or preTerms, so those two stay parallel to each
    // other but not to the arguments. For p(_, 3) they hold one entry, made at k = 1 for component
    // 2.
    if (isAnonymousArgument(argument)) {
      arguments.push_back(argument);
      continue;
    }
    const cursor at = eTools::_getCursor_eTerm(argument);
    const eTypeExpression* contextType = eTools::_getContextType(argument);
    arguments.push_back(mkTerm::location(eTermInfo::_new(at, contextType, contextType),
                                         eTools::_mk_anonymousVariable(at, *clauseinfo_, contextType)));
    eUnifyTermInfo* unification = eUnifyTermInfo::_new(at, false);
    // The component is bound before and after, since the fact variable holds the fact by the time
    // the test runs. Components count from 1, hence k + 1.
    const eLocation* component = clauseinfo_->_mk_functorComponent(
        contextType,
        eVariableInfo::_new(at, mkBindingState::boundbs(unification), mkBindingState::boundbs(unification)),
        eTools::_mk_boundVariable(at, factVariable.shared), functor, k + 1);
    // Function calls inside the argument are taken out, so that the test compares only with
    // h.term; the calls are kept in preTerms to run ahead of the operation.
    const substituteFuncCalls::hoisted h =
        substituteFuncCalls::substFuncCalls_factArgument(*clauseinfo_, argument);
    tests.push_back(_norm_Unify_unify(
        unification, mkTerm::location(eTermInfo::_new(at, contextType, contextType), component), h.term));
    preTerms.push_back(h.calls);
  }
  const eTerm* allTests = eTools::_mk_succeedTerm(*functor->info);
  const eTerm* allPre = eTools::_mk_succeedTerm(*functor->info);
  // With only anonymous arguments the loop does not run, and both terms remain a plain succeed.
  for (std::size_t k = tests.size(); k-- > 0;) {
    allTests = _mk_andFactTestArgument_tryMoveMatchesForward(functor, tests[k], allTests);
    allPre = eTools::_mk_andTerm(preTerms[k], allPre);
  }
  const eTerm* operation =
      mkTerm::factoperation(info,
                            mkTerm::termapplication(application.info, application.applied,
                                                    mkList<eTerm>(std::span<const eTerm* const>(arguments))),
                            mkFactLocation::location(factVariable.binding), allTests, kind);
  // The hoisted calls come first, because the tests inside the operation use their results.
  return eTools::_mk_andTerm(allPre, operation);
}

} // namespace cvx::compiler
