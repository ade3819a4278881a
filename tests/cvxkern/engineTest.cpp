// Backtrack points, traps, cuts and failure, driven by assembly drivers that call the routines as
// generated code does, plus the C++ trap wrapper.
#include "kernelTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::kernel::test {
namespace {

// The 99s mark slots the driver has not written. Resuming a point also takes it off the chain: of
// two points the failure uses up the newest, one is left, and the cut drops that one.
TEST(Engine, FailureResumesTheNewestPointAndCutDropsTheRest) {
  std::uint32_t out[5] = {99, 99, 99, 99, 99};
  drv_twoPointsAndFail(&engineRoutines(), out);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[1], 2u);
  EXPECT_EQ(out[3], 2u) << "Run_Fail must resume the newest point";
  EXPECT_EQ(out[2], 1u);
  EXPECT_EQ(out[4], 0u);
}

// The last check reads the live chain, because a point left behind would lie in the driver's dead
// stack frame and a later failure would jump through it.
TEST(Engine, CutKeepsPointsOlderThanTheCallersFrame) {
  std::uint32_t out[3] = {99, 99, 99};
  drv_cutKeepsOlderPoints(&engineRoutines(), out);
  EXPECT_EQ(out[2], 0u) << "cut with no point";
  EXPECT_EQ(out[0], 1u);
  EXPECT_EQ(out[1], 1u) << "a callee's cut must not drop its caller's point";
  EXPECT_EQ(GetBackTrackPoints(), 0u);
}

// The stack grows down, so the records below a mark are the newer ones. The point count goes 2, 1,
// 1, 0: the first cut drops the newer point, the second finds nothing below its mark, and the last
// drops the older point.
TEST(Engine, LocalCutDropsPointsBelowTheMarkAndRestoresTheTrapHead) {
  std::uint32_t out[7] = {99, 99, 99, 99, 99, 99, 99};
  drv_localCut(&engineRoutines(), out);
  EXPECT_EQ(out[0], 2u);
  EXPECT_EQ(out[1], 1u);
  EXPECT_EQ(out[2], 0u) << "stack pointer must equal the mark";
  EXPECT_EQ(out[3], 1u) << "a mark below every point drops nothing";
  EXPECT_EQ(out[4], 0u);
  EXPECT_EQ(out[5], 1u) << "the trap made after the dropped point must be unlinked";
  EXPECT_EQ(out[6], 0u);
}

// A trap frame keeps the backtrack head from the moment the trap was made, so unlinking the frame
// also drops the points made inside it, and the count returns to 0.
TEST(Engine, RemoveTrapUnlinksFramesBelowTheMark) {
  auto before = GetTrapTop();
  std::uint32_t out[6] = {99, 99, 99, 99, 99, 99};
  drv_removeTrap(&engineRoutines(), out);
  EXPECT_EQ(out[0], 1u);
  EXPECT_EQ(out[1], 0u) << "backtrack head comes back from the removed trap frame";
  EXPECT_EQ(out[2], 0u);
  EXPECT_EQ(out[3], 1u) << "a mark below every trap frame unlinks nothing";
  EXPECT_EQ(out[4], 1u);
  EXPECT_EQ(out[5], 0u);
  EXPECT_EQ(GetTrapTop(), before);
}

// One call returns twice, in the manner of setjmp: 0 when the point is made, 1 when a failure
// resumes it. The point is used up by then, so the second failure passes to the older one.
TEST(Engine, StackBTrackReturnsTrueExactlyOnce) {
  std::uint32_t out[5] = {99, 99, 99, 99, 99};
  drv_stackBTrack(&engineRoutines(), out);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[1], 1u);
  EXPECT_EQ(out[2], 2u);
  EXPECT_EQ(out[3], 1u) << "the second failure must reach the older point";
  EXPECT_EQ(out[4], 0u);
}

TEST(Engine, StackBTrack3KeepsTheCursorInItsPoint) {
  void* cursor = nullptr;
  std::uint32_t out[4] = {99, 99, 99, 99};
  drv_stackBTrack3(&engineRoutines(), out, &cursor);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[1], 1u);
  // Word 3 of the point holds the address of the cursor variable, not its value; CheckRetract
  // follows such an address to move a waiting cursor.
  EXPECT_EQ(out[2], reinterpret_cast<std::uint32_t>(&cursor));
  EXPECT_EQ(GetBackTrackPoints(), 0u);
}

TEST(Engine, TrapFailSkipsOrdinaryHandlerRecords) {
  auto before = GetTrapTop();
  std::uint32_t out[3] = {99, 99, 99};
  // 0x1234 is no error object, just a recognisable word that must arrive at the catch unchanged.
  drv_trapFailSkipsRecords(&engineRoutines(), out, 0x1234);
  EXPECT_EQ(out[0], 0x1234u);
  EXPECT_EQ(out[1], 1u);
  EXPECT_EQ(out[2], 1u);
  EXPECT_EQ(GetTrapTop(), before);
}

TEST(Engine, ErrorExitRavaveRaisesFromTheContinuation) {
  std::uint32_t out[2] = {0, 0};
  drv_errorExitRavave(&engineRoutines(), out, 42);
  auto* error = reinterpret_cast<trapInfo_interface*>(out[0]);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getErrorCode(), 42u);
  // The error address is one byte before the continuation address, which places it in the
  // preceding instruction and not in the one that runs next.
  EXPECT_EQ(reinterpret_cast<std::uint32_t>(error->getErrorAddress()), out[1] - 1);
  EXPECT_EQ(error->getDescription(), nullptr);
}

// Drivers whose results are flags and counts: each row names the expected words.
struct DriverCase {
  const char* name;
  void (*driver)(const EngineRoutines*, std::uint32_t*);
  // The length also sizes the array the driver writes into, so a row with too few words would let
  // its driver write past the end.
  std::vector<std::uint32_t> expected;
};

void PrintTo(const DriverCase& c, std::ostream* os) {
  *os << c.name;
}

class EngineDrivers : public ::testing::TestWithParam<DriverCase> {};

TEST_P(EngineDrivers, LeaveTheChainsAsGeneratedCodeExpects) {
  const DriverCase& c = GetParam();
  auto traps = GetTrapTop();
  auto points = GetBackTrackTop();
  std::vector<std::uint32_t> out(c.expected.size(), 99);
  c.driver(&engineRoutines(), out.data());
  EXPECT_EQ(out, c.expected);
  EXPECT_EQ(GetTrapTop(), traps);
  EXPECT_EQ(GetBackTrackTop(), points);
}

// Two rows carry stack arithmetic: jmpReturn1 expects 12 because the return address, the saved EBP
// and one local, 4 bytes apiece, stay on the stack, and getBackTrack expects -4, which is
// 0xFFFFFFFC as an unsigned word.
INSTANTIATE_TEST_SUITE_P(Kernel, EngineDrivers,
                         ::testing::Values(DriverCase{"runFailPastATrap", drv_failPastTrap, {1, 0}},
                                           DriverCase{
                                               "removeTrapOverTwoFrames", drv_removeTwoTraps, {1, 1, 0}},
                                           DriverCase{"jmpReturn1", drv_jmpReturn1, {0, 12, 0x77, 1}},
                                           DriverCase{"succeedRavave", drv_succeedRavave, {1, 1, 1}},
                                           DriverCase{"cutBackTrack", drv_cutBackTrack, {1, 1, 0}},
                                           DriverCase{"getBackTrack", drv_getBackTrack, {0xFFFFFFFCu}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Engine, Stkb3KeepsTheCursorAndFailureResumesIt) {
  void* cursor = nullptr;
  std::uint32_t out[4] = {99, 99, 99, 99};
  drv_stkb3(&engineRoutines(), out, &cursor);
  EXPECT_EQ(out[0], reinterpret_cast<std::uint32_t>(&cursor));
  EXPECT_EQ(out[1], 1u) << "word 2 is the resume address";
  EXPECT_EQ(out[2], 1u);
  EXPECT_EQ(out[3], 0u);
}

// StackTrap gives null when the trap is made and returns a second time, with the error, when
// TrapFail resumes it.
TEST(Engine, StackTrapReturnsTwiceAndRestoresBothHeads) {
  std::uint32_t out[5] = {99, 99, 99, 99, 99};
  drv_stackTrap(&engineRoutines(), out, 0x4321);
  EXPECT_EQ(out[0], 1u) << "null exactly once";
  EXPECT_EQ(out[1], 0x4321u);
  EXPECT_EQ(out[2], 1u) << "trap head";
  EXPECT_EQ(out[3], 0u) << "stack pointer back where StackTrap was called";
  EXPECT_EQ(out[4], 1u) << "backtrack head";
}

TEST(Engine, AllocTempGivesAnAlignedBlockAtTheStackPointer) {
  for (std::uint32_t n : {0u, 1u, 15u, 16u, 100u, 5000u}) {
    std::uint32_t out[3] = {99, 99, 99};
    drv_allocTemp(&engineRoutines(), out, n);
    // The block may exceed the request by the rounding to 16: a request of 100 must take from 100
    // to 115 bytes, and one of 0 at most 15.
    EXPECT_EQ(out[0] % 16, 0u) << n;
    EXPECT_EQ(out[1], 1u) << n;
    EXPECT_GE(out[2], n) << n;
    EXPECT_LT(out[2], n + 16) << n;
  }
}

TEST(Engine, AFaultPassesAnOrdinaryHandlerRecordToReachTheTrap) {
  std::uint32_t out[3] = {0, 99, 99};
  drv_faultPastRecord(&engineRoutines(), out);
  auto* error = reinterpret_cast<trapInfo_interface*>(out[0]);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getExceptionCode(), 0xC0000094u);
  EXPECT_EQ(out[1], 1u) << "trap head";
  EXPECT_EQ(out[2], 1u) << "backtrack head";
}

// A fault reaches its trap through a signal handler, and the emulator's return from one leaves
// every x87 exception masked: the resume loads the goal's control word, whatever the word was,
// so that the goal's real errors are raised after the catch as before it.
TEST(Engine, ResumingAtATrapEmptiesTheFpuAndLoadsTheGoalsControlWord) {
  std::uint32_t out[3] = {99, 99, 99};
  drv_fpuAfterFault(&engineRoutines(), out);
  EXPECT_EQ(out[0], kGoalFpuControlWord) << "control word";
  // Bits 11 to 13 of the status word give the x87 stack top. The tag word has two bits per
  // register, both set when it is empty, so eight empty registers read 0xFFFF.
  EXPECT_EQ((out[1] >> 11) & 7, 0u) << "stack top";
  EXPECT_EQ(out[2], 0xFFFFu) << "every register empty";
}

TEST(Engine, CheckRetractMovesCursorsOffTheRetractedItem) {
  // Items {value, next}: a -> b -> c; b is unlinked through a's link word.
  std::uint32_t c[2] = {3, 0};
  std::uint32_t b[2] = {2, reinterpret_cast<std::uint32_t>(c)};
  std::uint32_t a[2] = {1, reinterpret_cast<std::uint32_t>(b)};
  // b leaves the list but keeps its own link to c, which is where a cursor standing on b has to
  // go.
  a[1] = b[1];
  std::uint32_t nextItemCursor = reinterpret_cast<std::uint32_t>(b); // the item visited next
  std::uint32_t linkCursor = reinterpret_cast<std::uint32_t>(&b[1]); // the link read next
  std::uint32_t otherCursor = reinterpret_cast<std::uint32_t>(c);
  TBackTrackBlock points[3] = {};
  points[0].word[3] = reinterpret_cast<std::uint32_t>(&nextItemCursor);
  points[0].word[0] = reinterpret_cast<std::uint32_t>(&points[1]);
  points[1].word[3] = reinterpret_cast<std::uint32_t>(&linkCursor);
  points[1].word[0] = reinterpret_cast<std::uint32_t>(&points[2]);
  points[2].word[3] = reinterpret_cast<std::uint32_t>(&otherCursor);
  // The hand-made points are the live chain just for this one call. The old head goes back before
  // the checks, because these blocks hold no resume address that a failure could use.
  TBackTrackBlock* saved = GetBackTrackTop();
  SetBackTrackTop(&points[0]);
  CheckRetract(b, &a[1]);
  SetBackTrackTop(saved);
  // The cursor that held b now holds its successor c, the one that held b's link word holds a's
  // instead, and the one already past b is untouched.
  EXPECT_EQ(nextItemCursor, reinterpret_cast<std::uint32_t>(c));
  EXPECT_EQ(linkCursor, reinterpret_cast<std::uint32_t>(&a[1]));
  EXPECT_EQ(otherCursor, reinterpret_cast<std::uint32_t>(c));
}

TEST(Engine, RunInTrapReturnsNullWhenTheCallbackReturns) {
  auto before = GetTrapTop();
  int ran = 0;
  EXPECT_EQ(RunInTrap([](void* r) { ++*static_cast<int*>(r); }, &ran), nullptr);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(GetTrapTop(), before);
}

TEST(Engine, RunInTrapCatchesAnErrorRaisedInside) {
  auto before = GetTrapTop();
  trapInfo_interface* error = RunInTrap([](void*) { CVX_ErrorExit(5); }, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->getErrorCode(), 5u);
  EXPECT_EQ(error->getDescription(), nullptr);
  EXPECT_EQ(GetTrapTop(), before);
  EXPECT_EQ(GetBackTrackPoints(), 0u);
}

} // namespace
} // namespace cvx::kernel::test
