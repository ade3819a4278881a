// The pure part of the cut-mode algebra: constructors, the predicate mode of a cut mode and the
// per-field rules of the combinators. Every rule returns the cursor of one operand's field.

#include "cvxc/ModeAnalysis/cutModeAlgebra.h"

namespace cvx::compiler::cutMode {

using basicTypes::predicateMode;

namespace {
bool set(const cursorOpt& field) {
  return field.has_value();
}
} // namespace

const mode& erroneous() {
  static const mode none{};
  return none;
}

mode _mk_mode_cursor(const cursorOpt& at, predicateMode predicateMode) {
  switch (predicateMode) {
  case predicateMode::pm_erroneous:
    return erroneous();
  case predicateMode::pm_failure:
    return mode{at, {}, {}, {}, {}};
  case predicateMode::pm_procedure:
    return mode{{}, {}, at, {}, {}};
  case predicateMode::pm_determ:
    return mode{at, {}, at, {}, {}};
  case predicateMode::pm_multi:
    return mode{{}, {}, at, {}, at};
  case predicateMode::pm_nondeterm:
    return mode{at, {}, at, {}, at};
  }
  return erroneous();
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

mode _modeCut(const eCursorInfo& info) {
  return mode{{}, {}, {}, info._getCursor(), {}};
}

cursorOpt _last(const cursorOpt& a, const cursorOpt& b) {
  return set(a) ? a : b;
}

bool isErroneous(const mode& m) {
  return !set(m.FailPreCut) && !set(m.FailPostCut) && !set(m.SucceedPreCut) && !set(m.SucceedPostCut) &&
         !set(m.Backtrack);
}

predicateMode _toMode(const cursorOpt& fail, const cursorOpt& succeed, const cursorOpt& backtrack) {
  if (set(backtrack)) return set(fail) ? predicateMode::pm_nondeterm : predicateMode::pm_multi;
  if (set(fail)) return set(succeed) ? predicateMode::pm_determ : predicateMode::pm_failure;
  return set(succeed) ? predicateMode::pm_procedure : predicateMode::pm_erroneous;
}

predicateMode _toMode(const mode& m) {
  return _toMode(_last(m.FailPreCut, m.FailPostCut), _last(m.SucceedPreCut, m.SucceedPostCut), m.Backtrack);
}

// --- Conjunction: the first part runs, then the second -----------------------------------------
namespace {
cursorOpt _and_FailPreCut(const mode& a, const mode& b) {
  if (set(a.FailPreCut)) return a.FailPreCut;
  if (set(a.SucceedPreCut) && set(b.FailPreCut)) return b.FailPreCut;
  return {};
}
cursorOpt _and_FailPostCut(const mode& a, const mode& b) {
  if (set(a.FailPostCut)) return a.FailPostCut;
  if (set(a.SucceedPostCut) && set(b.FailPreCut)) return b.FailPreCut;
  if (set(a.SucceedPostCut) && set(b.FailPostCut)) return b.FailPostCut;
  if (set(a.SucceedPreCut) && set(b.FailPostCut)) return b.FailPostCut;
  return {};
}
cursorOpt _and_SucceedPreCut(const mode& a, const mode& b) {
  if (set(a.SucceedPreCut) && set(b.SucceedPreCut)) return b.SucceedPreCut;
  return {};
}
cursorOpt _and_SucceedPostCut(const mode& a, const mode& b) {
  if (set(a.SucceedPostCut) && set(b.SucceedPostCut)) return b.SucceedPostCut;
  if (set(a.SucceedPreCut) && set(b.SucceedPostCut)) return b.SucceedPostCut;
  if (set(a.SucceedPostCut) && set(b.SucceedPreCut)) return b.SucceedPreCut;
  return {};
}
// A backtrack point of the first part survives only when the second can succeed without a cut.
cursorOpt _and_Backtrack(const mode& a, const mode& b) {
  if (set(a.SucceedPreCut) && set(b.Backtrack)) return b.Backtrack;
  if (set(a.SucceedPostCut) && set(b.Backtrack)) return b.Backtrack;
  if (set(a.Backtrack) && set(b.SucceedPreCut)) return a.Backtrack;
  return {};
}

// --- Disjunction: the second alternative runs when the first fails before a cut ----------------
cursorOpt _or_FailPreCut(const mode& a, const mode& b) {
  if (set(a.FailPreCut) && set(b.FailPreCut)) return b.FailPreCut;
  return {};
}
cursorOpt _or_FailPostCut(const mode& a, const mode& b) {
  if (set(a.FailPostCut)) return a.FailPostCut;
  if (set(a.FailPreCut) && set(b.FailPostCut)) return b.FailPostCut;
  return {};
}
cursorOpt _or_SucceedPreCut(const mode& a, const mode& b) {
  if (set(a.SucceedPreCut)) return a.SucceedPreCut;
  if (set(a.FailPreCut) && set(b.SucceedPreCut)) return b.SucceedPreCut;
  return {};
}
cursorOpt _or_SucceedPostCut(const mode& a, const mode& b) {
  if (set(a.SucceedPostCut)) return a.SucceedPostCut;
  if (set(a.FailPreCut) && set(b.SucceedPostCut)) return b.SucceedPostCut;
  return {};
}
// The pending second alternative is a backtrack point wherever the first can succeed uncut.
cursorOpt _or_Backtrack(const mode& a, const mode& b) {
  if (set(a.SucceedPreCut)) return a.SucceedPreCut;
  if (set(a.Backtrack)) return a.Backtrack;
  if (set(a.FailPreCut) && set(b.Backtrack)) return b.Backtrack;
  return {};
}

cursorOpt _not_FailPreCut(const mode& a) {
  return _last(a.SucceedPreCut, a.SucceedPostCut);
}
cursorOpt _not_SucceedPreCut(const mode& a) {
  return _last(a.FailPreCut, a.FailPostCut);
}

// --- If-then-else: a cut in the condition cuts the enclosing scope ------------------------------
cursorOpt _if_FailPreCut(const mode& c, const mode& t, const mode& e) {
  if (set(c.SucceedPreCut) && set(t.FailPreCut)) return t.FailPreCut;
  if (set(c.FailPreCut) && set(e.FailPreCut)) return e.FailPreCut;
  return {};
}
cursorOpt _if_FailPostCut(const mode& c, const mode& t, const mode& e) {
  if (set(c.SucceedPreCut) && set(t.FailPostCut)) return t.FailPostCut;
  if (set(c.SucceedPostCut) && set(t.FailPostCut)) return t.FailPostCut;
  if (set(c.SucceedPostCut) && set(t.FailPreCut)) return t.FailPreCut;
  if (set(c.FailPreCut) && set(e.FailPostCut)) return e.FailPostCut;
  if (set(c.FailPostCut)) return c.FailPostCut;
  return {};
}
cursorOpt _if_SucceedPreCut(const mode& c, const mode& t, const mode& e) {
  if (set(c.SucceedPreCut) && set(t.SucceedPreCut)) return t.SucceedPreCut;
  if (set(c.FailPreCut) && set(e.SucceedPreCut)) return e.SucceedPreCut;
  return {};
}
cursorOpt _if_SucceedPostCut(const mode& c, const mode& t, const mode& e) {
  if (set(c.SucceedPreCut) && set(t.SucceedPostCut)) return t.SucceedPostCut;
  if (set(c.SucceedPostCut) && set(t.SucceedPreCut)) return t.SucceedPreCut;
  if (set(c.SucceedPostCut) && set(t.SucceedPostCut)) return t.SucceedPostCut;
  if (set(c.FailPreCut) && set(e.SucceedPostCut)) return e.SucceedPostCut;
  return {};
}
cursorOpt _if_Backtrack(const mode& c, const mode& t, const mode& e) {
  if (set(c.SucceedPreCut) && set(t.Backtrack)) return t.Backtrack;
  if (set(c.SucceedPostCut) && set(t.Backtrack)) return t.Backtrack;
  if (set(c.FailPreCut) && set(e.Backtrack)) return e.Backtrack;
  return {};
}
} // namespace

namespace {
// A first part that only succeeds, before any cut, passes every outcome of the second through
// unchanged (each rule above then picks the second's field), whatever its own cursor.
bool onlySucceedsPreCut(const mode& m) {
  return set(m.SucceedPreCut) && !set(m.FailPreCut) && !set(m.FailPostCut) && !set(m.SucceedPostCut) &&
         !set(m.Backtrack);
}
} // namespace

mode _modeAnd(const mode& a, const mode& b) {
  if (onlySucceedsPreCut(a)) return b;
  mode r;
  r.FailPreCut = _and_FailPreCut(a, b);
  r.FailPostCut = _and_FailPostCut(a, b);
  r.SucceedPreCut = _and_SucceedPreCut(a, b);
  r.SucceedPostCut = _and_SucceedPostCut(a, b);
  r.Backtrack = _and_Backtrack(a, b);
  return r;
}

// The rules of _and_* above with each field reduced to whether it is set.
outcomes _outcomesAnd(outcomes a, outcomes b) {
  using o = outcomes;
  const auto both = [&](o::field x, o::field y) { return a.has(x) && b.has(y); };
  std::uint8_t r = 0;
  if (a.has(o::FailPreCut) || both(o::SucceedPreCut, o::FailPreCut)) r |= o::FailPreCut;
  if (a.has(o::FailPostCut) || both(o::SucceedPostCut, o::FailPreCut) ||
      both(o::SucceedPostCut, o::FailPostCut) || both(o::SucceedPreCut, o::FailPostCut))
    r |= o::FailPostCut;
  if (both(o::SucceedPreCut, o::SucceedPreCut)) r |= o::SucceedPreCut;
  if (both(o::SucceedPostCut, o::SucceedPostCut) || both(o::SucceedPreCut, o::SucceedPostCut) ||
      both(o::SucceedPostCut, o::SucceedPreCut))
    r |= o::SucceedPostCut;
  if (both(o::SucceedPreCut, o::Backtrack) || both(o::SucceedPostCut, o::Backtrack) ||
      both(o::Backtrack, o::SucceedPreCut))
    r |= o::Backtrack;
  return outcomes{r};
}

mode _modeOr(const mode& a, const mode& b) {
  mode r;
  r.FailPreCut = _or_FailPreCut(a, b);
  r.FailPostCut = _or_FailPostCut(a, b);
  r.SucceedPreCut = _or_SucceedPreCut(a, b);
  r.SucceedPostCut = _or_SucceedPostCut(a, b);
  r.Backtrack = _or_Backtrack(a, b);
  return r;
}

mode _modeNot(const mode& a) {
  mode r;
  r.FailPreCut = _not_FailPreCut(a);
  r.SucceedPreCut = _not_SucceedPreCut(a);
  return r;
}

mode _modeTrap(const eTerm* /*trapTerm*/, const mode& body, const mode& handler) {
  return mode{_last(body.FailPreCut, handler.FailPreCut), _last(body.FailPostCut, handler.FailPostCut),
              _last(body.SucceedPreCut, handler.SucceedPreCut),
              _last(body.SucceedPostCut, handler.SucceedPostCut), body.Backtrack};
}

mode _modeOneOf(const mode& a, const mode& b) {
  return mode{_last(a.FailPreCut, b.FailPreCut), _last(a.FailPostCut, b.FailPostCut),
              _last(a.SucceedPreCut, b.SucceedPreCut), _last(a.SucceedPostCut, b.SucceedPostCut),
              _last(a.Backtrack, b.Backtrack)};
}

mode _modeCutScope(const mode& a) {
  return mode{
      _last(a.FailPreCut, a.FailPostCut), {}, _last(a.SucceedPreCut, a.SucceedPostCut), {}, a.Backtrack};
}

mode _modeIf(eValidityInfo& validity, const eTerm* conditionTerm, const mode& c, const mode& t,
             const mode& e) {
  if_precondition(validity, conditionTerm, c);
  mode r;
  r.FailPreCut = _if_FailPreCut(c, t, e);
  r.FailPostCut = _if_FailPostCut(c, t, e);
  r.SucceedPreCut = _if_SucceedPreCut(c, t, e);
  r.SucceedPostCut = _if_SucceedPostCut(c, t, e);
  r.Backtrack = _if_Backtrack(c, t, e);
  return r;
}

mode _modeFinally1(const mode& body, const mode& always) {
  if (isErroneous(always)) return erroneous();
  return _modeAnd(body, always);
}

mode _modeFindall1(const eCursorInfo& operation, const mode& templateMode, const mode& goal) {
  if (isErroneous(templateMode) || isErroneous(goal)) return erroneous();
  return _mk_procedure(operation);
}

mode _erroneousOrProcedure(const eCursorInfo& operation, const mode& operand) {
  if (isErroneous(operand)) return erroneous();
  return _mk_procedure(operation);
}

} // namespace cvx::compiler::cutMode
