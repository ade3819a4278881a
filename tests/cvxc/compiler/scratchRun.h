// A compiler run in a scratch directory for the driver's tests: the directory holds a.cvx, b.cvx
// and c.cvx, the compiler's run-wide state is back at program start, and the driver runs the
// given passes (the standard ones by default) for the object's lifetime.
#pragma once

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/log/log.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/compiler/mainEntry.h"
#include "cvxc/compiler/phaseTable.h"
#include "cvxc/compiler/startUp/applicationExitCode.h"
#include "platform/process.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace cvx::compiler {

// The folder that holds every scratch directory of one test program. A death test's child is the
// same program started again: it finds the parent's folder in the environment and puts its
// directories there, since it ends without running destructors. The process that made the folder
// removes it, with whatever its children left, when it ends; a copy of that process made by fork
// (a case's copy of the case server, a death test's child of the fast style) may end through
// exit() while others still work in the folder, and leaves it alone.
class scratchRoot {
public:
  scratchRoot() {
    namespace fs = std::filesystem;
    if (const char* inherited = std::getenv(variable)) {
      path_ = inherited;
      return;
    }
    owner_ = platform::getCurrentProcessId();
    path_ = fs::temp_directory_path() / ("cvxc-driver-" + std::to_string(owner_));
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    fs::create_directories(path_);
    ::setenv(variable, path_.c_str(), 1);
  }
  ~scratchRoot() {
    if (owner_ != platform::getCurrentProcessId()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  scratchRoot(const scratchRoot&) = delete;
  scratchRoot& operator=(const scratchRoot&) = delete;
  const std::filesystem::path& path() const { return path_; }

private:
  static constexpr const char* variable = "CVXC_DRIVER_TEST_SCRATCH";
  std::filesystem::path path_;
  std::uint32_t owner_ = 0; // the process that made the folder; 0 when it was inherited
};

// Made when the test program starts, before any death test starts a child.
inline scratchRoot theScratchRoot;

class scratchRun {
public:
  explicit scratchRun(const compilerPasses& passes = standardPasses()) {
    namespace fs = std::filesystem;
    static int serial = 0;
    directory_ = theScratchRoot.path() /
                 (std::to_string(platform::getCurrentProcessId()) + "-" + std::to_string(++serial));
    // A death test's child ends without running the destructor, so a directory of an earlier
    // child with the same number may still be there: start from an empty one.
    fs::remove_all(directory_);
    fs::create_directories(directory_ / "obj");
    previous_ = fs::current_path();
    fs::current_path(directory_);
    for (const char* name : {"a.cvx", "b.cvx", "c.cvx"}) std::ofstream(name) << "class x\nend class x\n";
    messageMgr::reset();
    compilerState::reset();
    log::resetForTesting();
    main::resetForTesting();
    resetDriverForTesting();
    passesInUse() = passes;
  }
  ~scratchRun() {
    passesInUse() = standardPasses();
    log::resetForTesting();
    main::resetForTesting();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }
  scratchRun(const scratchRun&) = delete;
  scratchRun& operator=(const scratchRun&) = delete;

  // Runs the compiler over the command line; returns the exit code it handed over.
  std::uint32_t run(std::u16string_view commandLine) {
    main::commandLineCompiler(commandLine);
    return GetApplicationExitCode();
  }
  static std::string read(const char* name) {
    std::ifstream file(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  // The diagnostic lines of a listing file (errors, warnings and their see-also lines).
  static std::vector<std::string> diagnostics(const char* listing) {
    std::vector<std::string> lines;
    std::ifstream file(listing);
    for (std::string line; std::getline(file, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find(" : ") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

private:
  std::filesystem::path directory_, previous_;
};

} // namespace cvx::compiler
