// Compiles the sources s0.cvx ... s<N-1>.cvx of the current folder in one run of the compiler, in
// this process, from the state of a fresh process: what the benchmarks over many sources measure.
#pragma once

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/log/log.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/compiler/mainEntry.h"
#include "platform/process.h"
#include "platform/textEncoding.h"

#include <cstdint>
#include <string>

namespace cvx::bench {

inline void compileSourcesInOneRun(int sources) {
  // The goal is a plain function: the command line waits for it here.
  static std::u16string commandLine;
  std::string line = "/L:STAT- /LISTINGFILE:run.lst";
  for (int i = 0; i < sources; ++i) line += " s" + std::to_string(i) + ".cvx";
  commandLine = cvx::platform::utf8ToUtf16(line);
  cvx::compiler::messageMgr::reset();
  cvx::compiler::compilerState::reset();
  cvx::compiler::log::resetForTesting();
  cvx::compiler::main::resetForTesting();
  cvx::compiler::resetDriverForTesting();
  cvx::compiler::RunGoal([] {
    cvx::compiler::main::commandLineCompiler(commandLine);
    return std::uint32_t{0};
  });
}

} // namespace cvx::bench
