// The texts of a main source file's syntax trees go at the file's end only where nothing of the
// run reads them: what an included file declares (names written with capitals, string literals)
// is taken over by later files of the run and read by their compile.
#include "scratchRun.h"

#include <gtest/gtest.h>
#include <string>

namespace cvx::compiler {
namespace {

constexpr const char* sharedHeader = R"(class shared
  constants
    greeting : string = "Greetings from the Shared Header".
  domains
    shape = circle(integer Radius); square(integer Side).
  predicates
    area : (shape Shape) -> integer.
end class shared
)";

std::string userSource(const std::string& name) {
  return "#include \"shared.cvh\"\nclass " + name + "\n  predicates\n    run : () -> string.\nend class " +
         name + "\n\nimplement " + name + "\n  clauses\n    run() = shared::greeting.\nend implement " +
         name + "\n";
}

constexpr const char* greeting = "Greetings from the Shared Header";

// Which of the files' objects hold the header's string literal, in a run over all of them.
std::string objectsWithTheGreeting(std::initializer_list<const char*> files) {
  scratchRun run;
  std::ofstream("shared.cvh") << sharedHeader;
  std::u16string commandLine = u"/L:STAT- /LISTINGFILE:out.lst";
  for (const char* file : files) {
    std::ofstream(std::string(file) + ".cvx") << userSource(file);
    commandLine += u" " + std::u16string(file, file + std::char_traits<char>::length(file)) + u".cvx";
  }
  const std::uint32_t exitCode = run.run(commandLine);
  EXPECT_EQ(exitCode, 0u) << scratchRun::read("out.lst");
  std::string holding;
  for (const char* file : files)
    if (scratchRun::read((std::string(file) + ".obj").c_str()).find(greeting) != std::string::npos)
      holding += std::string(file) + " ";
  return holding;
}

// The second and third files take the header's class over from the first, which read the header.
TEST(FileTexts, ALaterFileReadsTheTextsOfWhatAnEarlierFileIncluded) {
  EXPECT_EQ(objectsWithTheGreeting({"first", "second", "third"}), "first second third ");
}

} // namespace
} // namespace cvx::compiler
