// Programs compiled from source through every phase, in-process: each program of
// tests/programs/run (a case each) compiles without a diagnostic and writes its object file, in which the
// goal is defined, with the default options and with the diagnostic log on (which adds the internal
// check of the tree). With CVX_GENERATION_OUTPUT set, the default objects are also left there: the
// i386 tree's generation_source_programs links and runs them, compiled by cvxc.
#include "../y2eTranslatorRun/programCases.h"
#include "scratchRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace cvx::compiler {
namespace {

std::string shellOutput(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}

class generatedProgram : public testing::programCase {};

// The option sets every program compiles with; the objects of the first are the ones kept.
struct optionSet {
  const char* options;
  bool keepObject;
};
constexpr optionSet optionSets[] = {
    {"", true},
    {"/DEBUG:FULL /DIAG:LOG ", false},
};

TEST_P(generatedProgram, compilesToAnObjectWithItsGoal) {
  namespace fs = std::filesystem;
  const char* keep = std::getenv("CVX_GENERATION_OUTPUT");
  const fs::path source = GetParam();
  const std::string name = source.stem().string();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const optionSet& set : optionSets) {
    SCOPED_TRACE(set.options);
    // Each compilation in a process of its own: a compiler run leaves run-wide state behind.
    EXPECT_EXIT(
        {
          scratchRun r;
          fs::copy_file(source, name + ".cvx");
          // The include files of the system's libraries are on the include path, as for every program.
          std::u16string command = u"/L:STAT- /LISTINGFILE:out.lst /Include:" CVX_SYSTEM_INCLUDE u" ";
          for (const char* c = set.options; *c; ++c) command += char16_t(*c);
          for (char c : name) command += char16_t(c);
          command += u".cvx";
          const std::uint32_t code = r.run(command);
          const std::string symbols = shellOutput("i686-w64-mingw32-objdump -t " + name + ".obj 2>&1");
          // Defined in a section (not 0, undefined) as a function (type 0x20), external.
          const bool goal = std::regex_search(
              symbols,
              std::regex(
                  R"(\(sec +[1-9][0-9]*\)\(fl 0x00\)\(ty   20\)\(scl   2\) \(nx 1\) 0x[0-9a-f]{8} _RAVAVE_Goal\n)"));
          if (code != 0 || !goal) {
            std::fprintf(stderr, "exit code %u\n%s%s", code, scratchRun::read("out.lst").c_str(),
                         symbols.c_str());
            std::_Exit(1);
          }
          if (keep && set.keepObject)
            fs::copy_file(name + ".obj", fs::path(keep) / (name + ".obj"),
                          fs::copy_options::overwrite_existing);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

INSTANTIATE_TEST_SUITE_P(generatedPrograms, generatedProgram, testing::programsIn(CVX_RUN_PROGRAMS),
                         testing::programCaseName);

} // namespace
} // namespace cvx::compiler
