// Process-level services over POSIX, named after what the libraries need of the original
// platform: the debugger output, the thread's last system error,
// the performance counter, ending the process, simple file writes and the error console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cvx::platform {

// Stand-in for the debugger output: the text goes to the standard error.
void debugOutput(std::string_view text);

// The calling thread's last system error code (errno) and its setter.
std::uint32_t lastSystemError();
void setLastSystemError(std::uint32_t code);
// The system's message text for an error code; empty when it has none.
std::u16string systemErrorText(std::uint32_t code);

// A monotonic counter in nanoseconds.
std::uint64_t performanceCounter();

[[noreturn]] void exitProcess(unsigned code);

// Opens the file for appending, writes the bytes and closes it; false when it cannot be opened.
bool appendToFile(const char* fileName, std::string_view bytes);

// Binary output files: create (truncating an existing file), write all bytes, close.
// Failures leave lastSystemError() set.
int createOutputFile(std::u16string_view fileName);
bool writeOutputFile(int handle, const void* bytes, std::size_t size);
bool closeOutputFile(int handle);

// Writes the text to the standard error, in light red when it is a terminal. False when the
// standard error is not usable.
bool writeErrorConsole(std::u16string_view text, bool lightRed);

} // namespace cvx::platform
