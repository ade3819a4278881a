// The compiler's use of the tree printers: with the diagnostic log on, the P01 section of the log
// holds the printed syntax tree of each parsed file and the P03 section the printed unit (the log
// writes CR LF line ends).
#include "scratchRun.h"

#include <gtest/gtest.h>

namespace cvx::compiler {
namespace {

struct realRun : scratchRun {
  realRun() : scratchRun() {}
};

// The text between the log's start and end lines of the phase, as UTF-8 with LF line ends, for
// every time the phase ran, in order.
std::vector<std::string> sections(const std::string& logBytes, const std::string& phase) {
  std::string text;
  for (std::size_t i = 2; i + 1 < logBytes.size(); i += 2) {
    char16_t c = static_cast<char16_t>(static_cast<unsigned char>(logBytes[i]) |
                                       static_cast<unsigned char>(logBytes[i + 1]) << 8);
    if (c != u'\r') text += c < 128 ? static_cast<char>(c) : '?';
  }
  const std::string started = "==========   Started: " + phase + "\n";
  const std::string ended = "==========   Ended:   " + phase + "\n";
  std::vector<std::string> sections;
  for (std::size_t at = text.find(started); at != std::string::npos; at = text.find(started, at)) {
    at += started.size();
    std::size_t end = text.find(ended, at);
    if (end == std::string::npos) break;
    sections.push_back(text.substr(at, end - at));
  }
  return sections;
}

TEST(SyntaxTreeLog, EachParsedFileIsPrintedIntoPhaseOne) {
  realRun r;
  std::ofstream("p.cvx") << "class p\nend class p\n";
  std::ofstream("q.cvx") << "goal\n    p::run().\n";
  EXPECT_EQ(r.run(u"/NOLISTING /SYNTAX /DIAG:LOG p.cvx q.cvx"), 0u);
  // The first file's log holds the whole run.
  EXPECT_EQ(sections(scratchRun::read("p.diaglog"), "P01: Syntax Tree"),
            (std::vector<std::string>{"class p\nend class p\n\n", "goal \n    p::run().\n"}));
}

TEST(SyntaxTreeLog, WithoutTheLogNothingIsWritten) {
  realRun r;
  std::ofstream("p.cvx") << "class p\nend class p\n";
  EXPECT_EQ(r.run(u"/NOLISTING /SYNTAX p.cvx"), 0u);
  EXPECT_FALSE(std::ifstream("p.diaglog").good());
}

TEST(UnitLog, TheSemanticTreeIsPrintedAfterPhaseThree) {
  realRun r;
  std::ofstream("p.cvx") << "interface shape\nend interface shape\nclass main\nend class main\n";
  EXPECT_EQ(r.run(u"/NOLISTING /DIAG:LOG p.cvx"), 0u);
  std::vector<std::string> units = sections(scratchRun::read("p.diaglog"), "P03: Semantic Tree");
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(units[0], "interface shape\nend interface\n\nclass main\nend class\n\n");
}

} // namespace
} // namespace cvx::compiler
