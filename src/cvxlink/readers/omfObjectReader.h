// The OMF object reader: modules of 16- and 32-bit OMF records into the link model, making the
// same segments, pieces, symbols, fix-ups, exports and imports that the COFF reader makes.
// Which records an output kind accepts is decided by the record table; every field, index and
// offset is checked against its record and its lists, so a damaged file ends in a numbered
// message naming the file and the record's offset.
#pragma once

#include "cvxlink/readers/inputBytes.h"

#include <optional>

namespace cvx::link {

// Reads every module of an OMF object file.
void readOmfObject(LinkContext& cx, const InputBytes& file);
// Reads the one module that starts at `offset` (a library member); imports are then defined only
// for names the link already wants.
void readOmfLibraryModule(LinkContext& cx, const InputBytes& file, std::uint32_t offset);
// Makes an undefined symbol an import from the DLL, by ordinal or by the imported name (2528 when
// the symbol is defined already).
void defineOmfImport(LinkContext& cx, Symbol* symbol, std::string_view dllName,
                     std::optional<std::uint16_t> ordinal, std::string_view importedName);

} // namespace cvx::link
