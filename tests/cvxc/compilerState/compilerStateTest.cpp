// The compiler state: the target chosen by MACHINE, the answers before and after initiate, the
// source name and position facts, and the message manager's view of the options.

#include "cvxc/Support/compilerState/compilerState.h"

#include "cvxc/Support/messageMgr/messageMgr.h"

#include <gtest/gtest.h>

namespace cvx::compiler {
namespace {

// The compiler state and the message manager are reached through static calls and outlast a single
// test, so the fixture resets both on either side of each test.
class compilerStateTest : public ::testing::Test {
protected:
  void SetUp() override {
    compilerState::reset();
    messageMgr::reset();
  }
  // Runs even when a fatal assertion ended the test early, so a failure does not hand its options
  // on to the next test.
  void TearDown() override {
    compilerState::reset();
    messageMgr::reset();
  }
  // Parses a command line and makes the result the current options, optionally with the 64-bit
  // target written in.
  static void initiate(std::u16string_view commandLine, bool sixtyFourBits = false) {
    std::unique_ptr<compilerOptions> options = compilerOptions::_parseCommandLine(commandLine);
    // The option refuses x64 while only the i386 back end exists; the 64-bit description is set
    // directly.
    if (sixtyFourBits) options->mutableState().values.targetmachine = targetMachineType::machine_x64;
    // The target has to be changed before this call, because initiate sets the target description
    // from the options and ownership passes to the compiler state here.
    compilerState::initiate(std::move(options));
  }
};

// Expected figures for one target. The address size also serves as the expected functor size and
// as the offset of the value field in predicate value and fact database objects.
struct targetCase {
  std::u16string_view commandLine;
  bool sixtyFourBits;
  basicTypes::size address;
  // The fields of a list cell lie one address apart: 4 and 8 with 32 bits, 8 and 16 with 64.
  basicTypes::offset termField, nextField;
  basicTypes::size backTrack, seh;
  std::u16string_view name;
  std::uint32_t bits;
  bool nativeIsInteger;
};

// The third row asks for x64 on the command line and still expects the 32-bit figures, since the
// option refuses that value. Only the last row, which sets the target directly, reaches the 64-bit
// description.
TEST_F(compilerStateTest, targetFollowsTheMachineOption) {
  const targetCase cases[] = {
      {u"a.cvx", false, 4, 4, 8, 20, 20, u"Windows 32bits", 32, true},
      {u"/mach:X86 a.cvx", false, 4, 4, 8, 20, 20, u"Windows 32bits", 32, true},
      {u"/machine:x64 a.cvx", false, 4, 4, 8, 20, 20, u"Windows 32bits", 32, true},
      {u"a.cvx", true, 8, 8, 16, 32, 36, u"Windows 64bits", 64, false},
  };
  for (const targetCase& c : cases) {
    initiate(c.commandLine, c.sixtyFourBits);
    // Fetched anew for each row, after initiate has replaced the target.
    const target& t = compilerState::target();
    EXPECT_EQ(t.addressSizeInBytes(), c.address);
    EXPECT_EQ(t.addressSizeInBytes_asOffset(), static_cast<basicTypes::offset>(c.address));
    EXPECT_EQ(t.functorSizeInBytes(), c.address);
    EXPECT_EQ(t.predicateValue_objectFieldOffset(), c.address);
    EXPECT_EQ(t.factDbValue_objectFieldOffset(), c.address);
    EXPECT_EQ(t.list_termFieldOffset(), c.termField);
    EXPECT_EQ(t.list_nextFieldOffset(), c.nextField);
    EXPECT_EQ(t.backTrackRecordSizeInBytes(), c.backTrack);
    EXPECT_EQ(t.sehRecordSizeInBytes(), c.seh);
    EXPECT_EQ(t.platformName(), c.name);
    EXPECT_EQ(t.platformBits(), c.bits);
    EXPECT_EQ(t.isNativeIntegerSameAsInteger(), c.nativeIsInteger);
    // These three sizes are the same for both targets, so they are constants here and not columns
    // of the table.
    EXPECT_EQ(t.getCharacterSizeInBytes(), 2u);
    EXPECT_EQ(t.getStackElementSizeInBytes(), 4u);
    EXPECT_EQ(t.getBinaryHeaderSizeInBytes(), 4u);
  }
}

// Queries must work before any options are handed over: they answer from defaults, with a 32-bit
// target, range checks on and some debug information on.
TEST_F(compilerStateTest, beforeInitiateDefaultsAnswer) {
  EXPECT_EQ(compilerState::mainSourceName(), u"");
  EXPECT_TRUE(basicTypes::isPredefinedCursor(compilerState::programTreeCursor()));
  EXPECT_EQ(compilerState::target().platformBits(), 32u);
  EXPECT_TRUE(compilerState::isCheckRange());
  EXPECT_FALSE(compilerState::isDebugFull());
  EXPECT_TRUE(compilerState::isAnyDebugOn());
  EXPECT_EQ(compilerState::targetMachine(), targetMachineType::machine_x86);
  EXPECT_TRUE(compilerState::options()._getSourceFileName_nd().empty());
}

TEST_F(compilerStateTest, passThroughQueriesReadTheRunsOptions) {
  initiate(
      u"/check:none,var /o:all- /o:sta /o:bac /readon /profile:min /diag:mem /diag:newfe /diag:type /weakt");
  // Values apply from left to right: "none" clears every check and "var" then brings back only
  // checkCCCC.
  EXPECT_FALSE(compilerState::isCheckRange());
  EXPECT_FALSE(compilerState::isCheckFacts());
  EXPECT_TRUE(compilerState::isCheckCCCC());
  EXPECT_FALSE(compilerState::isOptimizeFinal());
  EXPECT_FALSE(compilerState::isOptimizeSize());
  EXPECT_TRUE(compilerState::isOptimizeStack());
  EXPECT_TRUE(compilerState::isOptimizeBackTracking());
  EXPECT_TRUE(compilerState::isReadOnlyTerm());
  // The minimal profile is a state of its own and does not count as profiling in isProfile.
  EXPECT_FALSE(compilerState::isProfile());
  EXPECT_TRUE(compilerState::isMinProfile());
  EXPECT_TRUE(compilerState::isDiagnosticMemory());
  EXPECT_TRUE(compilerState::isDiagnosticNewFeature());
  EXPECT_TRUE(compilerState::isDiagnosticType());
  EXPECT_TRUE(compilerState::isWeakTypeCheck());
}

TEST_F(compilerStateTest, anyDebugOnWithLineNumbersOrFullInformation) {
  initiate(u"/nodebug");
  EXPECT_FALSE(compilerState::isAnyDebugOn());
  // Each initiate brings freshly parsed options, so the earlier /nodebug has no effect here.
  initiate(u"/debug:lineno");
  EXPECT_TRUE(compilerState::isAnyDebugOn());
  EXPECT_FALSE(compilerState::isDebugFull());
  initiate(u"/debug:full");
  EXPECT_TRUE(compilerState::isDebugFull());
}

TEST_F(compilerStateTest, sourceNameAndPositionAreKept) {
  compilerState::mainSourceName(u"a.cvx");
  EXPECT_EQ(compilerState::mainSourceName(), u"a.cvx");
  basicTypes::cursor somewhere{nullptr, runtime::packCursor(3, 4), runtime::packCursor(3, 9)};
  compilerState::programTreeCursor(somewhere);
  EXPECT_EQ(compilerState::programTreeCursor(), somewhere);
  // initiate replaces the options and the target only.
  initiate(u"b.cvx");
  // Both were set before initiate and must survive it.
  EXPECT_EQ(compilerState::mainSourceName(), u"a.cvx");
  EXPECT_EQ(compilerState::programTreeCursor(), somewhere);
}

TEST_F(compilerStateTest, messageManagerSeesTheCurrentOptions) {
  // The reference is taken once, before initiate, and must still show the new options afterwards:
  // the error limit goes from 20 to 3 through the same object. Settings that copied their values
  // would fail here.
  messageMgr::messageSettings& settings = compilerState::_messageSettings();
  EXPECT_EQ(settings.getMaxErrors(), 20u);
  // No value means that nothing is set for this warning, which differs from the explicit nowarning
  // that 527 has by default.
  EXPECT_EQ(settings.tryGetWarningKind(507), std::nullopt);
  EXPECT_EQ(settings.tryGetWarningKind(527), std::optional(messageMgr::warningKind::nowarning));
  initiate(u"/maxe:3 /maxw:4 /w:ase /w:507* /nolisting /L:errortext /koylisting:k.lst");
  EXPECT_EQ(settings.getMaxErrors(), 3u);
  EXPECT_EQ(settings.getMaxWarnings(), 4u);
  EXPECT_TRUE(settings.isWarningAsErrors());
  EXPECT_EQ(settings.tryGetWarningKind(507), std::optional(messageMgr::warningKind::aserror));
  EXPECT_FALSE(settings.isListingNone()); // ERRORTEXT switched the listing back on
  EXPECT_TRUE(settings.isListingTextWithError());
  EXPECT_TRUE(settings.isKoylisting());
  compilerState::mainSourceName(u"m.cvx");
  EXPECT_EQ(settings.mainSourceName(), u"m.cvx");
}

} // namespace
} // namespace cvx::compiler
