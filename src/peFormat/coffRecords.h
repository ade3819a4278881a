// The fixed records of the COFF format (coffLayout.h, archiveLayout.h) as structs: each decoded from exactly
// its bytes and encoded into them. Readers check that the bytes lie within their file before they decode;
// writers encode into a record's bytes and hand them on.
#pragma once

#include "peFormat/archiveLayout.h"
#include "peFormat/coffLayout.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace cvx::peformat {

struct CoffFileHeader {
  std::uint16_t machine = machineI386;
  std::uint16_t sectionCount = 0;
  std::uint32_t timeStamp = 0;
  std::uint32_t symbolTable = 0;
  std::uint32_t symbolCount = 0;
  std::uint16_t optionalHeaderSize = 0;
  std::uint16_t flags = 0;

  static CoffFileHeader decode(std::span<const std::uint8_t, fileHeader::size> bytes);
  std::array<std::uint8_t, fileHeader::size> encode() const;
};

struct SectionHeader {
  std::array<char, sectionHeader::nameSize> name{}; // NUL-padded, not always terminated
  std::uint32_t virtualSize = 0;
  std::uint32_t virtualAddress = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t rawData = 0;
  std::uint32_t relocations = 0;
  std::uint32_t lineNumbers = 0;
  std::uint16_t relocationCount = 0;
  std::uint16_t lineNumberCount = 0;
  std::uint32_t characteristics = 0;

  // The name up to its first NUL (at most 8 characters).
  std::string_view shortName() const;
  // Sets the name field from `text` (cut to 8 bytes, the rest NULs).
  void setName(std::string_view text);

  static SectionHeader decode(std::span<const std::uint8_t, sectionHeader::size> bytes);
  std::array<std::uint8_t, sectionHeader::size> encode() const;
};

struct SymbolRecord {
  std::array<char, symbol::shortNameSize> name{}; // or {u32 0, u32 string-table offset}
  std::uint32_t value = 0;
  std::int16_t sectionNumber = 0;
  std::uint16_t type = 0;
  std::uint8_t storageClass = 0;
  std::uint8_t auxiliaryCount = 0;

  // Whether the name lies in the string table, and its offset there.
  bool hasLongName() const;
  std::uint32_t longNameOffset() const;
  // The name held in the record, up to its first NUL (at most 8 characters).
  std::string_view shortName() const;
  // Sets the name field: `text` in place (cut to 8 bytes, the rest NULs), or the offset of the
  // name in the string table.
  void setShortName(std::string_view text);
  void setLongName(std::uint32_t stringTableOffset);

  static SymbolRecord decode(std::span<const std::uint8_t, symbol::size> bytes);
  std::array<std::uint8_t, symbol::size> encode() const;
};

struct RelocationRecord {
  std::uint32_t offset = 0;
  std::uint32_t symbolIndex = 0;
  std::uint16_t type = 0;

  static RelocationRecord decode(std::span<const std::uint8_t, relocation::size> bytes);
  std::array<std::uint8_t, relocation::size> encode() const;
};

// The auxiliary record of a section's symbol.
struct SectionAuxiliaryRecord {
  std::uint32_t length = 0;
  std::uint16_t relocationCount = 0;
  std::uint16_t lineNumberCount = 0;
  std::uint32_t checkSum = 0;
  std::uint16_t number = 0; // the associated section of an associative COMDAT
  std::uint8_t selection = 0;

  static SectionAuxiliaryRecord decode(std::span<const std::uint8_t, symbol::size> bytes);
  std::array<std::uint8_t, symbol::size> encode() const;
};

// The header of a short import object (archiveLayout.h).
struct ShortImportHeader {
  std::uint16_t version = 0;
  std::uint16_t machine = machineI386;
  std::uint32_t timeStamp = 0;
  std::uint32_t namesSize = 0;
  std::uint16_t ordinalOrHint = 0;
  std::uint16_t type = 0;

  // How the import name is found (importNameType).
  std::uint16_t nameType() const;

  // Whether the bytes open with the two signature words of a short import header.
  static bool startsShortImport(std::span<const std::uint8_t, importHeader::size> bytes);
  static ShortImportHeader decode(std::span<const std::uint8_t, importHeader::size> bytes);
  std::array<std::uint8_t, importHeader::size> encode() const;
};

// The alignment in bytes that a section's characteristics ask for (1 to 8192); 0 when none is
// given (code 0) and when the code is not valid (15).
std::uint32_t sectionAlignment(std::uint32_t characteristics);

} // namespace cvx::peformat
