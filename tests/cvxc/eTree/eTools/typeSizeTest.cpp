// Type sizes on the 32-bit target over the type world: in memory, in a compound term (with and
// without boxing), on the stack and as parameters; arrow types by calling convention, inline
// texts by element size, literal sizes, unchecked-conversion bits and the internal errors.
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "eTreeTestSupport.h"
#include "typeWorld.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

// Builds types through typeWorld and checks the sizes that eTypeTools gives for them against fixed
// numbers. One test sends a table of types through the memory, compound-term and stack queries,
// one repeats stack queries while a typeAnswers::freeze is alive, and one covers inline texts,
// literals, parameter lists, bit sizes, error texts and rounding. The helpers arrow and bits build
// types that have no named domain in the world. A test opens its world, region guard and clause
// before it asks for types.
class typeSizeTest : public entityTest {};

// Arguments and flows pair up by position, so pass as many flows as arguments when the parameter
// size will be asked; with {real, real, int8} and {in, out, in} the second real is an output. The
// arrow has no result type.
const eTypeExpression* arrow(typeWorld& w, eCallingConvention convention,
                             std::initializer_list<const eTypeExpression*> args,
                             std::initializer_list<const eFlow*> flows, bool ellipsis = false) {
  regionGuard guard(w.fx.region());
  eArrowTypeInfo* info =
      eArrowTypeInfo::_new(w.fx.at(4), basicTypes::predicateMode::pm_procedure, convention);
  return mkTypeExpression::arrowtype(
      info, eTypeExpressionList::_fixed(mkList<eTypeExpression>(args)),
      ellipsis ? mkEllipsisType::ellipsis(eBaseInfo::_new(w.fx.at(4))) : mkEllipsisType::noellipsis(),
      mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern(mkList<eFlow>(flows)));
}

// No base name and no bounds are given, so the size has to come from the count: 12 bits take 2
// bytes in memory, and 65 raises the internal error checked in the last test.
const eTypeExpression* bits(typeWorld& w, std::int64_t count) {
  return mkTypeExpression::integraltype(eIntegralTypeInfo::_new(w.fx.at(5)), nullptr,
                                        mk_eRange(mkTerm::noterm(), mkTerm::noterm()), w.fx.integer(count));
}

// The four numbers answer the four queries in the loop: in memory, in a term of a functor that
// does not box, in one that boxes, and on the stack. For real they are 8, 8, 4 and 8, as boxing
// puts a 4-byte pointer in place of the 8 bytes.
struct sizeCase {
  const char* name;
  std::function<const eTypeExpression*(typeWorld&)> type;
  std::uint32_t memory, compound, compoundBoxing, stack;
};

TEST_F(typeSizeTest, sizesOfEverySortOfType) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  w.fx.beginClause(1);
  auto named = [](const char16_t* name) { return [name](typeWorld& w) { return w.type(name); }; };
  // A char is 2 bytes in memory but fills a 4-byte stack element, and the 12-bit type takes 2
  // bytes in memory yet 4 in a compound term. The $inline_20 rows multiply 20 elements by the
  // element size, 2 bytes for string and 1 for string8; even the boxing functor keeps those 40 and
  // 20 bytes in the term.
  const sizeCase cases[] = {
      {"char", named(u"char"), 2, 2, 2, 4},
      {"integer", named(u"integer"), 4, 4, 4, 4},
      {"8-bit domain", named(u"int8"), 1, 1, 1, 4},
      {"16-bit domain", named(u"word16"), 2, 2, 2, 4},
      {"integer64", named(u"integer64"), 8, 8, 4, 8},
      {"real32", named(u"real32"), 4, 4, 4, 4},
      {"real", named(u"real"), 8, 8, 4, 8},
      {"a box of real: the boxed value, a pointer on the stack",
       [](typeWorld& w) { return w.box(w.type(u"real")); }, 8, 8, 4, 4},
      {"string", named(u"string"), 4, 4, 4, 4},
      {"a subtype domain", named(u"small"), 4, 4, 4, 4},
      {"a synonym", named(u"myInt"), 4, 4, 4, 4},
      {"an object domain", named(u"shape"), 4, 4, 4, 4},
      {"a predicate value", [](typeWorld& w) { return arrow(w, eCallingConvention::cc_ravave, {}, {}); }, 8,
       4, 4, 4},
      {"a foreign arrow", [](typeWorld& w) { return arrow(w, eCallingConvention::cc_stdcall, {}, {}); }, 4, 4,
       4, 4},
      {"an inline string of 260",
       [](typeWorld& w) { return w.application(u"$inline_20", {w.type(u"string")}); }, 40, 40, 40, 4},
      {"an inline string8 of 20",
       [](typeWorld& w) { return w.application(u"$inline_20", {w.type(u"string8")}); }, 20, 20, 20, 4},
      {"a 12-bit integral type", [](typeWorld& w) { return bits(w, 12); }, 2, 4, 4, 4},
      {"no type", [](typeWorld&) { return mkTypeExpression::notypeexpression(); }, 0, 4, 4, 4},
      {"a type variable", [](typeWorld& w) { return w.fx.typeVariable(u"A"); }, 4, 4, 4, 4},
      {"an object type", [](typeWorld& w) { return mkTypeExpression::objecttype(&w.fx.scope(), {}); }, 4, 4,
       4, 4},
  };
  // A functor of the language's own convention boxes its large arguments; a C-style one does not.
  const eFunctorInfo& plain =
      *eFunctorInfo::_new(w.fx.at(6), 0, u"f", &w.fx.scope(), arrow(w, eCallingConvention::cc_c, {}, {}));
  const eFunctorInfo& boxing = *eFunctorInfo::_new(w.fx.at(6), 0, u"g", &w.fx.scope(),
                                                   arrow(w, eCallingConvention::cc_ravave, {}, {}));
  // The two compound columns make sense only if the functors really differ in boxing, so a wrong
  // premise ends the test before the table runs.
  ASSERT_FALSE(plain.isBoxingRequired());
  ASSERT_TRUE(boxing.isBoxingRequired());
  for (const sizeCase& c : cases) {
    const eTypeExpression* type = c.type(w);
    EXPECT_EQ(eTypeTools::_getTypeSize_InMemory(type), c.memory) << c.name;
    EXPECT_EQ(eTypeTools::_getTypeSize_InCompoundTerm(plain, type), c.compound) << c.name;
    EXPECT_EQ(eTypeTools::_getTypeSize_InCompoundTerm(boxing, type), c.compoundBoxing) << c.name;
    EXPECT_EQ(eTypeTools::_getTypeSize_InStack(type), c.stack) << c.name;
  }
}

// While answers are remembered, a domain's stack size is kept by the domain: every name of it, bare
// or formally named, has the domain's size, while a box over it and an application of another domain to it
// keep their own.
TEST_F(typeSizeTest, aFreezeKeepsTheStackSizeOfEachDomainApartFromBoxesOverIt) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  w.fx.beginClause(1);
  typeAnswers::freeze settled;
  // The order matters: real is asked first, so a remembered 8 could leak into the box that
  // follows, which must still give 4. The later names of real are new nodes bound to the same
  // declaration.
  const struct {
    const char* name;
    const eTypeExpression* type;
    std::uint32_t stack;
  } asked[] = {
      {"real", w.type(u"real"), 8},
      {"a box of real", w.box(w.type(u"real")), 4},
      {"another name of real", w.type(u"real"), 8},
      {"real formally named", mkTypeExpression::formallynamedtype(w.type(u"real"), eNameText(u"R")), 8},
      {"a box of a formally named real",
       w.box(mkTypeExpression::formallynamedtype(w.type(u"real"), eNameText(u"R"))), 4},
      {"integer64", w.type(u"integer64"), 8},
      {"an inline text over integer64", w.application(u"$inline_10", {w.type(u"integer64")}), 4},
      {"an undeclared name", w.type(u"nowhere"), 4},
      {"real again", w.type(u"real"), 8},
  };
  // The second round asks about the same nodes again, when answers from the first may be reused,
  // and must get the same numbers.
  for (int round = 0; round < 2; ++round)
    for (const auto& a : asked) EXPECT_EQ(eTypeTools::_getTypeSize_InStack(a.type), a.stack) << a.name;
}

TEST_F(typeSizeTest, inlineTextsLiteralsParametersAndBits) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  w.fx.beginClause(1);
  EXPECT_EQ(eTypeTools::_getTypeSize_InMemory_inlinedType(w.type(u"string"), 260), 520u);
  EXPECT_EQ(eTypeTools::_getTypeSize_InMemory_inlinedType(w.type(u"string8"), 260), 260u);
  EXPECT_EQ(eTypeTools::_getTypeSize_InMemory_inlinedType(w.type(u"integer64"), 3), 24u);
  // Three characters and a terminator at 2 bytes each give 8; the binary counts its 5 bytes, and
  // an integer literal has no such size.
  EXPECT_EQ(eTypeTools::_tryGetLiteralSize_InMemory(mkLiteral::string(u"abc")), 8u);
  EXPECT_EQ(eTypeTools::_tryGetLiteralSize_InMemory(mkLiteral::binary(mkList<eTerm>(
                {w.fx.integer(1), w.fx.integer(2), w.fx.integer(3), w.fx.integer(4), w.fx.integer(5)}))),
            5u);
  EXPECT_FALSE(eTypeTools::_tryGetLiteralSize_InMemory(mkLiteral::integral({1, true})));
  EXPECT_EQ(eTypeTools::_getTypeBitSize_InUncheckedConvert(bits(w, 12)), 32u) << "no properties: an address";
  EXPECT_EQ(eTypeTools::_getTypeBitSize_InUncheckedConvert(w.type(u"uns33")), 33u);
  EXPECT_EQ(eTypeTools::_getTypeBitSize_InUncheckedConvert(w.type(u"real")), 64u);

  const eFlow* in = mkFlow::input(eBaseInfo::_new(w.fx.at(7)));
  const eFlow* out = mkFlow::output(eBaseInfo::_new(w.fx.at(7)));
  const eTypeExpression* real = w.type(u"real");
  // The input real takes 8 bytes, the output real a 4-byte address, and the 1-byte int8 is rounded
  // up to 4: 16 in total. The ellipsis below adds 4 more.
  const eTypeExpression* plain =
      arrow(w, eCallingConvention::cc_ravave, {real, real, w.type(u"int8")}, {in, out, in});
  EXPECT_EQ(eTypeTools::_getParametersSize_byArrowType(plain), 8u + 4 + 4);
  const eTypeExpression* withEllipsis =
      arrow(w, eCallingConvention::cc_ravave, {real, real, w.type(u"int8")}, {in, out, in}, true);
  EXPECT_EQ(eTypeTools::_getParametersSize_byArrowType(withEllipsis), 8u + 4 + 4 + 4);
  // find gives npos when the text is missing, so EXPECT_NE here means that the error was raised
  // with this wording.
  EXPECT_NE(
      caughtInternalError([&] {
        eTypeTools::_getParametersSize_byArrowType(real);
      }).find(u"eTypeTools::getParametersSize_byArrowType: Arrow type expression is expected: '::real'"),
      std::u16string::npos);
  EXPECT_NE(caughtInternalError([&] {
              eTypeTools::_getParametersSize(mkList<eTypeExpression>({real}), {}, false);
            }).find(u"eTree/eTypeTools::getParametersSize: Not synchronized input lists"),
            std::u16string::npos);
  EXPECT_NE(caughtInternalError([&] {
              eTypeTools::_getTypeSize_InMemory(bits(w, 65));
            }).find(u"Unsupported bits_size attribute '65'"),
            std::u16string::npos);
  // Sizes are rounded up to a multiple of 4; 8 already is one and stays.
  EXPECT_EQ(eTypeTools::_alignSize2StackElement(9), 12u);
  EXPECT_EQ(eTypeTools::_alignSize2StackElement(1), 4u);
  EXPECT_EQ(eTypeTools::_alignSize2StackElement(8), 8u);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
