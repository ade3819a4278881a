// Local subroutines: a term reference the clause lists as one is coded once after the body and
// called from every place that uses it (runs under the emulator, schemaRun_core); a subroutine a cut
// can leave keeps its return address in a temporary; one that never returns has no return; with
// full debug information only the first reports where the subroutines start. The continued mode
// each gets in advance is checked against a table of terms.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/localSubroutines.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "schemaHarness.h"

#include <regex>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
using pm = basicTypes::predicateMode;
using cm = basicTypes::continuedMode;
using shp = basicTypes::speciallyHandledPredicates;

class localSubroutineSchemas : public schemaHarness {
protected:
  const eTypeExpression* word() { return f.integral(u"int32", 32, true); }
  const eTypeExpression* text() { return f.typeName(u"string"); }
  const eMemberDeclaration* nondeterm(std::u16string_view name) {
    return f.predicateOf(name, f.arrow({}, cc::cc_ravave, false, nullptr, pm::pm_nondeterm), name);
  }
  // printText("<line>"): the run shows each time it is executed.
  const eTerm* print(std::u16string_view line) {
    const eMemberDeclaration* printText =
        f.predicateOf(u"printText", f.arrow({{text()}}, cc::cc_stdcall), u"?PrintText@Probe@CVX@@YGXPBG@Z");
    const eTerm* literal = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      literal = mkTerm::constant(eTermInfo::_new(f.at(18), text(), text()),
                                 mkLiteral::string(f.region().copyText(line)));
    }
    return f.callOf(printText, {literal});
  }
  // A reference to the term that the current clause lists as a local subroutine; the term succeeds
  // once, after a cut in it when `cutInside`.
  eTermReferenceInfo* subroutine(const eTerm* term, bool cutInside = false) {
    basicTypes::cursor at = f.at(16);
    eTools::_tryGetTermInfo(term)->setCutMode({std::nullopt, std::nullopt,
                                               cutInside ? std::nullopt : std::optional(at),
                                               cutInside ? std::optional(at) : std::nullopt, std::nullopt});
    regionGuard guard(eTree::fileRegion());
    const eTerm* reference = eTermReferenceInfo::_mk_termReference(term);
    eTermReferenceInfo* info = as<eTerm::termreference>(reference).info;
    info->isLocalSubroutine(true);
    info->totalUsages(2);
    f.clauseInfo()->registerLocalSubroutine(info);
    return info;
  }
  const eTerm* use(eTermReferenceInfo* reference) {
    regionGuard guard(eTree::fileRegion());
    return mkTerm::termreference(reference);
  }
  std::size_t countMatches(const char* pattern) const {
    std::regex expression(pattern);
    std::string text = narrow(listing);
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), expression), std::sregex_iterator()));
  }
};

TEST_F(localSubroutineSchemas, aSharedTermIsCodedOnceAndCalledFromEachPlace) {
  generationFixture::startRun(u"/DEBUG:OFF /OPTIMIZE:SIZE t.cvx");
  // twice :- S, S.   with S = printText("hello")
  f.beginClauseOf(nondeterm(u"twice"), 20);
  eTermReferenceInfo* s = subroutine(print(u"hello"));
  ASSERT_TRUE(writeCase("twice", {f.clauseOf({}, f.conj(use(s), use(s)))},
                        {{"twice:ravave", {"hello", "hello", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(countOf("localsubroutine_call"), 2u) << narrow(listing);
  EXPECT_EQ(countOf("localsubroutine_entry"), 1u) << narrow(listing);
  EXPECT_EQ(countOf("localsubroutine_return"), 1u) << narrow(listing);
  EXPECT_EQ(countOf("avoidstackoptimization"), 1u) << narrow(listing);
  EXPECT_EQ(countOf("callruntime"), 1u) << "the term is coded once\n" << narrow(listing);
  // Without a cut in it the return address stays on the machine stack.
  EXPECT_EQ(countMatches(R"(localsubroutine_entry\([^)]*@T)"), 0u) << narrow(listing);
}

// cutAfter :- (printText("x") ; printText("y")), S.   with S = printText("a"), !
// The cut inside the subroutine drops the disjunction's point; the subroutine returns through the
// address it saved in a temporary, as the cut resets the machine stack.
TEST_F(localSubroutineSchemas, aSubroutineACutCanLeaveReturnsThroughATemporary) {
  generationFixture::startRun(u"/DEBUG:OFF /OPTIMIZE:SIZE t.cvx");
  f.beginClauseOf(nondeterm(u"cutAfter"), 20);
  eTermReferenceInfo* s = subroutine(f.conj(print(u"a"), cut()), true);
  const eTerm* body = f.conj(orOf(print(u"x"), print(u"y")), use(s));
  ASSERT_TRUE(writeCase("cutAfter", {f.clauseOf({}, body)}, {{"cutAfter:ravave", {"x", "a", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(countMatches(R"(localsubroutine_entry\(L\d+,@T_\d+\))"), 1u) << narrow(listing);
  EXPECT_EQ(countMatches(R"(localsubroutine_return\(@T_\d+\))"), 1u) << narrow(listing);
}

// A subroutine ending in errorExit never returns: no local return, and the call sites know it in
// advance.
TEST_F(localSubroutineSchemas, aSubroutineThatNeverReturnsHasNoReturn) {
  generationFixture::startRun(u"/DEBUG:OFF /OPTIMIZE:SIZE t.cvx");
  const eTerm* linkName = f.string(u"?ErrorExit@Probe@CVX@@YGXI@Z");
  const eMemberDeclaration* errorExit = nullptr;
  {
    regionGuard guard(f.region());
    auto* info = ePredicateInfo::_new_SpecialPredicate(
        f.at(5), 1, u"errorExit", &f.scope(),
        f.arrow({{word()}}, cc::cc_stdcall, false, nullptr, pm::pm_erroneous), shp::errorexitpredicate);
    info->setLinkName(linkName);
    errorExit = mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(u"errorExit")),
                                               eMemberKind::classmember, nullptr);
  }
  f.beginClauseOf(nondeterm(u"stop"), 20);
  eTermReferenceInfo* s = subroutine(f.callOf(errorExit, {f.constant(5, word())}));
  ASSERT_TRUE(writeCase("stop", {f.clauseOf({}, orOf(use(s), f.conj(print(u"b"), use(s))))}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(s->localSubroutineContinueMode(), cm::cm_erroneouscall);
  EXPECT_EQ(countOf("localsubroutine_call"), 2u) << narrow(listing);
  EXPECT_EQ(countOf("localsubroutine_return"), 0u) << narrow(listing);
}

TEST_F(localSubroutineSchemas, onlyTheFirstSubroutineReportsWhereTheSubroutinesStart) {
  generationFixture::startRun(u"/DEBUG:FULL /OPTIMIZE:SIZE t.cvx");
  f.beginClauseOf(nondeterm(u"bothSubroutines"), 20);
  eTermReferenceInfo* s = subroutine(print(u"s"));
  eTermReferenceInfo* t = subroutine(print(u"t"));
  ASSERT_TRUE(writeCase("bothSubroutines",
                        {f.clauseOf({}, f.conj(use(t), f.conj(use(s), f.conj(use(t), use(s)))))},
                        {{"bothSubroutines:ravave", {"t", "s", "t", "s", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(countMatches(R"(programcounter\(R\d+,4\))"), 1u) << narrow(listing);
  EXPECT_EQ(countOf("localsubroutine_entry"), 2u) << narrow(listing);
  // In registration order: s's code comes first.
  std::string text = narrow(listing);
  ASSERT_NE(text.find("$t$$"), std::string::npos) << text;
  EXPECT_LT(text.find("$s$$"), text.find("$t$$")) << text;
}

TEST_F(localSubroutineSchemas, aReferenceThatWasNotRegisteredIsAnInternalError) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  f.beginClauseOf(nondeterm(u"unregistered"), 20);
  const eTerm* reference = nullptr;
  {
    regionGuard guard(eTree::fileRegion());
    reference = eTermReferenceInfo::_mk_termReference(print(u"u"));
    as<eTerm::termreference>(reference).info->isLocalSubroutine(true);
  }
  EXPECT_FALSE(writeCase("unregistered", {f.clauseOf({}, reference)}));
  EXPECT_NE(recordedMessageTexts().find("codeSchemas::getLocalSubroutineReference: Local subroutine is not"),
            std::string::npos)
      << recordedMessageTexts();
}

TEST_F(localSubroutineSchemas, theModeOfATermIsKnownBeforeItIsCoded) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  f.beginClauseOf(nondeterm(u"modes"), 20);
  const eMemberDeclaration* failing =
      f.predicateOf(u"failing", f.arrow({}, cc::cc_ravave, false, nullptr, pm::pm_failure), u"failing");
  const eTerm* call = print(u"c");
  const eTerm* fails = f.fail();
  eTermReferenceInfo* stops = subroutine(print(u"s"));
  stops->localSubroutineContinueMode(cm::cm_erroneouscall);
  auto ifThenElse = [&](const eTerm* condition, const eTerm* thenPart, const eTerm* elsePart) {
    regionGuard guard(eTree::fileRegion());
    return mkTerm::ifthenelseterm(eFormulaInfo::_new(f.at(30)), condition, thenPart, elsePart);
  };
  auto negation = [&](const eTerm* goal) {
    regionGuard guard(eTree::fileRegion());
    return mkTerm::notterm(eFormulaInfo::_new(f.at(31)), goal);
  };
  struct row {
    const char* what;
    const eTerm* term;
    cm mode;
  } rows[] = {
      {"a call", call, cm::cm_continued},
      {"fail", fails, cm::cm_failurecall},
      {"a call of a failure predicate", f.callOf(failing, {}), cm::cm_failurecall},
      {"call, fail", f.conj(call, fails), cm::cm_failurecall},
      {"fail ; fail", orOf(fails, fails), cm::cm_failurecall},
      {"fail ; call", orOf(fails, call), cm::cm_continued},
      {"registered subroutine", use(stops), cm::cm_erroneouscall},
      {"if fail then call else stop", ifThenElse(fails, call, use(stops)), cm::cm_erroneouscall},
      {"if call then call else stop", ifThenElse(call, call, use(stops)), cm::cm_continued},
      {"not fail", negation(fails), cm::cm_continued},
      {"not stop", negation(use(stops)), cm::cm_erroneouscall},
      {"cut scope of fail", cutScope(fails), cm::cm_failurecall},
  };
  schemaParameter parameter;
  for (const row& r : rows) EXPECT_EQ(localSubroutines::_ls_Calculate(r.term, parameter), r.mode) << r.what;
}

} // namespace
} // namespace cvx::compiler::Generation::testing
