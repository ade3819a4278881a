// The module-header scan: the headers and section table read and checked by the shared reader
// (peSections.h), the optional header's debug directory, and the CVXDBG records of 16 bytes {i16 size, i16
// version, u32 code address, u32 code length, u32 address of the wide file name}.
#include "cvxdebug/core/moduleImage.h"

#include "peFormat/byteFields.h"
#include "peFormat/coffRecords.h"
#include "peFormat/peLayout.h"
#include "peFormat/peSections.h"

#include <algorithm>
#include <cctype>

namespace cvx::debug {
namespace {

struct scanEnded {
  int error;
};

constexpr std::size_t debugEntrySize = peformat::debugDirectoryEntry::size;
constexpr std::size_t cvxdbgRecordSize = 16;
constexpr std::int16_t firstUnitVersion = 7000;
// Wide file names of units are read up to this many characters.
constexpr std::size_t unitNameLimit = 4096;
// Sizes in the headers are the debugged program's data: larger blocks are not copied.
constexpr std::size_t blockLimit = 64u << 20;

using peformat::loadU16;
using peformat::loadU32;

std::vector<std::uint8_t> readBlock(imageMemory& memory, std::uint32_t address, std::size_t count) {
  if (count > blockLimit) throw scanEnded{unreadableImage};
  std::vector<std::uint8_t> block(count);
  if (count && !memory.read(address, block.data(), count)) throw scanEnded{unreadableImage};
  return block;
}

bool sectionNamed(const peformat::SectionHeader& header, std::string_view name) {
  std::string_view field = header.shortName();
  if (field.size() != name.size()) return false;
  for (std::size_t i = 0; i < field.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(field[i])) !=
        std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

std::u16string readWideText(imageMemory& memory, std::uint32_t address) {
  std::u16string text;
  std::uint8_t unit[2];
  while (text.size() < unitNameLimit && memory.read(address, unit, 2) && (unit[0] | unit[1])) {
    text.push_back(static_cast<char16_t>(loadU16(unit)));
    address += 2;
  }
  return text;
}

// Units of a CVXDBG section, appended to units until a record of another size or an older
// version ends them; records without code are skipped.
void readUnits(imageMemory& memory, std::uint32_t address, std::uint32_t size,
               std::vector<unitRange>& units) {
  for (std::uint32_t n = size / cvxdbgRecordSize, i = 0; i < n; ++i) {
    std::vector<std::uint8_t> record = readBlock(memory, address + i * cvxdbgRecordSize, cvxdbgRecordSize);
    auto recordSize = static_cast<std::int16_t>(loadU16(&record[0]));
    auto version = static_cast<std::int16_t>(loadU16(&record[2]));
    if (recordSize != static_cast<std::int16_t>(cvxdbgRecordSize) || version < firstUnitVersion) return;
    std::uint32_t first = loadU32(&record[4]), length = loadU32(&record[8]);
    if (first == 0 || length == 0) continue;
    units.push_back({unitNameOf(readWideText(memory, loadU32(&record[12]))), first, first + length - 1});
  }
}

// The headers and the section table, read through a view of the image's first bytes that grows
// until the reader has them all, then checked as the loader checks them (as a mapped image).
peformat::PeHeaders readHeaders(imageMemory& memory, std::uint32_t base, std::vector<std::uint8_t>& bytes) {
  using namespace peformat;
  std::uint64_t wanted = dosHeader::size;
  while (wanted > bytes.size()) {
    if (wanted > blockLimit) throw scanEnded{badImageHeaders};
    bytes = readBlock(memory, base, static_cast<std::size_t>(wanted));
    wanted = peHeaderBytesWanted(bytes);
  }
  PeHeaders headers;
  if (readPeImage(bytes, headers, peImageForm::mapped)) throw scanEnded{badImageHeaders};
  // The signature lies past the DOS header.
  if (headers.optionalHeader <= dosHeader::size + peSignatureSize + fileHeader::size)
    throw scanEnded{badImageHeaders};
  return headers;
}

void scanHeaders(imageMemory& memory, std::uint32_t base, imageScan& scan) {
  using namespace peformat;
  std::vector<std::uint8_t> bytes;
  const PeHeaders headers = readHeaders(memory, base, bytes);
  const std::uint16_t sectionCount = headers.file.sectionCount;
  if (sectionCount < 3) throw scanEnded{badImageHeaders};
  scan.sectionCount = sectionCount;
  std::uint32_t debugDirectory = 0, debugDirectorySize = 0;
  headers.directory(bytes, directoryIndex::debug, debugDirectory, debugDirectorySize);
  // One slot per directory entry: a directory larger than the image (or than any block copied
  // from it) is damaged, not a reason to make millions of slots.
  if (debugDirectorySize > std::min<std::size_t>(headers.optional.sizeOfImage, blockLimit))
    throw scanEnded{badImageHeaders};
  scan.debugBuffers.resize(debugDirectorySize / debugEntrySize);
  for (std::uint16_t i = 0; i < sectionCount; ++i) {
    const SectionHeader header = headers.section(bytes, i);
    std::uint32_t address = base + header.virtualAddress, rawSize = header.rawSize;
    scan.sectionAddresses.push_back(address);
    if (sectionNamed(header, "CVXDBG")) {
      readUnits(memory, address, rawSize, scan.units);
    } else if (sectionNamed(header, "CVXMAP")) {
      scan.hasCvxMap = true;
    } else if (sectionNamed(header, ".zbldeb ")) {
      // A section too short to hold its directory entry carries no line data; an image
      // without a debug directory has no slot for it.
      if (rawSize <= debugEntrySize || scan.debugBuffers.empty()) continue;
      std::vector<std::uint8_t> data = readBlock(memory, address + debugEntrySize, rawSize - debugEntrySize);
      data.resize(rawSize); // zero-filled to the section's raw size
      scan.debugBuffers[0] = std::move(data);
    }
  }
}

} // namespace

imageScan scanImage(imageMemory& memory, std::uint32_t imageBase) {
  imageScan scan;
  try {
    scanHeaders(memory, imageBase, scan);
  } catch (const scanEnded& ended) {
    scan.error = ended.error;
    scan.sectionCount = 0;
    scan.sectionAddresses.clear();
    scan.debugBuffers.clear();
  }
  return scan;
}

std::u16string unitNameOf(const std::u16string& path) {
  std::u16string name = path.substr(path.rfind(u'\\') == std::u16string::npos ? 0 : path.rfind(u'\\') + 1);
  if (std::size_t dot = name.rfind(u'.'); dot != std::u16string::npos) name.resize(dot);
  return name;
}

std::optional<std::size_t> findUnit(const std::vector<unitRange>& units, std::uint32_t address) {
  if (units.empty()) return {};
  std::uint32_t high = 0;
  for (const unitRange& unit : units) high = std::max(high, unit.last);
  if (address < units.front().first || address > high) return {};
  std::size_t low = 0, end = units.size();
  while (low < end) {
    std::size_t middle = low + (end - low) / 2;
    if (units[middle].first <= address && address <= units[middle].last) return middle;
    if (address < units[middle].first)
      end = middle;
    else
      low = middle + 1;
  }
  return {};
}

} // namespace cvx::debug
