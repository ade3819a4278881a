/*
 * Moves an offset from header to header and fills a `ResEntry` for each entry found. Call `begin`
 * first, since it checks the lead entry, then `next` until it gives something other than `entry`.
 * The offset passes only fillers and returned entries.
 */
#include "cvxrtool/core/resEntryWalk.h"

#include "resFormat/resEntryReader.h"

namespace cvx::rtool {

namespace {

constexpr std::uint64_t fixedHeaderBytes = 32;

std::uint64_t roundUp4(std::uint64_t value) {
  return (value + 3) & ~std::uint64_t{3};
}

// The type number the listing sorts by: the ordinal, or a type text's second unit.
std::uint16_t typeNumber(const resformat::ResourceIdentifier& type) {
  if (!type.isString) return type.number;
  return type.text.size() > 1 ? type.text[1] : 0;
}

} // namespace

bool ResEntryWalk::begin() {
  at_ = fixedHeaderBytes;
  return file_.has(0, fixedHeaderBytes) && file_.u32(0) == 0 && file_.u32(4) == fixedHeaderBytes;
}

ResWalkStep ResEntryWalk::next(ResEntry& entry) {
  for (;;) {
    if (!file_.has(at_, fixedHeaderBytes)) return ResWalkStep::end;
    // Offset 8, after the two size fields, holds the first type word.
    if (file_.u16(at_ + 8) != 0) break;
    at_ += fixedHeaderBytes;
  }
  resformat::ResEntryHeader header;
  if (resformat::readWideEntryHeader(file_.span(), at_, header) != resformat::ResHeaderRead::ok)
    return ResWalkStep::damaged;
  entry = ResEntry{};
  entry.start = at_;
  entry.dataSize = header.dataSize;
  entry.headerSize = header.headerSize;
  std::uint64_t dataOffset = at_ + header.headerSize;
  // Also refuses a HeaderSize that ends before the header's own fields do.
  if (header.dataOffset > dataOffset || !file_.has(dataOffset, header.dataSize)) return ResWalkStep::damaged;
  entry.typeNumber = typeNumber(header.type);
  entry.nameIsString = header.name.isString;
  entry.nameNumber = header.name.number;
  entry.nameText = std::move(header.name.text);
  // Data ending at 70 puts the next header at 72.
  at_ = roundUp4(dataOffset + entry.dataSize);
  return ResWalkStep::entry;
}

} // namespace cvx::rtool
