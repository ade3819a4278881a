// Backtrack points, traps, cuts and failure, driven by assembly drivers that call the routines as
// generated code does, plus the C++ trap wrapper.
#include "kernelTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace cvx::kernel::test {
namespace {

TEST(Engine, FailureResumesTheNewestPointAndCutDropsTheRest) {
  std::uint32_t out[5] = {99, 99, 99, 99, 99};
  drv_twoPointsAndFail(&engineRoutines(), out);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[1], 2u);
  EXPECT_EQ(out[3], 2u) << "Run_Fail must resume the newest point";
  EXPECT_EQ(out[2], 1u);
  EXPECT_EQ(out[4], 0u);
}

TEST(Engine, CutKeepsPointsOlderThanTheCallersFrame) {
  std::uint32_t out[3] = {99, 99, 99};
  drv_cutKeepsOlderPoints(&engineRoutines(), out);
  EXPECT_EQ(out[2], 0u) << "cut with no point";
  EXPECT_EQ(out[0], 1u);
  EXPECT_EQ(out[1], 1u) << "a callee's cut must not drop its caller's point";
  EXPECT_EQ(GetBackTrackPoints(), 0u);
}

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
  EXPECT_EQ(out[2], reinterpret_cast<std::uint32_t>(&cursor));
  EXPECT_EQ(GetBackTrackPoints(), 0u);
}

TEST(Engine, TrapFailSkipsOrdinaryHandlerRecords) {
  auto before = GetTrapTop();
  std::uint32_t out[3] = {99, 99, 99};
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
  EXPECT_EQ(reinterpret_cast<std::uint32_t>(error->getErrorAddress()), out[1] - 1);
  EXPECT_EQ(error->getDescription(), nullptr);
}

TEST(Engine, CheckRetractMovesCursorsOffTheRetractedItem) {
  // Items {value, next}: a -> b -> c; b is unlinked through a's link word.
  std::uint32_t c[2] = {3, 0};
  std::uint32_t b[2] = {2, reinterpret_cast<std::uint32_t>(c)};
  std::uint32_t a[2] = {1, reinterpret_cast<std::uint32_t>(b)};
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
  TBackTrackBlock* saved = GetBackTrackTop();
  SetBackTrackTop(&points[0]);
  CheckRetract(b, &a[1]);
  SetBackTrackTop(saved);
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
