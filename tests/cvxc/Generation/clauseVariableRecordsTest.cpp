// The variable records of a clause from hand-made debug information: which code ranges a variable's
// intervals become, the record of a final call's code, and the access way of an argument read from
// the stack pointer in a clause without a frame of its own.
#include "cvxc/browse/browseETreeAccessWays.h"
#include "cvxc/browse/browseETreeState.h"
#include "cvxc/browse/browseETreeVariables.h"
#include "cvxc/browseInfoSerialize/browseRecord/browseRecordCodec.h"
#include "eTreeTestSupport.h"
#include "generationFixture.h"
#include "platform/paths.h"
#include "platform/textFile.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
namespace brw = browseInfoSerialize;
namespace bt = browse::browseETree;
using ranges = std::vector<brw::addressRange>;

// Fixture for variable records checked from debug information made by hand. A test builds a
// variableInfo_deb, then either asks the browse functions for its ranges directly or lets
// recordsOf run the writer against a real scope file and decode what came out. Both ways go
// through the global bt::state().
class clauseVariableRecordsTest : public eTree::testing::entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    // The lock directory lies inside the scratch directory, so removing that one directory in
    // TearDown clears both.
    directory = scratchDirectory("cvxClauseVariables");
    ::setenv("CVX_LOCK_DIR", (directory / "locks").c_str(), 1);
    generationFixture::startRun(u"/DEBUG:FULL t.cvx");
  }
  void TearDown() override {
    // The last test leaves its clause in this global state, and a pointer to it must not reach the
    // next test.
    bt::state() = {};
    ::unsetenv("CVX_LOCK_DIR");
    std::filesystem::remove_all(directory);
    entityTest::TearDown();
  }

  // Intervals are added in the order given, so the last one is the newest. An empty list gives
  // debug information without any interval.
  variableInfo_deb* debugInfo(std::initializer_list<eAddressRange::codeInterval> oldestFirst) {
    regionGuard guard(f.region());
    variableInfo_deb* debug = variableInfo_deb::_new();
    debug->originalName(u"V");
    for (const auto& interval : oldestFirst) debug->addCodeInterval(interval);
    return debug;
  }

  // The variable records that `write` leaves in a scope's file.
  std::vector<brw::variableInfo> recordsOf(const std::function<void()>& write) {
    browse::browseStream stream(
        std::make_unique<recordStreaming::recordMemorySink>(), platform::compilerPath(directory.string()),
        [](const std::u16string&) { return std::uint64_t{7}; }, 9);
    stream.file_Start(u"t.cvx");
    brw::startAnswer scope = stream._scopeStart(u"run", {}, 2, {});
    EXPECT_EQ(scope.trace, 0u);
    // The writers find their stream through the global state, not through a parameter. It is a
    // local here, so the pointer is cleared again once the scope is closed.
    bt::state().stream = &stream;
    write();
    EXPECT_EQ(stream._nestedEndStdCall(scope.recordId), 0u);
    bt::state().stream = nullptr;
    // The scope's records are read from its own file in the directory, after the scope has ended,
    // and not from the memory sink handed to the stream.
    recordStreaming::recordStreamReader reader(
        platform::readWholeFile((directory / "run_cvx.Scope").string()));
    reader.readVersion();
    std::vector<brw::variableInfo> found;
    // Records up to the tail before the string table (its head has no kind of a record).
    for (int kind = reader.readKind(); kind >= 16 && kind <= 40; kind = reader.readKind()) {
      // Each record is decoded whole, whatever its kind, because that moves the reader on to the
      // next kind. Variable records are kept and the others dropped.
      brw::record value = brw::readValueRecord(reader, kind).first;
      if (auto* record = std::get_if<brw::variableInfo>(&value)) found.push_back(*record);
    }
    return found;
  }

  generationFixture f{eTree::fileRegion()};
  std::filesystem::path directory;
};

// An interval's end is the first address after it, a range's end its last byte: {10, 30} becomes
// {10, 29}. An interval visible at the clause end keeps 60 in {40, 60}, and this touches the
// newest one alone. {50, 50} stays one byte instead of ending at 49, and {60, 50} gives no range.
TEST_F(clauseVariableRecordsTest, intervalsBecomeRangesNewestFirstWithoutTheirEnds) {
  struct {
    const char* name;
    std::initializer_list<eAddressRange::codeInterval> oldestFirst;
    bool visibleAtEnd;
    ranges expected;
  } const cases[] = {
      {"two intervals", {{10, 30}, {40, 60}}, false, {{40, 59}, {10, 29}}},
      {"the newest keeps its end", {{10, 30}, {40, 60}}, true, {{40, 60}, {10, 29}}},
      {"one byte at its start", {{50, 50}}, false, {{50, 50}}},
      {"an interval ending before its start", {{60, 50}, {70, 80}}, false, {{70, 79}}},
  };
  for (const auto& each : cases) {
    variableInfo_deb* debug = debugInfo(each.oldestFirst);
    debug->makeVisibleAtClauseEnd(each.visibleAtEnd);
    EXPECT_EQ(bt::_getVariableAddressRange_list(*debug), each.expected) << each.name;
    // Building the list consumes the flag, so a second list from the same debug information would
    // shorten the newest range too.
    EXPECT_FALSE(debug->makeVisibleAtClauseEnd()) << each.name << ": the request is used up";
  }
}

// The call {100, 120} becomes the range {100, 119}. An own range up to 119 makes the extra record
// needless, while one up to 118 leaves a byte uncovered and the record is written.
TEST_F(clauseVariableRecordsTest, aFinalCallRecordCoversTheCallsCodeUnlessTheVariablesRangesDo) {
  struct {
    const char* name;
    eAddressRange::codeInterval call;
    ranges own;
    ranges expected; // empty: no record
  } const cases[] = {
      {"the call's last byte is one before its end", {100, 120}, {{10, 99}}, {{100, 119}}},
      {"a range of the variable covers it", {100, 120}, {{90, 119}}, {}},
      {"a range covers all but its last byte", {100, 120}, {{100, 118}}, {{100, 119}}},
      {"an interval ending at 0", {0, 0}, {{10, 20}}, {}},
      {"an empty interval", {50, 50}, {{10, 20}}, {}},
  };
  for (const auto& each : cases) {
    variableInfo_deb* debug = debugInfo({});
    {
      regionGuard guard(f.region());
      eAddressRange* call = eAddressRange::_new();
      call->addCodeInterval(each.call);
      // Offset 12 and register 2 come back below as the record's access way, registerBaseWay(2,
      // {12}).
      debug->extraAddressInfoOnFinalCallOpt(variableInfo_deb::extraAddressInfo{12, call, 2});
    }
    const std::vector<brw::variableInfo> records = recordsOf([&] {
      bt::flush_ExtraFinalCallVariable_IfNeed(*debug, {}, each.own, {1, 2});
    });
    if (each.expected.empty()) {
      EXPECT_TRUE(records.empty()) << each.name;
      continue;
    }
    ASSERT_EQ(records.size(), 1u) << each.name;
    EXPECT_EQ(records[0].code, each.expected) << each.name;
    EXPECT_EQ(records[0].way, bt::registerBaseWay(2, {12})) << each.name;
  }
}

// Without a frame, the offset -8 is taken relative to the stack pointer by adding the frame
// information's 12, which gives 4. With a frame, -8 is used as it stands from the frame base.
TEST_F(clauseVariableRecordsTest, anArgumentOfAClauseWithoutFrameIsReadFromTheStackPointerEveryTime) {
  const eTypeExpression* word = f.integral(u"word32", 32, false);
  f.beginClauseOf(f.predicateOf(u"run", f.arrow({{word}}, cc::cc_ravave), u"runIt"), 20);
  const eTerm* head = f.argument(0);
  variableInfo* x = f.variable(u"X", word);
  x->setSameAsLocation(as<eTerm::location>(head).where);
  x->_getDebugInfo()->stackOffset(-8);
  bt::state().clause = f.clauseInfo();

  f.clauseInfo()->deb_StackFrameInfo({12, false});
  // Deriving twice shows that the sum is not stored back: if 4 replaced -8, the second pass would
  // give 16.
  for (int derivation = 0; derivation < 2; ++derivation)
    EXPECT_EQ(bt::_tryGetAccessWay(x), bt::registerBaseWay(bt::stackPointerRegisterID, {4})) << derivation;
  EXPECT_EQ(x->_getDebugInfo()->stackOffset(), -8) << "the frame offset stays as generation left it";

  f.clauseInfo()->deb_StackFrameInfo({12, true});
  EXPECT_EQ(bt::_tryGetAccessWay(x), bt::registerBaseWay(bt::frameBaseRegisterID, {-8}));
  // A register place wins over the stack offset, which is still set. Place number 1 and the
  // record's register id 4 are different numberings of the same register.
  x->setPlace(cgen::placeKeeper::register_{1});
  EXPECT_EQ(bt::_tryGetAccessWay(x)->how, brw::varAccessWay::kind::valueInRegister);
  EXPECT_EQ(bt::_tryGetAccessWay(x)->registerId, 4u) << "ecx";
}

} // namespace
} // namespace cvx::compiler::Generation::testing
