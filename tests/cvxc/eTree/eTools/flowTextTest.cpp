// Texts of flows and flow patterns as diagnostics and generated names use them, list flows in
// list notation, and reduction of patterns (compounds of inputs become input, the given pattern
// unchanged).
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/eTools/eFlowTexts.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

// Builds flows and flow patterns and compares their texts, their reduced forms and the answers of
// isPureInput and hasOutputs with tables. Lists have no node kind of their own: cell() and empty()
// make ordinary compounds whose functor names are "|" and "[]", and the text functions write those
// in list notation. A region guard stays open from SetUp to TearDown, so the tests open none
// themselves.
class flowTextTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    guard_.emplace(fileRegion());
  }
  void TearDown() override {
    // The guard is closed by hand because its destructor would run only after the base class's
    // tear-down. Guard and base are thus undone in the reverse of the order in SetUp.
    guard_.reset();
    entityTest::TearDown();
  }
  const eFlow* i() { return mkFlow::input(eBaseInfo::_new(at(1, 1))); }
  const eFlow* o() { return mkFlow::output(eBaseInfo::_new(at(1, 2))); }
  const eFlow* f(std::u16string_view name, std::initializer_list<const eFlow*> parts) {
    return mkFlow::compound(eBaseInfo::_new(at(1, 3)),
                            mk_eFunctor(eNamedTermInfo::_new(at(1, 3)), mkName(name)), mkList<eFlow>(parts));
  }
  // A cell has exactly two parts, so longer lists nest in the tail: [o,i|o] is cell(o(), cell(i(),
  // o())).
  const eFlow* cell(const eFlow* head, const eFlow* tail) { return f(u"|", {head, tail}); }
  const eFlow* empty() { return f(u"[]", {}); }

private:
  // Optional, because the guard has to open in SetUp, after the base class's part, and not when
  // the fixture is constructed.
  std::optional<regionGuard> guard_;
};

TEST_F(flowTextTest, flowsAndListsAreWrittenInTheirNotation) {
  struct row {
    const char* name;
    const eFlow* flow;
    std::u16string text;
    // The two flags are not opposites: f() and [f(i)] are neither pure input nor have outputs.
    bool pureInput, outputs;
  };
  // A tail that is itself a cell continues the list after a comma, and an empty list as tail ends
  // it without a trace. An input tail is usually dropped, as in [o], but stays when the head is a
  // functor with an output, as in [f(o)|i]. An output tail follows a bar, while a functor tail
  // follows a comma, as in [o,g(o)].
  const row rows[] = {
      {"input", i(), u"i", true, false},
      {"output", o(), u"o", false, true},
      {"functor", f(u"f", {i(), o()}), u"f(i,o)", false, true},
      {"functor without parts", f(u"f", {}), u"f()", false, false},
      {"functor of two inputs", f(u"g", {i(), i()}), u"g(i,i)", true, false},
      {"empty list", empty(), u"[]", true, false},
      {"output cell", cell(o(), o()), u"[o|o]", false, true},
      {"input head, input tail", cell(i(), i()), u"[i]", true, false},
      {"output head, input tail", cell(o(), i()), u"[o]", false, true},
      {"functor head with output, input tail", cell(f(u"f", {o()}), i()), u"[f(o)|i]", false, true},
      {"functor head without output, input tail", cell(f(u"f", {i()}), i()), u"[f(i)]", false, false},
      {"output head, tail cell i|o", cell(o(), cell(i(), o())), u"[o,i|o]", false, true},
      {"output head, tail cell o|o", cell(o(), cell(o(), o())), u"[o,o|o]", false, true},
      {"input head, tail cell o|o", cell(i(), cell(o(), o())), u"[i,o|o]", false, true},
      {"input head, output tail", cell(i(), o()), u"[i|o]", false, true},
      {"three elements ending in the empty list", cell(o(), cell(i(), cell(o(), empty()))), u"[o,i,o]", false,
       true},
      {"list head inside a list", cell(cell(o(), o()), i()), u"[[o|o]]", false, true},
      {"functor tail", cell(o(), f(u"g", {o()})), u"[o,g(o)]", false, true},
      {"nested functors", f(u"f", {f(u"g", {o(), i()}), empty()}), u"f(g(o,i),[])", false, true},
  };
  for (const row& r : rows) {
    EXPECT_EQ(eTools::_flow2Message(r.flow), r.text) << r.name;
    EXPECT_EQ(eTools::isPureInput(r.flow), r.pureInput) << r.name;
    EXPECT_EQ(eTools::hasOutputs(r.flow), r.outputs) << r.name;
  }
  // One output nested in a compound is enough for the whole list.
  EXPECT_TRUE(eTools::hasOutputs_list(mkList<eFlow>({i(), f(u"f", {o()})})));
  EXPECT_FALSE(eTools::hasOutputs_list(mkList<eFlow>({i(), empty()})));
}

TEST_F(flowTextTest, patternsAndTheirReducedForms) {
  struct row {
    const char* name;
    const eFlowPattern* pattern;
    std::u16string text, reduced;
  };
  // Reduction works from the inside out. In f(g(i),o) the inner g(i) becomes i, but the outer
  // compound keeps its output and stays. A cell of i and [] first becomes a cell of two inputs and
  // then i. A compound without parts also becomes i, although isPureInput denies that f() is pure
  // input.
  const row rows[] = {
      {"all input", mkFlowPattern::allin(at(2, 1)), u"", u""},
      {"any flow", mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(at(2, 1))), u"anyflow", u"anyflow"},
      {"no arguments", mkFlowPattern::flowpattern({}), u"()", u"()"},
      {"input and output", mkFlowPattern::flowpattern(mkList<eFlow>({i(), o()})), u"(i,o)", u"(i,o)"},
      {"ellipsis alone", mkFlowPattern::flowpatternwithellipsis({}), u"(...)", u"(...)"},
      {"input and ellipsis", mkFlowPattern::flowpatternwithellipsis(mkList<eFlow>({i()})), u"(i, ...)",
       u"(i, ...)"},
      {"compound of inputs", mkFlowPattern::flowpattern(mkList<eFlow>({f(u"f", {i(), i()}), o()})),
       u"(f(i,i),o)", u"(i,o)"},
      {"empty list argument", mkFlowPattern::flowpattern(mkList<eFlow>({empty()})), u"([])", u"(i)"},
      {"functor without parts", mkFlowPattern::flowpattern(mkList<eFlow>({f(u"f", {})})), u"(f())", u"(i)"},
      {"cell of input and empty list", mkFlowPattern::flowpattern(mkList<eFlow>({cell(i(), empty())})),
       u"([i])", u"(i)"},
      {"compound keeping an output",
       mkFlowPattern::flowpattern(mkList<eFlow>({f(u"f", {f(u"g", {i()}), o()})})), u"(f(g(i),o))",
       u"(f(i,o))"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(eTools::_flowPattern2Message(r.pattern), r.text) << r.name;
    EXPECT_EQ(eTools::_flowPattern2Message_reduce(r.pattern), r.reduced) << r.name;
    // Reduction builds a new pattern and leaves the given one as it was.
    EXPECT_EQ(eTools::_flowPattern2Message(r.pattern), r.text) << r.name;
  }
  const eFlowPattern* allIn = mkFlowPattern::allin(at(3, 4));
  // An allin pattern has nothing to reduce, but its position still has to come through.
  EXPECT_EQ(as<eFlowPattern::allin>(eTools::_reduceFlowPattern(allIn)).position, at(3, 4));
  // A compound reduced to input keeps the compound's information object.
  const eFlow* compound = f(u"f", {i()});
  const eFlow* reduced = eTools::_reduceFlow(compound);
  EXPECT_TRUE(is<eFlow::input>(reduced));
  EXPECT_EQ(reduced->info, compound->info);
}

TEST_F(flowTextTest, smallTexts) {
  EXPECT_EQ(eTools::_ellipsis2Message(eEllipsis::ellipsis), u"...");
  EXPECT_EQ(eTools::_ellipsis2Message(eEllipsis::noellipsis), u"");
  EXPECT_EQ(eTools::_ellipsisType2Message(mkEllipsisType::ellipsis(eBaseInfo::_new(at(1, 1)))), u"...");
  EXPECT_EQ(eTools::_ellipsisType2Message(mkEllipsisType::noellipsis()), u"");
  EXPECT_EQ(eTools::_predicateOrFunction2String(basicTypes::predicateOrFunction::functionkind), u"->");
  EXPECT_EQ(eTools::_predicateOrFunction2String(basicTypes::predicateOrFunction::predicatekind), u"");
}

TEST_F(flowTextTest, longListFlowsAreWrittenWithoutDeepRecursion) {
  // A list of 200,000 output elements: walked in a loop, not one call per element.
  const eFlow* list = empty();
  // The list grows from its end, each pass putting a new cell in front, so building it takes no
  // recursion either.
  for (int n = 0; n < 200000; ++n) list = cell(o(), list);
  const std::u16string text = eTools::_flow2Message(list);
  // Two brackets, 200,000 letters and one comma fewer than letters, 400,001 characters in all. The
  // closing empty list adds nothing.
  EXPECT_EQ(text.size(), 2u + 200000u * 2u - 1u);
  EXPECT_EQ(text.substr(0, 6), u"[o,o,o");
  EXPECT_TRUE(eTools::hasOutputs(list));
  EXPECT_FALSE(eTools::isPureInput(list));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
