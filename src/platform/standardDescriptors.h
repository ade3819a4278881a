// The process's standard input, output and error as the loader's console and file services use
// them: what kind of thing each is (terminal, pipe, disk file), and reads, writes, seeks and sizes
// straight on the descriptor (no buffering here). Failures carry Windows error codes
// (lockableFile.h's winError and windowsErrorFor).
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::platform {

enum class standardDescriptor { input = 0, output = 1, error = 2 };
// Numbered as the system's file types: unknown 0, disk 1, character (a terminal) 2, pipe 3.
enum class descriptorKind : std::uint32_t { unknown = 0, disk = 1, character = 2, pipe = 3 };

descriptorKind kindOf(standardDescriptor which);

// A transfer: the bytes moved and, when it stopped early, the error code (0 otherwise).
struct descriptorTransfer {
  std::size_t count = 0;
  std::uint32_t error = 0;
};
// One read of at most `size` bytes (a terminal gives a line, a pipe what it holds); count 0 and
// no error at the end of input.
descriptorTransfer readFrom(standardDescriptor which, void* buffer, std::size_t size);
// Writes every byte unless an error stops it (a closed pipe is error 232, the pipe is closing).
descriptorTransfer writeTo(standardDescriptor which, const void* bytes, std::size_t size);
// Moves the position (origin 0 start, 1 current, 2 end); the new position or the error.
struct descriptorPosition {
  std::uint64_t position = 0;
  std::uint32_t error = 0;
};
descriptorPosition seekIn(standardDescriptor which, std::int64_t distance, int origin);
descriptorPosition sizeOf(standardDescriptor which);
// Makes written data durable where the descriptor is a disk file; 0 or the error code.
std::uint32_t syncDescriptor(standardDescriptor which);

} // namespace cvx::platform
