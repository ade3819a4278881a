// The normal form end to end: with phases 8 to 10 switched on, the log's P08 section shows the
// joined clause of each family: head arguments as argument locations, the result location bound to
// the result (directly or through the variable a call was moved into), and the input literals of
// a family's heads arranged into a case tree with a default branch.
#include "normalFormSeams.h"
#include "scratchRun.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::compiler {
namespace {

// The log's text (UTF-16LE after a byte-order mark) as ASCII, without carriage returns; the
// programs here write ASCII only.
std::string logText(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    if (bytes[i] != '\r') text += bytes[i];
  return text;
}

// The text of the last P08 section of the log.
std::string lastNormalForm(const std::string& log) {
  const std::string started = "==========   Started: P08: Normalize\n";
  const std::size_t at = log.rfind(started);
  if (at == std::string::npos) return {};
  const std::size_t end = log.find("==========   Ended:   P08: Normalize\n", at);
  return log.substr(at + started.size(),
                    end == std::string::npos ? std::string::npos : end - at - started.size());
}

TEST(NormalFormRun, EachProgramShowsItsNormalForm) {
  struct Case {
    const char* name;
    const char* source;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"a function: argument and result locations",
       "class main\npredicates\n    dbl : (integer X) -> integer.\nend class main\n\n"
       "implement main\nclauses\n    dbl(X) = X + X.\nend implement main\n",
       {"dbl(@1) = @@ :-", "location bind X to @1,", "+(X, X)", "bind @@ to "}},
      {"input literals of a family: a case tree with a default",
       "class main\npredicates\n    p : (string S) procedure (i).\n    q : () procedure ().\n"
       "    r : () procedure ().\n    s : (string S) procedure (i).\nend class main\n\n"
       "implement main\nclauses\n    p(\"a\") :- q().\n    p(\"b\") :- r().\n    p(S) :- s(S).\n"
       "    q().\n    r().\n    s(_).\nend implement main\n",
       {"case @1 of", "\"a\" -->>", "\"b\" -->>", "_ -->>"}},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          normalFormSeams seams;
          scratchRun r(seams);
          std::ofstream("t.cvx") << c.source;
          r.run(u"/L:STAT- /DIAG:LOG /LISTINGFILE:out.lst t.cvx");
          const std::string section = lastNormalForm(logText(scratchRun::read("t.diaglog")));
          bool all = true;
          for (const char* line : c.lines) all = all && section.find(line) != std::string::npos;
          if (!all) std::fprintf(stderr, "%s%s", scratchRun::read("out.lst").c_str(), section.c_str());
          std::_Exit(all ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

} // namespace
} // namespace cvx::compiler
