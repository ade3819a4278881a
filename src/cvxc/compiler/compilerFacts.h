// The run state of the compiler driver: the facts that the per-file driver, the phase runner's
// context and the phase steps share. One copy per process, used from the main thread only.
#pragma once

#include "cvxc/Support/compactHashMap.h"
#include "cvxc/Support/inputSourceFile/inputSourceFile.h"
#include "cvxc/Support/message/message.h"
#include "cvxc/compiler/phaseRunner.h"
#include "cvxc/compiler/phaseTable.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cvx::compiler {

struct compilerFacts {
  // The file whose phases run now (the source file or an included file), and its name as written
  // on the command line or in the including file.
  std::u16string currentSourceName;
  std::u16string currentSourceNameOrigin;
  // Unset (no value) until assigned; a set tree may still be null when the parser produced none.
  std::optional<SyntaxTree*> syntaxTree;
  // The compilation unit; lives from the first translation to the end of the run.
  std::optional<CompilationUnit*> semanticTree;
  bool y2eTranslationStarted = false;
  // The highest severity of the run before the current source file.
  message::severity savedMaximalSeverity = message::severity::information;
  // Line statistics.
  std::optional<std::chrono::steady_clock::time_point> startTime0;
  std::optional<std::chrono::steady_clock::time_point> startTime;
  std::uint32_t startLines = 0;
  // The current main source file's place in the options' list of source files (none for a file
  // compiled by a name of its own).
  std::optional<std::uint32_t> mainSourcePosition;
  // Every source object that phase 1 made: cursors and recorded diagnostics refer to them for the
  // rest of the run. A main source file read under its listed name keeps only its place in the
  // list (16 bytes, in place); the others keep their names.
  std::deque<listedSourceFile> listedSourceFiles;
  std::deque<std::unique_ptr<inputSourceFile>> sourceFiles;
  // The time stamp of every file that phase 1 read, the first one read under each name before
  // redirection, keyed by the hash of that name (std::hash; a run of n names shares one hash with
  // a chance of about n*n / 2^65), so that the run keeps no copy of the names; and the compiler's
  // build fingerprint once computed.
  compactHashMap<std::size_t, std::uint64_t, numberKeyHash> fileTimeStamps;
  std::optional<std::uint32_t> compactFingerprint;
  // Phase 12's step began phase 13's work in its own walk; phase 13's step finishes it.
  bool lastCallMarkingBegun = false;
  // Phase 16 coded implementations one at a time; the closing step of the phase finishes the file.
  bool implementationsCodedAlone = false;
};

compilerFacts& facts();
// The passes the driver runs: the standard ones, unless a test has replaced entries or services.
compilerPasses& passesInUse();
// The runner over the passes in use, bound to the driver's context.
PhaseRunner& phaseRunner();

// Back to the state at program start: facts, the standard passes, runner flags, listing, timer.
// For tests.
void resetDriverForTesting();

} // namespace cvx::compiler
