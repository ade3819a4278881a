// A debugged process's memory laid out in 4 KB pages with holes: bytes placed at addresses, the
// rest of the pages they touch reading as zeros, every other address unreadable. cvxdbgtool maps
// PE images into it and the tests lay out debuggee data in it.
#pragma once

#include "cvxdebug/core/rawMemory.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace cvx::debug {

class sparseImage : public RawMemory {
public:
  static constexpr std::uint32_t pageSize = 0x1000;

  void place(std::uint32_t address, const std::uint8_t* bytes, std::size_t count);
  void place(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    place(address, bytes.data(), bytes.size());
  }
  void place32(std::uint32_t address, std::uint32_t value);
  void place16(std::uint32_t address, std::uint16_t value);
  // A zero-terminated UTF-16 text.
  void placeWide(std::uint32_t address, std::u16string_view text);
  // Makes the pages of [address, address + count) readable (zero-filled where new).
  void reserve(std::uint32_t address, std::uint32_t count);
  // Makes one byte unreadable although its page exists.
  void makeUnreadable(std::uint32_t address) { holes.insert(address); }
  bool readable(std::uint32_t address) const;

  transferStatus rawRead(std::uint32_t address, std::uint8_t* out, std::size_t count) override;
  transferStatus rawWrite(std::uint32_t address, const std::uint8_t* in, std::size_t count) override;
  std::uint32_t readableLength(std::uint32_t address, std::uint32_t count) override;
  std::uint32_t lastOsError() override { return osError; }
  void recordOsError() override { osError = partialCopyError; }

  // The error recorded when a transfer touches unreadable memory.
  static constexpr std::uint32_t partialCopyError = 299;

private:
  using page = std::array<std::uint8_t, pageSize>;
  page* pageOf(std::uint32_t address);
  const page* pageOf(std::uint32_t address) const;
  // Bytes from address that can be transferred, at most count.
  std::size_t transferable(std::uint32_t address, std::size_t count) const;

  std::map<std::uint32_t, std::unique_ptr<page>> pages;
  std::set<std::uint32_t> holes;
  std::uint32_t osError = 0;
};

} // namespace cvx::debug
