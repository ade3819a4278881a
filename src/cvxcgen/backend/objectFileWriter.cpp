// Writing the object file under a temporary name, renaming it on success, removing it on failure.
#include "cvxcgen/backend/objectFileWriter.h"

#include "cvxcgen/backend/coffWriter.h"
#include "cvxcgen/backend/fastOutputStream_file.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/unitSettings.h"
#include "platform/process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace cvx::cgen {

namespace {
constexpr std::u16string_view writeOperation = u"writeObjFile";

std::u16string describe(const std::exception& error) {
  if (auto* fileError = dynamic_cast<const fileOperationError*>(&error))
    return utf16Text(fileError->operation + ": " + fileError->systemMessage);
  return utf16Text(error.what());
}

void removeQuietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// Creates a new, empty file with a short name of its own in the object file's folder and returns
// its path. The name is short because the object file's own name may already be close to the
// system's limit on the length of a name; it carries the process id and is created exclusively,
// so that no other file (a user's, another compilation's) is ever written or removed.
std::filesystem::path createTemporaryFile(const std::filesystem::path& finalPath) {
  const std::string prefix = "cvx" + std::to_string(platform::getCurrentProcessId()) + "-";
  for (unsigned attempt = 0;; ++attempt) {
    std::filesystem::path candidate = finalPath.parent_path() / (prefix + std::to_string(attempt) + ".tmp");
    errno = 0;
    if (std::FILE* file = std::fopen(candidate.c_str(), "wbx")) {
      std::fclose(file);
      return candidate;
    }
    if (errno != EEXIST || attempt == 999) throw fileOperationError("CreateFile", std::strerror(errno));
  }
}
} // namespace

bool writeObjectFile(std::u16string_view objectFileName, messageSink_interface& messages,
                     const openOutputFile_t& open) {
  return writeObjectFile(objectFileName, utf8FileName(objectFileName), messages, open);
}

bool writeObjectFile(std::u16string_view objectFileName, const std::string& hostPath,
                     messageSink_interface& messages, const openOutputFile_t& open) {
  std::filesystem::path finalPath(hostPath);
  std::filesystem::path temporaryPath;

  // An exceeded limit goes to the unit's limit callback, or to the message sink when the unit has
  // none, so that it is always reported.
  outOfLimitReport_t unitReport = currentUnitSettings().outOfLimitReport;
  currentUnitSettings().outOfLimitReport = [&](std::u16string_view what, uint32_t count, uint32_t limit) {
    if (unitReport)
      unitReport(what, count, limit);
    else
      messages.numberOfEntitiesExceedsTheLimit(what, count, limit);
  };
  struct restoreReport {
    outOfLimitReport_t& slot;
    outOfLimitReport_t saved;
    ~restoreReport() { slot = std::move(saved); }
  } restore{currentUnitSettings().outOfLimitReport, unitReport};

  // A character device under the object file's name (such as /dev/null) is written directly: it
  // is never replaced by the new file nor removed after a failure. A directory is never removed.
  std::error_code statusError;
  std::filesystem::file_type existing = std::filesystem::status(finalPath, statusError).type();
  bool special = existing == std::filesystem::file_type::character;

  std::optional<std::u16string> failure;
  writeOutcome outcome = writeOutcome::noObjectFile;
  std::unique_ptr<fastOutputStream_file> stream;
  try {
    if (!special) temporaryPath = createTemporaryFile(finalPath);
    stream = fastOutputStream_file::_create(utf16Text(special ? finalPath.string() : temporaryPath.string()),
                                            open);
    outcome = GEN_WriteAndClose(objectFileName, objectFileName, stream.get());
  } catch (const std::exception& error) {
    failure = describe(error);
  }
  dropCurrentObjectFile();
  if (stream != nullptr) {
    try {
      stream->close();
    } catch (const std::exception& error) {
      if (!failure) failure = describe(error);
    }
  }
  if (special) {
    if (failure) messages.fileError(objectFileName, writeOperation, *failure);
    return !failure && outcome == writeOutcome::written;
  }
  if (!failure && outcome == writeOutcome::written) {
    std::error_code renameError;
    std::filesystem::rename(temporaryPath, finalPath, renameError);
    if (!renameError) return true;
    failure = u"rename: " + utf16Text(renameError.message());
  }
  // Whatever stays under the object file's name must not pass for the result of this compilation.
  if (!temporaryPath.empty()) removeQuietly(temporaryPath);
  if (existing != std::filesystem::file_type::directory) removeQuietly(finalPath);
  if (failure) messages.fileError(objectFileName, writeOperation, *failure);
  return false;
}

} // namespace cvx::cgen
