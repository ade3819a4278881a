// Saving a generated header: the file is written in the ANSI code page with CR LF line ends, and
// only when its text differs from what the file holds already, so an unchanged header keeps its
// time stamp.
#pragma once

#include "compilerCommon/sourceTypes.h"
#include "platform/folderHandle.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler::cvx2c {

// Saves the headers of a unit one after another. The bytes of a header and those of the file it
// may replace are kept in buffers that grow as needed and are never shrunk or cleared, so a
// unit's headers are converted and compared without an allocation or a clearing pass each.
class headerSaver {
public:
  // As saveHeader below.
  void save(const std::u16string& fileName, std::u16string_view text, const basicTypes::cursor& position);

private:
  // The host path of the folder named in the compiler's form, resolved once for all headers in it;
  // the folder is also kept open (folderHandle_) for reading the headers there.
  const std::optional<std::string>& folder(std::u16string_view folderName);
  // Reads the existing file at a host path in the folder last resolved, or at a path of its own.
  std::optional<std::size_t> readExisting(const std::string& path, bool inFolder);

  std::string bytes_;
  std::vector<std::uint8_t> existing_;
  // The last folder resolved, by its compiler-form name, and its host path.
  std::u16string folderName_;
  std::optional<std::string> folder_;
  std::unique_ptr<platform::folderHandle> folderHandle_;
  bool folderKnown_ = false;
};

// Writes the text (lines ended by CR LF) to the file named in the compiler's form unless the file
// holds that text already (read as ANSI or UTF-16, CR LF folded). A failure to read, convert or
// write is reported as fatal error c025 at the position, and the function returns normally; a
// failed write leaves no partial file behind. For one header alone.
void saveHeader(const std::u16string& fileName, const std::u16string& text,
                const basicTypes::cursor& position);

} // namespace cvx::compiler::cvx2c
