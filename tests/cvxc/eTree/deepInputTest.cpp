// Deep input: a term nested 100,000 deep and a chain of 100,000 bound meta-variables are dumped,
// written, compared, substituted, instantiated, boxed and unfolded on a thread with a 256 KB
// stack, which machine recursion over such depths would overrun.
#include "cvxc/BoxDeclaration/boxDeclaration.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeDump.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "smallStack.h"

namespace cvx::compiler::eTree::testing {
namespace {

constexpr std::uint32_t depth = 100000;

class deepInputTest : public entityTest {};

struct deepCase {
  entityFixture* fx;
  const eTerm* term = nullptr;
  const eTypeExpression* nestedType = nullptr;
  const eTypeExpression* otherNestedType = nullptr;
  const eTypeExpression* chainHead = nullptr;
  std::size_t dumpLines = 0;
  std::size_t textLength = 0;
  bool equal = false, unequal = true, chainEffectiveIsInteger = false, chainOccurs = true;
  const eTypeExpression* substituted = nullptr;
  const eTypeExpression* instance = nullptr;
  const eTypeExpression* boxed = nullptr;
  const eTypeExpression* unfolded = nullptr;
};

TEST_F(deepInputTest, deepTermsAndChainsAreWalkedWithoutMachineRecursion) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  fx.builtinDomain(u"integer", 4, reflection::typeKind::signedintegraltype);
  fx.beginClause(1);
  deepCase c{&fx};
  // f(f(f(...f(1)...)))
  const eTerm* term = fx.integer(1);
  for (std::uint32_t i = 0; i < depth; ++i) term = fx.call(u"f", {term});
  c.term = term;
  // box(box(...{integer}...)) nested through type applications of a generic name.
  const eTypeExpression* integer = fx.typeName(u"integer");
  const eTypeName* generic =
      mk_eTypeName(eTypeNameInfo::_new(fx.at(1)), mkScopeExprOpt::noscope(), mkName(u"list"));
  const eTypeExpression* nested = integer;
  const eTypeExpression* other = fx.typeName(u"integer");
  for (std::uint32_t i = 0; i < depth; ++i) {
    nested = mkTypeExpression::typeapplication(generic, mkList<eTypeExpression>({nested}));
    other = mkTypeExpression::typeapplication(generic, mkList<eTypeExpression>({other}));
  }
  c.nestedType = nested;
  c.otherNestedType = other;
  // M1 bound to M2 ... bound to integer; each is bound while its target is still unbound, so
  // that the occurs checks of the building stay short.
  eUndoSource source;
  std::vector<const eTypeExpression*> chain;
  for (std::uint32_t i = 0; i < depth; ++i) chain.push_back(eTools::_mk_eTypeMetaVariable(u"M"));
  for (std::uint32_t i = 0; i < depth; ++i)
    ASSERT_TRUE(as<eTypeExpression::typemetavariable>(chain[i]).info->trySetType(
        source, i + 1 < depth ? chain[i + 1] : integer));
  c.chainHead = chain[0];

  onSmallStack(
      [](void* p) {
        auto& c = *static_cast<deepCase*>(p);
        regionGuard inner(fileRegion());
        const std::u16string dump = dumpNode(c.term);
        c.dumpLines = static_cast<std::size_t>(std::count(dump.begin(), dump.end(), u'\n'));
        c.textLength = eTools::_term2Message(c.term).size();
        c.equal = eTools::isEqual_eTypeExpression(c.nestedType, c.otherNestedType);
        c.unequal = eTools::isEqual_eTypeExpression(c.nestedType, c.chainHead);
        c.chainEffectiveIsInteger = is<eTypeExpression::typename_>(eTools::_getEffectiveType(c.chainHead));
        const eTypeExpression* other = eTools::_mk_eTypeMetaVariable(u"O");
        c.chainOccurs = as<eTypeExpression::typemetavariable>(other).info->occursIn(c.chainHead);
        c.substituted = typeSubstitution::null()->_substitute(c.nestedType);
        std::vector<const eTypeExpression*> variables;
        c.instance = typeSubstitution::null()->_instance(c.chainHead, variables);
        c.boxed = boxDeclaration::_boxTypeExpression(c.nestedType);
        c.unfolded = eTools::_unfoldSynonymType(c.nestedType);
        (void)dumpNode(c.chainHead);
        (void)eTools::_typeExpression2Message(c.chainHead);
      },
      &c);
  EXPECT_GT(c.dumpLines, 3 * depth);
  EXPECT_EQ(c.textLength, 2 * depth + 1 + depth); // "f(" and ")" per level around "1"
  EXPECT_TRUE(c.equal);
  EXPECT_FALSE(c.unequal);
  EXPECT_TRUE(c.chainEffectiveIsInteger);
  EXPECT_FALSE(c.chainOccurs);
  ASSERT_NE(c.substituted, nullptr);
  EXPECT_TRUE(is<eTypeExpression::typeapplication>(c.substituted));
  ASSERT_NE(c.instance, nullptr);
  EXPECT_TRUE(is<eTypeExpression::typename_>(c.instance)); // the chain's end
  ASSERT_NE(c.boxed, nullptr);
  EXPECT_EQ(c.unfolded, c.nestedType);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
