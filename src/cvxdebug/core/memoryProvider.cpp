// The memory provider's reads, texts and breakpoints (see memoryProvider.h).
#include "cvxdebug/core/memoryProvider.h"

#include <cstring>

namespace cvx::debug {

namespace {
// Moves bytes between the debugger and the debuggee while hiding planted breakpoints. Typed and
// text reads go through read, which puts the saved bytes back over the breakpoint bytes, while
// rawRead shows memory as it is. Each transfer overwrites state, so its outcome must be checked
// before the next one. The breakpoint functions keep the map of saved bytes that read depends on.
constexpr std::uint8_t breakpointByte = 0xCC;
// Chunks of the any-length wide text read.
constexpr std::uint32_t wideChunkBytes = 2048;
} // namespace

void memoryProvider::rawRead(std::uint32_t address, std::uint8_t* out, std::size_t count) {
  state = raw.rawRead(address, out, count);
}

void memoryProvider::write(std::uint32_t address, const std::uint8_t* in, std::size_t count) {
  state = raw.rawWrite(address, in, count);
}

void memoryProvider::read(std::uint32_t address, std::uint8_t* out, std::size_t count) {
  rawRead(address, out, count);
  // Computed in 64 bits, so a range reaching the top of the address space does not wrap to a small
  // end.
  std::uint64_t end = std::uint64_t{address} + count;
  // Only a byte that still holds CC is replaced; if the program has since overwritten the
  // breakpoint, its new byte is shown. With 55 saved for 1002, a read of four bytes at 1000
  // changes out[2] from CC to 55.
  for (auto it = breakpoints.lower_bound(address); it != breakpoints.end() && it->first < end; ++it)
    if (out[it->first - address] == breakpointByte) out[it->first - address] = it->second;
}

std::uint8_t memoryProvider::readByte(std::uint32_t address) {
  std::uint8_t value = 0;
  read(address, &value, 1);
  return ok() ? value : 0;
}

std::uint16_t memoryProvider::readWord(std::uint32_t address) {
  std::uint8_t bytes[2] = {};
  read(address, bytes, 2);
  return ok() ? static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8) : 0;
}

std::uint32_t memoryProvider::readDword(std::uint32_t address) {
  std::uint8_t b[4] = {};
  read(address, b, 4);
  return ok() ? (b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24) : 0;
}

double memoryProvider::readReal(std::uint32_t address) {
  std::uint8_t b[8] = {};
  read(address, b, 8);
  double value;
  std::memcpy(&value, b, 8); // the target and both hosts are little-endian IEEE machines
  // The value is returned without a look at the status, unlike in the integer reads, so callers
  // check it themselves.
  return value;
}

std::vector<std::uint8_t> memoryProvider::readBinary(std::uint32_t address, std::uint32_t n) {
  std::vector<std::uint8_t> data(n);
  // A length of zero makes no transfer and leaves the earlier status standing.
  if (n) read(address, data.data(), n);
  return data;
}

// Looks at whole characters only: 41 00 00 00 ends at index 1, while two zero bytes straddling a
// pair do not count. bytes must hold at least twice characters.
std::size_t memoryProvider::terminatorIn(const std::vector<std::uint8_t>& bytes, std::size_t characters) {
  for (std::size_t i = 0; i < characters; ++i)
    if (bytes[2 * i] == 0 && bytes[2 * i + 1] == 0) return i;
  return std::u16string::npos;
}

std::u16string memoryProvider::readWideText(std::uint32_t address, std::uint32_t byteLimit) {
  if (byteLimit == useTextLimit) byteLimit = limit;
  std::uint32_t readableBytes = readableLength(address, byteLimit);
  if (readableBytes == 0) {
    // No transfer takes place on this path, so the status has to be set by hand.
    state = transferStatus::nothingReadable;
    return {};
  }
  std::vector<std::uint8_t> scratch(readableBytes);
  read(address, scratch.data(), readableBytes);
  std::size_t length = terminatorIn(scratch, readableBytes / 2);
  if (length == std::u16string::npos) {
    // The limit only sizes the first attempt: the terminator lies further on.
    readableBytes = readableLength(address, wideTextRetryLimit);
    scratch.assign(readableBytes, 0);
    read(address, scratch.data(), readableBytes);
    length = terminatorIn(scratch, readableBytes / 2);
    // Still no terminator: everything readable becomes the text, less an odd last byte.
    if (length == std::u16string::npos) length = readableBytes / 2;
  }
  std::u16string text(length, u'\0');
  for (std::size_t i = 0; i < length; ++i)
    text[i] = static_cast<char16_t>(scratch[2 * i] | scratch[2 * i + 1] << 8);
  return text;
}

std::string memoryProvider::readAnsiText(std::uint32_t address, std::uint32_t byteLimit) {
  if (byteLimit == useTextLimit) byteLimit = limit;
  std::uint32_t readableBytes = readableLength(address, byteLimit);
  std::string text(readableBytes, '\0');
  read(address, reinterpret_cast<std::uint8_t*>(text.data()), readableBytes);
  // There is no second attempt as in readWideText: a text without a zero within the limit is
  // returned cut.
  if (std::size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}

std::u16string memoryProvider::readWideTextAnyLength(std::uint32_t address) {
  std::u16string text;
  std::vector<std::uint8_t> chunk;
  // The 64-bit position lets the loop end beyond the last address instead of wrapping to 0. The
  // chunk size is even, so no character is split between chunks.
  for (std::uint64_t at = address; at <= 0xFFFFFFFFu; at += wideChunkBytes) {
    std::uint32_t n = readableLength(static_cast<std::uint32_t>(at), wideChunkBytes);
    if (n == 0) break;
    chunk.assign(n, 0);
    read(static_cast<std::uint32_t>(at), chunk.data(), n);
    std::size_t end = terminatorIn(chunk, n / 2);
    std::size_t count = end == std::u16string::npos ? n / 2 : end;
    for (std::size_t i = 0; i < count; ++i)
      text.push_back(static_cast<char16_t>(chunk[2 * i] | chunk[2 * i + 1] << 8));
    // A chunk that ends in an unreadable part or in an odd byte ends the text too.
    if (end != std::u16string::npos || n < wideChunkBytes) break;
  }
  return text;
}

std::uint32_t memoryProvider::writeDword(std::uint32_t address, const std::uint32_t& value) {
  std::uint8_t b[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                       std::uint8_t(value >> 24)};
  write(address, b, 4);
  return status();
}

void memoryProvider::readDwordInto(std::uint32_t& result, std::uint32_t address) {
  std::uint32_t value = readDword(address);
  result = ok() ? value : 0;
}

void memoryProvider::setBreakpoint(std::uint32_t address) {
  // Read through the hiding read: a second set keeps the byte saved by the first.
  std::uint8_t saved = 0;
  read(address, &saved, 1);
  if (!ok()) return;
  write(address, &breakpointByte, 1);
  // Recorded only after the byte is planted, so a failed write adds no entry.
  if (ok()) breakpoints[address] = saved;
}

void memoryProvider::clearBreakpoint(std::uint32_t address) {
  std::uint8_t present = 0;
  // The raw read is needed here, since read would show the saved byte in place of the breakpoint.
  rawRead(address, &present, 1);
  auto record = breakpoints.find(address);
  // The saved byte goes back only over a CC, so code written there meanwhile survives. The record
  // is erased afterwards in either case, because the write takes its byte from it.
  if (ok() && present == breakpointByte && record != breakpoints.end()) write(address, &record->second, 1);
  if (record != breakpoints.end()) breakpoints.erase(record);
}

// Also true for a CC that belongs to the program itself, since the map is not consulted.
bool memoryProvider::isBreakpointByte(std::uint32_t address) {
  std::uint8_t present = 0;
  rawRead(address, &present, 1);
  return ok() && present == breakpointByte;
}

} // namespace cvx::debug
