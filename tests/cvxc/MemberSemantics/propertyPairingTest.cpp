// The pairing of a property's write accessor with its read accessor in the same scope: both learn
// that the other flow exists; the write accessor points at the read one only when the property's
// type is an arrow type.
#include "cvxc/MemberSemantics/propertySemantics.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "scopeFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

// Declares read and write accessors as separate property infos of one interface and runs the
// property check on each, then inspects what the check stored in them. Two accessors form a pair
// by sharing name and scope while their flows are opposite. All of them must be in the scope
// before the first check, because a check looks for its partner there.
class propertyPairingTest : public scopeTest {
protected:
  // The flow alone tells the accessors apart: output makes a read accessor, input a write
  // accessor.
  ePropertyInfo* property(eScope* scope, std::u16string_view name, const eTypeExpression* type, bool read) {
    const eFlow* flow =
        read ? mkFlow::output(eBaseInfo::_new(at(3, 3))) : mkFlow::input(eBaseInfo::_new(at(3, 3)));
    ePropertyInfo* info =
        ePropertyInfo::_new(at(++line_, 5), currentRegion().copyText(name), scope, type, flow);
    scope->addMember_withCheck(
        mkMemberDeclaration::property(info, mk_eMemberName(mkName(name)), eMemberKind::objectmember));
    return info;
  }
  // Each call builds a new type object, so the two onChange accessors have equal but not identical
  // arrow types.
  const eTypeExpression* arrowType() {
    eArrowTypeInfo* info = eArrowTypeInfo::_new(at(3, 3), basicTypes::predicateMode::pm_procedure,
                                                eCallingConvention::cc_ravave);
    return mkTypeExpression::arrowtype(info, eTypeExpressionList::_fixed({}), mkEllipsisType::noellipsis(),
                                       mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
  }
  // Takes the name as an interned symbol, and the member kind must match the objectmember the
  // property was declared with.
  static void check(ePropertyInfo* p, std::u16string_view name) {
    propertySemantics::check_Property(*p, runtime::InsertSymbol(name), eMemberKind::objectmember);
  }
};

TEST_F(propertyPairingTest, WriteAccessorMeetsItsReadAccessor) {
  auto* gauge = interface(u"gauge");
  ePropertyInfo* read = property(gauge, u"level", integerType(), true);
  ePropertyInfo* write = property(gauge, u"level", integerType(), false);
  ePropertyInfo* alone = property(gauge, u"sink", integerType(), false);
  ePropertyInfo* callbackRead = property(gauge, u"onChange", arrowType(), true);
  ePropertyInfo* callbackWrite = property(gauge, u"onChange", arrowType(), false);

  // Spelling out std::pair in the first entry fixes the element type of the list; the braced
  // entries after it are converted to that type.
  for (auto [p, name] : {std::pair{read, u"level"},
                         {write, u"level"},
                         {alone, u"sink"},
                         {callbackRead, u"onChange"},
                         {callbackWrite, u"onChange"}})
    check(p, name);

  EXPECT_TRUE(read->inversedFlowPropertyExists());
  EXPECT_TRUE(write->inversedFlowPropertyExists());
  EXPECT_TRUE(write->browse_isOverloadedOrInternalName());
  // The integer pair knows of its partner through the flag only, so a null pointer here does not
  // mean that no read accessor exists.
  EXPECT_EQ(write->roPropertyOpt(), nullptr);
  // No read accessor named sink exists in the scope, which keeps the flag from being set on every
  // write accessor.
  EXPECT_FALSE(alone->inversedFlowPropertyExists());
  // For an arrow type the write accessor holds the very info object of the read accessor, not
  // merely an equal one.
  EXPECT_EQ(callbackWrite->roPropertyOpt(), callbackRead);
  EXPECT_NE(callbackWrite->_tryGetNativeArrowType(), nullptr);
  EXPECT_EQ(write->_tryGetNativeArrowType(), nullptr);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
