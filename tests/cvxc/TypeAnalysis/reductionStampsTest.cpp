// Which types the change stamps may take as fixed for good: a type with a meta-variable anywhere
// below it (bound or not), or with an argument list that is not fixed for good, can still read
// something that changes.
#include "cvxc/TypeAnalysis/reductionStamps.h"

#include "cvxc/TypeAnalysis/typeUnification.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "typeAnalysisTestSupport.h"

namespace cvx::compiler::eTree::testing {
namespace {

// Asks reductionStamps::isFixedType about types built by hand and compares each answer with the
// one its row expects. The rows wrap a name or a meta-variable in arrows, applications, boxes and
// other types, which shows whether the check reaches below each wrapper. The bound meta-variable
// and the arrow over a free argument list are made ahead of the table, as they need steps of their
// own.
class reductionStampsTest : public typeAnalysisTest {};

TEST_F(reductionStampsTest, aTypeIsFixedOnlyWhenNothingBelowItCanChange) {
  const eTypeExpression* none = mkTypeExpression::notypeexpression();
  const eTypeExpression* integer = t(u"integer");
  const eMemberDeclaration* list = domain(u"list", none);
  const eTypeExpression* bound = meta(u"B");
  // Has to succeed before the table is used: a failed binding would leave an open meta-variable,
  // and the row for the bound one would still pass with false.
  ASSERT_TRUE(typeUnification::tryUnify(bound, integer));
  // No meta-variable is put in here, so the list from _free() is what must make this arrow count
  // as not fixed.
  const eTypeExpression* freeArguments =
      mkTypeExpression::arrowtype(eArrowTypeInfo::_new_instance(cursor{}), eTypeExpressionList::_free(),
                                  mkEllipsisType::noellipsis(), none, mkFlowPattern::allin(cursor{}));
  struct row {
    const char* what;
    const eTypeExpression* type;
    bool fixed;
  };
  // Some wrappers appear both over a name and over a meta-variable, such as the object type: the
  // true row shows that the wrapper alone does not make a type unfixed.
  const row rows[] = {
      {"a name", integer, true},
      {"an open meta-variable", meta(), false},
      {"a bound meta-variable", bound, false},
      {"an arrow over names", procedure({integer, t(u"real")}, none), true},
      {"an arrow with a named result", procedure({integer}, application(list, {integer})), true},
      {"a meta-variable as the result", procedure({integer}, meta()), false},
      {"a meta-variable in an argument's application", procedure({application(list, {meta()})}, none), false},
      {"a meta-variable in an argument's box", procedure({box(meta())}, none), false},
      {"a meta-variable in an argument's arrow", procedure({procedure({meta()}, none)}, none), false},
      {"a box of a name in an application", application(list, {box(integer)}), true},
      {"a meta-variable in an argument's formally named type",
       procedure({mkTypeExpression::formallynamedtype(meta(), eNameText{})}, none), false},
      {"a meta-variable in an argument's type library type",
       procedure({mkTypeExpression::typelibtype(meta())}, none), false},
      {"a meta-variable in an argument's object type",
       procedure({mkTypeExpression::objecttype(nullptr, mkList<eTypeExpression>({meta()}))}, none), false},
      {"an object type over names as the result",
       procedure({integer}, mkTypeExpression::objecttype(nullptr, mkList<eTypeExpression>({integer}))), true},
      {"an argument list not fixed for good", freeArguments, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(reductionStamps::isFixedType(r.type), r.fixed);
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
