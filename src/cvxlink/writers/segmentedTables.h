// Tables that the segmented (NE) and linear (LX) writers share: the entry point as a frame and an
// offset, import numbering, the name tables, unused-entry bundles, NE relocation records and the
// NE resource table with the resource data.
#pragma once

#include "cvxlink/model/linkContext.h"
#include "cvxlink/writers/outputFile.h"

#include <vector>

namespace cvx::link {

struct EntryTarget {
  Frame* frame = nullptr; // none: no entry point, or one outside every frame
  std::uint32_t offset = 0;
};
// The entry point (-E or an object's start address) as its frame and the offset in it.
EntryTarget resolveSegmentedEntry(LinkContext& cx);

// Numbers the import modules 1, 2, … (their table offset) and gives modules and names imported
// by name their offsets in the imported-names table; returns the number of modules. The total
// size of the module-name entries is left in `moduleNamesSize`.
std::uint32_t numberImportsForSegmented(LinkContext& cx, std::uint32_t* moduleNamesSize = nullptr);

// Bundles of unused entries (count at most 127, type 0) covering `gap` ordinals.
void putUnusedEntries(OutputFile& out, std::uint32_t gap);
// Module name with ordinal 0, every export by name with its ordinal, a 0 byte.
void putResidentNames(LinkContext& cx, OutputFile& out);
// A 0 byte, the import modules' names, then the names imported by name.
void putImportedNames(LinkContext& cx, OutputFile& out);
// The description (without its quotes) with ordinal 0, then a 0 byte.
void putNonResidentNames(LinkContext& cx, OutputFile& out);
// A length byte and the text; 2503 for a name the format cannot hold.
void putCountedName(LinkContext& cx, OutputFile& out, std::string_view name);

std::uint32_t countNeRelocations(const Frame& frame);
void writeNeRelocations(LinkContext& cx, OutputFile& out, const Frame& frame);

// The NE resource table for the resources' current file offsets (empty without resources).
std::vector<std::uint8_t> neResourceTable(LinkContext& cx);
// Writes every resource's data, remembering its file offset, each padded to `alignment`.
void writeResourceData(LinkContext& cx, OutputFile& out, std::uint32_t alignment);

} // namespace cvx::link
