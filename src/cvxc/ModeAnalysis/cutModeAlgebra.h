// The algebra of cut modes: how the outcomes of a term (fail, succeed, each before or after a cut
// of the enclosing scope, and leave a backtrack point) combine for every kind of compound term,
// and the five combinators that also check the modes of their parts. Each combined field keeps
// the cursor of one operand's field, so the tables below decide where a diagnostic is placed.
#pragma once

#include "cvxc/eTree/ClauseInfo/cutMode.h"
#include "cvxc/eTree/eValidityInfo.h"

#include <string_view>

namespace cvx::compiler::cutMode {

using eTree::eCursorInfo;
using eTree::eTerm;
using eTree::eValidityInfo;

// --- Construction -------------------------------------------------------------------------------
// The erroneous mode: no outcome at all.
const mode& erroneous();
// The fields that a predicate mode sets, each holding `at`.
mode _mk_mode_cursor(const cursorOpt& at, basicTypes::predicateMode predicateMode);
mode _mk_mode(const eCursorInfo& info, basicTypes::predicateMode predicateMode);
mode _mk_procedure(const eCursorInfo& info);
mode _mk_failure(const eCursorInfo& info);
mode _mk_determ(const eCursorInfo& info);
// Only SucceedPostCut, at the cut.
mode _modeCut(const eCursorInfo& info);

// --- Fields -------------------------------------------------------------------------------------
// The first when set, otherwise the second.
cursorOpt _last(const cursorOpt& a, const cursorOpt& b);
bool isErroneous(const mode& m);
// The predicate mode of the three outcomes: fail, succeed and backtrack positions.
basicTypes::predicateMode _toMode(const cursorOpt& fail, const cursorOpt& succeed,
                                  const cursorOpt& backtrack);
// The predicate mode of a cut mode, pre-cut positions first.
basicTypes::predicateMode _toMode(const mode& m);

// --- Combinators --------------------------------------------------------------------------------
mode _modeAnd(const mode& first, const mode& second);
// The outcomes of _modeAnd(first, second) from the outcomes of its parts.
outcomes _outcomesAnd(outcomes first, outcomes second);
mode _modeOr(const mode& first, const mode& second);
mode _modeNot(const mode& negated);
mode _modeTrap(const eTerm* trapTerm, const mode& body, const mode& handler);
mode _modeOneOf(const mode& a, const mode& b);
mode _modeCutScope(const mode& enclosed);
// if-then-else: reports c634 when the condition can leave a backtrack point; the result never
// carries the condition's backtrack point.
mode _modeIf(eValidityInfo& validity, const eTerm* conditionTerm, const mode& condition, const mode& thenPart,
             const mode& elsePart);
// foreach: warns c636 when the condition cannot give several solutions, reports c635 at the first
// way the body can fail or backtrack; always a procedure at the loop.
mode _modeForEach(eValidityInfo& validity, const eCursorInfo& loop, const eTerm* conditionTerm,
                  const mode& condition, const mode& body);
// try-finally: c632 for a backtrack point in either part; erroneous when the finally part is.
mode _modeFinally(eValidityInfo& validity, const mode& body, const eTerm* bodyTerm, const mode& always,
                  const eTerm* alwaysTerm);
mode _modeFinally1(const mode& body, const mode& always);
// findall and list comprehension: c632 for a backtrack point in the template; a procedure at the
// operation unless template or goal is erroneous.
mode _modeFindall(eValidityInfo& validity, const eCursorInfo& operation, const mode& templateMode,
                  const eTerm* templateTerm, const mode& goal);
mode _modeFindall1(const eCursorInfo& operation, const mode& templateMode, const mode& goal);
mode _modeToBoolean(eValidityInfo& validity, const eCursorInfo& operation, const eTerm* operandTerm,
                    const mode& operand);
mode _erroneousOrProcedure(const eCursorInfo& operation, const mode& operand);

// --- Checks -------------------------------------------------------------------------------------
void if_precondition(eValidityInfo& validity, const eTerm* conditionTerm, const mode& condition);
void forEach_checkCondition(const eTerm* conditionTerm, const mode& condition);
void forEach_actionPrecondition(eValidityInfo& validity, const mode& body);
void finally_preCondition(eValidityInfo& validity, const mode& m, const eTerm* term);
void toBoolean_preCondition(eValidityInfo& validity, const mode& m, const eTerm* term);
// c632 "Backtrack point in <construct>" at the term, see also the backtrack point.
void testNoBacktrackPoint(eValidityInfo& validity, const mode& m, const eTerm* term,
                          std::u16string_view construct);

} // namespace cvx::compiler::cutMode
