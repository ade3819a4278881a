// The walk over the entries of a compiled resource file (.res, 32-bit format): each entry's type
// number, name and data span, with every field checked against the file size.
#pragma once

#include "cvxrtool/core/resBytes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::rtool {

// One entry header as the listing and the locator see it. `typeNumber` is the type ordinal, or
// for a type given as a string its second character (above 16 for any printable name).
struct ResEntry {
  std::uint64_t start = 0;
  std::uint32_t headerSize = 0;
  std::uint32_t dataSize = 0;
  std::uint16_t typeNumber = 0;
  bool nameIsString = false;
  std::uint16_t nameNumber = 0;
  std::u16string nameText;

  std::uint64_t dataOffset() const { return start + headerSize; }
  bool isGroup() const { return typeNumber == 12 || typeNumber == 14; }
};

enum class ResWalkStep { entry, end, damaged };

// Walks the entries after the 32-byte lead entry, each header read by the format's shared entry
// reader; the data lies at HeaderSize from the entry's start, which must not cut the fields. `begin` reports
// whether the lead entry is {DataSize 0, HeaderSize 32}; `next` gives the following entry, `end` when fewer
// than 32 bytes remain, and `damaged` when a header or its data reaches past the file or cannot be read.
// Filler headers (first type word 0) are skipped. The walk always moves forward, so it ends.
class ResEntryWalk {
public:
  explicit ResEntryWalk(const ResBytes& file) : file_(file) {}

  bool begin();
  ResWalkStep next(ResEntry& entry);

private:
  const ResBytes& file_;
  std::uint64_t at_ = 32;
};

} // namespace cvx::rtool
