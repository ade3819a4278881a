// The session's provider: buffers and texts cross into the environment's memory (see
// exportedProvider.h).
#include "cvxdebug/exportedProvider.h"

#include "cvxdebug/debugHeap.h"

#include <algorithm>
#include <cstring>

namespace cvx::debug {

// Passes the session's memory operations on to the core provider, adapting only the types at the
// boundary. Plain transfers fill or read the caller's buffer, which must hold count bytes. Reads
// that return data or text instead take the core's result and place it in a block from debugHeap,
// because the local containers are gone once the method returns.
void exportedProvider::read(address at, void* buffer, std::uint32_t count) {
  memory.read(at, static_cast<std::uint8_t*>(buffer), count);
}

std::uint8_t* exportedProvider::readBinary(address at, std::uint32_t count) {
  const std::vector<std::uint8_t> bytes = memory.readBinary(at, count);
  std::uint8_t* block = heapBytes(count + 4);
  // The word before the data holds the data size plus itself: for 8 bytes it is 12, and the caller
  // gets the address 4 bytes into the block.
  const std::uint32_t sizeWord = count + 4;
  std::memcpy(block, &sizeWord, 4);
  // A short read leaves the tail as zeros instead of old heap contents, and the size word still
  // states the full count.
  std::memset(block + 4, 0, count);
  std::memcpy(block + 4, bytes.data(), std::min<std::size_t>(bytes.size(), count));
  return block + 4;
}

char16_t* exportedProvider::readWideText(address at, std::uint32_t byteLimit) {
  return heapText(memory.readWideText(at, byteLimit));
}

char* exportedProvider::readAnsiText(address at, std::uint32_t byteLimit) {
  const std::string text = memory.readAnsiText(at, byteLimit);
  auto* block = reinterpret_cast<char*>(heapBytes(static_cast<std::uint32_t>(text.size()) + 1));
  std::memcpy(block, text.data(), text.size());
  // The extra byte allocated above holds this terminator, so an empty text is still a valid
  // string.
  block[text.size()] = 0;
  return block;
}

char16_t* exportedProvider::readWideTextAnyLength(address at) {
  return heapText(memory.readWideTextAnyLength(at));
}

void exportedProvider::write(address at, const void* buffer, std::uint32_t count) {
  memory.write(at, static_cast<const std::uint8_t*>(buffer), count);
}

std::uint32_t exportedProvider::writeDword(address at, const std::uint32_t* value) {
  return memory.writeDword(at, *value);
}

void exportedProvider::readDwordInto(std::uint32_t* result, address at) {
  memory.readDwordInto(*result, at);
}

void exportedProvider::rawRead(address at, void* buffer, std::uint32_t count) {
  memory.rawRead(at, static_cast<std::uint8_t*>(buffer), count);
}

} // namespace cvx::debug
