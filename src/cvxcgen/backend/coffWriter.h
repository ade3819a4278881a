// The COFF writer: writes the current object file (generation.h) as an i386 COFF object with
// relocations, classic COFF line numbers and function records, symbols and the string table,
// then drops the object file. The compiler calls GEN_WriteAndClose at the end of a unit, usually
// through writeObjectFile (objectFileWriter.h), which makes the file appear only when complete.
#pragma once

#include "cvxcgen/backend/objectFile.h"
#include "cvxcgen/backend/ravaveOutputStream_interface.h"
#include "cvxcgen/backend/unitSettings.h"

#include <cstdint>
#include <string_view>

namespace cvx::cgen {

enum class writeOutcome {
  written,        // the whole file was written
  stoppedAtLimit, // a limit of the format was exceeded: reported, the file is incomplete
  noObjectFile,   // there was no current object file: nothing was written
};

// Symbols hold section numbers in 16 signed bits. A file with more sections has its packable
// segments packed (sectionPacking.h); if it still has more, the writer reports the limit.
constexpr uint32_t coffSectionLimit = 32767;

// Writes `objectFile` to `stream`: `fileName` is the text of the leading .file symbol, whose
// number of auxiliary records comes from `secondName` (the compiler passes the object file's
// name as both). Write failures of the stream propagate as its exceptions.
writeOutcome writeCoffObject(ObjectFile& objectFile, std::u16string_view fileName,
                             std::u16string_view secondName, ravaveOutputStream_interface& stream,
                             const outOfLimitReport_t& outOfLimitReport);

// Writes the current object file with the unit's limit callback, then (also when writing fails)
// drops the object file, the current segment and the unit's read-only data segment.
writeOutcome GEN_WriteAndClose(std::u16string_view fileName, std::u16string_view secondName,
                               ravaveOutputStream_interface* stream);

} // namespace cvx::cgen
