// The program-database line reader over a fake symbol-handling library: the lines asked for and
// reported per file, answers below the line asked, files without lines, failures of each step,
// relative addresses and over-long file names.
#include "cvxdebug/core/lineSource.h"

#include <gtest/gtest.h>
#include <map>

namespace cvx::debug {
namespace {

constexpr std::uint32_t imageBase = 0x00400000;

// Stands in for the symbol library. Each flag makes one step fail, the files and answers script
// what the reader sees, and the recorded queries and the two closing flags let a test check which
// calls were made.
class fakeSymbols : public symbolHandler {
public:
  bool initializes = true, loads = true, hasModule = true, enumerates = true;
  std::vector<std::string> files;
  // Per file: the answer for each line asked (a missing line fails the query).
  std::map<std::string, std::map<std::uint32_t, lineAnswer>> answers;
  // Shared by all files and kept in call order, so a test can check the whole sequence of queries,
  // including the opening one with 0xFFFFFFF for each file.
  std::vector<std::uint32_t> asked;
  bool cleanedUp = false, unloaded = false;

  bool initialize(std::uintptr_t) override { return initializes; }
  bool loadModule(const std::string&, std::uint32_t) override { return loads; }
  std::optional<std::string> firstModuleName() override {
    if (!hasModule) return {};
    return std::string("program");
  }
  std::optional<std::vector<std::string>> sourceFiles(const std::string&) override {
    if (!enumerates) return {};
    return files;
  }
  std::optional<lineAnswer> lineFromName(const std::string&, const std::string& file,
                                         std::uint32_t line) override {
    asked.push_back(line);
    // Indexing the outer map creates an empty entry for a file with no script, so such a file
    // fails its query just as a missing line does.
    auto found = answers[file].find(line);
    if (found == answers[file].end()) return {};
    return found->second;
  }
  void unloadModule(std::uint32_t) override { unloaded = true; }
  void cleanup() override { cleanedUp = true; }
};

struct reported {
  std::vector<std::u16string> files;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;
};

// Runs the reader and collects what its two callbacks deliver. The fake answers with absolute
// addresses while the line callback receives them less the image base, so an answer of 0x00401000
// arrives as 0x1000.
bool readInto(fakeSymbols& symbols, reported& out) {
  return readPdbLines(
      symbols, u"C:\\app\\program.exe", imageBase, 0,
      [&](const std::u16string& name) { out.files.push_back(name); },
      [&](std::uint32_t relative, std::uint32_t line) {
        out.lines.push_back({relative, line});
      });
}

TEST(lineSource, linesAreAskedUpToTheHighestAndAnswersBelowTheLineAskedAreSkipped) {
  fakeSymbols symbols;
  symbols.files = {"a.cvx", "empty.cvx", "none.cvx"};
  // Highest line with code 6; line 1 answers 2 (reported, the walk goes on at 3); 3 answers 2
  // (below: nothing); 4 answers 6.
  symbols.answers["a.cvx"] = {{0xFFFFFFF, {6, imageBase + 0x1100}},
                              {1, {2, imageBase + 0x1000}},
                              {3, {2, imageBase + 0x1000}},
                              {4, {6, imageBase + 0x1100}}};
  // A highest line of 0 leaves nothing to ask, and "none.cvx" fails its opening query. Both files
  // are still announced, though neither yields a line.
  symbols.answers["empty.cvx"] = {{0xFFFFFFF, {0, 0}}};
  reported out;
  EXPECT_TRUE(readInto(symbols, out));
  EXPECT_EQ(out.files, (std::vector<std::u16string>{u"a.cvx", u"empty.cvx", u"none.cvx"}));
  EXPECT_EQ(out.lines, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x1000, 2}, {0x1100, 6}}));
  // The first four queries belong to "a.cvx": the walk stops after 4 because its answer, 6, is
  // already the highest line. The other two files cost one query each.
  EXPECT_EQ(symbols.asked, (std::vector<std::uint32_t>{0xFFFFFFF, 1, 3, 4, 0xFFFFFFF, 0xFFFFFFF}));
  EXPECT_TRUE(symbols.unloaded);
  EXPECT_TRUE(symbols.cleanedUp);
}

TEST(lineSource, aFailedQueryEndsTheFile) {
  fakeSymbols symbols;
  symbols.files = {"a.cvx"};
  symbols.answers["a.cvx"] = {{0xFFFFFFF, {9, imageBase + 0x1200}}, {1, {1, imageBase + 0x1000}}};
  reported out;
  EXPECT_TRUE(readInto(symbols, out));
  EXPECT_EQ(out.lines.size(), 1u);
  EXPECT_EQ(symbols.asked, (std::vector<std::uint32_t>{0xFFFFFFF, 1, 2}));
}

TEST(lineSource, failingSteps) {
  struct failCase {
    const char* what;
    // A pointer to member picks the one flag to turn off, so each row fails exactly one step while
    // the others succeed.
    bool fakeSymbols::*step;
    // Unloading is expected only once the module was loaded, while cleanup is expected in every
    // row, even when initialising failed.
    bool unloads;
  } cases[] = {{"initialising", &fakeSymbols::initializes, false},
               {"loading the module", &fakeSymbols::loads, false},
               {"finding the module", &fakeSymbols::hasModule, true},
               {"enumerating the files", &fakeSymbols::enumerates, true}};
  for (const failCase& c : cases) {
    fakeSymbols symbols;
    symbols.files = {"a.cvx"};
    symbols.*c.step = false;
    reported out;
    EXPECT_FALSE(readInto(symbols, out)) << c.what;
    EXPECT_TRUE(out.files.empty()) << c.what;
    EXPECT_EQ(symbols.unloaded, c.unloads) << c.what;
    EXPECT_TRUE(symbols.cleanedUp) << c.what;
  }
}

TEST(lineSource, fileNamesAreCutAt259Characters) {
  fakeSymbols symbols;
  symbols.files = {std::string(300, 'x')};
  reported out;
  readInto(symbols, out);
  ASSERT_EQ(out.files.size(), 1u);
  EXPECT_EQ(out.files[0], std::u16string(259, u'x'));
}

} // namespace
} // namespace cvx::debug
