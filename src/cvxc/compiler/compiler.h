// The per-file compile driver and its output channels: compile1Source compiles one source file
// of the run with everything it includes; the listing receives the usage text, the "Compiling
// file" lines, statistics and diagnostics; the cost-centre timer and the diagnostic log are
// switched on around each file as the options ask.
#pragma once

#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "platform/textOutput.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvx::compiler {

// Compiles one source file: FileName as written on the command line, at `listPosition` in the
// options' list of source files when it is named there.
void compile1Source(const std::u16string& fileName, std::optional<std::uint32_t> listPosition = std::nullopt);

// The listing: the console from init on, or the file that the options name.
void init();
platform::textOutput& listing();
// Applies the listing options after the command line has been read. A listing file that cannot
// be created is reported as fileerror ("Open"); the listing stays the console.
void maybeResetListing(const compilerOptions& options);
// Flushes and closes the listing; safe to call on every path, more than once.
void close();

// The cost-centre timer and the memory profile, as the options ask.
void profileInit(const compilerOptions& options);
void profileTimeStart(std::u16string_view name);
void profileTimeStop(std::u16string_view name);
// Writes the statistics table or the statistics file at the end of the run. A statistics file
// that cannot be written raises after its retries.
void printProfile();

// Opens the diagnostic log for the current source file when the options ask; stops it.
void logOn();
void logOff();

} // namespace cvx::compiler
