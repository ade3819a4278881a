#include "resFormat/resEntryWriter.h"

#include "resFormat/littleEndianOutput.h"

namespace cvx::resformat {

namespace {

// 0xFFFF and the ordinal, or the text with its terminator and one zero word when that leaves
// the field off a multiple of 4 bytes.
std::vector<std::uint8_t> identifierField(const ResourceIdentifier& id) {
  std::vector<std::uint8_t> field;
  if (!id.isString) {
    putU16(field, 0xFFFF);
    putU16(field, id.number);
    return field;
  }
  putTerminatedText(field, id.text);
  padTo4(field);
  return field;
}

} // namespace

void writeEntryHeader(std::vector<std::uint8_t>& out, const ResourceIdentifier& type,
                      const ResourceIdentifier& name, std::uint16_t memoryFlags, std::uint32_t dataSize) {
  std::vector<std::uint8_t> typeBytes = identifierField(type);
  std::vector<std::uint8_t> nameBytes = identifierField(name);
  putU32(out, dataSize);
  putU32(out, static_cast<std::uint32_t>(8 + typeBytes.size() + nameBytes.size() + 16));
  out.insert(out.end(), typeBytes.begin(), typeBytes.end());
  out.insert(out.end(), nameBytes.begin(), nameBytes.end());
  putU32(out, 0);           // DataVersion
  putU16(out, memoryFlags); // MemoryFlags
  putU16(out, 0);           // LanguageId
  putU32(out, 0);           // Version
  putU32(out, 0);           // Characteristics
}

void writeLeadEntry(std::vector<std::uint8_t>& out) {
  writeEntryHeader(out, ResourceIdentifier::ordinal(0), ResourceIdentifier::ordinal(0), 0, 0);
}

} // namespace cvx::resformat
