// The algebra of cut modes: how the outcomes of a term (fail, succeed, each before or after a cut
// of the enclosing scope, and leave a backtrack point) combine for every kind of compound term,
// and the five combinators that also check the modes of their parts. Each combined field keeps
// the cursor of one operand's field, so the tables below decide where a diagnostic is placed.
// Every rule is written once and applies to two kinds of value: the mode with its cursors, and
// modeFlags, which tells only which outcomes arise. Mode analysis carries the flags and works out
// cursors only where a message places one.
#pragma once

#include "cvxc/eTree/ClauseInfo/cutMode.h"
#include "cvxc/eTree/eValidityInfo.h"

#include <string_view>

namespace cvx::compiler::cutMode {

using eTree::eCursorInfo;
using eTree::eTerm;
using eTree::eValidityInfo;

// The outcomes of a mode as five flags named as the mode's fields.
using modeFlags = outcomeFields<bool>;
modeFlags flagsOf(const mode& m);
// The walk converts at every stored part: inline.
inline modeFlags flagsOf(outcomes o) {
  return {o.has(outcomes::FailPreCut), o.has(outcomes::FailPostCut), o.has(outcomes::SucceedPreCut),
          o.has(outcomes::SucceedPostCut), o.has(outcomes::Backtrack)};
}
inline outcomes outcomesOf(const modeFlags& f) {
  return outcomes{static_cast<std::uint8_t>(
      (f.FailPreCut ? outcomes::FailPreCut : 0) | (f.FailPostCut ? outcomes::FailPostCut : 0) |
      (f.SucceedPreCut ? outcomes::SucceedPreCut : 0) | (f.SucceedPostCut ? outcomes::SucceedPostCut : 0) |
      (f.Backtrack ? outcomes::Backtrack : 0))};
}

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
// The outcomes the flags name, each at the cursor.
mode _mk_mode_at(const modeFlags& flags, const basicTypes::cursor& at);
// The flags of _mk_mode(info, predicateMode) and of _modeCut(info).
modeFlags _mk_flags(basicTypes::predicateMode predicateMode);
modeFlags _flagsCut();

// --- Fields -------------------------------------------------------------------------------------
// The first when set, otherwise the second.
cursorOpt _last(const cursorOpt& a, const cursorOpt& b);
// M is `mode` or `modeFlags` in each template below: the rules are the same for both.
template <class M> bool isErroneous(const M& m);
// The predicate mode of the three outcomes: fail, succeed and backtrack positions.
basicTypes::predicateMode _toMode(const cursorOpt& fail, const cursorOpt& succeed,
                                  const cursorOpt& backtrack);
// The predicate mode of a cut mode, pre-cut positions first.
template <class M> basicTypes::predicateMode _toMode(const M& m);

// --- Combinators --------------------------------------------------------------------------------
template <class M> M _modeAnd(const M& first, const M& second);
// The outcomes of _modeAnd(first, second) from the outcomes of its parts.
outcomes _outcomesAnd(outcomes first, outcomes second);
template <class M> M _modeOr(const M& first, const M& second);
template <class M> M _modeNot(const M& negated);
template <class M> M _modeTrap(const eTerm* trapTerm, const M& body, const M& handler);
template <class M> M _modeOneOf(const M& a, const M& b);
template <class M> M _modeCutScope(const M& enclosed);
// if-then-else: reports c634 when the condition can leave a backtrack point; the result never
// carries the condition's backtrack point.
template <class M>
M _modeIf(eValidityInfo& validity, const eTerm* conditionTerm, const M& condition, const M& thenPart,
          const M& elsePart);
// The same without the check.
template <class M> M _modeIf1(const M& condition, const M& thenPart, const M& elsePart);
// foreach: warns c636 when the condition cannot give several solutions, reports c635 at the first
// way the body can fail or backtrack; always a procedure at the loop.
mode _modeForEach(eValidityInfo& validity, const eCursorInfo& loop, const eTerm* conditionTerm,
                  const mode& condition, const mode& body);
// try-finally: c632 for a backtrack point in either part; erroneous when the finally part is.
mode _modeFinally(eValidityInfo& validity, const mode& body, const eTerm* bodyTerm, const mode& always,
                  const eTerm* alwaysTerm);
template <class M> M _modeFinally1(const M& body, const M& always);
// findall and list comprehension: c632 for a backtrack point in the template; a procedure at the
// operation unless template or goal is erroneous.
mode _modeFindall(eValidityInfo& validity, const eCursorInfo& operation, const mode& templateMode,
                  const eTerm* templateTerm, const mode& goal);
mode _modeFindall1(const eCursorInfo& operation, const mode& templateMode, const mode& goal);
modeFlags _modeFindall1(const modeFlags& templateMode, const modeFlags& goal);
mode _modeToBoolean(eValidityInfo& validity, const eCursorInfo& operation, const eTerm* operandTerm,
                    const mode& operand);
mode _erroneousOrProcedure(const eCursorInfo& operation, const mode& operand);
modeFlags _erroneousOrProcedure(const modeFlags& operand);

// --- Checks -------------------------------------------------------------------------------------
void if_precondition(eValidityInfo& validity, const eTerm* conditionTerm, const mode& condition);
void if_precondition(eValidityInfo& validity, const eTerm* conditionTerm, const modeFlags& condition);
void forEach_checkCondition(const eTerm* conditionTerm, const mode& condition);
void forEach_checkCondition(const eTerm* conditionTerm, const modeFlags& condition);
void forEach_actionPrecondition(eValidityInfo& validity, const mode& body);
void finally_preCondition(eValidityInfo& validity, const mode& m, const eTerm* term);
void toBoolean_preCondition(eValidityInfo& validity, const mode& m, const eTerm* term);
void findall_preCondition(eValidityInfo& validity, const mode& templateMode, const eTerm* templateTerm);
// c632 "Backtrack point in <construct>" at the term, see also the backtrack point.
void testNoBacktrackPoint(eValidityInfo& validity, const mode& m, const eTerm* term,
                          std::u16string_view construct);

} // namespace cvx::compiler::cutMode
