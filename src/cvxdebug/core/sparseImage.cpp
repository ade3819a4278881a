// The sparse page image (see sparseImage.h). A transfer stops at the first unreadable byte: none
// transferred is a failure, fewer than asked an incomplete transfer.
#include "cvxdebug/core/sparseImage.h"

#include <algorithm>

namespace cvx::debug {

// Keeps memory as a map from page start to a 4 KB page, plus a set of single unreadable bytes.
// Both pageOf forms round the address down to its page and give null where no page exists. The
// place functions create pages as they go, while rawRead and rawWrite never do: they first ask
// transferable how far they may go, then copy page by page within that length.
sparseImage::page* sparseImage::pageOf(std::uint32_t address) {
  auto found = pages.find(address & ~(pageSize - 1));
  return found == pages.end() ? nullptr : found->second.get();
}

const sparseImage::page* sparseImage::pageOf(std::uint32_t address) const {
  auto found = pages.find(address & ~(pageSize - 1));
  return found == pages.end() ? nullptr : found->second.get();
}

void sparseImage::reserve(std::uint32_t address, std::uint32_t count) {
  if (count == 0) return;
  // The 64-bit end lets a range reach the top of the address space without the loop wrapping. For
  // address 0x1FFE and count 4 the end is 0x2002, so pages 0x1000 and 0x2000 are made. Pages
  // already there keep their bytes.
  std::uint64_t end = std::uint64_t{address} + count;
  for (std::uint64_t at = address & ~(pageSize - 1); at < end; at += pageSize) {
    std::unique_ptr<page>& slot = pages[static_cast<std::uint32_t>(at)];
    if (!slot) slot = std::make_unique<page>(page{});
  }
}

void sparseImage::place(std::uint32_t address, const std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    std::uint32_t at = address + static_cast<std::uint32_t>(done);
    // Creates the page if needed, so that pageOf below cannot return null. Holes are not lifted: a
    // byte made unreadable stays so after bytes are placed over it.
    reserve(at, 1);
    std::size_t inPage = std::min<std::size_t>(count - done, pageSize - (at & (pageSize - 1)));
    std::copy_n(bytes + done, inPage, pageOf(at)->data() + (at & (pageSize - 1)));
    done += inPage;
  }
}

void sparseImage::place32(std::uint32_t address, std::uint32_t value) {
  std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                           std::uint8_t(value >> 24)};
  place(address, bytes, 4);
}

void sparseImage::place16(std::uint32_t address, std::uint16_t value) {
  std::uint8_t bytes[2] = {std::uint8_t(value), std::uint8_t(value >> 8)};
  place(address, bytes, 2);
}

void sparseImage::placeWide(std::uint32_t address, std::u16string_view text) {
  // Each unit takes two bytes, so the text with its terminator fills 2 * length + 2 bytes, and an
  // empty text still writes the zero.
  for (char16_t c : text) place16(address, c), address += 2;
  place16(address, 0);
}

bool sparseImage::readable(std::uint32_t address) const {
  return pageOf(address) && !holes.count(address);
}

std::size_t sparseImage::transferable(std::uint32_t address, std::size_t count) const {
  std::size_t done = 0;
  while (done < count) {
    std::uint64_t at = std::uint64_t{address} + done;
    if (at > 0xFFFFFFFFu || !pageOf(static_cast<std::uint32_t>(at))) break;
    std::size_t inPage = std::min<std::size_t>(count - done, pageSize - (at & (pageSize - 1)));
    // Finds the first hole at or after the current position. For address 0x1FF0, count 0x40 and a
    // hole at 0x2008, the first page gives 0x10 bytes, then the hole ends the run at 0x18.
    auto hole = holes.lower_bound(static_cast<std::uint32_t>(at));
    if (hole != holes.end() && *hole < at + inPage) return done + (*hole - at);
    done += inPage;
  }
  return done;
}

transferStatus sparseImage::rawRead(std::uint32_t address, std::uint8_t* out, std::size_t count) {
  std::size_t n = transferable(address, count);
  for (std::size_t done = 0; done < n;) {
    std::uint32_t at = address + static_cast<std::uint32_t>(done);
    std::size_t inPage = std::min<std::size_t>(n - done, pageSize - (at & (pageSize - 1)));
    std::copy_n(pageOf(at)->data() + (at & (pageSize - 1)), inPage, out + done);
    done += inPage;
  }
  // A count of 0 is complete even at an unreadable address. A partial read records the error too,
  // and a later complete one does not clear it.
  if (n == count) return transferStatus::complete;
  recordOsError();
  return n == 0 ? transferStatus::failed : transferStatus::incomplete;
}

transferStatus sparseImage::rawWrite(std::uint32_t address, const std::uint8_t* in, std::size_t count) {
  // Bytes ahead of the first unreadable one are written and stay written when the result is
  // incomplete.
  std::size_t n = transferable(address, count);
  for (std::size_t done = 0; done < n;) {
    std::uint32_t at = address + static_cast<std::uint32_t>(done);
    std::size_t inPage = std::min<std::size_t>(n - done, pageSize - (at & (pageSize - 1)));
    std::copy_n(in + done, inPage, pageOf(at)->data() + (at & (pageSize - 1)));
    done += inPage;
  }
  if (n == count) return transferStatus::complete;
  recordOsError();
  return n == 0 ? transferStatus::failed : transferStatus::incomplete;
}

std::uint32_t sparseImage::readableLength(std::uint32_t address, std::uint32_t count) {
  return static_cast<std::uint32_t>(transferable(address, count));
}

} // namespace cvx::debug
