// Included files seen through the diagnostic log: each file of a source file is parsed and
// translated once (one syntax-tree section per file), what it declares appears in the unit's
// dump, and a later source file of the run takes a header compiled before over without parsing
// it again.
#include "cvxcRun.h"

#include <gtest/gtest.h>

namespace cvx::compiler::testing {
namespace {

struct logSection {
  std::string phase; // "P01", "P03", ...
  std::string text;  // the lines between its start and end lines
};

// The sections of the log that have something between their start and end lines, in order.
std::vector<logSection> sectionsOf(const std::string& log, const std::string& phase) {
  std::vector<logSection> sections;
  std::istringstream lines(log);
  std::string line;
  logSection* open = nullptr;
  while (std::getline(lines, line)) {
    if (line.rfind("==========   Started: ", 0) == 0) {
      sections.push_back({line.substr(22, 3), {}});
      open = &sections.back();
    } else if (line.rfind("==========   Ended:", 0) == 0) {
      open = nullptr;
    } else if (open) {
      open->text += line + "\n";
    }
  }
  std::vector<logSection> chosen;
  for (const logSection& s : sections)
    if (s.phase == phase && !s.text.empty()) chosen.push_back(s);
  return chosen;
}

std::vector<std::string> textsOf(const std::vector<logSection>& sections) {
  std::vector<std::string> texts;
  for (const logSection& s : sections) texts.push_back(s.text);
  return texts;
}

TEST(IncludeDump, AnIncludedClassIsInTheUnit) {
  const cvxcResult result =
      runCvxc({{"t.cvx", "#include \"b.cvh\"\nclass t\nend class t\n"}, {"b.cvh", "class b\nend class b\n"}},
              "-DIAG:LOG t.cvx");
  EXPECT_EQ(result.exitCode, 0) << result.diagnostics;
  EXPECT_EQ(
      textsOf(sectionsOf(result.log, "P01")),
      (std::vector<std::string>{"#include \"b.cvh\"\nclass t\nend class t\n\n", "class b\nend class b\n\n"}));
  // The dump after the last file: the main file's class and the included one.
  EXPECT_EQ(textsOf(sectionsOf(result.log, "P03")),
            (std::vector<std::string>{"class t\nend class\n\nclass b\nend class\n\n"}));
}

TEST(IncludeDump, FilesIncludedTwiceAndInACycleAreParsedOnce) {
  const cvxcResult result =
      runCvxc({{"t.cvx", "#include \"b.cvh\"\n#include \"c.cvh\"\n#include \"b.cvh\"\n"},
               {"b.cvh", "#include \"c.cvh\"\nclass b\nend class b\n"},
               {"c.cvh", "#include \"b.cvh\"\nclass c\nend class c\n"}},
              "-DIAG:LOG t.cvx");
  EXPECT_EQ(result.exitCode, 0) << result.diagnostics;
  EXPECT_EQ(result.diagnostics, "");
  EXPECT_EQ(textsOf(sectionsOf(result.log, "P01")),
            (std::vector<std::string>{"#include \"b.cvh\"\n#include \"c.cvh\"\n#include \"b.cvh\"\n",
                                      "#include \"c.cvh\"\nclass b\nend class b\n\n",
                                      "#include \"b.cvh\"\nclass c\nend class c\n\n"}));
  EXPECT_EQ(textsOf(sectionsOf(result.log, "P03")),
            (std::vector<std::string>{"class b\nend class\n\nclass c\nend class\n\n"}));
}

// a.cvx and b.cvx include one header: it is parsed and translated for a.cvx only (its #message
// is listed once), and b.cvx's unit holds its interface all the same, as a.cvx's phase 4 left it
// (supporting `object`).
TEST(IncludeDump, ALaterSourceFileTakesACompiledHeaderOver) {
  const cvxcResult result = runCvxc({{"b.cvx", "#include \"h.cvh\"\nclass b\nend class b\n"},
                                     {"a.cvx", "#include \"h.cvh\"\nclass a\nend class a\n"},
                                     {"h.cvh", "#message \"h\"\ninterface shape\nend interface shape\n"}},
                                    "-L:NO,ME -DIAG:LOG a.cvx b.cvx");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.diagnostics, "h.cvh(1,10) : information c062: #message \"h\"\n");
  EXPECT_EQ(textsOf(sectionsOf(result.log, "P01")),
            (std::vector<std::string>{"#include \"h.cvh\"\nclass a\nend class a\n\n",
                                      "#message \"h\"\ninterface shape\nend interface shape\n\n",
                                      "#include \"h.cvh\"\nclass b\nend class b\n\n"}));
  EXPECT_EQ(textsOf(sectionsOf(result.log, "P03")),
            (std::vector<std::string>{
                "interface shape\nend interface\n\nclass a\nend class\n\n",
                "interface shape\n    supports object\nend interface\n\nclass b\nend class\n\n"}));
}

} // namespace
} // namespace cvx::compiler::testing
