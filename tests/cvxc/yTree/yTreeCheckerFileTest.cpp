// Phase 2 on real sources: each checks/NAME.cvx is parsed with the parser and the real builder,
// then checked; the diagnostics must equal checks/NAME.messages line by line, in order, with
// their see-also positions. One file per checker rule. The syntax corpus passes without messages.
#include "cvxc/Support/messageMgr/cMessageMgr.h"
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

std::vector<std::filesystem::path> sourcesIn(const char* folder) {
  std::vector<std::filesystem::path> sources;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".cvx") sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  return sources;
}

// Phases 1 and 2 as the compiler runs them: the parser with the real builder, then the checker.
std::vector<std::string> parseAndCheck(const std::filesystem::path& source) {
  messageMgr::reset();
  parsedText parsed(readFile(source)); // the sources are ASCII
  if (!parsed.tree) return {"no tree"};
  yTreeChecker::checkSyntaxTree(parsed.tree);
  return recordedLines();
}

TEST(CheckerFiles, EachFileGivesItsGoldenMessages) {
  std::vector<std::filesystem::path> sources = sourcesIn(CVX_YTREE_CHECKS);
  ASSERT_FALSE(sources.empty());
  for (const auto& source : sources) {
    std::filesystem::path golden = source;
    golden.replace_extension(".messages");
    EXPECT_EQ(parseAndCheck(source), lines(readFile(golden))) << source.filename();
  }
}

// The syntax corpus holds only valid programs: the real builder and the checker accept every
// file without a message (the corpus's own test dumps trees through a test builder only).
TEST(CheckerFiles, TheSyntaxCorpusPassesPhasesOneAndTwo) {
  std::vector<std::filesystem::path> sources = sourcesIn(CVX_SYNTAX_CORPUS);
  ASSERT_FALSE(sources.empty());
  for (const auto& source : sources)
    EXPECT_EQ(parseAndCheck(source), std::vector<std::string>{}) << source.filename();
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
