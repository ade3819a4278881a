// libFuzzer entry over the compiler's front end: the input is a source file, compiled in this
// process with phases 1 to 3 (reading and parsing, the syntax checks, the translation into the
// compilation unit with its conditional blocks); the later phases are left out of the pass
// table. Every run must end with exit code 0 or 1 (diagnostics), within the time libFuzzer allows.
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/log/log.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/compiler/mainEntry.h"
#include "cvxc/compiler/phaseTable.h"
#include "cvxc/compiler/startUp/applicationExitCode.h"
#include "platform/process.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace cvx::compiler {
namespace {

// The compiler's own passes with phases 4 to 16 left out.
compilerPasses frontEndPasses() {
  compilerPasses passes = standardPasses();
  for (PhaseNumber number = 4; number <= 16; ++number)
    passes.phase(number).run = [](const phaseServices&, bool) {};
  return passes;
}

} // namespace
} // namespace cvx::compiler

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cvx::compiler;
  static const compilerPasses frontEnd = frontEndPasses();
  namespace fs = std::filesystem;
  static const fs::path directory = [] {
    fs::path d =
        fs::temp_directory_path() / ("cvxc-fuzz-" + std::to_string(cvx::platform::getCurrentProcessId()));
    fs::create_directories(d / "obj");
    // The listing goes to the console: thrown away.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return d;
  }();
  static const std::u16string commandLine =
      u"/OBJECTDIR:" + (directory / "obj").u16string() + u" " + (directory / "a.cvx").u16string();
  std::ofstream(directory / "a.cvx", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  messageMgr::reset();
  compilerState::reset();
  log::resetForTesting();
  main::resetForTesting();
  resetDriverForTesting();
  passesInUse() = frontEnd;
  main::commandLineCompiler(commandLine);
  if (GetApplicationExitCode() > 1) std::abort();
  return 0;
}
