// The object-file model as the compiler drives it: the GEN_ functions make the current object
// file, its segments and entities, emit bytes into the current segment and add fix-ups.
// Typical use: GEN_CreateObjectFile, GEN_CreateSegment, GEN_SetCurrentSegment, emit and define,
// then GEN_WriteAndClose (coffWriter.h) writes the file and drops the model.
#pragma once

#include "cvxcgen/backend/basisType.h"
#include "cvxcgen/backend/localLabel.h"
#include "cvxcgen/backend/objectFile.h"
#include "cvxcgen/backend/referedEntity.h"
#include "cvxcgen/backend/segment.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace cvx::cgen {

class compilerOptions_interface;

// Makes a new, empty object file current; an earlier one that was not written is abandoned.
// Records whether the options allow line numbers relative 0 (the COFF extension).
void GEN_CreateObjectFile(const compilerOptions_interface* options);
// Makes a segment (COMDAT selection 2, number 0) with its section entity; the current segment is
// unchanged. A chunk size of 0 means 16 KB.
ISegment* GEN_CreateSegment(std::string_view name, uint32_t characteristics, uint32_t chunkSize);
// Makes a segment as GEN_CreateSegment with a chunk size of the text's UTF-16 bytes and its NUL
// would, holding the text and its NUL (little-endian) and nothing else: a unit lays tens of
// thousands of texts, each in a section of its own.
ISegment* GEN_CreateWideStringSegment(std::string_view name, uint32_t characteristics,
                                      std::u16string_view text);
// A kind of section the compiler makes many times over in one object file: sectionKind
// (objectFile.h).
// The kind in the current object file; an empty `sharedName` allows no packing.
sectionKind GEN_SectionKind(std::string_view name, uint32_t characteristics, std::string_view sharedName = {},
                            uint32_t sharedCharacteristics = 0);
// A segment of the kind: GEN_CreateSegment with the kind's name and characteristics, and
// GEN_AllowPackingIntoSharedSection with its shared section if it has one. For a kind of section a
// unit makes thousands of (a descriptor's own section). A kind of another object file is a broken
// contract.
ISegment* GEN_CreateSegmentOfKind(const sectionKind& kind, uint32_t chunkSize);
// A text laid in a section of the kind, alone, at a named entity: GEN_CreateWideStringSegment with
// the kind's name and characteristics, GEN_AllowPackingIntoSharedSection with its shared section
// if it has one, and GEN_CreateNamedReferedEntityToFill(nameLength) defined at the section's
// offset 0; the caller fills the name at once. A kind of another object file is a broken contract.
inline laidText GEN_LayTextOfKind(const sectionKind& kind, std::u16string_view text, std::size_t nameLength);
// Room for `sections` sections and `namedEntities` named entities more in the current object
// file, made at once by a caller that knows how many it makes (reservations add up).
void GEN_ReserveRoom(std::size_t sections, std::size_t namedEntities);
// Makes the segment current and returns the previous one.
ISegment* GEN_SetCurrentSegment(ISegment* segment);
// Lets the writer move the segment's bytes into the shared section `sharedName` (made with
// `sharedCharacteristics` when first needed) if the object file has more sections than the
// format can number; its named entities then become symbols of this object file alone. Meant for
// sections whose one copy per program saves room but is not needed for the program to work; see
// sectionPacking.h for what such a segment may hold.
void GEN_AllowPackingIntoSharedSection(ISegment* segment, std::string_view sharedName,
                                       uint32_t sharedCharacteristics);
ISegment* GEN_GetCurrentSegment();
uint32_t GEN_GetSegmentRawDataLength(ISegment* segment);
void GEN_EmitByte(uint8_t value);

TReferedEntity* GEN_CreateNamedReferedEntity(std::u16string_view name);
// A named entity and the room for its name of `length` units, which the caller fills at once: a
// name made in place needs no copy of its own first.
std::pair<TReferedEntity*, char16_t*> GEN_CreateNamedReferedEntityToFill(std::size_t length);
TReferedEntity* GEN_CreateUmNamedReferedEntity();
// A new unnamed entity in the given one's segment at its offset plus `offset` (taken now).
TReferedEntity* GEN_CreateReferedEntityBasedFromRE(TReferedEntity* base, uint32_t offset);
void GEN_DefineReferedEntity(TReferedEntity* entity);
void GEN_DefineReferedEntityWithOffset(TReferedEntity* entity, int32_t offset);
// Defines the entity at the offset in the segment, which need not be the current segment.
void GEN_DefineReferedEntityInSegment(TReferedEntity* entity, ISegment* segment, uint32_t offset);
int GEN_IsDefinedReferedEntity(TReferedEntity* entity);
// Emits a 32-bit field holding the addend with a DIR32 relocation to the entity.
void GEN_FixUpDirect(TReferedEntity* entity);
void GEN_FixUpDirectOffset(TReferedEntity* entity, int32_t addend);

TReferedEntity* GEN_GetSymbolReferedEntityInSegment(ISegment* segment, std::u16string_view text);
// Writes the segment's pooled symbols, in ascending order, each at its entity.
void GEN_FlushSymbolsToSegment(ISegment* segment);
LocalLabel* GEN_CreateLocalLabel();
// Labels made after the mark go back to the current object file for reuse: call it only once the
// code that uses them is translated.
std::size_t GEN_LocalLabelMark();
void GEN_RecycleLocalLabels(std::size_t mark);
// Does nothing: the object file is dropped by GEN_WriteAndClose.
void GEN_Terminate();

// The current object file and segment; using them when there is none is a broken contract.
ObjectFile& currentObjectFile();
bool hasCurrentObjectFile();
ISegment& currentSegment();
// Drops the current object file, segment and the unit's read-only data segment.
void dropCurrentObjectFile();
// Adds a relocation of `type` at the current position of the current segment, emits the addend
// as its 32-bit field and marks the entity referenced.
void emitFixUp(TReferedEntity* entity, int32_t addend, relocationType type);

// Inline: a unit lays tens of thousands of texts.
inline laidText GEN_LayTextOfKind(const sectionKind& kind, std::u16string_view text, std::size_t nameLength) {
  return currentObjectFile().layText(kind, text, nameLength);
}

} // namespace cvx::cgen
