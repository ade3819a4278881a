// The running process: its identifier, yielding the rest of its time slice, handing the process
// over to another program, and running work in a copy of the process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvx::platform {

std::uint32_t getCurrentProcessId();
// Gives up the rest of the time slice (a Sleep of 0 milliseconds).
void yieldTimeSlice();
// Replaces the running program by `arguments[0]` (looked for on PATH when it names no folder),
// given `arguments`, in this process: open files stay open. Returns only when it cannot be
// started, with the reason.
std::string replaceProgram(const std::vector<std::string>& arguments);
// Runs `work` in a copy of this process made as it stands (memory, open files, the state of every
// library), with the copy's standard output and standard error written to the two files (created
// or emptied), and waits for it. The copy ends with what `work` returns, through the ordinary end
// of a program (buffered output written, exit handlers run). Returns the copy's exit code (ended by
// a signal: 128 + the signal), or nothing when no copy could be made; the reason is in errno.
std::optional<int> runInProcessCopy(int (*work)(void*), void* context, const char* outputFile,
                                    const char* errorFile);

} // namespace cvx::platform
