// Tail and final calls: a last call marked by the tail-call analysis reuses the clause's frame
// (final call), or first tests for backtrack points newer than the frame and keeps the frame when
// there are some (tail call). The runs (schemaRun_finalcalls) check the arguments the callee
// receives, the pending points, and a recursion that would overflow the stack without the
// optimisation; here the listings' shapes.
#include "cvxc/eTree/ClauseInfo/eAddressRange.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/variableInfo/variableInfo_deb.h"
#include "operationSchemasFixture.h"
#include "smallStack.h"

#include <algorithm>
#include <sstream>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
using pm = basicTypes::predicateMode;
using lastCall = eApplicationInfo::lastCallOptimizationMode;

// How often a part of a listing holds the instruction.
std::size_t countIn(const std::string& text, const std::string& name) {
  std::size_t count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("\t===> ", 0) == 0 && line.substr(6, line.find_first_of("(\t", 6) - 6) == name) ++count;
  return count;
}

class finalCallSchemas : public operationSchemaHarness {
protected:
  const eTerm* printOf(const eTerm* value) {
    return f.callOf(
        f.predicateOf(u"print", f.arrow({{integer()}}, cc::cc_stdcall), u"?PrintInteger@Probe@CVX@@YGXH@Z"),
        {value});
  }
  const eTerm* printRealOf(const eTerm* value) {
    return f.callOf(
        f.predicateOf(u"printReal", f.arrow({{real()}}, cc::cc_stdcall), u"?PrintReal@Probe@CVX@@YGXN@Z"),
        {value});
  }
  const eTerm* conj(std::initializer_list<const eTerm*> terms) {
    std::vector<const eTerm*> list(terms);
    const eTerm* result = list.back();
    for (std::size_t i = list.size() - 1; i-- > 0;) result = f.conj(list[i], result);
    return result;
  }
  const eMemberDeclaration* procedure(std::u16string_view name, std::vector<parameter> parameters) {
    return tested(name, std::move(parameters));
  }
  // The call marked as a last call of the mode.
  const eTerm* last(const eTerm* call, lastCall mode) {
    as<eTerm::termapplication>(call).info->setLastCallOptimizationMode(mode);
    return call;
  }
  // show(X, Y, Z) :- print(X), print(Y), print(Z).
  const eMemberDeclaration* show() { return procedure(u"show", {{integer()}, {integer()}, {integer()}}); }
  const eClause* showClause() {
    f.beginClauseOf(show(), 90);
    const eTerm* x = f.argument(0);
    const eTerm* y = f.argument(1);
    const eTerm* z = f.argument(2);
    return f.clauseOf({x, y, z}, conj({printOf(x), printOf(y), printOf(z)}));
  }
};

TEST_F(finalCallSchemas, aFinalCallPassesItsArgumentsInTheClausesOwnSlots) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  // rot(A, B, C) :- show(C, A, B): each slot is read before any is written.
  const eMemberDeclaration* rot = procedure(u"rot", {{integer()}, {integer()}, {integer()}});
  f.beginClauseOf(rot, 20);
  const eTerm* a = f.argument(0);
  const eTerm* b = f.argument(1);
  const eTerm* c = f.argument(2);
  const eClause* rotClause = f.clauseOf({a, b, c}, last(f.callOf(show(), {c, a, b}), lastCall::finalcall));
  ASSERT_TRUE(
      writeCase("rot", {showClause(), rotClause}, {{"rot:ravave 1 2 3", {"3", "1", "2", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  std::string text = narrow(listing);
  EXPECT_EQ(countOf("transferparameter"), 3u) << text;
  EXPECT_EQ(countOf("startcall"), 0u) << text;
  EXPECT_EQ(countOf("adjustesp"), 1u) << text;

  // A callee whose parameters need more room than the clause's: a normal call.
  const eMemberDeclaration* widen3 = procedure(u"widen3", {{integer()}});
  f.beginClauseOf(widen3, 30);
  const eTerm* n = f.argument(0);
  const eClause* widenClause = f.clauseOf({n}, last(f.callOf(show(), {n, n, n}), lastCall::finalcall));
  ASSERT_TRUE(
      writeCase("widen3", {showClause(), widenClause}, {{"widen3:ravave 4", {"4", "4", "4", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(countOf("transferparameter"), 0u) << narrow(listing);
  EXPECT_EQ(countOf("startcall"), 1u) << narrow(listing);

  // Without final-call optimisation no call is optimised.
  generationFixture::startRun(u"/DEBUG:OFF /OPTIMIZE:FINAL- t.cvx");
  const eClause* showOff = showClause();
  f.beginClauseOf(procedure(u"rotOff", {{integer()}, {integer()}, {integer()}}), 40);
  a = f.argument(0);
  b = f.argument(1);
  c = f.argument(2);
  ASSERT_TRUE(writeCase(
      "rotOff", {showOff, f.clauseOf({a, b, c}, last(f.callOf(show(), {c, a, b}), lastCall::finalcall))},
      {{"rotOff:ravave 1 2 3", {"3", "1", "2", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(countOf("transferparameter"), 0u) << narrow(listing);
}

// The slots are counted by the arguments' real sizes: an 8-byte real shifts the later ones by 8.
TEST_F(finalCallSchemas, eightByteArgumentsTakeEightBytesOfTheArea) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* showR = procedure(u"showR", {{real()}, {real()}, {integer()}});
  auto showRClause = [&] {
    f.beginClauseOf(showR, 90);
    const eTerm* r1 = f.argument(0);
    const eTerm* r2 = f.argument(1);
    const eTerm* i = f.argument(2);
    return f.clauseOf({r1, r2, i}, conj({printRealOf(r1), printRealOf(r2), printOf(i)}));
  };
  struct row {
    const char* name;
    bool swap; // swapR(R1, R2, I) :- showR(R2, R1, I); else keepR(R1, R2, I) :- showR(R1, R2, 9)
    std::vector<std::string> out;
  } rows[] = {{"swapR", true, {"2.5", "1.5", "7", "", "fail"}},
              {"keepR", false, {"1.5", "2.5", "9", "", "fail"}}};
  std::uint32_t line = 20;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const eMemberDeclaration* tail = procedure(widen(r.name), {{real()}, {real()}, {integer()}});
    f.beginClauseOf(tail, line += 10);
    const eTerm* r1 = f.argument(0);
    const eTerm* r2 = f.argument(1);
    const eTerm* i = f.argument(2);
    const eTerm* call =
        r.swap ? f.callOf(showR, {r2, r1, i}) : f.callOf(showR, {r1, r2, number(9, integer())});
    const eClause* tailClause = f.clauseOf({r1, r2, i}, last(call, lastCall::finalcall));
    std::string driverName = std::string(r.name) + "Driver";
    f.beginClauseOf(procedure(widen(driverName), {}), line += 5);
    const eClause* driver = f.clauseOf(
        {}, f.callOf(tail, {realNumber(1.5, real()), realNumber(2.5, real()), number(7, integer())}));
    ASSERT_TRUE(writeCase(r.name, {showRClause(), tailClause, driver}, {{driverName + ":ravave", r.out}}))
        << recordedMessageTexts() << lastException;
    // keepR leaves both reals in place and writes only the third slot, 16 bytes down; swapR leaves
    // the third in place.
    EXPECT_EQ(countOf("transferparameter"), r.swap ? 2u : 1u) << narrow(listing);
    if (!r.swap) {
      EXPECT_NE(narrow(listing).find("transferparameter(int32,-20)"), std::string::npos) << narrow(listing);
    }
  }
}

// A tail call keeps the frame while the clause has points of its own, and reuses it otherwise.
TEST_F(finalCallSchemas, aTailCallKeepsTheFrameOnlyWhileThePointsNeedIt) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  // gen(X) :- X = 1 ; X = 2 ; X = 3.
  const eMemberDeclaration* gen = procedure(u"gen", {{integer(), true}});
  f.beginClauseOf(gen, 80);
  const eTerm* x = f.argument(0);
  const eClause* genClause = f.clauseOf(
      {x}, orTerm(f, bindTerm(f, x, number(1, integer())),
                  orTerm(f, bindTerm(f, x, number(2, integer())), bindTerm(f, x, number(3, integer())))));
  // withPoints(A, B, C) :- gen(Y), show(Y, A, Y): the frame-preserving call while gen has points.
  // noPoints(A, B, C) :- show(C, B, A): the final call after the test.
  struct row {
    const char* name;
    bool withGen;
    std::vector<std::string> out;
  } rows[] = {{"withPoints", true, {"1", "5", "1", "", "2", "5", "2", "", "3", "5", "3", "", "fail"}},
              {"noPoints", false, {"7", "6", "5", "", "fail"}}};
  std::uint32_t line = 20;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const eClause* showC = showClause();
    f.beginClauseOf(procedure(widen(r.name), {{integer()}, {integer()}, {integer()}}), line += 10);
    const eTerm* a = f.argument(0);
    const eTerm* b = f.argument(1);
    const eTerm* c = f.argument(2);
    variableInfo* y = r.withGen ? f.variable(u"Y", integer()) : nullptr;
    const eTerm* body = r.withGen
                            ? conj({f.callOf(gen, {f.use(y)}),
                                    last(f.callOf(show(), {f.use(y), a, f.use(y)}), lastCall::tailcall)})
                            : last(f.callOf(show(), {c, b, a}), lastCall::tailcall);
    ASSERT_TRUE(writeCase(r.name, {genClause, showC, f.clauseOf({a, b, c}, body)},
                          {{std::string(r.name) + ":ravave 5 6 7", r.out}}))
        << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    EXPECT_EQ(countOf("checkbacktrackingpresence"), 1u) << text;
    EXPECT_EQ(countOf("framevalue"), 2u) << text;
    EXPECT_EQ(countOf("transferparameter"), 3u) << text;
  }
}

// A clause parameter read into a slot at or above its own is stored straight from its slot and a
// constant after every other argument; no temporary is needed. One whose slot lies below its own
// is first read into a temporary.
TEST_F(finalCallSchemas, argumentsAreReadFromTheirSlotsWhenNoStoreCanOverwriteThem) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  struct row {
    const char* name;
    std::vector<int> passed; // clause parameters by position; -1 is the constant 7
    std::vector<std::string> out;
    std::size_t stores, temporaries;
  } rows[] = {{"lift", {1, 2, -1}, {"2", "3", "7", "", "fail"}, 3, 0},
              {"lower", {-1, 0, 1}, {"7", "1", "2", "", "fail"}, 3, 2},
              {"trade", {1, 0, 2}, {"2", "1", "3", "", "fail"}, 2, 1}};
  std::uint32_t line = 20;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const eClause* showC = showClause();
    f.beginClauseOf(procedure(widen(r.name), {{integer()}, {integer()}, {integer()}}), line += 10);
    std::vector<const eTerm*> heads = {f.argument(0), f.argument(1), f.argument(2)};
    std::vector<const eTerm*> passed;
    for (int p : r.passed)
      passed.push_back(p < 0 ? number(7, integer()) : heads[static_cast<std::size_t>(p)]);
    const eClause* clause = f.clauseOf(heads, last(f.callOf(show(), passed), lastCall::finalcall));
    ASSERT_TRUE(writeCase(r.name, {showC, clause}, {{std::string(r.name) + ":ravave 1 2 3", r.out}}))
        << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    std::string body = text.substr(text.find(std::string(r.name) + "/3"));
    EXPECT_EQ(countIn(body, "transferparameter"), r.stores) << body;
    EXPECT_EQ(countIn(body, "assignvar"), r.temporaries) << body;
    // A constant is the last store, whatever its position.
    if (std::size_t constant = body.find("constant("); constant != std::string::npos) {
      EXPECT_EQ(body.find("transferparameter", body.find("transferparameter", constant) + 1),
                std::string::npos)
          << body;
    }
  }
}

// An output argument passed on: in its own slot it stays there, and a clause that only calls on
// with every argument in place keeps its frame untouched (a bare jump); moved to another slot, the
// address it holds is taken into a temporary before the slot is overwritten.
TEST_F(finalCallSchemas, outputArgumentsArePassedOnAndAFrameWithEveryArgumentInPlaceIsKept) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* plus = binary(u"+", shp::pluspredicate, integer());
  // twice(A, R) :- R = A + A, with R an output.
  const eMemberDeclaration* twice = procedure(u"twice", {{integer()}, {integer(), true}});
  f.beginClauseOf(twice, 80);
  const eTerm* ta = f.argument(0);
  const eTerm* tr = f.argument(1);
  const eClause* twiceClause = f.clauseOf({ta, tr}, bindTerm(f, tr, apply(plus, {ta, ta}, integer())));
  struct row {
    const char* name;
    bool flipped; // flip(R, A) :- twice(A, R); else relay(A, R) :- twice(A, R)
    std::size_t stores, adjusts;
  } rows[] = {{"relay", false, 0, 0}, {"flip", true, 2, 1}};
  std::uint32_t line = 20;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const eMemberDeclaration* passOn =
        procedure(widen(r.name), r.flipped ? std::vector<parameter>{{integer(), true}, {integer()}}
                                           : std::vector<parameter>{{integer()}, {integer(), true}});
    f.beginClauseOf(passOn, line += 10);
    const eTerm* first = f.argument(0);
    const eTerm* second = f.argument(1);
    const eTerm* a = r.flipped ? second : first;
    const eTerm* result = r.flipped ? first : second;
    const eClause* passClause =
        f.clauseOf({first, second}, last(f.callOf(twice, {a, result}), lastCall::finalcall));
    // driver() :- passOn(21, Y), print(Y) (flip takes Y first).
    f.beginClauseOf(procedure(widen(std::string(r.name) + "Driver"), {}), line += 5);
    variableInfo* y = f.variable(u"Y", integer());
    const eTerm* call = r.flipped ? f.callOf(passOn, {f.use(y), number(21, integer())})
                                  : f.callOf(passOn, {number(21, integer()), f.use(y)});
    const eClause* driver = f.clauseOf({}, conj({call, printOf(f.use(y))}));
    ASSERT_TRUE(writeCase(r.name, {twiceClause, passClause, driver},
                          {{std::string(r.name) + "Driver:ravave", {"42", "", "fail"}}}))
        << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    std::string body =
        text.substr(text.find(r.name), text.find(std::string(r.name) + "Driver") - text.find(r.name));
    EXPECT_EQ(countIn(body, "transferparameter"), r.stores) << body;
    EXPECT_EQ(countIn(body, "adjustesp"), r.adjusts) << body;
    EXPECT_EQ(countIn(body, "startcall"), 0u) << body;
  }
}

// Constants: a term fit for read-only data is evaluated straight into its slot when every other
// argument can be read from its place (and a clause that only calls on then keeps its frame as it
// is: no stack pointer reset); otherwise it is stored after every other argument, an enumeration
// functor as its number. With read-only terms refused the literal is such a later store too.
TEST_F(finalCallSchemas, constantsAreStoredStraightIntoTheirSlots) {
  struct row {
    const char* name;
    const char* options;
    bool enumerated; // pass(A, B, C) :- showC(blue, C, A); else pass(A, B, C) :- show(A, 9, C)
    std::size_t stores, adjusts, temporaries;
    std::vector<std::string> out;
  } rows[] = {{"keepNine", "/DEBUG:OFF t.cvx", false, 1, 0, 0, {"1", "9", "3", "", "fail"}},
              {"storeNine", "/DEBUG:OFF /READONLYTERM t.cvx", false, 1, 1, 0, {"1", "9", "3", "", "fail"}},
              {"blueFirst", "/DEBUG:OFF t.cvx", true, 3, 1, 1, {"3", "3", "1", "", "fail"}}};
  std::uint32_t line = 20;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    generationFixture::startRun(widen(r.options));
    compoundDomain colours = domainOf(
        f, u"colour", {functorOf(f, u"red", {}), functorOf(f, u"green", {}), functorOf(f, u"blue", {})});
    const eMemberDeclaration* showC = procedure(u"showC", {{colours.type}, {integer()}, {integer()}});
    f.beginClauseOf(showC, 90);
    const eTerm* x = f.argument(0);
    const eTerm* y = f.argument(1);
    const eTerm* z = f.argument(2);
    const eClause* showCClause = f.clauseOf({x, y, z}, conj({printOf(x), printOf(y), printOf(z)}));
    const eClause* showPlain = showClause();
    f.beginClauseOf(procedure(widen(r.name), {{integer()}, {integer()}, {integer()}}), line += 10);
    const eTerm* a = f.argument(0);
    const eTerm* b = f.argument(1);
    const eTerm* c = f.argument(2);
    const eTerm* call = nullptr;
    if (r.enumerated) {
      regionGuard guard(eTree::fileRegion());
      eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(line));
      selector->setMemberDeclaration(colours.functors[2]);
      const eTerm* blue =
          mkTerm::namedterm(eTermInfo::_new(f.at(line), colours.type, colours.type),
                            mkScopeExprOpt::noscope(), mk_eSelector(selector, mkName(u"blue")));
      call = f.callOf(showC, {blue, c, a});
    } else {
      call = f.callOf(show(), {a, number(9, integer()), c});
    }
    const eClause* clause = f.clauseOf({a, b, c}, last(call, lastCall::finalcall));
    ASSERT_TRUE(
        writeCase(r.name, {showCClause, showPlain, clause}, {{std::string(r.name) + ":ravave 1 2 3", r.out}}))
        << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    std::string body = text.substr(text.find(std::string(r.name) + "/3"));
    EXPECT_EQ(countIn(body, "transferparameter"), r.stores) << body;
    EXPECT_EQ(countIn(body, "adjustesp"), r.adjusts) << body;
    EXPECT_EQ(countIn(body, "assignvar"), r.temporaries) << body;
    if (r.enumerated) {
      // The functor's number is the last store.
      std::size_t constant = body.find("constant(");
      ASSERT_NE(constant, std::string::npos) << body;
      EXPECT_EQ(body.find("transferparameter", body.find("transferparameter", constant) + 1),
                std::string::npos)
          << body;
    }
  }
}

// With full debug information a variable copied into a slot is found there from its store to the
// jump: in the frame (register code 6, the slot's offset), or, when the frame is kept as it is,
// from the stack pointer (code 10, the offset plus 4).
TEST_F(finalCallSchemas, theDebuggerFindsAVariableInItsSlotUntilTheJump) {
  struct row {
    const char* name;
    bool keepFrame; // pass(A, B, C) :- M = C, show(9, B, M); else pass(A, B, C) :- Y = A + 1, show(A, B, Y)
    std::int32_t offset;
    std::uint32_t registerCode;
    std::vector<std::string> out;
  } rows[] = {{"aliasKept", true, -8, 10, {"9", "2", "3", "", "fail"}},
              {"localStored", false, -12, 6, {"1", "2", "2", "", "fail"}}};
  const eMemberDeclaration* plus = binary(u"+", shp::pluspredicate, integer());
  std::uint32_t line = 20;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    generationFixture::startRun(u"/DEBUG:FULL t.cvx");
    const eClause* showC = showClause();
    f.beginClauseOf(procedure(widen(r.name), {{integer()}, {integer()}, {integer()}}), line += 10);
    const eTerm* a = f.argument(0);
    const eTerm* b = f.argument(1);
    const eTerm* c = f.argument(2);
    variableInfo* v = f.variable(r.keepFrame ? u"M" : u"Y", integer());
    const eTerm* body = nullptr;
    if (r.keepFrame) {
      // M is the same as C: the binding needs no code and M lives in C's slot.
      v->setSameAsLocation(as<eTerm::location>(c).where);
      v->needsNoAllocation = true;
      body = f.conj(bindTerm(f, f.use(v), c),
                    last(f.callOf(show(), {number(9, integer()), b, f.use(v)}), lastCall::finalcall));
    } else {
      body = f.conj(bindTerm(f, f.use(v), apply(plus, {a, number(1, integer())}, integer())),
                    last(f.callOf(show(), {a, b, f.use(v)}), lastCall::finalcall));
    }
    ASSERT_TRUE(writeCase(r.name, {showC, f.clauseOf({a, b, c}, body)},
                          {{std::string(r.name) + ":ravave 1 2 3", r.out}}))
        << recordedMessageTexts() << lastException;
    ASSERT_NE(v->_needs2DebugInfo(), nullptr);
    auto extra = v->_needs2DebugInfo()->extraAddressInfoOnFinalCallOpt();
    ASSERT_TRUE(extra.has_value()) << narrow(listing);
    EXPECT_EQ(extra->offset, r.offset);
    EXPECT_EQ(extra->number, r.registerCode);
    auto interval = extra->range->_tryGetLastCodeInterval();
    ASSERT_TRUE(interval.has_value()) << narrow(listing);
    EXPECT_LT(interval->start, interval->end) << narrow(listing);
  }
}

// With profiling the profiler is told, after the stack pointer reset and before the jump, that the
// clause's predicate is left: one routine call with the predicate's address pushed.
TEST_F(finalCallSchemas, profilingTellsTheProfilerThePredicateIsLeft) {
  generationFixture::startRun(u"/DEBUG:OFF /PROFILE t.cvx");
  const eMemberDeclaration* rot = procedure(u"rotP", {{integer()}, {integer()}, {integer()}});
  f.beginClauseOf(rot, 20);
  const eTerm* a = f.argument(0);
  const eTerm* b = f.argument(1);
  const eTerm* c = f.argument(2);
  const eClause* rotClause = f.clauseOf({a, b, c}, last(f.callOf(show(), {c, a, b}), lastCall::finalcall));
  ASSERT_TRUE(
      writeCase("rotP", {showClause(), rotClause}, {{"rotP:ravave 1 2 3", {"3", "1", "2", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  std::string text = narrow(listing);
  std::string body = text.substr(text.find("rotP/3"));
  std::size_t reset = body.find("adjustesp");
  std::size_t profile = body.find("callruntime(\"?Call7@Kernel@CVX@@YAXXZ\"", reset);
  ASSERT_NE(reset, std::string::npos) << body;
  ASSERT_NE(profile, std::string::npos) << body;
  EXPECT_EQ(countIn(body, "pushparm"), 1u) << body;
  EXPECT_EQ(countIn(body, "callruntime"), 1u) << body;
  EXPECT_NE(body.find("call(\"show\")", profile), std::string::npos) << body;
}

// loop(N) :- if N > 0 then loop(N - 1) else print(0): ten million final calls in a constant stack.
TEST_F(finalCallSchemas, aRecursionOfTenMillionFinalCallsRunsInAConstantStack) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* loop = procedure(u"loop", {{integer()}});
  const eMemberDeclaration* minus = binary(u"-", shp::minuspredicate, integer());
  const eMemberDeclaration* greater = relation(u">", shp::gtpredicate, integer());
  f.beginClauseOf(loop, 20);
  const eTerm* n = f.argument(0);
  regionGuard guard(eTree::fileRegion());
  const eTerm* recurse =
      last(f.callOf(loop, {apply(minus, {n, number(1, integer())}, integer())}), lastCall::finalcall);
  const eTerm* body =
      mkTerm::ifthenelseterm(eFormulaInfo::_new(f.at(21)), apply(greater, {n, number(0, integer())}), recurse,
                             printOf(number(0, integer())));
  ASSERT_TRUE(writeCase("loop", {f.clauseOf({n}, body)}, {{"loop:ravave 10000000", {"0", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(countOf("startcall"), 0u) << narrow(listing);
}

// Bad input: spin(A1, ..., A1000) :- ends(A1000, A2, ..., A999, A1) passes 1,000 arguments on by a
// final call (coded on a small stack); ends prints its first and last.
TEST_F(finalCallSchemas, aThousandArgumentsArePassedOnByAFinalCall) {
  eTree::testing::onSmallStack([&] {
    generationFixture::startRun(u"/DEBUG:OFF t.cvx");
    constexpr std::size_t count = 1000;
    std::vector<parameter> parameters(count, parameter{integer()});
    const eMemberDeclaration* ends = procedure(u"ends", parameters);
    f.beginClauseOf(ends, 90);
    std::vector<const eTerm*> heads;
    for (std::size_t i = 0; i < count; ++i) heads.push_back(f.argument(static_cast<std::int32_t>(i)));
    const eClause* endsClause = f.clauseOf(heads, conj({printOf(heads.front()), printOf(heads.back())}));
    f.beginClauseOf(procedure(u"spin", parameters), 20);
    std::vector<const eTerm*> arguments;
    for (std::size_t i = 0; i < count; ++i) arguments.push_back(f.argument(static_cast<std::int32_t>(i)));
    std::vector<const eTerm*> passed(arguments);
    std::swap(passed.front(), passed.back());
    const eClause* spin = f.clauseOf(arguments, last(f.callOf(ends, passed), lastCall::finalcall));
    std::string call = "spin:ravave";
    for (std::size_t i = 1; i <= count; ++i) call += " " + std::to_string(i);
    ASSERT_TRUE(writeCase("spin", {endsClause, spin}, {{call, {"1000", "1", "", "fail"}}}))
        << recordedMessageTexts() << lastException;
    // The first and the last trade slots; the 998 between are already in theirs.
    EXPECT_EQ(countOf("transferparameter"), 2u);
  });
}

} // namespace
} // namespace cvx::compiler::Generation::testing
