// The cut-mode algebra: every combinator as rows of operands and the five result fields, each
// naming the operand cursor it keeps; the checking combinators with their diagnostics.
#include "cvxc/ModeAnalysis/cutModeAlgebra.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTreeMake.h"
#include "modeText.h"

#include <cstring>
#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

using basicTypes::predicateMode;
using namespace cutMode;

// Writes a mode as five characters and checks each combinator by comparing such texts. A letter in
// a field stands for the cursor of the operand that caused the outcome, a dot for an outcome that
// cannot occur, so a result shows both what can happen and whom it is blamed on. The same algebra
// over bare flags is compared with the full modes, and the checking combinators are also tested
// for their messages. Tests that count messages reset the message manager before each combinator
// call.
class cutModeAlgebraTest : public entityTest {
protected:
  // A term placed at the cursor of the letter.
  const eTerm* termAt(char letter) {
    // The guard makes the file region current while the term is allocated; the term serves only as
    // a carrier of the cursor.
    regionGuard guard(fileRegion());
    return mkTerm::failterm(eBaseTermInfo::_new(letterCursor(letter)));
  }
  // Created on first use and then shared by all rows of a test, so an error flag set by one row
  // stays set until the test clears it. GoogleTest builds a new fixture per test, so nothing
  // carries over between tests.
  eValidityInfo& validity() {
    regionGuard guard(fileRegion());
    if (!validity_) validity_ = eValidityInfo::_new(letterCursor('Z'));
    return *validity_;
  }
  // Flushes before reading, so that the list covers what the combinator has just reported.
  static std::vector<message::msg> messages() {
    messageMgr::flush();
    return messageMgr::recordedMessages();
  }

private:
  eValidityInfo* validity_ = nullptr;
};

TEST_F(cutModeAlgebraTest, binaryCombinatorsKeepTheCursorOfOneOperandPerField) {
  struct row {
    const char* name;
    mode (*combine)(const mode&, const mode&);
    const char *first, *second, *expected;
  };
  // The fields are, in order: failure before a cut, failure after a cut, success before a cut,
  // success after a cut, and backtrack point. So "A.A.." can fail or succeed without a cut, and
  // "...K." succeeds having cut.
  const row rows[] = {
      {"and: procedure then failure fails at the failure", _modeAnd, "..A..", "B....", "B...."},
      {"and: nondeterm then cut loses the backtrack point", _modeAnd, "N.N.N", "...K.", "N..K."},
      {"and: cut then failure fails after the cut", _modeAnd, "...K.", "F....", ".F..."},
      {"and: determ then determ", _modeAnd, "A.A..", "B.B..", "A.B.."},
      {"and: nondeterm then procedure keeps the first backtrack point", _modeAnd, "A.A.A", "..B..", "A.B.A"},
      {"and: procedure then multi backtracks in the second", _modeAnd, "..A..", "..B.B", "..B.B"},
      {"and: after a cut the second's pre-cut outcomes are post-cut", _modeAnd, "...K.", "B.B.B", ".B.BB"},
      {"and: a post-cut failure of the first stays", _modeAnd, ".AA..", "B.B..", "BAB.."},
      {"and: erroneous first hides the second", _modeAnd, ".....", "B.B.B", "....."},
      {"and: procedure then anything gives the second as it is", _modeAnd, "..A..", "BBBBB", "BBBBB"},
      {"and: succeeding before and after a cut is no plain procedure", _modeAnd, "..AA.", "B.B.B", "BBBBB"},
      {"or: determ or determ leaves a backtrack point at the first success", _modeOr, "A.A..", "B.B..",
       "B.A.A"},
      {"or: procedure first backtracks even before a failure", _modeOr, "..P..", "F....", "..P.P"},
      {"or: failure first takes the second", _modeOr, "F....", "..B.B", "..B.B"},
      {"or: post-cut outcomes of the first", _modeOr, "AA.A.", "B..B.", "BA.A."},
      {"or: a multi first keeps its backtrack point", _modeOr, "...AA", "B.B..", "...AA"},
      {"one of: the first set field wins", _modeOneOf, "A.A..", "BBBBB", "ABABB"},
      {"one of: the second fills the gaps", _modeOneOf, ".....", "B.B.B", "B.B.B"},
  };
  // In the row "A.A.A" and "..B..", failure and backtrack point come from the first operand, while
  // success is that of the second, giving "A.B.A". For "A.A.." or "B.B.." the result "B.A.A" fails
  // only where the second does, and its new backtrack point sits at the first operand's success.
  for (const row& r : rows)
    EXPECT_EQ(textOf(r.combine(modeOf(r.first), modeOf(r.second))), r.expected) << r.name;
}

// The flags of every combination, from its parts' flags, are those of the combined modes: over
// every pair (every triple for if-then-else) of modes, each field set or not.
TEST_F(cutModeAlgebraTest, combinedFlagsAgreeWithTheCombinedModes) {
  // Turns a bit pattern into a mode, bit 0 being the leftmost field: bits 5 with the letter A give
  // "A.A..".
  const auto modeWith = [](unsigned bits, char letter) {
    std::string text = ".....";
    for (unsigned field = 0; field < 5; ++field)
      if (bits & (1u << field)) text[field] = letter;
    return modeOf(text.c_str());
  };
  regionGuard guard(fileRegion());
  const eBaseInfo& op = *eBaseInfo::_new(letterCursor('O'));
  struct row {
    const char* name;
    // The unary combinators fit the same table by ignoring their second operand; they are merely
    // run again for each b.
    std::function<mode(const mode&, const mode&)> modes;
    std::function<modeFlags(const modeFlags&, const modeFlags&)> flags;
  };
  const row rows[] = {
      {"and", [](const mode& a, const mode& b) { return _modeAnd(a, b); },
       [](const modeFlags& a, const modeFlags& b) { return _modeAnd(a, b); }},
      {"and of outcomes", [](const mode& a, const mode& b) { return _modeAnd(a, b); },
       [](const modeFlags& a, const modeFlags& b) {
         // Takes the detour over packed outcomes, so the conversions in both directions are
         // checked along with the conjunction on that form.
         return flagsOf(_outcomesAnd(outcomesOf(a), outcomesOf(b)));
       }},
      {"or", [](const mode& a, const mode& b) { return _modeOr(a, b); },
       [](const modeFlags& a, const modeFlags& b) { return _modeOr(a, b); }},
      {"one of", [](const mode& a, const mode& b) { return _modeOneOf(a, b); },
       [](const modeFlags& a, const modeFlags& b) { return _modeOneOf(a, b); }},
      {"trap", [](const mode& a, const mode& b) { return _modeTrap(nullptr, a, b); },
       [](const modeFlags& a, const modeFlags& b) { return _modeTrap(nullptr, a, b); }},
      {"finally", [](const mode& a, const mode& b) { return _modeFinally1(a, b); },
       [](const modeFlags& a, const modeFlags& b) { return _modeFinally1(a, b); }},
      {"findall", [&](const mode& a, const mode& b) { return _modeFindall1(op, a, b); },
       [](const modeFlags& a, const modeFlags& b) { return _modeFindall1(a, b); }},
      {"not", [](const mode& a, const mode&) { return _modeNot(a); },
       [](const modeFlags& a, const modeFlags&) { return _modeNot(a); }},
      {"cut scope", [](const mode& a, const mode&) { return _modeCutScope(a); },
       [](const modeFlags& a, const modeFlags&) { return _modeCutScope(a); }},
      {"to boolean", [&](const mode& a, const mode&) { return _erroneousOrProcedure(op, a); },
       [](const modeFlags& a, const modeFlags&) { return _erroneousOrProcedure(a); }},
  };
  // The bound is inclusive, so both the empty pattern and the one with every outcome set take
  // part.
  for (unsigned a = 0; a <= outcomes::all; ++a)
    for (unsigned b = 0; b <= outcomes::all; ++b) {
      const mode first = modeWith(a, 'A');
      const mode second = modeWith(b, 'B');
      // These two hold the encoding together: packing and unpacking flags must return the same
      // bits, and modeWith must set the fields those bits mean. ASSERT stops the test here, since
      // a mismatch would make every comparison below meaningless.
      ASSERT_EQ(outcomesOf(flagsOf(outcomes{static_cast<std::uint8_t>(a)})).bits, a);
      ASSERT_EQ(flagsOf(first), flagsOf(outcomes{static_cast<std::uint8_t>(a)}));
      for (const row& r : rows)
        EXPECT_EQ(r.flags(flagsOf(first), flagsOf(second)), flagsOf(r.modes(first, second)))
            << r.name << ": " << textOf(first) << ", " << textOf(second);
      // Only if-then-else takes three operands; nesting it here reuses first and second instead of
      // building them again.
      for (unsigned c = 0; c <= outcomes::all; ++c) {
        const mode third = modeWith(c, 'C');
        EXPECT_EQ(_modeIf1(flagsOf(first), flagsOf(second), flagsOf(third)),
                  flagsOf(_modeIf1(first, second, third)))
            << "if " << textOf(first) << ", " << textOf(second) << ", " << textOf(third);
      }
    }
}

TEST_F(cutModeAlgebraTest, predicateModesGiveTheFlagsOfTheirModes) {
  regionGuard guard(fileRegion());
  const eBaseInfo& info = *eBaseInfo::_new(letterCursor('A'));
  // The flags must agree with the full mode and convert back to the same predicate mode. Placing
  // them at a cursor must rebuild the mode itself, cursors included, which is why both sides use
  // the letter A.
  for (predicateMode m : {predicateMode::pm_erroneous, predicateMode::pm_failure, predicateMode::pm_procedure,
                          predicateMode::pm_determ, predicateMode::pm_multi, predicateMode::pm_nondeterm}) {
    EXPECT_EQ(_mk_flags(m), flagsOf(_mk_mode(info, m))) << static_cast<int>(m);
    EXPECT_EQ(_toMode(_mk_flags(m)), m) << static_cast<int>(m);
    EXPECT_EQ(_mk_mode_at(_mk_flags(m), letterCursor('A')), _mk_mode(info, m)) << static_cast<int>(m);
  }
  // A cut is no predicate mode, so the loop cannot reach its flags.
  EXPECT_EQ(_flagsCut(), flagsOf(_modeCut(info)));
}

TEST_F(cutModeAlgebraTest, unaryCombinators) {
  struct row {
    const char* name;
    mode (*apply)(const mode&);
    const char *operand, *expected;
  };
  // Negation swaps failure and success, ignores whether they came after a cut, and drops the
  // backtrack point: ".A.BC" becomes "B.A..". A cut scope moves post-cut outcomes to the pre-cut
  // fields, and where both are set, as in "ABCDE", the pre-cut cursor wins and gives "A.C.E".
  const row rows[] = {
      {"not of the erroneous mode", _modeNot, ".....", "....."},
      {"not of a procedure fails at it", _modeNot, "..P..", "P...."},
      {"not of a failure succeeds at it", _modeNot, "F....", "..F.."},
      {"not of a post-cut nondeterm", _modeNot, ".A.BC", "B.A.."},
      {"cut scope: nondeterm and cut become determ", _modeCutScope, "N..K.", "N.K.."},
      {"cut scope keeps pre-cut outcomes first", _modeCutScope, "ABCDE", "A.C.E"},
      {"cut scope of post-cut outcomes", _modeCutScope, ".B.D.", "B.D.."},
  };
  for (const row& r : rows) EXPECT_EQ(textOf(r.apply(modeOf(r.operand))), r.expected) << r.name;
}

TEST_F(cutModeAlgebraTest, trapTakesTheHandlerOnlyWhereTheBodyHasNothing) {
  struct row {
    const char *body, *handler, *expected;
  };
  // The merge works field by field: in the first row success stays with the body at B, while
  // failure and backtrack point, which the body lacks, come from the handler. An erroneous body
  // therefore yields the handler's mode unchanged.
  const row rows[] = {
      {"..B..", "H.H.H", "H.B.H"}, // a nondeterm handler's backtrack point outlives the trap
      {"..B.B", "H.H.H", "H.B.B"},
      {"B.B.B", ".....", "B.B.B"},
      {".....", "HHHHH", "HHHHH"},
  };
  for (const row& r : rows)
    EXPECT_EQ(textOf(_modeTrap(termAt('T'), modeOf(r.body), modeOf(r.handler))), r.expected) << r.body;
}

TEST_F(cutModeAlgebraTest, ifThenElse) {
  struct row {
    const char *condition, *thenPart, *elsePart, *expected;
    bool reports;
  };
  // A branch counts only if the condition can lead to it: "C...." never succeeds, so the then part
  // adds nothing, and "...C." never fails, so the else part adds nothing. Where both branches have
  // an outcome, the cursor of the then part is kept.
  const row rows[] = {
      {"C.C..", "..T..", "..E..", "..T..", false}, // determ condition, procedure branches
      {"C.C..", "T.T..", "E....", "T.T..", false}, // the then part's failure comes first
      {"C.C.C", "..T..", "..E..", "..T..", true},  // the condition's backtrack point is dropped
      {"...C.", "T.T.T", "..E..", ".T.TT", false}, // a cut in the condition: then is post-cut
      {"C....", "..T..", "E.E.E", "E.E.E", false}, // only the else part runs
      {".C.C.", "T.T..", "E.E..", ".T.T.", false}, {"C.C..", ".T.T.", ".E.E.", ".T.T.", false},
  };
  for (const row& r : rows) {
    // Clears the messages of the row before, as the count below is meant for this row alone.
    messageMgr::reset();
    const mode result =
        _modeIf(validity(), termAt('Q'), modeOf(r.condition), modeOf(r.thenPart), modeOf(r.elsePart));
    EXPECT_EQ(textOf(result), r.expected) << r.condition << " " << r.thenPart << " " << r.elsePart;
    const auto recorded = messages();
    ASSERT_EQ(recorded.size(), r.reports ? 1u : 0u) << r.condition;
    if (r.reports) {
      EXPECT_EQ(recorded[0].code, 634u);
      EXPECT_EQ(recorded[0].level, message::severity::error);
      // The message points at the condition term Q, not at the cursor C of the backtrack point
      // itself.
      EXPECT_EQ(recorded[0].position, letterCursor('Q'));
    }
  }
  // Resetting the messages between rows does not touch the flag, so the one reporting row is still
  // visible here, after later rows that report nothing.
  EXPECT_TRUE(validity().errorFlag());
}

TEST_F(cutModeAlgebraTest, foreachWarnsForFewSolutionsAndReportsTheFirstFaultOfTheBody) {
  struct row {
    const char *condition, *body;
    const char* warning; // the mode named in c636, or nullptr
    char errorAt;        // the cursor of c635, or 0
  };
  // A condition without a backtrack point gives at most one solution and draws the warning; a body
  // that can fail or leave a backtrack point draws the error. The error names the first set field
  // among pre-cut failure, post-cut failure and backtrack point, so ".XB.Y" is reported at X. The
  // last row draws both.
  const row rows[] =
      {
          {"C.C..", "..B..", "determ", 0},   {"..C..", "..B..", "procedure", 0},
          {"C.C.C", "..B..", nullptr, 0},    {"..C.C", "..B..", nullptr, 0},
          {"C.C.C", "X.B.Y", nullptr, 'X'}, // fails at X, backtracks at Y: one error, at X
          {"C.C.C", ".XB.Y", nullptr, 'X'},  {"C.C.C", "..B.Y", nullptr, 'Y'},
          {"C.C..", "X.B..", "determ", 'X'},
      };
  for (const row& r : rows) {
    messageMgr::reset();
    eValidityInfo& v = validity();
    // Cleared for each row because the validity object is shared; otherwise the flag of an earlier
    // error row would break the comparison at the end of the loop.
    v.errorFlag(false);
    const mode result = _modeForEach(v, *eBaseInfo::_new(letterCursor('L')), termAt('Q'), modeOf(r.condition),
                                     modeOf(r.body));
    // The result is a plain procedure at the loop's own cursor L, whatever condition and body are
    // and even after an error.
    EXPECT_EQ(textOf(result), "..L..") << r.condition << " " << r.body;
    const auto recorded = messages();
    // Index of the next expected message: a warning, if there is one, must come before the error,
    // and the final size check rules out extra messages.
    std::size_t next = 0;
    if (r.warning) {
      ASSERT_GT(recorded.size(), next);
      EXPECT_EQ(recorded[next].code, 636u);
      EXPECT_EQ(recorded[next].level, message::severity::warning);
      EXPECT_EQ(recorded[next].position, letterCursor('Q'));
      // The mode name is widened character by character, which is enough for its ASCII letters.
      EXPECT_NE(recorded[next].text.find(u"it is actually '" +
                                         std::u16string(r.warning, r.warning + strlen(r.warning)) + u"'"),
                std::u16string::npos);
      ++next;
    }
    if (r.errorAt) {
      ASSERT_GT(recorded.size(), next);
      EXPECT_EQ(recorded[next].code, 635u);
      EXPECT_EQ(recorded[next].position, letterCursor(r.errorAt));
      ++next;
    }
    EXPECT_EQ(recorded.size(), next) << r.condition << " " << r.body;
    EXPECT_EQ(v.errorFlag(), r.errorAt != 0) << "the warning leaves the error flag alone";
  }
}

TEST_F(cutModeAlgebraTest, finallyFindallAndToBooleanCheckForBacktrackPoints) {
  struct row {
    const char* name;
    // Each row wraps its call in a lambda, so the combinator runs inside the loop, after the
    // messages have been reset, and not while the table is being built.
    std::function<mode()> combine;
    const char* expected;
    const char* construct; // c632's construct, or nullptr
    // The position is the operand's term, P or Q, while the see-also entry is the cursor held in
    // the backtrack field of the offending mode.
    char reportedAt, seeAlso;
  };
  eValidityInfo& v = validity();
  const eBaseInfo& op = *eBaseInfo::_new(letterCursor('O'));
  // After its error finally keeps the backtrack point, as in "B.F.N", whereas findall and
  // toBoolean still give a plain procedure at the operator O. Only an erroneous operand makes the
  // result erroneous. The goal of findall may backtrack freely; its template may not.
  const row rows[] = {
      {"finally: erroneous finally part",
       [&] { return _modeFinally(v, modeOf("..B.."), termAt('P'), modeOf("....."), termAt('Q')); }, ".....",
       nullptr, 0, 0},
      {"finally: nondeterm body",
       [&] { return _modeFinally(v, modeOf("B.B.N"), termAt('P'), modeOf("..F.."), termAt('Q')); }, "B.F.N",
       "'finally/2'", 'P', 'N'},
      {"finally: multi finally part",
       [&] { return _modeFinally(v, modeOf("..B.."), termAt('P'), modeOf("..F.M"), termAt('Q')); }, "..F.M",
       "'finally/2'", 'Q', 'M'},
      {"findall: erroneous goal",
       [&] { return _modeFindall(v, op, modeOf("..T.."), termAt('P'), modeOf(".....")); }, ".....", nullptr,
       0, 0},
      {"findall: erroneous template",
       [&] { return _modeFindall(v, op, modeOf("....."), termAt('P'), modeOf("G.G.G")); }, ".....", nullptr,
       0, 0},
      {"findall: nondeterm goal, procedure template",
       [&] { return _modeFindall(v, op, modeOf("..T.."), termAt('P'), modeOf("G.G.G")); }, "..O..", nullptr,
       0, 0},
      {"findall: multi template",
       [&] { return _modeFindall(v, op, modeOf("..T.M"), termAt('P'), modeOf("G.G..")); }, "..O..",
       "list comprehension", 'P', 'M'},
      {"toBoolean: nondeterm operand", [&] { return _modeToBoolean(v, op, termAt('P'), modeOf("A.A.N")); },
       "..O..", "'toBoolean/2->'", 'P', 'N'},
      {"toBoolean: failure operand", [&] { return _modeToBoolean(v, op, termAt('P'), modeOf("F....")); },
       "..O..", nullptr, 0, 0},
      {"toBoolean: erroneous operand", [&] { return _modeToBoolean(v, op, termAt('P'), modeOf(".....")); },
       ".....", nullptr, 0, 0},
  };
  for (const row& r : rows) {
    messageMgr::reset();
    EXPECT_EQ(textOf(r.combine()), r.expected) << r.name;
    const auto recorded = messages();
    ASSERT_EQ(recorded.size(), r.construct ? 1u : 0u) << r.name;
    // Rows without a construct end here, as there is no message to look at.
    if (!r.construct) continue;
    EXPECT_EQ(recorded[0].code, 632u) << r.name;
    EXPECT_EQ(recorded[0].text,
              u"Backtrack point in " + std::u16string(r.construct, r.construct + strlen(r.construct)))
        << r.name;
    EXPECT_EQ(recorded[0].position, letterCursor(r.reportedAt)) << r.name;
    ASSERT_EQ(recorded[0].seeAlso.size(), 1u) << r.name;
    EXPECT_EQ(recorded[0].seeAlso[0], letterCursor(r.seeAlso)) << r.name;
  }
}

TEST_F(cutModeAlgebraTest, predicateModesRoundTrip) {
  struct row {
    predicateMode m;
    const char* fields;
  };
  // Predicate modes know nothing of cuts, so only the first, third and fifth fields are ever set
  // by _mk_mode.
  const row rows[] = {
      {predicateMode::pm_erroneous, "....."}, {predicateMode::pm_failure, "A...."},
      {predicateMode::pm_procedure, "..A.."}, {predicateMode::pm_determ, "A.A.."},
      {predicateMode::pm_multi, "..A.A"},     {predicateMode::pm_nondeterm, "A.A.A"},
  };
  regionGuard guard(fileRegion());
  const eBaseInfo& info = *eBaseInfo::_new(letterCursor('A'));
  for (const row& r : rows) {
    const mode made = _mk_mode(info, r.m);
    EXPECT_EQ(textOf(made), r.fields) << static_cast<int>(r.m);
    EXPECT_EQ(_toMode(made), r.m) << static_cast<int>(r.m);
  }
  // Post-cut outcomes count as outcomes; a backtrack point without failure is multi.
  EXPECT_EQ(_toMode(modeOf(".A...")), predicateMode::pm_failure);
  // The way back is looser than the way there: post-cut failure and success read as determ,
  // although _mk_mode would write that mode as "A.A..".
  EXPECT_EQ(_toMode(modeOf(".A.A.")), predicateMode::pm_determ);
  EXPECT_EQ(_toMode(modeOf("....A")), predicateMode::pm_multi);
  EXPECT_EQ(textOf(_modeCut(info)), "...A.");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
