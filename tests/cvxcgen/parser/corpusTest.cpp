// The syntax corpus: every Corvex source under tests/programs/syntax parses without messages
// into the tree of its golden dump (the .tree file beside it). Set CVX_UPDATE_GOLDEN=1 to
// rewrite the dumps after a deliberate change, then review the difference.
#include "dumpBuilder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace cvx::cgen::parsertest;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Corpus, EverySourceParsesIntoItsGoldenTree) {
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(CVX_SYNTAX_CORPUS))
    if (entry.path().extension() == ".cvx") sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  ASSERT_FALSE(sources.empty());
  bool update = std::getenv("CVX_UPDATE_GOLDEN") != nullptr;
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.filename().string());
    ParseOutcome outcome = parseForTest(readFile(source));
    EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
    std::string dump = formatDump(outcome.tree);
    fs::path golden = source;
    golden.replace_extension(".tree");
    if (update) {
      std::ofstream(golden, std::ios::binary) << dump;
      continue;
    }
    EXPECT_EQ(dump, readFile(golden));
  }
}

} // namespace
