// Where the debugger finds a variable: the frame slot of the root of the compound term it is a
// component of and the offsets of each level, only with full debug information; and the live
// range a call's output argument starts right after the call.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/browseInfoSupport.h"

#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo_deb.h"
#include "schemaHarness.h"

#include <regex>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
using pm = basicTypes::predicateMode;

// The tests set places and build locations by hand, call browseInfoSupport directly and read the
// result from the variable's debug data; the last one compiles a clause and reads the listing
// instead.
class browseInfo : public schemaHarness {
protected:
  const eTypeExpression* word() { return f.integral(u"int32", 32, true); }
  const eLocation* where(const eTerm* term) { return as<eTerm::location>(term).where; }
  // One level of nesting: component `number` of the term at `parent`. Calls are nested to reach
  // deeper, the innermost call being the level next to the root.
  const eLocation* component(const eLocation* parent, std::uint32_t number) {
    regionGuard guard(f.region());
    return mkLocation::functorcomponent(eVariableInfo::_new(f.at(7)), parent, nullptr, number);
  }
  const eTerm* locationTerm(const eLocation* location) {
    regionGuard guard(f.region());
    return mkTerm::location(eTermInfo::_new(f.at(7)), location);
  }
  // The debug data hands out pointers; the values are copied so that the comparison is between
  // numbers, not addresses.
  std::vector<std::int32_t> offsetsOf(const variableInfo_deb& debug) {
    std::vector<std::int32_t> offsets;
    for (const std::int32_t* offset : debug.offsetsFromFunctor()) offsets.push_back(*offset);
    return offsets;
  }
};

// Each number becomes a byte offset of 4 times itself, appended after those already there.
// Component 3 of component 2 of the argument therefore adds 2 * 4 = 8 and then 3 * 4 = 12, from
// the root inwards, and the stack offset is the root's 12.
TEST_F(browseInfo, aBoundVariableFindsItsValueFromTheFrameSlotOfItsRoot) {
  struct row {
    const char* what;
    const char* options;
    const char* value; // "component": component 3 of component 2 of the argument; "constant"
    std::optional<cgen::placeKeeper::place> ownPlace;
    // Empty when the value is not found in the frame, as for a variable held in a register.
    std::optional<std::int32_t> stackOffset;
    std::vector<std::int32_t> offsets; // after the 16 the variable already has
  } rows[] = {
      {"component of a component", "/DEBUG:FULL t.cvx", "component", std::nullopt, 12, {16, 8, 12}},
      {"the argument itself", "/DEBUG:FULL t.cvx", "argument", std::nullopt, 12, {16}},
      {"constant, own slot", "/DEBUG:FULL t.cvx", "constant", cgen::placeKeeper::stack{-8}, -8, {16}},
      {"constant, in a register",
       "/DEBUG:FULL t.cvx",
       "constant",
       cgen::placeKeeper::register_{3},
       std::nullopt,
       {16}},
  };
  for (const row& r : rows) {
    generationFixture::startRun(widen(r.options));
    f.beginClauseOf(f.predicateOf(u"offsets", f.arrow({{word()}}, cc::cc_ravave)), 20);
    const eTerm* argument = f.argument(0);
    // The slot of the root. The rows with "component" and "argument" must report this 12, though V
    // has no place of its own there.
    eTools::_getVariableInfo(where(argument))->setPlace(cgen::placeKeeper::stack{12});
    variableInfo* v = f.variable(u"V", word());
    variableInfo_deb* debug = v->_needs2DebugInfo();
    ASSERT_NE(debug, nullptr) << r.what;
    // Argument number 4 gives the 16 with which each expected list starts.
    browseInfoSupport::addVariableArgumentNumber(*debug, 4);
    // Matters for the constant, which has no location to follow: there the stack offset comes from
    // V's own place, if that is a stack slot.
    if (r.ownPlace) v->setPlace(*r.ownPlace);
    const eTerm* value = f.constant(1, word());
    if (std::string(r.value) == "argument") value = argument;
    if (std::string(r.value) == "component")
      value = locationTerm(component(component(where(argument), 2), 3));
    browseInfoSupport::setVariableOffsets_eLocation(where(f.use(v)), value);
    EXPECT_EQ(debug->stackOffset(), r.stackOffset) << r.what;
    EXPECT_EQ(offsetsOf(*debug), r.offsets) << r.what;
  }
}

// The same set-up as above, but the run that is active when the offsets are set has line numbers
// only.
TEST_F(browseInfo, nothingChangesWithoutFullDebugInformation) {
  generationFixture::startRun(u"/DEBUG:FULL t.cvx");
  f.beginClauseOf(f.predicateOf(u"offsets", f.arrow({{word()}}, cc::cc_ravave)), 20);
  const eTerm* argument = f.argument(0);
  eTools::_getVariableInfo(where(argument))->setPlace(cgen::placeKeeper::stack{12});
  variableInfo* v = f.variable(u"V", word());
  // Taken while full debug information is still on, so there is an object in which a wrong change
  // would show.
  variableInfo_deb* debug = v->_needs2DebugInfo();
  ASSERT_NE(debug, nullptr);
  // Switched only now: the test is about setVariableOffsets_eLocation checking the option itself,
  // even when debug data exists.
  generationFixture::startRun(u"/DEBUG:LINENO t.cvx");
  browseInfoSupport::setVariableOffsets_eLocation(where(f.use(v)),
                                                  locationTerm(component(where(argument), 2)));
  EXPECT_EQ(debug->stackOffset(), std::nullopt);
  EXPECT_TRUE(offsetsOf(*debug).empty());
}

// The offset is 4 times the number and must fit a signed 32-bit integer. 0x1FFFFFFF gives
// 0x7FFFFFFC, the last multiple of 4 that fits, and 0x20000000 gives 0x80000000, one step too far.
TEST_F(browseInfo, anOffsetBeyondThe32BitRangeIsARunTimeError) {
  generationFixture::startRun(u"/DEBUG:FULL t.cvx");
  f.beginClauseOf(f.predicateOf(u"offsets", f.arrow({}, cc::cc_ravave)), 20);
  variableInfo_deb* debug = f.variable(u"V", word())->_needs2DebugInfo();
  ASSERT_NE(debug, nullptr);
  browseInfoSupport::addVariableArgumentNumber(*debug, 0x1FFFFFFFu);
  EXPECT_EQ(offsetsOf(*debug), std::vector<std::int32_t>{0x7FFFFFFC});
  EXPECT_ANY_THROW(browseInfoSupport::addVariableArgumentNumber(*debug, 0x20000000u));
  // 4 * 0x80000000 is 2^33, which is 0 in 32 bits: a range check made after a 32-bit
  // multiplication would let it through.
  EXPECT_ANY_THROW(browseInfoSupport::addVariableArgumentNumber(*debug, 0x80000000u));
  // The two refused numbers have added nothing to the list.
  EXPECT_EQ(offsetsOf(*debug).size(), 1u);
}

// out(Y) :- gen(X), Y = X: X's live range starts right after the call that binds it (a start mark
// of kind 1 after the call), not when it is first read; an input argument starts nothing.
TEST_F(browseInfo, aCallsOutputArgumentStartsItsLiveRangeAfterTheCall) {
  generationFixture::startRun(u"/DEBUG:FULL t.cvx");
  const eMemberDeclaration* gen = f.predicateOf(
      u"gen", f.arrow({{word(), true}}, cc::cc_ravave, false, nullptr, pm::pm_nondeterm), u"gen");
  const eMemberDeclaration* use =
      f.predicateOf(u"use", f.arrow({{word()}}, cc::cc_ravave, false, nullptr, pm::pm_procedure), u"use");
  f.beginClauseOf(
      f.predicateOf(u"out", f.arrow({{word(), true}}, cc::cc_ravave, false, nullptr, pm::pm_nondeterm)), 20);
  const eTerm* y = f.argument(0);
  variableInfo* x = f.variable(u"X", word());
  variableInfo* z = f.variable(u"Z", word());
  // The call of use stands between the one that binds X and the first read of X. A range started
  // only at that read would put its mark after use, which the search below would notice. Z is a
  // variable of its own so that use does not read X.
  const eTerm* body = f.conj(f.callOf(gen, {f.use(x)}), f.conj(f.callOf(use, {f.use(z)}), bind(y, f.use(x))));
  ASSERT_TRUE(writeCase("out", {f.clauseOf({y}, body)})) << recordedMessageTexts() << lastException;
  std::string text = narrow(listing);
  std::size_t call = text.find("gen");
  ASSERT_NE(call, std::string::npos) << text;
  std::smatch found;
  std::string after = text.substr(call);
  // The second operand, 1, makes it a start mark; the first is a label number that the test leaves
  // open.
  ASSERT_TRUE(std::regex_search(after, found, std::regex(R"(programcounter\(R\d+,1\))"))) << text;
  // Between gen's call and the mark: only the call's own return label.
  EXPECT_EQ(after.substr(0, static_cast<std::size_t>(found.position())).find("use"), std::string::npos)
      << text;
  std::regex starts(R"(programcounter\(R\d+,1\))");
  // Counts the matches in the whole listing. A third would mean that passing Z to use, or reading
  // X in Y = X, had started a range as well.
  EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), starts), std::sregex_iterator()), 2)
      << "the clause's own start and X's\n"
      << text;
}

} // namespace
} // namespace cvx::compiler::Generation::testing
