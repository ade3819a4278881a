// The tools' cleanup, which the driver runs between source files, resets their counters: the next
// file's first generated name carries 0 again and its first meta-variable the number 1.
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "eTreeTestSupport.h"

namespace cvx::compiler::eTree::testing {
namespace {

class cleanupSeamTest : public entityTest {};

TEST_F(cleanupSeamTest, theNextSourceFileStartsItsNumbersAgain) {
  regionGuard guard(fileRegion());
  eTools::_nextVarName(u"V");
  eTools::_nextVarName(u"V");
  const eTypeExpression* before = eTools::_mk_eTypeMetaVariable(u"T");
  EXPECT_GT(as<eTypeExpression::typemetavariable>(before).number, 0u);
  eTools::_mk_eTypeMetaVariable(u"T");
  eTools::cleanup();
  EXPECT_EQ(std::u16string(eTools::_nextVarName(u"V")), u"V#0");
  EXPECT_EQ(as<eTypeExpression::typemetavariable>(eTools::_mk_eTypeMetaVariable(u"T")).number, 1u);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
