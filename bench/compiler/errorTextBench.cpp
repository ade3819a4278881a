// Compiles a generated file with one syntax error per line, once listing the diagnostics alone and
// once with the /L:ERRORTEXT excerpt above each, and prints both times and their ratio. The
// excerpt reads each file once per display run, so the ratio stays small as the file grows.
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/log/log.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/compiler/mainEntry.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/textEncoding.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double compileSeconds(const std::string& options, const std::filesystem::path& source,
                      const std::filesystem::path& listingFile) {
  // The goal is a plain function: the command line waits for it here.
  static std::u16string commandLine;
  commandLine = cvx::platform::utf8ToUtf16("/L:STAT- /MAXE:1000000 " + options + " /LISTINGFILE:") +
                cvx::platform::compilerPath(listingFile.string()) + u" " +
                cvx::platform::compilerPath(source.string());
  // Each compilation starts from the state of a fresh process.
  cvx::compiler::messageMgr::reset();
  cvx::compiler::compilerState::reset();
  cvx::compiler::log::resetForTesting();
  cvx::compiler::main::resetForTesting();
  cvx::compiler::resetDriverForTesting();
  const auto start = Clock::now();
  cvx::compiler::RunGoal([] {
    cvx::compiler::main::commandLineCompiler(commandLine);
    return std::uint32_t{0};
  });
  return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main() {
  const int errors = 20000;
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() /
      ("cvx-bench-errortext-" + std::to_string(cvx::platform::getCurrentProcessId()));
  std::filesystem::create_directories(directory);
  const std::filesystem::path source = directory / "errors.cvx";
  {
    std::ofstream out(source, std::ios::binary);
    for (int i = 0; i < errors; ++i)
      out << "class c" << i << " predicates p : ( ) ) . end class c" << i
          << "   % filler to widen the line\n";
  }
  const double plain = compileSeconds("", source, directory / "plain.lst");
  const double excerpt = compileSeconds("/L:ERRORTEXT", source, directory / "excerpt.lst");
  std::printf("%d syntax errors in %ju bytes: listing %.3f s, with the source excerpt %.3f s (ratio %.2f)\n",
              errors, static_cast<std::uintmax_t>(std::filesystem::file_size(source)), plain, excerpt,
              excerpt / plain);
  std::filesystem::remove_all(directory);
  return 0;
}
