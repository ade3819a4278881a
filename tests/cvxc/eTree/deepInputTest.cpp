// Deep input: a term nested 100,000 deep, a chain of 100,000 bound meta-variables and a type
// nested 100,000 deep through the bindings of as many meta-variables are dumped, written,
// compared, substituted, instantiated, boxed and unfolded on a thread with a 256 KB stack, which
// machine recursion over such depths would overrun.
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeDump.h"
#include "cvxc/eTree/typeBoxing/typeBoxing.h"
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
  fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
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
        c.boxed = typeBoxing::_boxTypeExpression(c.nestedType);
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

struct nestedChainCase {
  const eTypeExpression* head = nullptr;
  const eTypeExpression* otherHead = nullptr;
  std::size_t dumpLines = 0;
  std::size_t textLength = 0;
  bool equal = true, occurs = true;
  const eTypeExpression* substituted = nullptr;
  const eTypeExpression* instance = nullptr;
  const eTypeExpression* boxed = nullptr;
  const eTypeExpression* unfolded = nullptr;
};

// M1 bound to list{M2}, M2 to list{M3}, ... the last to integer: the depth lies in the chain's
// bindings, so every walk must follow bound meta-variables into the types they stand for.
const eTypeExpression* nestedChain(entityFixture& fx, eUndoSource& source, const eTypeName* list) {
  std::vector<const eTypeExpression*> chain;
  for (std::uint32_t i = 0; i < depth; ++i) chain.push_back(eTools::_mk_eTypeMetaVariable(u"N"));
  for (std::uint32_t i = 0; i < depth; ++i) {
    const eTypeExpression* bound =
        i + 1 < depth ? mkTypeExpression::typeapplication(list, mkList<eTypeExpression>({chain[i + 1]}))
                      : fx.typeName(u"integer");
    if (!as<eTypeExpression::typemetavariable>(chain[i]).info->trySetType(source, bound)) return nullptr;
  }
  return chain[0];
}

TEST_F(deepInputTest, deepTypesBehindBoundMetaVariablesAreWalkedWithoutMachineRecursion) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  const eTypeName* list =
      mk_eTypeName(eTypeNameInfo::_new(fx.at(1)), mkScopeExprOpt::noscope(), mkName(u"list"));
  eUndoSource source;
  nestedChainCase c;
  c.head = nestedChain(fx, source, list);
  c.otherHead = nestedChain(fx, source, list);
  ASSERT_NE(c.head, nullptr);
  ASSERT_NE(c.otherHead, nullptr);

  onSmallStack(
      [](void* p) {
        auto& c = *static_cast<nestedChainCase*>(p);
        regionGuard inner(fileRegion());
        const std::u16string dump = dumpNode(c.head);
        c.dumpLines = static_cast<std::size_t>(std::count(dump.begin(), dump.end(), u'\n'));
        c.textLength = eTools::_typeExpression2Message(c.head).size();
        // Equality compares meta-variables by their numbers, not by what they are bound to.
        c.equal = eTools::isEqual_eTypeExpression(c.head, c.otherHead);
        const eTypeExpression* other = eTools::_mk_eTypeMetaVariable(u"O");
        c.occurs = as<eTypeExpression::typemetavariable>(other).info->occursIn(c.head);
        c.substituted = typeSubstitution::null()->_substitute(c.head);
        std::vector<const eTypeExpression*> variables;
        c.instance = typeSubstitution::null()->_instance(c.head, variables);
        c.boxed = typeBoxing::_boxTypeExpression(c.head);
        c.unfolded = eTools::_unfoldSynonymType(c.head);
      },
      &c);
  EXPECT_GT(c.dumpLines, depth);
  EXPECT_GT(c.textLength, depth);
  EXPECT_FALSE(c.equal);
  EXPECT_FALSE(c.occurs);
  EXPECT_NE(c.substituted, nullptr);
  EXPECT_NE(c.instance, nullptr);
  EXPECT_NE(c.boxed, nullptr);
  EXPECT_NE(c.unfolded, nullptr);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
