// Phase 2 on real sources: each checks/NAME.cvx is parsed with the parser and the real builder,
// then checked; the diagnostics must equal checks/NAME.messages line by line, in order, with
// their see-also positions. One file per checker rule.
#include "cvxc/compiler/Support/messageMgr/cMessageMgr.h"
#include "cvxc/yTree/yTools.h"
#include "cvxc/yTree/yTreeChecker.h"
#include "cvxc/yTree/yTreeDump.h"
#include "cvxc/yTree/yTreeParse.h"
#include "cvxcgen/parser/parser.h"
#include "treeMaker.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace cvx::compiler::yTree::testing {
namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

TEST(CheckerFiles, EachFileGivesItsGoldenMessages) {
  std::vector<std::filesystem::path> sources;
  for (const auto& entry : std::filesystem::directory_iterator(CVX_YTREE_CHECKS))
    if (entry.path().extension() == ".cvx") sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  ASSERT_FALSE(sources.empty());
  for (const auto& source : sources) {
    messageMgr::reset();
    std::string bytes = readFile(source);
    std::u16string text(bytes.begin(), bytes.end()); // the sources are ASCII
    std::pmr::monotonic_buffer_resource memory;
    yTreeBuilder builder(memory);
    cMessageMgr messages;
    testSource file;
    const ySyntaxTree* tree = cgen::syntax::Parser(&file, text.data(), &builder, &messages);
    ASSERT_NE(tree, nullptr) << source;
    yTreeChecker::checkSyntaxTree(tree);
    std::filesystem::path golden = source;
    golden.replace_extension(".messages");
    EXPECT_EQ(recordedLines(), lines(readFile(golden))) << source.filename();
  }
}

TEST(PhaseOne, ParsesIntoTheRunWideArenaAndDropsUnits) {
  messageMgr::reset();
  testSource file;
  const ySyntaxTree* tree = _parseSourceText(&file, u"implement a\nend implement a\ngoal\n  run().\n");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->units.size(), 2u);
  EXPECT_FALSE(yTools::maybeHasScopeDeclaration_yUnitList(tree->units));
  const ySyntaxTree* empty = _withoutUnits(tree);
  EXPECT_TRUE(empty->units.empty());
  EXPECT_EQ(empty->cursor, tree->cursor);
  EXPECT_EQ(recordedLines(), std::vector<std::string>{});
  // A missing dot is the parser's to report; the tree side only receives the result.
  tree = _parseSourceText(&file, u"implement a\nclauses\n  p() :- q()\nend implement a\n");
  EXPECT_FALSE(recordedLines().empty());
}

} // namespace
} // namespace cvx::compiler::yTree::testing
