// Decoding and encoding the fixed COFF records field by field (see coffRecords.h).
#include "peFormat/coffRecords.h"

#include "peFormat/byteFields.h"

#include <algorithm>
#include <cstring>

namespace cvx::peformat {

namespace {

// Turns fixed COFF records into structs and back, one little-endian field at a time, so neither
// the host's byte order nor struct padding matters. The decoders take spans of exactly one
// record's size and copy the values as they stand; judging whether counts, offsets or flags make
// sense is left to the caller. The encoders start from a zeroed array, so bytes that no field
// covers come out as zero. The name accessors, which share the NUL search below, return views into
// the record itself, valid only while that record lives and its name is unchanged.
template <std::size_t N> std::string_view upToNul(const std::array<char, N>& field) {
  return std::string_view(field.data(), std::find(field.begin(), field.end(), '\0') - field.begin());
}

} // namespace

CoffFileHeader CoffFileHeader::decode(std::span<const std::uint8_t, fileHeader::size> bytes) {
  const std::uint8_t* b = bytes.data();
  // The values are matched to the members by position, so this list must keep the order in which
  // the struct declares them.
  return {loadU16(b + fileHeader::machine),     loadU16(b + fileHeader::sectionCount),
          loadU32(b + fileHeader::timeStamp),   loadU32(b + fileHeader::symbolTable),
          loadU32(b + fileHeader::symbolCount), loadU16(b + fileHeader::optionalHeaderSize),
          loadU16(b + fileHeader::flags)};
}

std::array<std::uint8_t, fileHeader::size> CoffFileHeader::encode() const {
  std::array<std::uint8_t, fileHeader::size> bytes{};
  std::uint8_t* b = bytes.data();
  storeU16(b + fileHeader::machine, machine);
  storeU16(b + fileHeader::sectionCount, sectionCount);
  storeU32(b + fileHeader::timeStamp, timeStamp);
  storeU32(b + fileHeader::symbolTable, symbolTable);
  storeU32(b + fileHeader::symbolCount, symbolCount);
  storeU16(b + fileHeader::optionalHeaderSize, optionalHeaderSize);
  storeU16(b + fileHeader::flags, flags);
  return bytes;
}

std::string_view SectionHeader::shortName() const {
  return upToNul(name);
}

// A full 8-byte name has no terminator. Longer text is cut without notice: ".debug_info" becomes
// ".debug_i", so a caller who wants the "/n" form must pass that text itself. The text must not be
// a view of this same field, because the fill clears it before the copy.
void SectionHeader::setName(std::string_view text) {
  name.fill('\0');
  std::memcpy(name.data(), text.data(), std::min(text.size(), name.size()));
}

SectionHeader SectionHeader::decode(std::span<const std::uint8_t, sectionHeader::size> bytes) {
  const std::uint8_t* b = bytes.data();
  SectionHeader header;
  std::memcpy(header.name.data(), b + sectionHeader::name, sectionHeader::nameSize);
  header.virtualSize = loadU32(b + sectionHeader::virtualSize);
  header.virtualAddress = loadU32(b + sectionHeader::virtualAddress);
  header.rawSize = loadU32(b + sectionHeader::rawSize);
  header.rawData = loadU32(b + sectionHeader::rawData);
  header.relocations = loadU32(b + sectionHeader::relocations);
  header.lineNumbers = loadU32(b + sectionHeader::lineNumbers);
  // The count is taken as stored; where it is 0xFFFF with the overflow flag, the caller has to
  // read the real count from the first relocation.
  header.relocationCount = loadU16(b + sectionHeader::relocationCount);
  header.lineNumberCount = loadU16(b + sectionHeader::lineNumberCount);
  header.characteristics = loadU32(b + sectionHeader::characteristics);
  return header;
}

std::array<std::uint8_t, sectionHeader::size> SectionHeader::encode() const {
  std::array<std::uint8_t, sectionHeader::size> bytes{};
  std::uint8_t* b = bytes.data();
  std::memcpy(b + sectionHeader::name, name.data(), sectionHeader::nameSize);
  storeU32(b + sectionHeader::virtualSize, virtualSize);
  storeU32(b + sectionHeader::virtualAddress, virtualAddress);
  storeU32(b + sectionHeader::rawSize, rawSize);
  storeU32(b + sectionHeader::rawData, rawData);
  storeU32(b + sectionHeader::relocations, relocations);
  storeU32(b + sectionHeader::lineNumbers, lineNumbers);
  storeU16(b + sectionHeader::relocationCount, relocationCount);
  storeU16(b + sectionHeader::lineNumberCount, lineNumberCount);
  storeU32(b + sectionHeader::characteristics, characteristics);
  return bytes;
}

// Four leading zero bytes mark the string-table form. A wholly empty name field looks the same, so
// a record given an empty short name reports a long name at offset 0.
bool SymbolRecord::hasLongName() const {
  return name[0] == '\0' && name[1] == '\0' && name[2] == '\0' && name[3] == '\0';
}

// Only meaningful when hasLongName() is true; otherwise the last four characters of a short name
// would be read as a number.
std::uint32_t SymbolRecord::longNameOffset() const {
  return loadU32(reinterpret_cast<const std::uint8_t*>(name.data()) + 4);
}

// Gives an empty view for a long name, whose first byte is NUL, so callers test hasLongName()
// first.
std::string_view SymbolRecord::shortName() const {
  return upToNul(name);
}

// Eight characters just fit, without a NUL. Anything longer loses its tail here and needs
// setLongName() instead.
void SymbolRecord::setShortName(std::string_view text) {
  name.fill('\0');
  std::memcpy(name.data(), text.data(), std::min(text.size(), name.size()));
}

// Clearing the field first supplies the four zero bytes that hasLongName() looks for. Offset 0x12
// gives the bytes 00 00 00 00 12 00 00 00.
void SymbolRecord::setLongName(std::uint32_t stringTableOffset) {
  name.fill('\0');
  storeU32(reinterpret_cast<std::uint8_t*>(name.data()) + 4, stringTableOffset);
}

SymbolRecord SymbolRecord::decode(std::span<const std::uint8_t, symbol::size> bytes) {
  const std::uint8_t* b = bytes.data();
  SymbolRecord record;
  std::memcpy(record.name.data(), b + symbol::name, symbol::shortNameSize);
  record.value = loadU32(b + symbol::value);
  // The cast restores the sign of the special numbers: 0xFFFF becomes -1 (absolute) and 0xFFFE
  // becomes -2 (debug).
  record.sectionNumber = static_cast<std::int16_t>(loadU16(b + symbol::sectionNumber));
  record.type = loadU16(b + symbol::type);
  record.storageClass = b[symbol::storageClass];
  // A caller walking the symbol table must step over this many further 18-byte records to reach
  // the next symbol.
  record.auxiliaryCount = b[symbol::auxiliaryCount];
  return record;
}

std::array<std::uint8_t, symbol::size> SymbolRecord::encode() const {
  std::array<std::uint8_t, symbol::size> bytes{};
  std::uint8_t* b = bytes.data();
  std::memcpy(b + symbol::name, name.data(), symbol::shortNameSize);
  storeU32(b + symbol::value, value);
  storeU16(b + symbol::sectionNumber, static_cast<std::uint16_t>(sectionNumber));
  storeU16(b + symbol::type, type);
  b[symbol::storageClass] = storageClass;
  b[symbol::auxiliaryCount] = auxiliaryCount;
  return bytes;
}

// Records lie 10 bytes apart in the file, while the struct is usually padded to 12, so a table has
// to be decoded record by record and not overlaid with an array of structs.
RelocationRecord RelocationRecord::decode(std::span<const std::uint8_t, relocation::size> bytes) {
  const std::uint8_t* b = bytes.data();
  return {loadU32(b + relocation::offset), loadU32(b + relocation::symbolIndex),
          loadU16(b + relocation::type)};
}

std::array<std::uint8_t, relocation::size> RelocationRecord::encode() const {
  std::array<std::uint8_t, relocation::size> bytes{};
  storeU32(bytes.data() + relocation::offset, offset);
  storeU32(bytes.data() + relocation::symbolIndex, symbolIndex);
  storeU16(bytes.data() + relocation::type, type);
  return bytes;
}

// Takes a symbol-sized slot, as auxiliary records share the symbol table's stride. Nothing in the
// bytes tells which auxiliary form they hold; the caller must know that from the symbol before it.
SectionAuxiliaryRecord SectionAuxiliaryRecord::decode(std::span<const std::uint8_t, symbol::size> bytes) {
  namespace at = sectionAuxiliary;
  const std::uint8_t* b = bytes.data();
  return {loadU32(b + at::length),   loadU16(b + at::relocationCount), loadU16(b + at::lineNumberCount),
          loadU32(b + at::checkSum), loadU16(b + at::number),          b[at::selection]};
}

// The selection is the last field, at offset 14; the three bytes after it stay zero from the
// initialisation.
std::array<std::uint8_t, symbol::size> SectionAuxiliaryRecord::encode() const {
  std::array<std::uint8_t, symbol::size> bytes{};
  std::uint8_t* b = bytes.data();
  storeU32(b + sectionAuxiliary::length, length);
  storeU16(b + sectionAuxiliary::relocationCount, relocationCount);
  storeU16(b + sectionAuxiliary::lineNumberCount, lineNumberCount);
  storeU32(b + sectionAuxiliary::checkSum, checkSum);
  storeU16(b + sectionAuxiliary::number, number);
  b[sectionAuxiliary::selection] = selection;
  return bytes;
}

// Drops the two bits of the import kind, then keeps three: type 0x000C gives 12 >> 2 = 3,
// undecorate. Values 4 to 7 can also come out and match none of the importNameType constants.
std::uint16_t ShortImportHeader::nameType() const {
  return (type >> importHeader::nameTypeShift) & importHeader::nameTypeMask;
}

// The two words lie where a COFF object has its machine and section count, so this test tells the
// two kinds of archive member apart. Both are compared, since a machine field of 0 alone would not
// settle it.
bool ShortImportHeader::startsShortImport(std::span<const std::uint8_t, importHeader::size> bytes) {
  return loadU16(bytes.data() + importHeader::signature1) == importHeader::firstSignature &&
         loadU16(bytes.data() + importHeader::signature2) == importHeader::secondSignature;
}

// The signature words are neither checked nor kept, so startsShortImport() has to be asked first.
ShortImportHeader ShortImportHeader::decode(std::span<const std::uint8_t, importHeader::size> bytes) {
  namespace at = importHeader;
  const std::uint8_t* b = bytes.data();
  return {loadU16(b + at::version),   loadU16(b + at::machine),       loadU32(b + at::timeStamp),
          loadU32(b + at::namesSize), loadU16(b + at::ordinalOrHint), loadU16(b + at::type)};
}

std::array<std::uint8_t, importHeader::size> ShortImportHeader::encode() const {
  std::array<std::uint8_t, importHeader::size> bytes{};
  std::uint8_t* b = bytes.data();
  // The signature has no members in the struct; it is written from the constants so that the
  // result passes startsShortImport().
  storeU16(b + importHeader::signature1, importHeader::firstSignature);
  storeU16(b + importHeader::signature2, importHeader::secondSignature);
  storeU16(b + importHeader::version, version);
  storeU16(b + importHeader::machine, machine);
  storeU32(b + importHeader::timeStamp, timeStamp);
  storeU32(b + importHeader::namesSize, namesSize);
  storeU16(b + importHeader::ordinalOrHint, ordinalOrHint);
  storeU16(b + importHeader::type, type);
  return bytes;
}

std::uint32_t sectionAlignment(std::uint32_t characteristics) {
  std::uint32_t code = sectionFlags::alignmentCode(characteristics);
  // Code 5, as in 0x60500020, gives 1 << 4 = 16 bytes. Code 0 must be caught before the shift,
  // because code - 1 would wrap to a huge shift count. Callers must handle the result 0 before
  // they round or divide by it.
  return code == 0 || code > 14 ? 0 : 1u << (code - 1);
}

} // namespace cvx::peformat
