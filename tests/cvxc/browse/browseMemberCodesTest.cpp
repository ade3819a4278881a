// The member codes that are part of the browse file format: the debugger's register ids, the
// names shown for internal literal types, which member names are internal, arities without a
// value and calling conventions without a code of their own.
#include "cvxc/browse/browseMemberCodes.h"

#include "cvxc/Support/messageMgr/messageMgr.h"

#include <gtest/gtest.h>

namespace cvx::compiler::browse {
namespace {

TEST(browseMemberCodes, registerIdsArePositionsInTheDebuggersThreadContext) {
  // eax ecx edx ebx esp ebp esi edi
  const std::uint32_t expected[] = {5, 4, 3, 2, 10, 6, 1, 0};
  for (std::int32_t machineRegister = 0; machineRegister < 8; ++machineRegister)
    EXPECT_EQ(_machineRegister_2_registerID(machineRegister), expected[machineRegister]) << machineRegister;
}

TEST(browseMemberCodes, anyOtherRegisterNumberIsAnInternalErrorNamingTheConversion) {
  for (std::int32_t machineRegister : {8, -1}) {
    try {
      _machineRegister_2_registerID(machineRegister);
      ADD_FAILURE() << "no internal error for " << machineRegister;
    } catch (const messageMgr::fatalException& error) {
      EXPECT_NE(error.text().find(u"browse_common::machineRegister_2_registerID: Illegal register number"),
                std::u16string::npos);
    }
  }
}

TEST(browseMemberCodes, internalNamesAndTypeNames) {
  struct {
    std::u16string_view name;
    bool internal;
  } const names[] = {
      {u"_hidden", true}, {u"a@b", true}, {u"@create_object", true}, {u"trail_", false}, {u"plain", false}};
  for (const auto& each : names) EXPECT_EQ(isInternalMemberName(each.name), each.internal);

  EXPECT_EQ(_transformName_IfInternal(u"$integerUnsignedLiteral"), u"unsigned");
  EXPECT_EQ(_transformName_IfInternal(u"$integerUnsigned64Literal"), u"unsigned64");
  EXPECT_EQ(_transformName_IfInternal(u"$symbolStringLiteral"), u"string");
  EXPECT_EQ(_transformName_IfInternal(u"unsigned"), u"unsigned");
}

TEST(browseMemberCodes, missingArityAndTheConventionWithoutACode) {
  EXPECT_EQ(_convertArity(-1), 0xFFFFFFFFu);
  EXPECT_EQ(_convertArity(3), 3u);
  EXPECT_EQ(_eCallingConvention_2_CallingConvention2(eTree::eCallingConvention::cc_nocall), 3);
  EXPECT_EQ(_eCallingConvention_2_CallingConvention2(eTree::eCallingConvention::cc_apicall), 4);
}

} // namespace
} // namespace cvx::compiler::browse
