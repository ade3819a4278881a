// The combinators that check the modes of their parts: if-then-else, foreach, try-finally,
// findall and to-boolean. Errors go through the validity object of the clause being analysed
// (setting its error flag); the foreach warning goes to the message manager directly.

#include "cvxc/ModeAnalysis/cutModeAlgebra.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eTools/eDeclarationLookUps.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::cutMode {

namespace {
// The checks that place their messages at the terms alone ask only which outcomes arise.
void if_precondition1(eValidityInfo& validity, const eTerm* conditionTerm, bool conditionCanBacktrack) {
  // The message is placed at the condition as a whole, so a bool is enough and both overloads of
  // if_precondition can share this function without working out cursors.
  if (conditionCanBacktrack)
    validity.errorAndContinue(eTree::eTools::_getCursor_eTerm(conditionTerm),
                              message::ifconditionhasbacktrackpoint());
}

void forEach_checkCondition1(const eTerm* conditionTerm, basicTypes::predicateMode conditionMode) {
  // The message names the inferred mode, which is why the predicate mode is passed in rather than
  // a bool.
  if (eTree::eTools::modeWithManySolutions(conditionMode)) return;
  messageMgr::warning(
      eTree::eTools::_getCursor_eTerm(conditionTerm),
      message::foreachconditionhasnobacktrackpoint(basicTypes::_predicateMode2String(conditionMode)));
}
} // namespace

void if_precondition(eValidityInfo& validity, const eTerm* conditionTerm, const mode& condition) {
  if_precondition1(validity, conditionTerm, condition.Backtrack.has_value());
}

void if_precondition(eValidityInfo& validity, const eTerm* conditionTerm, const modeFlags& condition) {
  if_precondition1(validity, conditionTerm, condition.Backtrack);
}

void forEach_checkCondition(const eTerm* conditionTerm, const mode& condition) {
  // _toMode gives pm_multi or pm_nondeterm exactly when the Backtrack field is set, whether the
  // condition's other outcomes come before or after a cut.
  forEach_checkCondition1(conditionTerm, _toMode(condition));
}

void forEach_checkCondition(const eTerm* conditionTerm, const modeFlags& condition) {
  forEach_checkCondition1(conditionTerm, _toMode(condition));
}

void forEach_actionPrecondition(eValidityInfo& validity, const mode& body) {
  // Chooses one position in the order FailPreCut, FailPostCut, Backtrack, so a body gets at most
  // one error: a pm_nondeterm body is reported at its failure, not at its backtrack point. A body
  // that only succeeds, or has no outcome, passes.
  const cursorOpt at = _last(body.FailPreCut, _last(body.FailPostCut, body.Backtrack));
  if (at) validity.errorAndContinue(*at, message::foreachactionmustbeprocedure());
}

mode _modeForEach(eValidityInfo& validity, const eCursorInfo& loop, const eTerm* conditionTerm,
                  const mode& condition, const mode& body) {
  // Neither check affects the result, so a body that can fail is reported here and its failure is
  // not passed on to the enclosing terms.
  forEach_checkCondition(conditionTerm, condition);
  forEach_actionPrecondition(validity, body);
  return _mk_procedure(loop);
}

void testNoBacktrackPoint(eValidityInfo& validity, const mode& m, const eTerm* term,
                          std::u16string_view construct) {
  // Besides ending the check early, this guarantees that the cursor dereferenced for seeAlso below
  // is present.
  if (!m.Backtrack) return;
  validity.errorAndContinue(eTree::eTools::_getCursor_eTerm(term),
                            message::predicatehasbacktrackpoint(std::u16string(construct)));
  // Comes after the error, since it adds a second position to it: the error stands at the whole
  // term, this at the place inside that leaves the backtrack point.
  messageMgr::seeAlso(*m.Backtrack);
}

void finally_preCondition(eValidityInfo& validity, const mode& m, const eTerm* term) {
  testNoBacktrackPoint(validity, m, term, u"'finally/2'");
}

void toBoolean_preCondition(eValidityInfo& validity, const mode& m, const eTerm* term) {
  testNoBacktrackPoint(validity, m, term, u"'toBoolean/2->'");
}

mode _modeFinally(eValidityInfo& validity, const mode& body, const eTerm* bodyTerm, const mode& always,
                  const eTerm* alwaysTerm) {
  // The parts are tested separately, before they are combined, because _modeAnd keeps at most one
  // backtrack point and may drop the body's. If both parts have one, two errors are reported.
  finally_preCondition(validity, body, bodyTerm);
  finally_preCondition(validity, always, alwaysTerm);
  return _modeFinally1(body, always);
}

void findall_preCondition(eValidityInfo& validity, const mode& templateMode, const eTerm* templateTerm) {
  testNoBacktrackPoint(validity, templateMode, templateTerm, u"list comprehension");
}

mode _modeFindall(eValidityInfo& validity, const eCursorInfo& operation, const mode& templateMode,
                  const eTerm* templateTerm, const mode& goal) {
  // Only the template is tested. A backtrack point in the goal is accepted and does not reach the
  // result, which _modeFindall1 makes a procedure or erroneous.
  findall_preCondition(validity, templateMode, templateTerm);
  return _modeFindall1(operation, templateMode, goal);
}

mode _modeToBoolean(eValidityInfo& validity, const eCursorInfo& operation, const eTerm* operandTerm,
                    const mode& operand) {
  // Has to look at the operand first: the result below has no Backtrack field set, so the
  // backtrack point could not be found from it.
  toBoolean_preCondition(validity, operand, operandTerm);
  return _erroneousOrProcedure(operation, operand);
}

} // namespace cvx::compiler::cutMode
