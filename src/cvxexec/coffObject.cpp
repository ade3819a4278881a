// The COFF object reader (see coffObject.h). Every read goes through a bounds-checked cursor over
// the file's bytes; sums of offsets and sizes are formed in 64 bits.
#include "cvxexec/coffObject.h"

#include "peFormat/byteFields.h"
#include "peFormat/coffRecords.h"

#include <cstring>

namespace cvx::exec {

namespace {
// Turns the bytes of an object file into sections, symbols and relocations, and throws loadError
// at the first fault. readCoffObject takes file ranges through this cursor and decodes fixed-size
// records from them. The symbols are read before the sections, because each relocation is checked
// against the finished symbol table; symbol addresses are checked last, when the section sizes are
// known. Section data are views into the caller's bytes, while names are copied.
class reader {
public:
  explicit reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // The bytes [offset, offset + size), or a loadError naming `what`.
  std::span<const uint8_t> range(uint64_t offset, uint64_t size, const std::string& what) const {
    // Compared by subtraction, so that a huge offset plus size cannot wrap round and pass: in a
    // file of 100 bytes, offset 90 leaves room for 10.
    if (offset > bytes_.size() || size > bytes_.size() - offset)
      throw loadError(what + " lies past the end of the file");
    return bytes_.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));
  }
  size_t size() const { return bytes_.size(); }

private:
  std::span<const uint8_t> bytes_;
};

uint32_t alignmentOf(uint32_t characteristics) {
  if (peformat::sectionFlags::alignmentCode(characteristics) == 0) return 16; // objects without one
  uint32_t alignment = peformat::sectionAlignment(characteristics);
  if (alignment == 0) throw loadError("a section's alignment is not valid");
  return alignment;
}

// The caller must have sized the span for the index; no check is made here.
template <std::size_t N> std::span<const uint8_t, N> record(std::span<const uint8_t> bytes, size_t index) {
  return bytes.subspan(index * N).first<N>();
}
} // namespace

coffObject readCoffObject(std::span<const uint8_t> bytes) {
  using namespace peformat;
  reader file(bytes);
  if (bytes.size() < fileHeader::size) throw loadError("the file is truncated: no complete file header");
  const CoffFileHeader header = CoffFileHeader::decode(record<fileHeader::size>(bytes, 0));
  if (header.machine != machineI386) throw loadError("not an i386 object (machine is not 0x14C)");
  uint32_t sectionCount = header.sectionCount;
  uint32_t symbolCount = header.symbolCount;

  coffObject object;
  // Symbols and the string table first: relocations and sections refer to them.
  std::span<const uint8_t> symbols =
      file.range(header.symbolTable, uint64_t(symbolCount) * symbol::size, "the symbol table");
  // The string table has no offset of its own in the header and starts right behind the symbols: a
  // table at 1000 with 10 records of 18 bytes puts it at 1180.
  uint64_t stringTableOffset = uint64_t(header.symbolTable) + uint64_t(symbolCount) * symbol::size;
  std::span<const uint8_t> strings;
  // A file without a string table is accepted if it has no symbols or ends exactly behind them.
  // The strings then stay empty, so any long name fails below.
  if (stringTableOffset + stringTableSizeField <= bytes.size()) {
    uint32_t stringSize =
        loadU32(file.range(stringTableOffset, stringTableSizeField, "the string table's size").data());
    // The size counts its own word, so even an empty table has the size of that word.
    if (stringSize < stringTableSizeField)
      throw loadError("the string table's size is smaller than its size word");
    strings = file.range(stringTableOffset, stringSize, "the string table");
  } else if (symbolCount != 0 && stringTableOffset != bytes.size()) {
    throw loadError("the string table lies past the end of the file");
  }
  object.symbols.resize(symbolCount);
  for (uint32_t i = 0; i < symbolCount; ++i) {
    // The qualified name is needed because the variable being declared already hides the function
    // template of the same name.
    const SymbolRecord record = SymbolRecord::decode(exec::record<symbol::size>(symbols, i));
    coffSymbol& symbol = object.symbols[i];
    if (record.hasLongName()) {
      uint32_t offset = record.longNameOffset();
      // Name offsets count from the start of the table, size word included, so a smaller offset
      // would point into that word.
      if (offset < stringTableSizeField || offset >= strings.size())
        throw loadError("a symbol's name lies outside the string table");
      // The search stops at the table's end, so an unterminated last name is found out and not
      // read beyond.
      const void* end = std::memchr(strings.data() + offset, 0, strings.size() - offset);
      if (end == nullptr) throw loadError("a symbol's name in the string table has no end");
      symbol.name.assign(reinterpret_cast<const char*>(strings.data() + offset),
                         static_cast<const uint8_t*>(end) - (strings.data() + offset));
    } else {
      symbol.name = record.shortName();
    }
    symbol.value = record.value;
    symbol.sectionNumber = record.sectionNumber;
    symbol.storageClass = record.storageClass;
    uint32_t auxiliary = record.auxiliaryCount;
    // The index is below the count, so the subtraction cannot wrap: with 10 symbols, index 7
    // allows at most 2 auxiliary records.
    if (auxiliary > symbolCount - 1 - i)
      throw loadError("a symbol's auxiliary records lie past the symbol table");
    // Zero and negative section numbers have special meanings and are not looked up.
    if (symbol.sectionNumber > 0 && static_cast<uint32_t>(symbol.sectionNumber) > sectionCount)
      throw loadError("a symbol names a section that does not exist");
    // Auxiliary records keep their slots, since relocations count them in their symbol indices;
    // marking them lets a relocation to one be refused.
    for (uint32_t a = 1; a <= auxiliary; ++a) object.symbols[i + a].isAuxiliary = true;
    i += auxiliary;
  }

  // An optional header is stepped over by its stated size and not read.
  uint64_t sectionTable = fileHeader::size + uint64_t(header.optionalHeaderSize);
  std::span<const uint8_t> headers =
      file.range(sectionTable, uint64_t(sectionCount) * sectionHeader::size, "the section table");
  object.sections.resize(sectionCount);
  for (uint32_t s = 0; s < sectionCount; ++s) {
    const SectionHeader h = SectionHeader::decode(record<sectionHeader::size>(headers, s));
    coffSection& section = object.sections[s];
    section.name = h.shortName();
    section.characteristics = h.characteristics;
    section.alignment = alignmentOf(section.characteristics);
    section.size = h.rawSize;
    // Uninitialised data have a size but no bytes in the file, so their data offset is not looked
    // at.
    if (!section.uninitialised())
      section.data = file.range(h.rawData, h.rawSize, "the data of section " + section.name);
    uint64_t relocationsOffset = h.relocations;
    uint64_t count = h.relocationCount;
    // The header's count field is too narrow for large sections. With the flag set and the field
    // at its limit, the first word of the first record holds the true count, which includes that
    // record: 70001 means 70000 relocations, read from index 1.
    bool overflow = (section.characteristics & sectionFlags::relocationOverflow) != 0 &&
                    count == relocation::overflowCount;
    if (overflow) {
      std::span<const uint8_t> first =
          file.range(relocationsOffset, relocation::size, "the relocations of " + section.name);
      count = loadU32(first.data());
      if (count == 0) throw loadError("the relocation count record of " + section.name + " counts nothing");
    }
    std::span<const uint8_t> records =
        file.range(relocationsOffset, count * relocation::size, "the relocations of " + section.name);
    for (uint64_t r = overflow ? 1 : 0; r < count; ++r) {
      const RelocationRecord read = RelocationRecord::decode(record<relocation::size>(records, r));
      coffRelocation relocation{read.offset, read.symbolIndex, read.type};
      if (relocation.symbolIndex >= symbolCount || object.symbols[relocation.symbolIndex].isAuxiliary)
        throw loadError("a relocation of " + section.name + " names a symbol index that does not exist");
      if (relocation.type != relocationTypes::dir32 && relocation.type != relocationTypes::rel32)
        throw loadError("a relocation of " + section.name + " has the unknown type " +
                        std::to_string(relocation.type));
      // The patched field is 4 bytes wide: in a section of 16 bytes, 12 is the last valid offset.
      if (uint64_t(relocation.offset) + 4 > section.size)
        throw loadError("a relocation of " + section.name + " lies past the end of its section");
      if (section.uninitialised()) throw loadError("uninitialised data " + section.name + " has relocations");
      section.relocations.push_back(relocation);
    }
  }
  // A symbol that gets an address (a public or a static one) lies within its section, its end
  // included: code is called and data is read at that address.
  for (const coffSymbol& symbol : object.symbols) {
    bool addressed = symbol.storageClass == peformat::storageClass::external ||
                     symbol.storageClass == peformat::storageClass::staticSymbol;
    // A value equal to the size passes, as for a label behind the last byte. The index is valid
    // because the section number was checked when the symbol was read.
    if (!symbol.isAuxiliary && addressed && symbol.sectionNumber > 0 &&
        symbol.value > object.sections[static_cast<size_t>(symbol.sectionNumber - 1)].size)
      throw loadError("the symbol " + symbol.name + " lies past the end of its section");
  }
  return object;
}

} // namespace cvx::exec
