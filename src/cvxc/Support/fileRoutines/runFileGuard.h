// Keeps the files a run reads apart from the files it writes, by file identity (device and inode,
// so links and other spellings of one file count as that file): an output file (listing,
// diagnostic log, development-environment listing, statistics, memory profile, crash dump, object
// and debug-information files) that reaches a source file of the run is refused before it is
// opened, so the source is never emptied; a source read later that reaches a file the run writes
// is refused too.
#pragma once

#include "cvxc/Support/compilerOptions/compilerOptions.h"

#include <cstdint>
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
// No owner: see claimOwnedOutputFile.
inline constexpr std::uint32_t noOwner = ~std::uint32_t{0};
// Claims an object or debug-information file as claimOutputFile does (raising the same errors),
// for an owner: a number the caller gives each source file that claims outputs. Returns the owner
// the first claim of this lower-case full name was made for (`owner` itself when this is the first).
std::uint32_t claimOwnedOutputFile(std::u16string_view name, std::uint32_t owner);
// Raises platform::fileError (operation "Open") when the source name reaches a file the run
// writes; otherwise records it as a source of the run.
void claimSourceFile(std::u16string_view name);

} // namespace cvx::compiler::fileRoutines
