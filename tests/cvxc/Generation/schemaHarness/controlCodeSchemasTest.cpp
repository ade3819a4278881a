// The control schemas: if-then-else, not and toBoolean in their inline and common forms, and
// traps. Every case runs under the emulator (schemaRun_control) and prints through the runner's
// probe; the runner fails into each clause after its solution, so a backtrack point left behind by
// a construct shows as a second solution. Here the listings' shapes are checked.
#include "controlSchemaCases.h"
#include "smallStack.h"

#include <algorithm>

namespace cvx::compiler::Generation::testing {
namespace {

class controlSchemas : public controlCases {};

TEST_F(controlSchemas, aForeachOverAGeneratorPrintsEverySolution) {
  generationFixture::startRun(u"/DEBUG:OFF cvx");
  const eClause* gen = genClause();
  beginWithout(u"each", 20);
  variableInfo* x = f.variable(u"X", word());
  const eTerm* body = orOf(conj({genOf(x), printOf(use(x)), f.fail()}), f.succeed());
  ASSERT_TRUE(writeCase("each", {gen, f.clauseOf({}, body)}, {{"each:ravave", {"1", "2", "3", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
}

// Each construct over a condition that fails, succeeds once, or succeeds leaving points, in the
// inline form (where the condition allows it) and the common form: the same output, and no
// second solution.
TEST_F(controlSchemas, conditionalsGiveTheSameResultsInBothFormsAndLeaveNoPoint) {
  generationFixture::startRun(u"/DEBUG:OFF cvx");
  struct row {
    const char* name;
    std::function<const eTerm*(const eTerm* n, bool inlineForm)> body;
    std::vector<expectedRun> runs; // with the argument N
    bool inlineAllowed;
  };
  auto greater = [this](const eTerm* n, bool inlineForm) {
    return compare(shp::gtpredicate, n, number(5), inlineForm);
  };
  std::vector<row> rows = {
      {"ite",
       [&](const eTerm* n, bool inlineForm) {
         auto part = [&](const eTerm* term) { return inlineForm ? once(term) : term; };
         return conj({ifThenElse(greater(n, inlineForm), part(printOf(number(1))), part(printOf(number(0)))),
                      printOf(number(7))});
       },
       {{"9", {"1", "7", "", "fail"}}, {"1", {"0", "7", "", "fail"}}},
       true},
      {"iteNoElse",
       [&](const eTerm* n, bool inlineForm) {
         const eTerm* thenPart = printOf(number(1));
         return conj(
             {ifThenElse(greater(n, inlineForm), inlineForm ? once(thenPart) : thenPart, mkTerm::noterm()),
              printOf(number(7))});
       },
       {{"9", {"1", "7", "", "fail"}}, {"1", {"7", "", "fail"}}},
       true},
      {"not",
       [&](const eTerm* n, bool inlineForm) {
         return conj({notOf(greater(n, inlineForm)), printOf(number(1))});
       },
       {{"9", {"fail"}}, {"1", {"1", "", "fail"}}},
       true},
      {"toBoolean",
       [&](const eTerm* n, bool inlineForm) { return printOf(toBoolean(greater(n, inlineForm))); },
       {{"9", {"2", "", "fail"}}, {"1", {"1", "", "fail"}}},
       true},
      // gen(Y), Y > N: succeeds leaving gen's point for N = 1, fails for N = 5.
      {"iteGen",
       [&](const eTerm* n, bool) {
         variableInfo* y = f.variable(u"Y", word());
         return ifThenElse(conj({genOf(y), compare(shp::gtpredicate, use(y), n)}), printOf(use(y)),
                           printOf(number(0)));
       },
       {{"1", {"2", "", "fail"}}, {"5", {"0", "", "fail"}}},
       false},
      {"notGen",
       [&](const eTerm* n, bool) {
         variableInfo* y = f.variable(u"Y", word());
         return conj({notOf(conj({genOf(y), compare(shp::gtpredicate, use(y), n)})), printOf(number(1))});
       },
       {{"1", {"fail"}}, {"5", {"1", "", "fail"}}},
       false},
      // toBoolean commits to the first solution: gen is never asked for 3 once 2 succeeded.
      {"toBooleanGen",
       [&](const eTerm* n, bool) {
         variableInfo* y = f.variable(u"Y", word());
         return printOf(toBoolean(conj({genOf(y), printOf(use(y)), compare(shp::gtpredicate, use(y), n)})));
       },
       {{"1", {"1", "2", "2", "", "fail"}}, {"5", {"1", "2", "3", "1", "", "fail"}}},
       false},
  };
  std::uint32_t line = 20;
  for (const row& r : rows)
    for (bool inlineForm : {false, true}) {
      if (inlineForm && !r.inlineAllowed) continue;
      std::string name = std::string(r.name) + (inlineForm ? "Inline" : "Common");
      SCOPED_TRACE(name);
      const eClause* gen = genClause();
      const eTerm* n = beginWithArgument(widen(name), line += 10);
      const eClause* clause = f.clauseOf({n}, r.body(n, inlineForm));
      std::vector<expectedRun> runs;
      for (const expectedRun& run : r.runs) runs.push_back({name + ":ravave " + run.call, run.out, run.exit});
      ASSERT_TRUE(writeCase(name, {gen, clause}, runs)) << recordedMessageTexts() << lastException;
      // The inline forms push no backtrack record of their own, the common ones one.
      std::size_t records = countOf("stackback2") - 2; // gen's two
      if (inlineForm) {
        EXPECT_EQ(records, 0u) << narrow(listing);
      } else if (std::string(r.name).find("Gen") == std::string::npos) {
        EXPECT_EQ(records, 1u) << narrow(listing);
      }
    }
}

TEST_F(controlSchemas, aCutInsideNotStopsTheGenerator) {
  generationFixture::startRun(u"/DEBUG:OFF cvx");
  const eClause* gen = genClause();
  // not((gen(W), W > 1, !, W > 2)): 2 passes the first test, the cut drops gen's point, 2 > 2
  // fails, so the negated term fails and the negation succeeds. Without the cut gen would give 3.
  beginWithout(u"cutInNot", 20);
  variableInfo* w = f.variable(u"W", word());
  const eTerm* negated = conj({genOf(w), compare(shp::gtpredicate, use(w), number(1)), cut(),
                               compare(shp::gtpredicate, use(w), number(2))});
  ASSERT_TRUE(writeCase("cutInNot", {gen, f.clauseOf({}, conj({notOf(negated), printOf(number(1))}))},
                        {{"cutInNot:ravave", {"1", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_GE(countOf("localcut"), 1u) << narrow(listing);
}

TEST_F(controlSchemas, findAllListsTheSolutionsInOrder) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* list = f.integral(u"wordList", 32, false); // an address as the probe takes it
  const eMemberDeclaration* printListMember =
      f.predicateOf(u"printList", f.arrow({{list}}, cc::cc_stdcall), u"?PrintList@Probe@CVX@@YGXPBI@Z");
  auto printList = [&] { return printListMember; };
  struct row {
    const char* name;
    bool filtered; // [X || gen(X), X > 5]
    std::vector<std::string> out;
  } rows[] = {
      {"allOfGen",
       false,
       {"00000001 00000001", "00000001 00000002", "00000001 00000003", "00000002", "", "fail"}},
      {"noneOfGen", true, {"00000002", "", "fail"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const eClause* gen = genClause();
    beginWithout(widen(r.name), 20);
    variableInfo* x = f.variable(u"X", word());
    const eTerm* goal =
        r.filtered ? conj({genOf(x), compare(shp::gtpredicate, use(x), number(5))}) : genOf(x);
    const eTerm* findAll = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      findAll = mkTerm::findalloperation(eTermInfo::_new(f.at(44), list, list), use(x), goal);
    }
    ASSERT_TRUE(writeCase(r.name, {gen, f.clauseOf({}, f.callOf(printList(), {findAll}))},
                          {{std::string(r.name) + ":ravave", r.out}}))
        << recordedMessageTexts() << lastException;
  }

  // A template that is not a variable is not coded: normalisation never leaves one.
  messageMgr::reset();
  beginWithout(u"constantTemplate", 60);
  variableInfo* y = f.variable(u"Y", word());
  const eTerm* findAll = nullptr;
  {
    regionGuard guard(eTree::fileRegion());
    findAll = mkTerm::findalloperation(eTermInfo::_new(f.at(61), list, list), number(4), genOf(y));
  }
  EXPECT_FALSE(writeCase("constantTemplate", {f.clauseOf({}, f.callOf(printList(), {findAll}))}));
  EXPECT_NE(
      recordedMessageTexts().find("Internal error: code_FindAll: The collected term is not a variable: '4'"),
      std::string::npos)
      << recordedMessageTexts();
}

TEST_F(controlSchemas, matchesFailByJumpFailureOrError333) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  auto literalMatch = [&](const eTerm* argument, std::int64_t value, bool mustUnify, bool collected) {
    regionGuard guard(eTree::fileRegion());
    eUnifyTermInfo* info = eUnifyTermInfo::_new(f.at(45), mustUnify);
    info->typeLibraryOpt(mkTerm::typelib(eTermInfo::_new(f.at(45)),
                                         as<eTypeExpression::typename_>(word()).name, mkList<eTerm>({})));
    const eTerm* match =
        mkTerm::literalmatch(info, as<eTerm::location>(argument).where,
                             mkLiteral::integral(basicTypes::compileTimeInt_ex{value, true}));
    if (!collected) return match;
    // A match carries no cut mode of its own: the conjunction around it tells that it fails or
    // succeeds once.
    const eTerm* test = f.conj(match, f.succeed());
    basicTypes::cursor at = f.at(45);
    eTree::eTools::_tryGetTermInfo(test)->setCutMode({at, std::nullopt, at, std::nullopt, std::nullopt});
    return test;
  };
  struct row {
    const char* name;
    bool mustUnify;
    bool inIfThenElse; // if N = 3 then print(1) else print(0)
    bool inlineForm;
    std::vector<expectedRun> runs;
  } rows[] = {
      {"matchFails", false, false, false, {{"3", {"1", "", "fail"}}, {"4", {"fail"}}}},
      {"matchInCommonIf", false, true, false, {{"3", {"1", "", "fail"}}, {"4", {"0", "", "fail"}}}},
      {"matchInInlineIf", false, true, true, {{"3", {"1", "", "fail"}}, {"4", {"0", "", "fail"}}}},
      // Error 333 itself needs the unit's real type libraries (the harness lays none out): only the
      // matching value runs; the listing shows the error call.
      {"mustMatch", true, false, false, {{"3", {"1", "", "fail"}}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const eTerm* n = beginWithArgument(widen(r.name), 20);
    const eTerm* match = literalMatch(n, 3, r.mustUnify, r.inlineForm);
    const eTerm* body = r.inIfThenElse
                            ? ifThenElse(match, r.inlineForm ? once(printOf(number(1))) : printOf(number(1)),
                                         r.inlineForm ? once(printOf(number(0))) : printOf(number(0)))
                            : conj({match, printOf(number(1))});
    std::vector<expectedRun> runs;
    for (const expectedRun& run : r.runs)
      runs.push_back({std::string(r.name) + ":ravave " + run.call, run.out, run.exit});
    ASSERT_TRUE(writeCase(r.name, {f.clauseOf({n}, body)}, runs)) << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    EXPECT_EQ(text.find("Error_TermsCannotBeMatched") != std::string::npos, r.mustUnify) << text;
    EXPECT_EQ(countOf("stackback2"), r.inIfThenElse && !r.inlineForm ? 1u : 0u) << text;
  }
}

TEST_F(controlSchemas, aFunctorMatchTestsTheFunctorNumber) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  // shape = circle(int32); square(int32); V = square(4), then V matched against each functor.
  compoundDomain shape =
      domainOf(f, u"shape", {functorOf(f, u"circle", {word()}), functorOf(f, u"square", {word()})});
  struct row {
    const char* name;
    std::size_t functor;
    std::vector<std::string> out;
  } rows[] = {{"isSquare", 1, {"1", "", "fail"}}, {"isCircle", 0, {"fail"}}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    beginWithout(widen(r.name), 20);
    variableInfo* v = f.variable(u"V", shape.type);
    const eTerm* build = bind(f.use(v), applyFunctor(f, shape.functors[1], shape.type, {number(4)}));
    const eTerm* match = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(46));
      selector->setMemberDeclaration(shape.functors[r.functor]);
      const eMemberDeclaration* declaration = shape.functors[r.functor];
      match = mkTerm::functormatch(eUnifyTermInfo::_new(f.at(46), false), as<eTerm::location>(f.use(v)).where,
                                   mk_eFunctor(selector, mkName(declaration->name->name.text)));
    }
    ASSERT_TRUE(writeCase(r.name, {f.clauseOf({}, conj({build, match, printOf(number(1))}))},
                          {{std::string(r.name) + ":ravave", r.out}}))
        << recordedMessageTexts() << lastException;
    // The functor word at offset 0 is compared with the functor's number.
    EXPECT_NE(narrow(listing).find("intg(" + std::to_string(r.functor + 1) + ")"), std::string::npos)
        << narrow(listing);
  }
}

TEST_F(controlSchemas, trapsCatchErrorsAlsoAfterBacktrackingIntoTheTryPart) {
  generationFixture::startRun(u"/DEBUG:OFF cvx");
  // try raise(42) catch E do printErrorCode(E), print(1).
  beginWithout(u"caught", 20);
  variableInfo* e = f.variable(u"E", word());
  const eClause* caught =
      f.clauseOf({}, conj({trap(raise(number(42)), e, printErrorCode(use(e))), printOf(number(1))}));
  ASSERT_TRUE(writeCase("caught", {caught}, {{"caught:ravave", {"code 42", "1", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(countOf("stacktrap"), 1u) << narrow(listing);

  // A try part that succeeds: the trap is removed, so a later raise escapes (exit code 7).
  beginWithout(u"removed", 30);
  e = f.variable(u"E", word());
  const eClause* removed = f.clauseOf(
      {}, conj({trap(printOf(number(1)), e, printErrorCode(use(e))), printOf(number(2)), raise(number(7))}));
  ASSERT_TRUE(writeCase("removed", {removed}, {{"removed:ravave", {"1", "2"}, 7}}))
      << recordedMessageTexts() << lastException;

  // (try gen(X), (if X > 2 then raise(9)) catch E do printErrorCode(E), fail), print(X), fail: the
  // failure after the construct resumes gen inside the try part, whose raise is caught there.
  const eClause* gen = genClause();
  beginWithout(u"reentered", 40);
  variableInfo* x = f.variable(u"X", word());
  e = f.variable(u"E", word());
  const eTerm* tryPart = conj({genOf(x), ifThenElse(compare(shp::gtpredicate, use(x), number(2)),
                                                    raise(number(9)), mkTerm::noterm())});
  const eClause* reentered = f.clauseOf(
      {}, conj({trap(tryPart, e, conj({printErrorCode(use(e)), f.fail()})), printOf(use(x)), f.fail()}));
  ASSERT_TRUE(writeCase("reentered", {gen, reentered}, {{"reentered:ravave", {"1", "2", "code 9", "fail"}}}))
      << recordedMessageTexts() << lastException;
}

// try not(((try gen(X) catch _ do succeed), X > 1, !, raise(5))) catch F do printErrorCode(F): the
// inner try leaves its trap frame under gen's points; the cut inside the negation drops those points
// and the stack above its mark, so the trap top must not stay at the dropped frame, which the raise
// overwrites. The raise reaches the outer catch.
TEST_F(controlSchemas, aLocalCutNeverLeavesTheTrapTopAtADroppedFrame) {
  generationFixture::startRun(u"/DEBUG:OFF cvx");
  const eClause* gen = genClause();
  beginWithout(u"cutPastTrap", 20);
  variableInfo* x = f.variable(u"X", word());
  variableInfo* e = f.variable(u"E", word());
  const eTerm* innerTry = trap(genOf(x), e, f.succeed());
  const eTerm* negated =
      conj({innerTry, compare(shp::gtpredicate, use(x), number(1)), cut(), raise(number(5))});
  variableInfo* outerError = f.variable(u"F", word());
  const eTerm* body =
      conj({trap(notOf(negated), outerError, printErrorCode(use(outerError))), printOf(number(2))});
  ASSERT_TRUE(writeCase("cutPastTrap", {gen, f.clauseOf({}, body)},
                        {{"cutPastTrap:ravave", {"code 5", "2", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
}

// Bad input: if-then-else and try-catch nested 10,000 deep are coded on a small stack, and run.
TEST_F(controlSchemas, constructsNestedTenThousandDeepAreCodedOnASmallStack) {
  eTree::testing::onSmallStack([&] {
    generationFixture::startRun(u"/DEBUG:OFF cvx");
    constexpr int depth = 10000;
    // if N > 1 then (if N > 2 then (... if N > depth then print(depth + 1) else print(depth) ...)
    // else print(2)) else print(1): the first level whose test fails prints its number.
    const eTerm* n = beginWithArgument(u"deepIf", 20);
    variableInfo* v = f.variable(u"V", word());
    const eTerm* chain = once(printOf(number(depth + 1)));
    for (int k = depth; k >= 1; --k)
      chain = once(
          ifThenElse(compare(shp::gtpredicate, use(v), number(k), true), chain, once(printOf(number(k)))));
    ASSERT_TRUE(
        writeCase("deepIf", {f.clauseOf({n}, conj({bind(use(v), n), chain}))},
                  {{"deepIf:ravave 9999", {"9999", "", "fail"}}, {"deepIf:ravave 0", {"1", "", "fail"}}}))
        << recordedMessageTexts() << lastException;

    // try (try ... (try raise(42) catch E do printErrorCode(E)) ... catch E do print(-1)) ...
    beginWithout(u"deepTry", 30);
    variableInfo* innermost = f.variable(u"E", word());
    const eTerm* nested = trap(raise(number(42)), innermost, printErrorCode(use(innermost)));
    for (int k = 1; k < depth; ++k) {
      variableInfo* e = f.variable(u"E" + widen(std::to_string(k)), word());
      nested = trap(nested, e, printOf(number(-1)));
    }
    ASSERT_TRUE(writeCase("deepTry", {f.clauseOf({}, conj({nested, printOf(number(1))}))},
                          {{"deepTry:ravave", {"code 42", "1", "", "fail"}}}))
        << recordedMessageTexts() << lastException;
    EXPECT_EQ(countOf("stacktrap"), static_cast<std::size_t>(depth));
  });
}

} // namespace
} // namespace cvx::compiler::Generation::testing
