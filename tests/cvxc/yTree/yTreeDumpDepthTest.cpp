// The tree dump on very deep trees: the walk keeps off the machine stack and the indentation stops
// growing at a fixed depth (deeper lines show their depth as "[N] "), so the dump of a tree that
// nests tens of thousands of levels is written without a crash and its size grows linearly.
#include "cvxc/Support/messageMgr/cMessageMgr.h"
#include "cvxc/yTree/yTreeDump.h"
#include "cvxcgen/parser/parser.h"
#include "treeMaker.h"

#include <gtest/gtest.h>
#include <sstream>

namespace cvx::compiler::yTree::testing {
namespace {

constexpr int levels = 20000;

struct deepSource {
  const char* shape;
  std::string text;
};

// The depth a line stands for: its indentation in pairs of spaces, or the number it shows.
int depthOf(const std::string& line) {
  std::size_t spaces = line.find_first_not_of(' ');
  if (spaces == std::string::npos) return -1;
  if (line[spaces] != '[') return static_cast<int>(spaces / 2);
  return std::stoi(line.substr(spaces + 1));
}

TEST(DumpDepth, DeepTreesDumpWithoutCrashInLinearSize) {
  const deepSource sources[] = {
      {"nested lists", "goal X = " + repeat("[", levels) + "1" + repeat("]", levels) + ".\n"},
      {"sum chain", "goal X = 1" + repeat(" + 1", levels) + ".\n"},
      {"unary minus", "goal X = " + repeat("-", levels) + "1.\n"},
      {"nested ifs", "implement a\nclauses\n  p() :- " + repeat("if a() then ", levels) + "b()" +
                         repeat(" end if", levels) + ".\nend implement a\n"},
  };
  for (const deepSource& source : sources) {
    SCOPED_TRACE(source.shape);
    messageMgr::reset();
    parsedText parsed(source.text);
    const ySyntaxTree* tree = parsed.tree;
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(recordedLines(), std::vector<std::string>{});

    std::istringstream dump(narrow(yTreeDump::_dumpSyntaxTree(tree)));
    std::size_t lineCount = 0;
    std::size_t longest = 0;
    int deepest = 0;
    for (std::string line; std::getline(dump, line);) {
      ++lineCount;
      longest = std::max(longest, line.size());
      int depth = depthOf(line);
      deepest = std::max(deepest, depth);
      std::size_t indentation = line.find_first_not_of(' ');
      // Indentation as before up to depth 50; deeper lines keep depth 50's and show their own.
      if (depth <= 50) {
        EXPECT_EQ(indentation, static_cast<std::size_t>(depth) * 2) << line;
      } else {
        std::string shown = "[" + std::to_string(depth) + "] ";
        EXPECT_EQ(line.substr(indentation, shown.size()), shown) << line;
        EXPECT_EQ(indentation, 100u) << line;
      }
    }
    EXPECT_GE(deepest, levels); // the whole tree was walked
    EXPECT_LE(longest, 160u);
    EXPECT_LE(lineCount, static_cast<std::size_t>(levels) * 10);
  }
}

// Written to a stream, the dump arrives in pieces of bounded size that make up the same text.
TEST(DumpDepth, StreamedDumpComesInBoundedPiecesOfTheSameText) {
  struct pieces final : platform::textOutput {
    std::u16string text;
    std::size_t largest = 0;
    std::size_t count = 0;
    void write(std::u16string_view piece) override {
      text += piece;
      largest = std::max(largest, piece.size());
      ++count;
    }
  };
  const std::string sources[] = {
      "goal X = " + repeat("[", levels) + "1" + repeat("]", levels) + ".\n",
      repeat("class c predicates p : (integer X) determ. end class c\n", 2000),
  };
  for (const std::string& source : sources) {
    messageMgr::reset();
    parsedText parsed(source);
    ASSERT_NE(parsed.tree, nullptr);
    pieces out;
    yTreeDump::_dumpSyntaxTree(parsed.tree, out);
    const std::u16string whole = yTreeDump::_dumpSyntaxTree(parsed.tree);
    EXPECT_EQ(out.text, whole);
    EXPECT_GT(out.count, 10u);
    EXPECT_LE(out.largest, 40000u);
  }
}

} // namespace
} // namespace cvx::compiler::yTree::testing
