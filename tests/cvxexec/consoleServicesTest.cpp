// The loader's console services, called as an image calls them, over the standard input and
// output put on a pipe, a file or a terminal for the test: UTF-16 text written as the UTF-8 bytes
// worked out by hand (a surrogate pair split between two writes stays one character), lines read
// one at a time with their ends and then 0 characters, console modes that only a terminal has,
// and a table of bad calls with the system's failure values and last errors.
#include "cvxexec/commandLine.h"
#include "systemServiceCalls.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>

namespace cvx::exec {
namespace consoleServicesTest {

using namespace serviceCalls;

// Puts `replacement` on the standard descriptor `which` while it lives.
class redirected {
public:
  redirected(int which, int replacement) : which_(which), saved_(::dup(which)) {
    ::dup2(replacement, which);
    ::close(replacement);
  }
  ~redirected() {
    ::dup2(saved_, which_);
    ::close(saved_);
  }

private:
  int which_, saved_;
};

// Feeds `bytes` to the standard input through a pipe that is closed after them.
int pipeHolding(const std::string& bytes) {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  if (::write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return -1;
  ::close(ends[1]);
  return ends[0];
}

getStdHandleFn getStdHandle = service<getStdHandleFn>("GetStdHandle");
transferFn writeConsole = service<transferFn>("WriteConsoleW");
transferFn readConsole = service<transferFn>("ReadConsoleW");
transferFn readFile = service<transferFn>("ReadFile");
consoleModeFn getConsoleMode = service<consoleModeFn>("GetConsoleMode");
setConsoleModeFn setConsoleMode = service<setConsoleModeFn>("SetConsoleMode");

// Reads lines with a buffer of `size` characters until 0 characters come.
std::vector<std::u16string> readLines(u32 size) {
  std::vector<std::u16string> lines;
  std::u16string buffer(size, u'\0');
  for (int guard = 0; guard < 20; ++guard) {
    u32 count = 99;
    EXPECT_EQ(readConsole(getStdHandle(stdInput), buffer.data(), size, &count, nullptr), 1u);
    if (count == 0) break;
    lines.push_back(buffer.substr(0, count));
  }
  return lines;
}

TEST(ConsoleServicesTest, WrittenTextReachesThePipeAsUtf8) {
  std::string path =
      std::filesystem::temp_directory_path() / ("cvxexec-console-" + std::to_string(::getpid()));
  {
    redirected output(1, ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600));
    u32 handle = getStdHandle(stdOutput);
    u32 count = 0;
    // h, e acute, euro, then G clef (a surrogate pair) cut between its halves, a lone low half.
    const char16_t first[] = u"h\u00e9\u20ac\xD834";
    const char16_t second[] = u"\xDD1E\n\xDC00";
    EXPECT_EQ(writeConsole(handle, const_cast<char16_t*>(first), 4, &count, nullptr), 1u);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(writeConsole(handle, const_cast<char16_t*>(second), 3, nullptr, nullptr), 1u);
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove(path);
  EXPECT_EQ(bytes, "h\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\n\xEF\xBF\xBD");
}

TEST(ConsoleServicesTest, LinesAreReadWithTheirEndsThenNothing) {
  const std::string input = "ab\r\nc\xC3\xA9\n\xF0\x9D\x84\x9Etail";
  {
    redirected in(0, pipeHolding(input));
    EXPECT_EQ(readLines(16), (std::vector<std::u16string>{u"ab\r\n", u"c\u00e9\n", u"\xD834\xDD1Etail"}));
  }
  {
    // A line longer than the buffer comes in pieces; the next line starts a new read.
    redirected in(0, pipeHolding(input));
    EXPECT_EQ(readLines(3),
              (std::vector<std::u16string>{u"ab\r", u"\n", u"c\u00e9\n", u"\xD834\xDD1Et", u"ail"}));
  }
  {
    // ReadFile after a console read gets the bytes that read did not give out.
    redirected in(0, pipeHolding(input));
    char16_t two[2];
    u32 count = 0;
    EXPECT_EQ(readConsole(getStdHandle(stdInput), two, 2, &count, nullptr), 1u);
    char rest[32];
    EXPECT_EQ(readFile(getStdHandle(stdInput), rest, sizeof rest, &count, nullptr), 1u);
    EXPECT_EQ(std::string(rest, count), input.substr(2));
    EXPECT_EQ(readFile(getStdHandle(stdInput), rest, sizeof rest, &count, nullptr), 1u);
    EXPECT_EQ(count, 0u);
  }
}

TEST(ConsoleServicesTest, OnlyATerminalHasConsoleModes) {
  int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  u32 mode = 0;
  {
    redirected in(0, ::open(::ptsname(terminal), O_RDWR | O_NOCTTY));
    u32 handle = getStdHandle(stdInput);
    EXPECT_EQ(getConsoleMode(handle, &mode), 1u);
    EXPECT_EQ(mode, 7u); // processed, line and echoed input
    EXPECT_EQ(setConsoleMode(handle, 0x1), 1u);
    EXPECT_EQ(getConsoleMode(handle, &mode), 1u);
    EXPECT_EQ(mode, 1u);
    EXPECT_EQ(setConsoleMode(handle, 7), 1u);
    struct Case {
      const char* what;
      std::function<u32()> call;
      u32 lastError;
    };
    const Case cases[] = {
        {"get: null mode", [&] { return getConsoleMode(handle, nullptr); }, invalidParameter},
        {"get: unmapped mode", [&] { return getConsoleMode(handle, reinterpret_cast<u32*>(0x10)); },
         noAccess},
        {"set: unknown bits", [&] { return setConsoleMode(handle, 0x400); }, invalidParameter},
    };
    for (const Case& c : cases) {
      setLastError(untouched);
      EXPECT_EQ(c.call(), 0u) << c.what;
      EXPECT_EQ(lastError(), c.lastError) << c.what;
    }
  }
  ::close(terminal);
  redirected in(0, pipeHolding(""));
  setLastError(untouched);
  EXPECT_EQ(getConsoleMode(getStdHandle(stdInput), &mode), 0u);
  EXPECT_EQ(lastError(), invalidHandle);
}

TEST(ConsoleServicesTest, BadCallsFailAsTheSystemDoes) {
  redirected in(0, pipeHolding("line\n"));
  u32 input = getStdHandle(stdInput), output = getStdHandle(stdOutput);
  char16_t buffer[8];
  u32 count = 0;
  u32* unmapped = reinterpret_cast<u32*>(0x10);
  auto oneArgument = [](const char* name) { return service<oneArgumentFn>(name); };
  struct Case {
    const char* what;
    std::function<u32()> call;
    u32 result, lastError;
  };
  const Case cases[] = {
      {"std: -9", [&] { return getStdHandle(static_cast<u32>(-9)); }, invalidHandleValue, invalidHandle},
      {"std: -13", [&] { return getStdHandle(static_cast<u32>(-13)); }, invalidHandleValue, invalidHandle},
      {"std: 0", [&] { return getStdHandle(0); }, invalidHandleValue, invalidHandle},
      {"write: bad handle", [&] { return writeConsole(0x7777, buffer, 1, &count, nullptr); }, 0,
       invalidHandle},
      {"write: null text", [&] { return writeConsole(output, nullptr, 3, &count, nullptr); }, 0, noAccess},
      {"write: huge count", [&] { return writeConsole(output, buffer, 0x80000000u, &count, nullptr); }, 0,
       noAccess},
      {"write: unmapped count", [&] { return writeConsole(output, buffer, 1, unmapped, nullptr); }, 0,
       noAccess},
      {"write: to the input", [&] { return writeConsole(input, buffer, 1, &count, nullptr); }, 0,
       accessDenied},
      {"read: bad handle", [&] { return readConsole(0, buffer, 8, &count, nullptr); }, 0, invalidHandle},
      {"read: no count", [&] { return readConsole(input, buffer, 8, nullptr, nullptr); }, 0,
       invalidParameter},
      {"read: null buffer", [&] { return readConsole(input, nullptr, 8, &count, nullptr); }, 0, noAccess},
      {"read: huge count", [&] { return readConsole(input, buffer, 0x40000000u, &count, nullptr); }, 0,
       noAccess},
      {"read: read-only buffer",
       [&] { return readConsole(input, const_cast<char16_t*>(u"constant"), 4, &count, nullptr); }, 0,
       noAccess},
      {"read: from the output", [&] { return readConsole(output, buffer, 8, &count, nullptr); }, 0,
       accessDenied},
      {"code page: 437", [&] { return oneArgument("SetConsoleOutputCP")(437); }, 0, invalidParameter},
      {"code page: 65001", [&] { return oneArgument("SetConsoleOutputCP")(65001); }, 1, untouched},
      {"code page asked", [&] { return service<noArgumentFn>("GetConsoleOutputCP")(); }, 65001, untouched},
  };
  for (const Case& c : cases) {
    setLastError(untouched);
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(lastError(), c.lastError) << c.what;
  }
}

TEST(ConsoleServicesTest, TheCommandLineIsTheImagesAndTheLastErrorTheThreads) {
  setImageCommandLine(u"prog.exe \"a b\"");
  EXPECT_EQ(std::u16string(service<commandLineFn>("GetCommandLineW")()), u"prog.exe \"a b\"");
  setLastError(31);
  EXPECT_EQ(lastError(), 31u);
}

} // namespace consoleServicesTest
} // namespace cvx::exec
