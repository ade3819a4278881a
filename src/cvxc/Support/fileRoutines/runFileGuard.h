// Keeps the files a run reads apart from the files it writes, by file identity (device and inode,
// so links and other spellings of one file count as that file): an output file (listing,
// diagnostic log, development-environment listing, statistics, memory profile, crash dump, object
// and debug-information files) that reaches a source file of the run is refused before it is
// opened, so the source is never emptied; a source read later that reaches a file the run writes
// is refused too.
#pragma once

#include "cvxc/Support/compilerOptions/compilerOptions.h"

#include <string_view>

namespace cvx::compiler::fileRoutines {

// Starts the run with no source and no output file known (called by fileRoutines::init).
void forgetRunFiles();
// Records the source files the options name, each also under the name its redirection reads, and
// the command files their parameters were read from.
void noteSourceFiles(const compilerOptions& options);
// What an output file of the run is for. One file serves one purpose: two outputs written into
// one file would corrupt each other (a listing inside the UTF-16 diagnostic log).
enum class outputPurpose {
  listing,
  diagnosticLog,
  developmentListing,
  statistics,
  memoryProfile,
  crashDump,
  objectOrDebug
};
// Raises platform::fileError (operation "Open") when the output name reaches a source file or a
// command file of the run, or a file the run already writes for another purpose (devices such as /dev/null
// excepted); otherwise records it as an output of the run.
void claimOutputFile(std::u16string_view name, outputPurpose purpose);
// Raises platform::fileError (operation "Open") when the source name reaches a file the run
// writes; otherwise records it as a source of the run.
void claimSourceFile(std::u16string_view name);

} // namespace cvx::compiler::fileRoutines
