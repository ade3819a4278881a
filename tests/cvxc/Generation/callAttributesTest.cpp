// The shape of calls: which parameters are fixed and in which push order, how varying arguments
// travel (reversed, in an ellipsis block with their type libraries, or the caller's own ellipsis
// passed on), the stack size of the arguments, THIS offsets of thunks and the comparability of
// predicate values; with the internal errors of lists out of step.
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "eTreeTestSupport.h"
#include "generationFixture.h"

#include <gtest/gtest.h>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
using eTree::testing::caughtInternalError;

// Checks how genTools turns an arrow type and an argument list into the parts of a call. Most
// tests build a type with the generation fixture, pass constants as arguments and read the
// constants back, so each number identifies one argument and its position shows the order. SetUp
// must start the run before it creates the shared 32-bit type, and opens a clause of a caller
// predicate. The remaining tests cover the ellipsis decision, mismatched lists, thunk offsets and
// convention comparison.
class callAttributesTest : public eTree::testing::entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    generationFixture::startRun();
    word = f.integral(u"word32", 32, true);
    f.beginClauseOf(f.predicateOf(u"caller", f.arrow({}, cc::cc_ravave)), 20);
  }
  // Works on integral constants only; another kind of term does not fit the casts.
  std::vector<std::int64_t> values(const std::vector<const eTerm*>& terms) {
    std::vector<std::int64_t> result;
    for (const eTerm* t : terms)
      result.push_back(as<eLiteral::integral>(as<eTerm::constant>(t).literal).value.value);
    return result;
  }
  // Keeps the stored order of fixedParameters, which is the push order under test.
  std::vector<std::int64_t> fixedValues(const genTools::call_Attributes& call) {
    std::vector<const eTerm*> terms;
    for (const auto& p : call.fixedParameters) terms.push_back(p.argument);
    return values(terms);
  }
  generationFixture f{eTree::fileRegion()};
  const eTypeExpression* word = nullptr;
};

TEST_F(callAttributesTest, fixedAndVaryingParametersByConvention) {
  struct row {
    const char* what;
    cc convention;
    std::vector<std::int64_t> fixed, varying, typeLibraries;
    std::uint32_t argumentsSize;
  } rows[] = {
      // Arguments 1 and 2 are fixed; 10, 11, 20, 21 follow: two varying arguments, each as its
      // library (10, 20) before its value (11, 21), as the normalisation of calls leaves them.
      {"compiled convention: an ellipsis block of values with their libraries, reversed",
       cc::cc_ravave,
       {1, 2},
       {21, 11},
       {20, 10},
       12},
      {"stdcall: an ellipsis block, reversed, fixed pushed last first",
       cc::cc_stdcall,
       {2, 1},
       {21, 11},
       {20, 10},
       12},
      {"apicall: the same", cc::cc_apicall, {2, 1}, {21, 11}, {20, 10}, 12},
      {"C: the varying arguments reversed, no block", cc::cc_c, {2, 1}, {21, 20, 11, 10}, {}, 12},
      {"nocall: as given, no block", cc::cc_nocall, {1, 2}, {10, 11, 20, 21}, {}, 12},
  };
  for (const row& r : rows) {
    // Two fixed parameters and an ellipsis, so of the six arguments the first two are fixed and
    // four are left over as varying.
    const eTypeExpression* type = f.arrow({{word}, {word}}, r.convention, true);
    std::vector<const eTerm*> arguments;
    for (std::int64_t v : {1, 2, 10, 11, 20, 21}) arguments.push_back(f.constant(v, word));
    genTools::call_Attributes call = genTools::_mk_CallAttributes(
        type, eList<eTerm>{arguments.data(), static_cast<std::uint32_t>(arguments.size())},
        mkTypeExpression::notypeexpression());
    EXPECT_EQ(fixedValues(call), r.fixed) << r.what;
    EXPECT_TRUE(call.varyingParameters.present) << r.what;
    // With a block, 10, 11, 20, 21 splits into the pairs (10, 11) and (20, 21). The values 11, 21
    // are reversed to 21, 11 and the libraries 10, 20 to 20, 10. Under the C convention the four
    // are not split, just reversed as a whole.
    EXPECT_EQ(values(call.varyingParameters.values), r.varying) << r.what;
    EXPECT_EQ(values(call.varyingParameters.typeLibraries), r.typeLibraries) << r.what;
    // One type per entry in values: two where a block is built, four where the arguments stay
    // unsplit.
    EXPECT_EQ(call.varyingParameters.types.size(), r.varying.size()) << r.what;
    // Computed from the type alone, so the number of varying arguments passed plays no part: two
    // 32-bit words take 8 bytes and the ellipsis 4, which makes 12 in every row.
    EXPECT_EQ(genTools::_getArgumentsSizeInStack(genTools::_getCalledTypeProperties(type)), r.argumentsSize)
        << r.what << ": the block pointer adds 4";
  }
}

TEST_F(callAttributesTest, noEllipsisNoVaryingAndTheCallersOwnEllipsis) {
  const eTypeExpression* plain = f.arrow({{word}}, cc::cc_stdcall, false, word);
  const eTerm* one = f.constant(1, word);
  genTools::call_Attributes call =
      genTools::_mk_CallAttributes(plain, eList<eTerm>{&one, 1}, mkTypeExpression::notypeexpression());
  EXPECT_FALSE(call.varyingParameters.present);
  // The type was given word as its result, while the call passed notypeexpression.
  EXPECT_EQ(call.returnType, word) << "notypeexpression falls back to the declared return type";
  // An ellipsis type called with no varying argument: present, with empty lists.
  call = genTools::_mk_CallAttributes(f.arrow({{word}}, cc::cc_ravave, true), eList<eTerm>{&one, 1},
                                      mkTypeExpression::notypeexpression());
  // Presence follows from the ellipsis in the type, not from the arguments, so a caller must not
  // take empty lists to mean that there is no ellipsis.
  EXPECT_TRUE(call.varyingParameters.present);
  EXPECT_TRUE(call.varyingParameters.values.empty());
  // The caller's own ellipsis passed on builds no new block.
  const eTerm* ownEllipsis = nullptr;
  {
    // This term is built directly, not through the fixture, so the guard covers both allocations
    // and ends with the braces; the pointer is declared outside to outlive them.
    regionGuard guard(eTree::fileRegion());
    ownEllipsis =
        mkTerm::location(eTermInfo::_new(f.at(8)), mkLocation::ellipsis(eVariableInfo::_new(f.at(8))));
  }
  std::vector<const eTerm*> passOn{ownEllipsis};
  // The convention is the same as on the next line; only the argument list differs. A lone
  // ellipsis is passed on, whereas an empty list still needs a block.
  EXPECT_FALSE(genTools::is_UsingOfEllipsisBlock(cc::cc_ravave, passOn));
  EXPECT_TRUE(genTools::is_UsingOfEllipsisBlock(cc::cc_ravave, {}));
  // The C convention has no block even for the empty list that needs one under cc_ravave.
  EXPECT_FALSE(genTools::is_UsingOfEllipsisBlock(cc::cc_c, {}));
}

TEST_F(callAttributesTest, listsOutOfStepAreInternalErrors) {
  const eTypeExpression* two = f.arrow({{word}, {word}}, cc::cc_ravave);
  const eTerm* one = f.constant(1, word);
  // The type has two fixed parameters and the call supplies one argument. The message is searched
  // for as a part of the text, so what surrounds it may change.
  EXPECT_NE(caughtInternalError([&] {
              genTools::_mk_CallAttributes(two, eList<eTerm>{&one, 1}, mkTypeExpression::notypeexpression());
            }).find(u"Not synchronized lists for fixed parameters"),
            std::u16string::npos);
  // Varying arguments come as library and value pairs, so three terms leave one without a partner.
  std::vector<const eTerm*> odd{one, one, one};
  EXPECT_NE(caughtInternalError([&] {
              genTools::separateVaryingParameters(odd);
            }).find(u"Illegal varying parameters"),
            std::u16string::npos);
  // word is a plain integral type, which has no calling convention or arguments to read.
  EXPECT_NE(caughtInternalError([&] {
              genTools::_getCalledTypeProperties(word);
            }).find(u"getCalledTypeProperties: Arrow type expression is expected"),
            std::u16string::npos);
}

TEST_F(callAttributesTest, thisOffsetsOfThunksAndComparableConventions) {
  auto* ravave = static_cast<ePredicateInfo*>(
      f.predicateOf(u"m", f.arrow({{word}, {word}, {word}}, cc::cc_ravave))->info);
  auto* stdcall = static_cast<ePredicateInfo*>(f.predicateOf(u"n", f.arrow({{word}}, cc::cc_stdcall))->info);
  EXPECT_EQ(genTools::_getThisFrameOffsetForThunk(ravave), 8);
  EXPECT_EQ(genTools::_getThisFrameOffsetForThunk(stdcall), 4);
  // Two different conventions cannot be compared; the lines below show that equal ones can, for C
  // as well as for cc_ravave.
  EXPECT_TRUE(genTools::is_IncomparableCallingConventionsForMatch(cc::cc_ravave, cc::cc_stdcall));
  EXPECT_FALSE(genTools::is_IncomparableCallingConventionsForMatch(cc::cc_c, cc::cc_c));
  EXPECT_FALSE(genTools::is_IncomparableCallingConventionsForMatch(cc::cc_ravave, cc::cc_ravave));
}

} // namespace
} // namespace cvx::compiler::Generation::testing
