// writeObjectFile: writes the current object file to disk so that only a complete file ever
// carries the object file's name. The bytes go to a new file "cvx<process id>-<n>.tmp" in the same
// folder, which is renamed to the name on success; on any failure the temporary file and an older file of
// that name are removed and the failure is reported (error 25 through the message sink; an exceeded format
// limit through the unit's limit callback, or as error 750 through the sink when the unit has no callback).
#pragma once

#include "cvxcgen/backend/messageSink_interface.h"
#include "cvxcgen/backend/outputFile.h"

#include <string>
#include <string_view>

namespace cvx::cgen {

// Returns true when the object file was written completely. The current object file is dropped
// in every outcome.
bool writeObjectFile(std::u16string_view objectFileName, messageSink_interface& messages,
                     const openOutputFile_t& open = createOutputFile);
// The same, for a file whose path on this host (hostPath) differs from the name that the object
// file records and that messages report (objectFileName).
bool writeObjectFile(std::u16string_view objectFileName, const std::string& hostPath,
                     messageSink_interface& messages, const openOutputFile_t& open = createOutputFile);

} // namespace cvx::cgen
