// The pure part of the cut-mode algebra: constructors, the predicate mode of a cut mode and the
// per-field rules of the combinators. Every rule returns the cursor of one operand's field; the
// rules are templates over the value they combine, so that the flags of a mode follow exactly the
// rules its cursors follow.

#include "cvxc/ModeAnalysis/cutModeAlgebra.h"

namespace cvx::compiler::cutMode {

using basicTypes::predicateMode;

namespace {
// The two overloads let one rule template test either kind of value: an empty cursor and a false
// flag both say that the outcome does not arise.
bool set(const cursorOpt& field) {
  return field.has_value();
}
bool set(bool field) {
  return field;
}
} // namespace

// Keeps only the presence of each cursor. The values are filled in by position, so their order
// must stay that of the fields of outcomeFields.
modeFlags flagsOf(const mode& m) {
  return {set(m.FailPreCut), set(m.FailPostCut), set(m.SucceedPreCut), set(m.SucceedPostCut),
          set(m.Backtrack)};
}

// One shared object, made on the first call and returned by reference; a function that returns a
// mode by value, such as _modeFindall1, hands out a copy.
const mode& erroneous() {
  static const mode none{};
  return none;
}

namespace {
// The fields a predicate mode sets, each holding `at` (a cursor, or true for the flags).
template <class M, class F> M fieldsOf(const F& at, predicateMode predicateMode) {
  // The positions are FailPreCut, FailPostCut, SucceedPreCut, SucceedPostCut, Backtrack. A
  // predicate mode knows no cuts, so the two post-cut fields stay unset: pm_nondeterm with true
  // gives {true, false, true, false, true}. As long as `at` is set, toMode maps each result back
  // to the predicate mode it came from.
  switch (predicateMode) {
  case predicateMode::pm_erroneous:
    return M{};
  case predicateMode::pm_failure:
    return M{at, {}, {}, {}, {}};
  case predicateMode::pm_procedure:
    return M{{}, {}, at, {}, {}};
  case predicateMode::pm_determ:
    return M{at, {}, at, {}, {}};
  case predicateMode::pm_multi:
    return M{{}, {}, at, {}, at};
  case predicateMode::pm_nondeterm:
    return M{at, {}, at, {}, at};
  }
  // Reached only by a value that matches none of the cases; it gets no outcome, like pm_erroneous.
  return M{};
}
} // namespace

// An empty `at` leaves every field unset, so the result counts as erroneous whatever the predicate
// mode.
mode _mk_mode_cursor(const cursorOpt& at, predicateMode predicateMode) {
  return fieldsOf<mode>(at, predicateMode);
}

modeFlags _mk_flags(predicateMode predicateMode) {
  return fieldsOf<modeFlags>(true, predicateMode);
}

mode _mk_mode(const eCursorInfo& info, predicateMode predicateMode) {
  return _mk_mode_cursor(info._getCursor(), predicateMode);
}

mode _mk_procedure(const eCursorInfo& info) {
  return _mk_mode(info, predicateMode::pm_procedure);
}

mode _mk_failure(const eCursorInfo& info) {
  return _mk_mode(info, predicateMode::pm_failure);
}

mode _mk_determ(const eCursorInfo& info) {
  return _mk_mode(info, predicateMode::pm_determ);
}

// The success is post-cut, so whatever follows in a conjunction becomes post-cut too: a cut
// followed by a failure has SucceedPostCut meeting FailPreCut, and _and_FailPostCut gives a mode
// with FailPostCut alone.
mode _modeCut(const eCursorInfo& info) {
  return mode{{}, {}, {}, info._getCursor(), {}};
}

mode _mk_mode_at(const modeFlags& flags, const basicTypes::cursor& at) {
  // A cleared flag must become an empty optional, not a default cursor, because the rules read the
  // mere presence of a cursor as the outcome.
  const auto field = [&](bool isSet) { return isSet ? cursorOpt(at) : cursorOpt(); };
  return mode{field(flags.FailPreCut), field(flags.FailPostCut), field(flags.SucceedPreCut),
              field(flags.SucceedPostCut), field(flags.Backtrack)};
}

modeFlags _flagsCut() {
  return modeFlags{false, false, false, true, false};
}

namespace {
// The first when set, otherwise the second.
template <class F> F lastOf(const F& a, const F& b) {
  // For flags this is a plain "or". For cursors it also picks the position that survives, so
  // swapping the arguments moves messages but leaves the outcomes as they are.
  return set(a) ? a : b;
}
} // namespace

cursorOpt _last(const cursorOpt& a, const cursorOpt& b) {
  return lastOf(a, b);
}

namespace {

template <class M> bool noOutcome(const M& m) {
  return !set(m.FailPreCut) && !set(m.FailPostCut) && !set(m.SucceedPreCut) && !set(m.SucceedPostCut) &&
         !set(m.Backtrack);
}

template <class F> predicateMode toMode(const F& fail, const F& succeed, const F& backtrack) {
  // Backtrack is tested first and `succeed` is then not looked at: a backtrack point implies a way
  // to succeed, so backtrack alone already gives pm_multi.
  if (set(backtrack)) return set(fail) ? predicateMode::pm_nondeterm : predicateMode::pm_multi;
  if (set(fail)) return set(succeed) ? predicateMode::pm_determ : predicateMode::pm_failure;
  return set(succeed) ? predicateMode::pm_procedure : predicateMode::pm_erroneous;
}
} // namespace

template <class M> bool isErroneous(const M& m) {
  return noOutcome(m);
}

predicateMode _toMode(const cursorOpt& fail, const cursorOpt& succeed, const cursorOpt& backtrack) {
  return toMode(fail, succeed, backtrack);
}

template <class M> predicateMode _toMode(const M& m) {
  // The difference between pre-cut and post-cut is lost here: FailPostCut with SucceedPreCut gives
  // pm_determ, just as FailPreCut with SucceedPreCut does.
  return toMode(lastOf(m.FailPreCut, m.FailPostCut), lastOf(m.SucceedPreCut, m.SucceedPostCut), m.Backtrack);
}

// --- Conjunction: the first part runs, then the second -----------------------------------------
namespace {
// decltype of the plain member access is the declared type of the field, not a const reference, so
// each rule returns by value and `{}` is the unset cursor or false.
template <class M> auto _and_FailPreCut(const M& a, const M& b) -> decltype(a.FailPreCut) {
  if (set(a.FailPreCut)) return a.FailPreCut;
  // A failure of the second part is still pre-cut only when the first part could succeed without a
  // cut; after a cut it belongs to _and_FailPostCut.
  if (set(a.SucceedPreCut) && set(b.FailPreCut)) return b.FailPreCut;
  return {};
}
template <class M> auto _and_FailPostCut(const M& a, const M& b) -> decltype(a.FailPreCut) {
  // A cut in either part before the failure is enough. The tests are alternatives, so their order
  // does not change whether the field is set, only whose cursor it holds; the first part's own
  // failure comes first.
  if (set(a.FailPostCut)) return a.FailPostCut;
  if (set(a.SucceedPostCut) && set(b.FailPreCut)) return b.FailPreCut;
  if (set(a.SucceedPostCut) && set(b.FailPostCut)) return b.FailPostCut;
  if (set(a.SucceedPreCut) && set(b.FailPostCut)) return b.FailPostCut;
  return {};
}
template <class M> auto _and_SucceedPreCut(const M& a, const M& b) -> decltype(a.FailPreCut) {
  // Both parts must succeed uncut, and the cursor is the second's, where the conjunction ends.
  if (set(a.SucceedPreCut) && set(b.SucceedPreCut)) return b.SucceedPreCut;
  return {};
}
template <class M> auto _and_SucceedPostCut(const M& a, const M& b) -> decltype(a.FailPreCut) {
  // These are the three pairs of successes with at least one cut. For a cut followed by a
  // procedure the last test applies, and the cursor is the procedure's, not the cut's.
  if (set(a.SucceedPostCut) && set(b.SucceedPostCut)) return b.SucceedPostCut;
  if (set(a.SucceedPreCut) && set(b.SucceedPostCut)) return b.SucceedPostCut;
  if (set(a.SucceedPostCut) && set(b.SucceedPreCut)) return b.SucceedPreCut;
  return {};
}
// A backtrack point of the first part survives only when the second can succeed without a cut.
template <class M> auto _and_Backtrack(const M& a, const M& b) -> decltype(a.FailPreCut) {
  // The second part's backtrack point is preferred, being the later one. With a pm_nondeterm first
  // part and a cut as the second, b.SucceedPreCut is unset, so no backtrack point is left: the
  // result has FailPreCut from the first and SucceedPostCut at the cut.
  if (set(a.SucceedPreCut) && set(b.Backtrack)) return b.Backtrack;
  if (set(a.SucceedPostCut) && set(b.Backtrack)) return b.Backtrack;
  if (set(a.Backtrack) && set(b.SucceedPreCut)) return a.Backtrack;
  return {};
}

// --- Disjunction: the second alternative runs when the first fails before a cut ----------------
template <class M> auto _or_FailPreCut(const M& a, const M& b) -> decltype(a.FailPreCut) {
  // Failing uncut takes both alternatives, and the cursor is that of the second, which is tried
  // last.
  if (set(a.FailPreCut) && set(b.FailPreCut)) return b.FailPreCut;
  return {};
}
template <class M> auto _or_FailPostCut(const M& a, const M& b) -> decltype(a.FailPreCut) {
  // A failure after a cut has already discarded the second alternative, so it fails the
  // disjunction whatever `b` can do.
  if (set(a.FailPostCut)) return a.FailPostCut;
  if (set(a.FailPreCut) && set(b.FailPostCut)) return b.FailPostCut;
  return {};
}
template <class M> auto _or_SucceedPreCut(const M& a, const M& b) -> decltype(a.FailPreCut) {
  if (set(a.SucceedPreCut)) return a.SucceedPreCut;
  if (set(a.FailPreCut) && set(b.SucceedPreCut)) return b.SucceedPreCut;
  return {};
}
template <class M> auto _or_SucceedPostCut(const M& a, const M& b) -> decltype(a.FailPreCut) {
  if (set(a.SucceedPostCut)) return a.SucceedPostCut;
  if (set(a.FailPreCut) && set(b.SucceedPostCut)) return b.SucceedPostCut;
  return {};
}
// The pending second alternative is a backtrack point wherever the first can succeed uncut.
template <class M> auto _or_Backtrack(const M& a, const M& b) -> decltype(a.FailPreCut) {
  // Two procedures give SucceedPreCut and Backtrack, both at the first one's cursor, hence
  // pm_multi. A first alternative that is just a cut sets neither field tested here nor
  // FailPreCut, so the second alternative adds nothing.
  if (set(a.SucceedPreCut)) return a.SucceedPreCut;
  if (set(a.Backtrack)) return a.Backtrack;
  if (set(a.FailPreCut) && set(b.Backtrack)) return b.Backtrack;
  return {};
}

// --- If-then-else: a cut in the condition cuts the enclosing scope ------------------------------
template <class M> auto _if_FailPreCut(const M& c, const M& t, const M& e) -> decltype(c.FailPreCut) {
  // The condition's own uncut failure is no failure of the construct: it only selects the else
  // part, whose outcomes then count.
  if (set(c.SucceedPreCut) && set(t.FailPreCut)) return t.FailPreCut;
  if (set(c.FailPreCut) && set(e.FailPreCut)) return e.FailPreCut;
  return {};
}
template <class M> auto _if_FailPostCut(const M& c, const M& t, const M& e) -> decltype(c.FailPreCut) {
  if (set(c.SucceedPreCut) && set(t.FailPostCut)) return t.FailPostCut;
  if (set(c.SucceedPostCut) && set(t.FailPostCut)) return t.FailPostCut;
  if (set(c.SucceedPostCut) && set(t.FailPreCut)) return t.FailPreCut;
  if (set(c.FailPreCut) && set(e.FailPostCut)) return e.FailPostCut;
  // A condition that fails after its own cut does not reach the else part, so the construct itself
  // fails. It is tested last so that a failure inside a branch gives the cursor when both arise.
  if (set(c.FailPostCut)) return c.FailPostCut;
  return {};
}
template <class M> auto _if_SucceedPreCut(const M& c, const M& t, const M& e) -> decltype(c.FailPreCut) {
  if (set(c.SucceedPreCut) && set(t.SucceedPreCut)) return t.SucceedPreCut;
  if (set(c.FailPreCut) && set(e.SucceedPreCut)) return e.SucceedPreCut;
  return {};
}
template <class M> auto _if_SucceedPostCut(const M& c, const M& t, const M& e) -> decltype(c.FailPreCut) {
  if (set(c.SucceedPreCut) && set(t.SucceedPostCut)) return t.SucceedPostCut;
  if (set(c.SucceedPostCut) && set(t.SucceedPreCut)) return t.SucceedPreCut;
  if (set(c.SucceedPostCut) && set(t.SucceedPostCut)) return t.SucceedPostCut;
  if (set(c.FailPreCut) && set(e.SucceedPostCut)) return e.SucceedPostCut;
  return {};
}
template <class M> auto _if_Backtrack(const M& c, const M& t, const M& e) -> decltype(c.FailPreCut) {
  // c.Backtrack has no test here: a pm_nondeterm condition with two procedures as branches gives
  // pm_procedure.
  if (set(c.SucceedPreCut) && set(t.Backtrack)) return t.Backtrack;
  if (set(c.SucceedPostCut) && set(t.Backtrack)) return t.Backtrack;
  if (set(c.FailPreCut) && set(e.Backtrack)) return e.Backtrack;
  return {};
}

// A first part that only succeeds, before any cut, passes every outcome of the second through
// unchanged (each rule above then picks the second's field), whatever its own cursor.
template <class M> bool onlySucceedsPreCut(const M& m) {
  // The other four fields must all be unset: if `a` could also fail, returning `b` alone from
  // _modeAnd would lose that failure.
  return set(m.SucceedPreCut) && !set(m.FailPreCut) && !set(m.FailPostCut) && !set(m.SucceedPostCut) &&
         !set(m.Backtrack);
}

} // namespace

template <class M> M _modeAnd(const M& a, const M& b) {
  if (onlySucceedsPreCut(a)) return b;
  return M{_and_FailPreCut(a, b), _and_FailPostCut(a, b), _and_SucceedPreCut(a, b), _and_SucceedPostCut(a, b),
           _and_Backtrack(a, b)};
}

template <class M> M _modeOr(const M& a, const M& b) {
  return M{_or_FailPreCut(a, b), _or_FailPostCut(a, b), _or_SucceedPreCut(a, b), _or_SucceedPostCut(a, b),
           _or_Backtrack(a, b)};
}

template <class M> M _modeNot(const M& a) {
  // Success and failure change places and both become pre-cut, so a cut inside the negation has no
  // effect outside it, and no backtrack point gets out. A lone SucceedPostCut becomes FailPreCut,
  // and pm_nondeterm becomes pm_determ.
  return M{lastOf(a.SucceedPreCut, a.SucceedPostCut), {}, lastOf(a.FailPreCut, a.FailPostCut), {}, {}};
}

// The catch part runs after the trap frame is gone: a backtrack point it leaves is the construct's,
// as one the try part leaves is.
template <class M> M _modeTrap(const eTerm* /*trapTerm*/, const M& body, const M& handler) {
  // The union of both parts, with the body's cursor preferred: a procedure as body and a failure
  // as handler give pm_determ.
  return M{lastOf(body.FailPreCut, handler.FailPreCut), lastOf(body.FailPostCut, handler.FailPostCut),
           lastOf(body.SucceedPreCut, handler.SucceedPreCut),
           lastOf(body.SucceedPostCut, handler.SucceedPostCut), lastOf(body.Backtrack, handler.Backtrack)};
}

template <class M> M _modeOneOf(const M& a, const M& b) {
  // The union of two alternatives of which one runs. An erroneous operand adds nothing, so with a
  // procedure beside it the result is that procedure; where both set a field, the cursor of `a` is
  // kept.
  return M{lastOf(a.FailPreCut, b.FailPreCut), lastOf(a.FailPostCut, b.FailPostCut),
           lastOf(a.SucceedPreCut, b.SucceedPreCut), lastOf(a.SucceedPostCut, b.SucceedPostCut),
           lastOf(a.Backtrack, b.Backtrack)};
}

template <class M> M _modeCutScope(const M& a) {
  // The cut ends at this scope, so post-cut outcomes are turned into pre-cut ones. This matters to
  // an enclosing disjunction, which tries its second alternative only for FailPreCut. Backtrack
  // already tells what the cuts inside have left.
  return M{
      lastOf(a.FailPreCut, a.FailPostCut), {}, lastOf(a.SucceedPreCut, a.SucceedPostCut), {}, a.Backtrack};
}

template <class M> M _modeIf1(const M& c, const M& t, const M& e) {
  return M{_if_FailPreCut(c, t, e), _if_FailPostCut(c, t, e), _if_SucceedPreCut(c, t, e),
           _if_SucceedPostCut(c, t, e), _if_Backtrack(c, t, e)};
}

template <class M> M _modeFinally1(const M& body, const M& always) {
  // _modeAnd alone would not make the result erroneous: a pm_determ body with an `always` of no
  // outcome would keep the body's FailPreCut and come out as pm_failure.
  if (noOutcome(always)) return M{};
  return _modeAnd(body, always);
}
outcomes _outcomesAnd(outcomes a, outcomes b) {
  // Goes through flags and back so that the stored form of the outcomes needs no rule table of its
  // own.
  return outcomesOf(_modeAnd(flagsOf(a), flagsOf(b)));
}

template <class M>
M _modeIf(eValidityInfo& validity, const eTerm* conditionTerm, const M& c, const M& t, const M& e) {
  // The check needs `c` itself, since the combined mode no longer tells whether the condition had
  // a backtrack point. M selects the overload, and the result is computed whether or not an error
  // was reported.
  if_precondition(validity, conditionTerm, c);
  return _modeIf1(c, t, e);
}

mode _modeFindall1(const eCursorInfo& operation, const mode& templateMode, const mode& goal) {
  // Apart from this test the operands do not matter: a goal that is pm_failure or pm_nondeterm
  // still gives a procedure, as running out of solutions ends the collection rather than failing
  // it.
  if (isErroneous(templateMode) || isErroneous(goal)) return erroneous();
  return _mk_procedure(operation);
}

modeFlags _modeFindall1(const modeFlags& templateMode, const modeFlags& goal) {
  // Must give the same outcomes as the overload with cursors, because mode analysis matches the
  // flags of one walk with the cursors of another.
  if (isErroneous(templateMode) || isErroneous(goal)) return modeFlags{};
  return _mk_flags(predicateMode::pm_procedure);
}

mode _erroneousOrProcedure(const eCursorInfo& operation, const mode& operand) {
  // An operand without any outcome never delivers a result, so the operation has none either; any
  // other operand, even one that only fails, gives a procedure.
  if (isErroneous(operand)) return erroneous();
  return _mk_procedure(operation);
}

modeFlags _erroneousOrProcedure(const modeFlags& operand) {
  if (isErroneous(operand)) return modeFlags{};
  return _mk_flags(predicateMode::pm_procedure);
}

// The rules for both kinds of value.
template bool isErroneous(const mode&);
// The template bodies stand in this source file while the header only declares them, so other
// sources link against these instantiations. A new template combinator needs a line for each kind
// of value it is used with.
template bool isErroneous(const modeFlags&);
template predicateMode _toMode(const mode&);
template predicateMode _toMode(const modeFlags&);
template mode _modeAnd(const mode&, const mode&);
template modeFlags _modeAnd(const modeFlags&, const modeFlags&);
template mode _modeOr(const mode&, const mode&);
template modeFlags _modeOr(const modeFlags&, const modeFlags&);
template mode _modeNot(const mode&);
template modeFlags _modeNot(const modeFlags&);
template mode _modeTrap(const eTerm*, const mode&, const mode&);
template modeFlags _modeTrap(const eTerm*, const modeFlags&, const modeFlags&);
template mode _modeOneOf(const mode&, const mode&);
template modeFlags _modeOneOf(const modeFlags&, const modeFlags&);
template mode _modeCutScope(const mode&);
template modeFlags _modeCutScope(const modeFlags&);
template mode _modeIf1(const mode&, const mode&, const mode&);
template modeFlags _modeIf1(const modeFlags&, const modeFlags&, const modeFlags&);
template mode _modeIf(eValidityInfo&, const eTerm*, const mode&, const mode&, const mode&);
template modeFlags _modeIf(eValidityInfo&, const eTerm*, const modeFlags&, const modeFlags&,
                           const modeFlags&);
template mode _modeFinally1(const mode&, const mode&);
template modeFlags _modeFinally1(const modeFlags&, const modeFlags&);

} // namespace cvx::compiler::cutMode
