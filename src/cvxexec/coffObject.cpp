// The COFF object reader (see coffObject.h). Every read goes through a bounds-checked cursor over
// the file's bytes; sums of offsets and sizes are formed in 64 bits.
#include "cvxexec/coffObject.h"

#include <cstring>

namespace cvx::exec {

namespace {
constexpr uint16_t i386Machine = 0x14C;
constexpr size_t fileHeaderSize = 20;
constexpr size_t sectionHeaderSize = 40;
constexpr size_t relocationSize = 10;
constexpr size_t symbolSize = 18;
constexpr uint32_t relocationOverflowFlag = 0x01000000;
constexpr uint8_t externalClass = 2;
constexpr uint8_t staticClass = 3;

class reader {
public:
  explicit reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // The bytes [offset, offset + size), or a loadError naming `what`.
  std::span<const uint8_t> range(uint64_t offset, uint64_t size, const std::string& what) const {
    if (offset > bytes_.size() || size > bytes_.size() - offset)
      throw loadError(what + " lies past the end of the file");
    return bytes_.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));
  }
  size_t size() const { return bytes_.size(); }

private:
  std::span<const uint8_t> bytes_;
};

uint16_t u16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t u32(std::span<const uint8_t> b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

std::string fixedName(std::span<const uint8_t> field) {
  size_t length = 0;
  while (length < 8 && field[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(field.data()), length);
}

uint32_t alignmentOf(uint32_t characteristics) {
  uint32_t code = (characteristics >> 20) & 0xF;
  if (code == 0) return 16; // the default of objects without an alignment
  if (code > 14) throw loadError("a section's alignment is not valid");
  return 1u << (code - 1);
}
} // namespace

coffObject readCoffObject(std::span<const uint8_t> bytes) {
  reader file(bytes);
  if (bytes.size() < fileHeaderSize) throw loadError("the file is truncated: no complete file header");
  std::span<const uint8_t> header = file.range(0, fileHeaderSize, "the file header");
  if (u16(header, 0) != i386Machine) throw loadError("not an i386 object (machine is not 0x14C)");
  uint32_t sectionCount = u16(header, 2);
  uint32_t symbolTable = u32(header, 8);
  uint32_t symbolCount = u32(header, 12);
  uint32_t optionalHeader = u16(header, 16);

  coffObject object;
  // Symbols and the string table first: relocations and sections refer to them.
  std::span<const uint8_t> symbols =
      file.range(symbolTable, uint64_t(symbolCount) * symbolSize, "the symbol table");
  uint64_t stringTableOffset = uint64_t(symbolTable) + uint64_t(symbolCount) * symbolSize;
  std::span<const uint8_t> strings;
  if (stringTableOffset + 4 <= bytes.size()) {
    uint32_t stringSize = u32(file.range(stringTableOffset, 4, "the string table's size"), 0);
    if (stringSize < 4) throw loadError("the string table's size is smaller than its size word");
    strings = file.range(stringTableOffset, stringSize, "the string table");
  } else if (symbolCount != 0 && stringTableOffset != bytes.size()) {
    throw loadError("the string table lies past the end of the file");
  }
  object.symbols.resize(symbolCount);
  for (uint32_t i = 0; i < symbolCount; ++i) {
    std::span<const uint8_t> record = symbols.subspan(size_t(i) * symbolSize, symbolSize);
    coffSymbol& symbol = object.symbols[i];
    if (u32(record, 0) == 0) {
      uint32_t offset = u32(record, 4);
      if (offset < 4 || offset >= strings.size())
        throw loadError("a symbol's name lies outside the string table");
      const void* end = std::memchr(strings.data() + offset, 0, strings.size() - offset);
      if (end == nullptr) throw loadError("a symbol's name in the string table has no end");
      symbol.name.assign(reinterpret_cast<const char*>(strings.data() + offset),
                         static_cast<const uint8_t*>(end) - (strings.data() + offset));
    } else {
      symbol.name = fixedName(record.subspan(0, 8));
    }
    symbol.value = u32(record, 8);
    symbol.sectionNumber = static_cast<int16_t>(u16(record, 12));
    symbol.storageClass = record[16];
    uint32_t auxiliary = record[17];
    if (auxiliary > symbolCount - 1 - i)
      throw loadError("a symbol's auxiliary records lie past the symbol table");
    if (symbol.sectionNumber > 0 && static_cast<uint32_t>(symbol.sectionNumber) > sectionCount)
      throw loadError("a symbol names a section that does not exist");
    for (uint32_t a = 1; a <= auxiliary; ++a) object.symbols[i + a].isAuxiliary = true;
    i += auxiliary;
  }

  uint64_t sectionTable = fileHeaderSize + uint64_t(optionalHeader);
  std::span<const uint8_t> headers =
      file.range(sectionTable, uint64_t(sectionCount) * sectionHeaderSize, "the section table");
  object.sections.resize(sectionCount);
  for (uint32_t s = 0; s < sectionCount; ++s) {
    std::span<const uint8_t> h = headers.subspan(size_t(s) * sectionHeaderSize, sectionHeaderSize);
    coffSection& section = object.sections[s];
    section.name = fixedName(h.subspan(0, 8));
    section.characteristics = u32(h, 36);
    section.alignment = alignmentOf(section.characteristics);
    uint32_t rawSize = u32(h, 16);
    uint32_t rawOffset = u32(h, 20);
    section.size = rawSize;
    if (!section.uninitialised())
      section.data = file.range(rawOffset, rawSize, "the data of section " + section.name);
    uint64_t relocationsOffset = u32(h, 24);
    uint64_t count = u16(h, 32);
    bool overflow = (section.characteristics & relocationOverflowFlag) != 0 && count == 0xFFFF;
    if (overflow) {
      std::span<const uint8_t> first =
          file.range(relocationsOffset, relocationSize, "the relocations of " + section.name);
      count = u32(first, 0);
      if (count == 0) throw loadError("the relocation count record of " + section.name + " counts nothing");
    }
    std::span<const uint8_t> records =
        file.range(relocationsOffset, count * relocationSize, "the relocations of " + section.name);
    for (uint64_t r = overflow ? 1 : 0; r < count; ++r) {
      std::span<const uint8_t> record = records.subspan(size_t(r) * relocationSize, relocationSize);
      coffRelocation relocation{u32(record, 0), u32(record, 4), u16(record, 8)};
      if (relocation.symbolIndex >= symbolCount || object.symbols[relocation.symbolIndex].isAuxiliary)
        throw loadError("a relocation of " + section.name + " names a symbol index that does not exist");
      if (relocation.type != relocationTypes::dir32 && relocation.type != relocationTypes::rel32)
        throw loadError("a relocation of " + section.name + " has the unknown type " +
                        std::to_string(relocation.type));
      if (uint64_t(relocation.offset) + 4 > section.size)
        throw loadError("a relocation of " + section.name + " lies past the end of its section");
      if (section.uninitialised()) throw loadError("uninitialised data " + section.name + " has relocations");
      section.relocations.push_back(relocation);
    }
  }
  // A symbol that gets an address (a public or a static one) lies within its section, its end
  // included: code is called and data is read at that address.
  for (const coffSymbol& symbol : object.symbols) {
    bool addressed = symbol.storageClass == externalClass || symbol.storageClass == staticClass;
    if (!symbol.isAuxiliary && addressed && symbol.sectionNumber > 0 &&
        symbol.value > object.sections[static_cast<size_t>(symbol.sectionNumber - 1)].size)
      throw loadError("the symbol " + symbol.name + " lies past the end of its section");
  }
  return object;
}

} // namespace cvx::exec
