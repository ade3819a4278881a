// A clause record's code range and line list from the offsets code generation reports: the
// interval's end is the offset after the last instruction, and the line list starts with the
// size of the epilogue (up to the local subroutines) and its offset.
#include "cvxc/browse/browseETreeClauses.h"

#include <gtest/gtest.h>

namespace cvx::compiler::browse::browseETree {
namespace {

TEST(browseClauseRanges, theLastOffsetIsOneBeforeTheReportedEnd) {
  struct {
    std::uint32_t start, end, first, last;
  } const cases[] = {{100, 180, 100, 179}, {100, 100, 100, 100}, {100, 101, 100, 100}, {0, 0, 0, 0}};
  for (const auto& each : cases) {
    browseInfoSerialize::addressRange range = _getClauseActualCodeInterval(each.start, each.end);
    EXPECT_EQ(range.first, each.first);
    EXPECT_EQ(range.last, each.last) << each.start << ".." << each.end;
  }
}

TEST(browseClauseRanges, theLineListLocatesTheEpilogueBeforeTheHeadLines) {
  const std::vector<std::uint32_t> heads{20, 21};
  struct {
    const char* name;
    std::uint32_t preliminaryEnd, localSubroutines;
    std::vector<std::uint32_t> lines;
  } const cases[] = {
      {"no epilogue reported", 0, 170, {0, 179, 20, 21}},
      {"epilogue to the clause's end", 160, 0, {20, 160, 20, 21}},
      {"epilogue to the local subroutines", 160, 170, {10, 160, 20, 21}},
      {"epilogue where the local subroutines start", 170, 170, {0, 170, 20, 21}},
  };
  for (const auto& each : cases)
    EXPECT_EQ(_getBodyLineList(each.preliminaryEnd, each.localSubroutines, 179, heads), each.lines)
        << each.name;
  EXPECT_EQ(_getBodyLineList(160, 0, 179, {}), (std::vector<std::uint32_t>{20, 160}));
}

} // namespace
} // namespace cvx::compiler::browse::browseETree
