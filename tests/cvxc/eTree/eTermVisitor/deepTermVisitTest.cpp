// Deep terms walked by a pass derived from the default visitor on a thread with a 256 KB stack:
// a call nested as deep as the parser allows, a right-nested conjunction chain, an argument list
// of the same length and a nested type; an error raised at the bottom reaches the caller.
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "smallStack.h"

#include <stdexcept>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

constexpr std::uint32_t depth = 100000; // the parser's own nesting bound

// Counts the constants and failures it meets; raises at the failure when asked to.
class countingPass : public eTermVisitorSupport {
public:
  std::uint32_t constants = 0, failures = 0, typeNames = 0;
  bool raiseAtFailure = false;

  void visit_constant(eTermInfo* info, const eLiteral* literal) override {
    ++constants;
    eTermVisitorSupport::visit_constant(info, literal);
  }
  void visit_failTerm(eBaseTermInfo*) override {
    ++failures;
    if (raiseAtFailure) throw std::runtime_error("bottom reached");
  }
  void visit_eTypeName(const eTypeName*) override { ++typeNames; }
};

class deepTermVisitTest : public entityTest {};

TEST_F(deepTermVisitTest, deepTermsListsAndTypesAreWalkedOnASmallStack) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  fx.beginClause(1);
  const eTerm* nested = fx.integer(1);
  for (std::uint32_t i = 0; i < depth; ++i) nested = fx.call(u"f", {nested});
  const eTerm* chain = mkTerm::failterm(eBaseTermInfo::_new(fx.at(1)));
  for (std::uint32_t i = 0; i < depth; ++i) chain = fx.conj(fx.integer(i), chain);
  std::vector<const eTerm*> many;
  for (std::uint32_t i = 0; i < depth; ++i) many.push_back(fx.integer(i));
  const eTerm* wide = mkTerm::termapplication(eApplicationInfo::_new(fx.at(1)), fx.name(u"g"),
                                              eList<eTerm>{many.data(), depth});
  const eTypeName* generic =
      mk_eTypeName(eTypeNameInfo::_new(fx.at(1)), mkScopeExprOpt::noscope(), mkName(u"list"));
  const eTypeExpression* type = fx.typeName(u"integer");
  for (std::uint32_t i = 0; i < depth; ++i)
    type = mkTypeExpression::typeapplication(generic, mkList<eTypeExpression>({type}));

  countingPass nestedPass, chainPass, widePass, typePass;
  bool raisedThrough = false;
  onSmallStack([&] {
    nestedPass.visit_eTerm(nested);
    chainPass.visit_eTerm(chain);
    widePass.visit_eTerm(wide);
    typePass.visit_eTypeExpression(type);
    countingPass raising;
    raising.raiseAtFailure = true;
    try {
      raising.visit_eTerm(chain);
    } catch (const std::runtime_error&) {
      raisedThrough = raising.constants == depth;
    }
  });
  EXPECT_EQ(nestedPass.constants, 1u);
  EXPECT_EQ(chainPass.constants, depth);
  EXPECT_EQ(chainPass.failures, 1u);
  EXPECT_EQ(widePass.constants, depth);
  EXPECT_EQ(typePass.typeNames, depth + 1);
  EXPECT_TRUE(raisedThrough);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
