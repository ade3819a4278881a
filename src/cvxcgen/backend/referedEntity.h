// TReferedEntity, the relocatable symbol of the object-file model, and the relocation record that
// refers to one. Entities and relocations live in the object file's pool and are handed to the
// compiler as opaque handles; they are invalid once the object file is written or abandoned.
#pragma once

#include "peFormat/coffLayout.h"

#include <cstdint>
#include <string_view>

namespace cvx::cgen {

class ISegment;
struct LineNumberRecord;

struct TReferedEntity {
  ISegment* segment = nullptr;             // where it is defined; null while undefined
  std::u16string_view name;                // external or public name; meaningful only when named
  LineNumberRecord* lineNumbers = nullptr; // set for the entry entity of a predicate with lines
  uint32_t offset = 0;                     // offset within its segment
  uint32_t symbolIndex = 0;                // assigned by the COFF writer (named entities only)
  bool named = false;
  bool local = false;      // a named entity known only inside its object file (a static symbol)
  bool referenced = false; // a fix-up refers to it

  bool isDefined() const { return segment != nullptr; }
  // Only live named entities reach the symbol table.
  bool isLive() const { return segment != nullptr || referenced; }
};

// COFF relocation types of i386 objects.
enum class relocationType : uint16_t {
  dir32 = peformat::relocationType::dir32, // absolute 32-bit address of the entity plus the field's addend
  rel32 = peformat::relocationType::rel32, // 32-bit displacement relative to the end of the field
};

struct Relocation {
  TReferedEntity* entity;
  uint32_t offset; // of the 32-bit field in the segment; the field holds the addend
  relocationType type;
};

} // namespace cvx::cgen
