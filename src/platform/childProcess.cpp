// Child programs over posix_spawn and waitpid.
#include "childProcess.h"

#include "textEncoding.h"

#include <cerrno>
#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace cvx::platform {

std::vector<std::u16string> splitArgumentText(std::u16string_view text) {
  std::vector<std::u16string> words;
  std::u16string word;
  bool inWord = false, quoted = false;
  for (const char16_t c : text) {
    if (c == u'"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == u' ' || c == u'\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::optional<std::int32_t> startChildProcess(std::u16string_view program, std::u16string_view arguments) {
  std::vector<std::string> words = {hostBytesFromUtf16(program)};
  for (const std::u16string& argument : splitArgumentText(arguments))
    words.push_back(hostBytesFromUtf16(argument));
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Asked first: a failed exec inside the spawn is not reported on every host (the emulator
  // reports it as a child ending with 127).
  if (access(words[0].c_str(), X_OK) != 0) return std::nullopt;
  pid_t child = 0;
  // The program is run directly (no shell), so the argument text cannot change what is run.
  if (posix_spawn(&child, words[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
  return static_cast<std::int32_t>(child);
}

std::optional<std::int32_t> childProcessExitCode(std::int32_t process, std::uint32_t waitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(process, &status, WNOHANG);
    if (ended == process) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    if (ended < 0 && errno != EINTR) return -1; // not our child (already reaped): it has ended
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

} // namespace cvx::platform
