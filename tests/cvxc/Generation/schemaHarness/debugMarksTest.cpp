// Debug marks of the coded body: line markers with any debug information, variable live-range
// marks with full debug information, nothing at all without. A variable bound in both branches of
// a disjunction stays open after it without a new start mark; one bound in a single branch is
// closed at the branch's end.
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
  EXPECT_EQ(countMatches(R"(programcounter\(\d+,1\))"), 3u) << "the clause's own start and two\n"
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

} // namespace
} // namespace cvx::compiler::Generation::testing
