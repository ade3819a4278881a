#include "cvxrtool/core/resEntryWalk.h"

namespace cvx::rtool {

namespace {

constexpr std::uint64_t fixedHeaderBytes = 32;
// DataSize, HeaderSize before the type; DataVersion, MemoryFlags, LanguageId, Version and
// Characteristics after the name.
constexpr std::uint64_t sizeFieldsBytes = 8;
constexpr std::uint64_t trailingFieldsBytes = 16;

std::uint64_t roundUp4(std::uint64_t value) {
  return (value + 3) & ~std::uint64_t{3};
}

} // namespace

bool ResEntryWalk::begin() {
  at_ = fixedHeaderBytes;
  return file_.has(0, fixedHeaderBytes) && file_.u32(0) == 0 && file_.u32(4) == fixedHeaderBytes;
}

bool ResEntryWalk::readName(std::uint64_t& at, std::uint64_t headerEnd, ResEntry& entry) const {
  if (at + 4 > headerEnd) return false;
  if (file_.u16(at) == 0xFFFF) {
    entry.nameIsString = false;
    entry.nameNumber = file_.u16(at + 2);
    at += 4;
    return true;
  }
  entry.nameIsString = true;
  for (;;) {
    if (at + 2 > headerEnd) return false;
    char16_t unit = file_.u16(at);
    at += 2;
    if (unit == 0) return true;
    entry.nameText += unit;
  }
}

ResWalkStep ResEntryWalk::next(ResEntry& entry) {
  for (;;) {
    if (!file_.has(at_, fixedHeaderBytes)) return ResWalkStep::end;
    if (file_.u16(at_ + sizeFieldsBytes) != 0) break;
    at_ += fixedHeaderBytes;
  }
  entry = ResEntry{};
  entry.start = at_;
  entry.dataSize = file_.u32(at_);
  entry.headerSize = file_.u32(at_ + 4);
  std::uint64_t headerEnd = at_ + entry.headerSize;
  if (entry.headerSize < fixedHeaderBytes || !file_.has(at_, entry.headerSize) ||
      !file_.has(headerEnd, entry.dataSize))
    return ResWalkStep::damaged;

  std::uint64_t at = at_ + sizeFieldsBytes;
  entry.typeNumber = file_.u16(at + 2);
  if (file_.u16(at) == 0xFFFF) {
    at += 4;
  } else {
    for (;;) {
      if (at + 2 > headerEnd) return ResWalkStep::damaged;
      at += 2;
      if (file_.u16(at - 2) == 0) break;
    }
    at = at_ + roundUp4(at - at_);
  }
  if (!readName(at, headerEnd, entry)) return ResWalkStep::damaged;
  at = at_ + roundUp4(at - at_);
  if (at + trailingFieldsBytes > headerEnd) return ResWalkStep::damaged;

  at_ = roundUp4(headerEnd + entry.dataSize);
  return ResWalkStep::entry;
}

} // namespace cvx::rtool
