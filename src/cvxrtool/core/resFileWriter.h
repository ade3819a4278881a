// Writes a compiled resource file (.res, 32-bit format) into memory: the lead entry, then one
// entry per resource in call order, every entry at a multiple of 4 bytes; icon groups held back
// by `holdBackGroup` end the file.
#pragma once

#include "resFormat/resourceIdentifier.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cvx::rtool {

// A type or name field: an ordinal, or a UTF-16 text written with its terminator.
using ResName = resformat::ResourceIdentifier;

// A refused operation: the code (6005) and a text that starts with the operation's name.
struct ResGenError {
  int code = 6005;
  std::string text;
};

constexpr std::uint16_t moveableDiscardableFlags = 0x1030;
constexpr std::uint16_t moveablePureFlags = 0x30;

class ResFileWriter {
public:
  ResFileWriter();

  // Appends one entry: the header with DataSize = data.size() + paddingInData, then the data,
  // then `paddingInData` zero bytes counted in DataSize, then zeros up to a multiple of 4.
  void addEntry(const ResName& type, const ResName& name, std::uint16_t memoryFlags,
                std::span<const std::uint8_t> data, std::uint32_t paddingInData = 0);
  // As `addEntry`, into the bytes written at the end of the file.
  void holdBackGroup(const ResName& type, const ResName& name, std::uint16_t memoryFlags,
                     std::span<const std::uint8_t> data);

  // Bytes copied as they stand, then zeros up to a multiple of 4.
  void addRaw(std::span<const std::uint8_t> bytes);

  // Ids of the next icon and cursor images, from 1; nothing once 65535 ids are used.
  std::optional<std::uint16_t> takeIconId();
  std::optional<std::uint16_t> takeCursorId();

  // The file so far followed by the held-back groups.
  std::vector<std::uint8_t> finish() const;

private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> pendingGroups_;
  std::uint32_t nextIconId_ = 1;
  std::uint32_t nextCursorId_ = 1;
};

// The number the writer gives a resource name field: the name text when not empty, else the id.
// Ids outside 0-65535 are refused.
std::optional<ResGenError> checkResourceId(std::string_view operation, std::int64_t id);

} // namespace cvx::rtool
