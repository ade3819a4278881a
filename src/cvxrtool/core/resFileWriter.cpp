#include "cvxrtool/core/resFileWriter.h"

#include "cvxrtool/core/resByteOutput.h"

namespace cvx::rtool {

namespace {

void padTo4(std::vector<std::uint8_t>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

// A name field: 0xFFFF and the ordinal, or the text with its terminator and one zero word when
// that leaves the field off a multiple of 4 bytes.
std::vector<std::uint8_t> nameField(const ResName& name) {
  std::vector<std::uint8_t> field;
  if (!name.isString()) {
    putU16(field, 0xFFFF);
    putU16(field, name.number);
    return field;
  }
  for (char16_t unit : name.text) putU16(field, unit);
  putU16(field, 0);
  if (field.size() % 4 != 0) putU16(field, 0);
  return field;
}

void appendEntry(std::vector<std::uint8_t>& out, const ResName& type, const ResName& name,
                 std::uint16_t memoryFlags, std::span<const std::uint8_t> data, std::uint32_t paddingInData) {
  std::vector<std::uint8_t> typeBytes = nameField(type);
  std::vector<std::uint8_t> nameBytes = nameField(name);
  putU32(out, static_cast<std::uint32_t>(data.size()) + paddingInData);
  putU32(out, static_cast<std::uint32_t>(8 + typeBytes.size() + nameBytes.size() + 16));
  out.insert(out.end(), typeBytes.begin(), typeBytes.end());
  out.insert(out.end(), nameBytes.begin(), nameBytes.end());
  putU32(out, 0);           // DataVersion
  putU16(out, memoryFlags); // MemoryFlags
  putU16(out, 0);           // LanguageId
  putU32(out, 0);           // Version
  putU32(out, 0);           // Characteristics
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), paddingInData, 0);
  padTo4(out);
}

} // namespace

ResFileWriter::ResFileWriter() {
  appendEntry(bytes_, ResName::ordinal(0), ResName::ordinal(0), 0, {}, 0);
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
  if (nextIconId_ > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(nextIconId_++);
}

std::optional<std::uint16_t> ResFileWriter::takeCursorId() {
  if (nextCursorId_ > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(nextCursorId_++);
}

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
