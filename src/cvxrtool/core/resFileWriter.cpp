/*
 * Collects the output in two buffers, each kept at a multiple of 4 bytes so that they can be
 * joined without a gap. The constructor writes the lead entry into the main one, and later calls
 * append there or to the held-back groups. `finish` puts the groups last.
 */
#include "cvxrtool/core/resFileWriter.h"

#include "resFormat/littleEndianOutput.h"
#include "resFormat/resEntryWriter.h"

namespace cvx::rtool {

using resformat::padTo4;
using resformat::writeEntryHeader;

namespace {

void appendEntry(std::vector<std::uint8_t>& out, const ResName& type, const ResName& name,
                 std::uint16_t memoryFlags, std::span<const std::uint8_t> data, std::uint32_t paddingInData) {
  // With 5 data bytes and 3 of padding, DataSize is 8. Zeros from `padTo4` are not counted.
  writeEntryHeader(out, type, name, memoryFlags, static_cast<std::uint32_t>(data.size()) + paddingInData);
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), paddingInData, 0);
  padTo4(out);
}

} // namespace

ResFileWriter::ResFileWriter() {
  resformat::writeLeadEntry(bytes_);
}

void ResFileWriter::addEntry(const ResName& type, const ResName& name, std::uint16_t memoryFlags,
                             std::span<const std::uint8_t> data, std::uint32_t paddingInData) {
  appendEntry(bytes_, type, name, memoryFlags, data, paddingInData);
}

void ResFileWriter::holdBackGroup(const ResName& type, const ResName& name, std::uint16_t memoryFlags,
                                  std::span<const std::uint8_t> data) {
  appendEntry(pendingGroups_, type, name, memoryFlags, data, 0);
}

void ResFileWriter::addRaw(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  padTo4(bytes_);
}

std::optional<std::uint16_t> ResFileWriter::takeIconId() {
  // The counter is wider than 16 bits so that it can stop at 65536 instead of wrapping to 0.
  if (nextIconId_ > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(nextIconId_++);
}

std::optional<std::uint16_t> ResFileWriter::takeCursorId() {
  if (nextCursorId_ > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(nextCursorId_++);
}

// Works on a copy, so it can be called again after more entries.
std::vector<std::uint8_t> ResFileWriter::finish() const {
  std::vector<std::uint8_t> file = bytes_;
  file.insert(file.end(), pendingGroups_.begin(), pendingGroups_.end());
  return file;
}

std::optional<ResGenError> checkResourceId(std::string_view operation, std::int64_t id) {
  if (id >= 0 && id <= 0xFFFF) return std::nullopt;
  return ResGenError{6005,
                     std::string(operation) + ": Resource id " + std::to_string(id) + " is out of range"};
}

} // namespace cvx::rtool
