// Tests that the console writes UTF-8 and colours error severities only on a terminal: standard
// error is pointed at a pipe, then at a pseudo-terminal, and the display is run over it.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

namespace cvx::compiler::messageMgr {
namespace {

// Points standard error at another descriptor for the lifetime of the object.
class redirectedStandardError {
public:
  explicit redirectedStandardError(int fd) : saved_(::dup(STDERR_FILENO)) { ::dup2(fd, STDERR_FILENO); }
  ~redirectedStandardError() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }

private:
  int saved_;
};

std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

std::string displayOneErrorTo(int fd) {
  redirectedStandardError redirect(fd);
  platform::consoleOutput console(platform::standardStream::error);
  reset();
  errorAndContinueWithoutCursor(message::filenotfound(u"\u00e9.cvx"));
  displayMessagesAndClear(console);
  reset();
  return console.isTerminal() ? "terminal:" : "pipe:";
}

TEST(ConsoleColour, PipeGetsPlainUtf8) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string kind = displayOneErrorTo(fds[1]);
  ::close(fds[1]);
  EXPECT_EQ(kind + drain(fds[0]), "pipe:error c100: The file '\xC3\xA9.cvx' is not found\n");
  ::close(fds[0]);
}

TEST(ConsoleColour, TerminalGetsRedSeverity) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    GTEST_SKIP() << "no pseudo-terminals here";
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  const std::string kind = displayOneErrorTo(slave);
  ::close(slave);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  std::string text = drain(master);
  ::close(master);
  // The terminal turns line feeds into CR LF on output.
  EXPECT_EQ(kind + text, "terminal:\x1b[91merror c100: \x1b[0mThe file '\xC3\xA9.cvx' is not found\r\n");
}

} // namespace
} // namespace cvx::compiler::messageMgr
