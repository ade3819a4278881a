// Debug marks of the coded body: line markers with any debug information, variable live-range
// marks with full debug information, nothing at all without. A variable bound in both branches of
// a disjunction stays open after it without a new start mark; one bound in a single branch is
// closed at the branch's end. After a functor match, and in a case alternative's action, the
// variables that stand for the matched term's components are bound.
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/variableInfo/variableInfo_deb.h"
#include "schemaHarness.h"

#include <algorithm>
#include <cstring>
#include <regex>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
using pm = basicTypes::predicateMode;

class debugMarks : public schemaHarness {
protected:
  const eTypeExpression* word() { return f.integral(u"int32", 32, true); }
  const eTerm* number(std::int64_t value) { return f.constant(value, word()); }
  const eMemberDeclaration* nondeterm(std::u16string_view name, bool output) {
    const eTypeExpression* type =
        output ? f.arrow({{word(), true}}, cc::cc_ravave, false, nullptr, pm::pm_nondeterm)
               : f.arrow({}, cc::cc_ravave, false, nullptr, pm::pm_nondeterm);
    return f.predicateOf(name, type, name);
  }
  std::size_t count(const std::string& instruction) const {
    std::vector<std::string> names = instructions();
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), instruction));
  }
  // Listed lines that match: a line marker is a nop with a line, a mark names its kind last.
  std::size_t countMatches(const char* pattern) const {
    std::regex expression(pattern);
    std::istringstream lines(narrow(listing));
    std::size_t found = 0;
    for (std::string line; std::getline(lines, line);) found += std::regex_search(line, expression) ? 1 : 0;
    return found;
  }
};

TEST_F(debugMarks, lineMarkersOnlyWithDebugInformation) {
  struct row {
    const char* options;
    std::size_t lineMarkers; // the or's end line (14) and the clause's last line (20)
    bool programCounters;
  } rows[] = {
      {"/DEBUG:OFF t.cvx", 0, false},
      {"/DEBUG:LINENO t.cvx", 2, false},
      {"/DEBUG:FULL t.cvx", 2, true},
  };
  int number_ = 0;
  for (const row& r : rows) {
    generationFixture::startRun(std::u16string(r.options, r.options + std::strlen(r.options)));
    std::string name = "lines" + std::to_string(number_++);
    eClauseInfo* clause = f.beginClauseOf(nondeterm(std::u16string(name.begin(), name.end()), true), 20);
    clause->deb_SaveClauseLineNumbers(*clause);
    const eTerm* x = f.argument(0);
    ASSERT_TRUE(writeCase(name, {f.clauseOf({x}, orOf(bind(x, number(1)), bind(x, number(2))))},
                          {{name + ":ravave out", {"1", "2", "fail"}}}))
        << recordedMessageTexts() << lastException;
    EXPECT_EQ(countMatches(R"(===> nop\t#)"), r.lineMarkers) << r.options << "\n" << narrow(listing);
    EXPECT_EQ(count("programcounter") > 0, r.programCounters) << r.options << "\n" << narrow(listing);
  }
}

TEST_F(debugMarks, aVariableBoundInBothBranchesStaysOpenAfterTheDisjunction) {
  generationFixture::startRun(u"/DEBUG:FULL t.cvx");
  // both(Y) :- (X = 1 ; X = 2), Y = X.   one(Y) :- (Z = 1 ; succeed), Y = 3.
  f.beginClauseOf(nondeterm(u"both", true), 20);
  const eTerm* y = f.argument(0);
  variableInfo* x = f.variable(u"X", word());
  const eTerm* body = f.conj(orOf(bind(f.use(x), number(1)), bind(f.use(x), number(2))), bind(y, f.use(x)));
  ASSERT_TRUE(writeCase("both", {f.clauseOf({y}, body)}, {{"both:ravave out", {"1", "2", "fail"}}}))
      << recordedMessageTexts() << lastException;
  // Start and end in each branch, and the end at the clause's end: no start after the disjunction.
  EXPECT_EQ(countMatches(R"(programcounter\(R\d+,1\))"), 3u) << "the clause's own start and two\n"
                                                             << narrow(listing);
  ASSERT_NE(x->_needs2DebugInfo(), nullptr);
  EXPECT_TRUE(x->_needs2DebugInfo()->makeVisibleAtClauseEnd());

  f.beginClauseOf(nondeterm(u"one", true), 30);
  y = f.argument(0);
  variableInfo* z = f.variable(u"Z", word());
  body = f.conj(orOf(bind(f.use(z), number(1)), userSucceed()), bind(y, number(3)));
  ASSERT_TRUE(writeCase("one", {f.clauseOf({y}, body)}, {{"one:ravave out", {"3", "3", "fail"}}}))
      << recordedMessageTexts() << lastException;
  ASSERT_NE(z->_needs2DebugInfo(), nullptr);
  EXPECT_FALSE(z->_needs2DebugInfo()->makeVisibleAtClauseEnd());
}

// m :- V = square(4), V matches square, with X standing for V's component: a component field of
// V (V with debug information) or a variable whose value is that component (V an internal variable
// without). X is bound, for the debugger, right after the match's test: one start mark more than
// the same clause without X, and X accessible after the match.
TEST_F(debugMarks, theComponentsOfAMatchedTermAreBoundAfterTheMatch) {
  generationFixture::startRun(u"/DEBUG:FULL t.cvx");
  compoundDomain shape =
      domainOf(f, u"shape", {functorOf(f, u"circle", {word()}), functorOf(f, u"square", {word()})});
  struct row {
    const char* name;
    bool matchedHasDebugInfo;
    bool withComponent;
  } rows[] = {{"fieldBase", true, false},
              {"componentField", true, true},
              {"removedBase", false, false},
              {"removedSubTerm", false, true}};
  std::size_t base = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::u16string name = widen(r.name);
    eClauseInfo* clause = f.beginClauseOf(nondeterm(name, false), 20);
    variableInfo* v = nullptr;
    if (r.matchedHasDebugInfo) {
      v = f.variable(u"V", shape.type);
    } else {
      regionGuard guard(eTree::fileRegion());
      v = variableInfo::_new(runtime::InsertSymbol(u"V"), *clause);
      v->setType(shape.type);
      v->needsNoAllocation = false;
    }
    variableInfo* x = f.variable(u"X", word());
    const eTerm* match = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(46));
      selector->setMemberDeclaration(shape.functors[1]);
      const eFunctor* square = mk_eFunctor(selector, mkName(u"square"));
      const eLocation* matched = as<eTerm::location>(f.use(v)).where;
      match = mkTerm::functormatch(eUnifyTermInfo::_new(f.at(46), false), matched, square);
      if (r.withComponent) {
        eVariableInfo* occurrence = eVariableInfo::_new(f.at(47));
        occurrence->setVariableInfo(x);
        const eLocation* component = mkLocation::functorcomponent(occurrence, matched, square, 1);
        if (r.matchedHasDebugInfo)
          x->deb_maybeSetFunctorComponentInfo_onBinding(component);
        else
          x->valueOpt = mkTerm::location(eTermInfo::_new(f.at(47), word(), word()), component);
      }
    }
    const eTerm* build = bind(f.use(v), applyFunctor(f, shape.functors[1], shape.type, {number(4)}));
    ASSERT_TRUE(writeCase(r.name, {f.clauseOf({}, f.conj(build, match))},
                          {{std::string(r.name) + ":ravave", {"", "fail"}}}))
        << recordedMessageTexts() << lastException;
    std::size_t starts = countMatches(R"(programcounter\(R\d+,1\))");
    if (!r.withComponent) {
      base = starts;
      continue;
    }
    EXPECT_EQ(starts, base + 1) << narrow(listing);
    ASSERT_NE(x->_needs2DebugInfo(), nullptr);
    EXPECT_TRUE(x->_needs2DebugInfo()->isAccessibleAfterMatch());
  }
}

// m :- V = square(4), case V of ... with X standing for V's square component: the alternative of
// square binds X when it is tested, when it is the last one and so the untested default (no run-
// time checks, no else part), and when the alternatives jump through a table (four functors, all
// listed): one start mark more than the same clause without X.
TEST_F(debugMarks, theComponentsOfACaseAlternativesFunctorAreBoundInItsAction) {
  generationFixture::startRun(u"/DEBUG:FULL t.cvx");
  compoundDomain pair =
      domainOf(f, u"pairShape", {functorOf(f, u"circle", {word()}), functorOf(f, u"square", {word()})});
  compoundDomain four = domainOf(f, u"fourShape",
                                 {functorOf(f, u"ring", {word()}), functorOf(f, u"block", {word()}),
                                  functorOf(f, u"spot", {word()}), functorOf(f, u"line", {word()})});
  struct row {
    const char* name;
    const compoundDomain* domain;
    std::vector<std::size_t> order; // functor indexes; the matched term is made with functor 1
  } rows[] = {{"testedAlternative", &pair, {1, 0}},
              {"untestedDefault", &pair, {0, 1}},
              {"tableAlternative", &four, {3, 1, 0, 2}}};
  for (const row& r : rows) {
    std::size_t base = 0;
    for (bool withComponent : {false, true}) {
      std::string name = std::string(r.name) + (withComponent ? "X" : "");
      SCOPED_TRACE(name);
      f.beginClauseOf(nondeterm(widen(name), false), 20);
      variableInfo* v = f.variable(u"V", r.domain->type);
      variableInfo* x = f.variable(u"X", word());
      const eTerm* cases = nullptr;
      {
        regionGuard guard(eTree::fileRegion());
        std::vector<const eCaseMatch*> alternatives;
        const eLocation* matched = as<eTerm::location>(f.use(v)).where;
        for (std::size_t k : r.order) {
          const eMemberDeclaration* declaration = r.domain->functors[k];
          eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(46));
          selector->setMemberDeclaration(declaration);
          const eFunctor* functor = mk_eFunctor(selector, mkName(declaration->name->name.text));
          if (withComponent && k == 1) {
            eVariableInfo* occurrence = eVariableInfo::_new(f.at(47));
            occurrence->setVariableInfo(x);
            x->deb_maybeSetFunctorComponentInfo_onBinding(
                mkLocation::functorcomponent(occurrence, matched, functor, 1));
          }
          alternatives.push_back(mk_eCaseMatch(mkMatch::matchfunctor(functor), f.succeed()));
        }
        cases = mkTerm::commoncase(eBaseInfo::_new(f.at(48)), matched,
                                   mkList<eCaseMatch>(std::span<const eCaseMatch* const>(alternatives)),
                                   mkTerm::noterm());
      }
      const eTerm* build =
          bind(f.use(v), applyFunctor(f, r.domain->functors[1], r.domain->type, {number(4)}));
      ASSERT_TRUE(writeCase(name, {f.clauseOf({}, f.conj(build, cases))}, {{name + ":ravave", {"", "fail"}}}))
          << recordedMessageTexts() << lastException;
      std::size_t starts = countMatches(R"(programcounter\(R\d+,1\))");
      if (!withComponent) {
        base = starts;
        continue;
      }
      EXPECT_EQ(starts, base + 1) << narrow(listing);
      ASSERT_NE(x->_needs2DebugInfo(), nullptr);
      EXPECT_TRUE(x->_needs2DebugInfo()->isAccessibleAfterMatch());
    }
  }
}

} // namespace
} // namespace cvx::compiler::Generation::testing
