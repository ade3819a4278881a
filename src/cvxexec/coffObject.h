// The reader of i386 COFF objects: checks every offset, count and index of the file before it is
// used and gives the sections, symbols and relocations the loader needs. Any fault of the file is a
// loadError with a reason of its own; nothing outside the file's bytes is ever read.
//
// The layout is that of src/peFormat (coffLayout.h).
#pragma once

#include "peFormat/coffLayout.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace cvx::exec {

// A file that cannot be loaded, with the reason.
class loadError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct coffRelocation {
  uint32_t offset;      // of the field within its section
  uint32_t symbolIndex; // checked: a symbol record of the table
  uint16_t type;
};

struct coffSection {
  std::string name;
  uint32_t characteristics;
  uint32_t size;                 // bytes in memory
  std::span<const uint8_t> data; // initialised bytes (empty for uninitialised data)
  uint32_t alignment;            // from the characteristics, 1 to 8192
  std::vector<coffRelocation> relocations;
  bool uninitialised() const { return (characteristics & peformat::sectionFlags::uninitialisedData) != 0; }
  bool executable() const {
    return (characteristics & (peformat::sectionFlags::execute | peformat::sectionFlags::code)) != 0;
  }
};

struct coffSymbol {
  std::string name;
  uint32_t value;
  int16_t sectionNumber; // 1-based; 0 undefined (external), -1 absolute, -2 debug
  uint8_t storageClass;  // 2 external, 3 static, ...
  bool isAuxiliary = false;
};

namespace relocationTypes {
constexpr uint16_t dir32 = peformat::relocationType::dir32;
constexpr uint16_t rel32 = peformat::relocationType::rel32;
} // namespace relocationTypes

struct coffObject {
  std::vector<coffSection> sections;
  std::vector<coffSymbol> symbols; // one per record; auxiliary records are marked
};

// Reads the object in `bytes` (which must outlive the result). Throws loadError.
coffObject readCoffObject(std::span<const uint8_t> bytes);

} // namespace cvx::exec
