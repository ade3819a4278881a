#include "cvxc/cvx2c/headerSave.h"

#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/cvx2c/savedBytes.h"
#include "platform/paths.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler::cvx2c {

using namespace std::string_view_literals;
namespace {

constexpr std::u16string_view saveOperation = u"Save Cvx2C file";

void reportFailure(const std::u16string& fileName, const std::u16string& systemMessage,
                   const basicTypes::cursor& position) {
  messageMgr::fatalErrorWithCursor(
      position, message::fileerror(fileName, std::u16string(saveOperation), systemMessage));
}

// A file that cannot be opened is left as it was (a read-only header, a directory of that
// name); one that fails while being written is removed, since a partial header is worse than none.
void writeBytes(const std::string& path, std::string_view bytes) {
  platform::newEntryNote note(path);
  try {
    platform::writeWholeFile(path, bytes);
  } catch (const platform::fileError& error) {
    if (error.operation() != u"Create") {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
    throw;
  }
  note.created();
}

// The folder and the last part of a name, split as platform::directoryPart and fileNamePart split
// it, without copying either.
struct splitName {
  explicit splitName(std::u16string_view name) {
    std::size_t last = name.size();
    while (last != 0 && name[last - 1] != u'\\' && name[last - 1] != u'/') --last;
    --last; // npos when there is no separator
    if (last == std::u16string_view::npos) {
      const std::size_t drive = name.size() >= 2 && name[1] == u':' ? 2 : 0;
      folder = name.substr(0, drive);
      entry = name.substr(drive);
      return;
    }
    const bool isRoot = last == 0 || (last == 2 && name[1] == u':');
    folder = name.substr(0, isRoot ? last + 1 : last);
    entry = name.substr(last + 1);
  }
  std::u16string_view folder, entry;
};

// A name that starts with two separators is a network name, which hostPath refuses as a whole; so
// are names whose last part is no file name.
bool isResolvedAlone(const std::u16string& fileName, std::u16string_view entry) {
  return entry.empty() || entry == u"."sv || entry == u".."sv ||
         (fileName.size() >= 2 && platform::isPathSeparator(fileName[0]) &&
          platform::isPathSeparator(fileName[1]));
}

} // namespace

void headerSaver::save(const std::u16string& fileName, std::u16string_view text,
                       const basicTypes::cursor& position) {
  // The file is looked for in its exact spelling first, by the read that compares it; only when
  // that finds nothing is the folder's listing asked for the name in another letter case.
  const splitName parts(fileName);
  const std::u16string_view entry = parts.entry;
  const bool alone = isResolvedAlone(fileName, entry);
  const std::string* inFolder = nullptr; // the folder's host path, when the name is split
  std::optional<std::string> exact;
  if (alone) {
    exact = platform::hostPath(fileName);
  } else if (const std::optional<std::string>& resolved = folder(parts.folder)) {
    inFolder = &*resolved;
    exact = platform::folderEntryPath(*inFolder, entry);
  }
  if (!exact) {
    reportFailure(fileName, u"The name cannot be a file of this system.", position);
    return;
  }
  // The file is read first and compared with the text as it stands: an unchanged header, the
  // common case of a second run, is neither converted nor written. Failures to read are reported
  // after the conversion's, as when the text was converted first.
  std::string path = *exact;
  std::optional<std::size_t> existing;
  std::exception_ptr readFailure;
  try {
    existing = readExisting(path, !alone);
    if (!existing && !alone) {
      path = platform::folderEntryAfterMiss(*inFolder, entry);
      if (path != *exact) existing = readExisting(path, true);
    }
  } catch (...) {
    readFailure = std::current_exception();
  }
  const std::span<const std::uint8_t> existingBytes(existing_.data(), existing.value_or(0));
  std::optional<bool> unchanged;
  if (existing) unchanged = isSavedAs(text, existingBytes);
  if (unchanged == true) return;
  const std::optional<std::size_t> size = convertToSaved(text, bytes_);
  if (!size) {
    reportFailure(fileName, u"The header holds characters that the ANSI code page cannot represent.",
                  position);
    return;
  }
  const std::string_view bytes(bytes_.data(), *size);
  try {
    if (readFailure) std::rethrow_exception(readFailure);
    // Bytes not compared yet are compared now; a file in another encoding is decoded.
    if (existing && ((!unchanged.has_value() && *existing == bytes.size() &&
                      std::memcmp(existing_.data(), bytes.data(), bytes.size()) == 0) ||
                     isFoldedText(platform::decodeText(existingBytes), text)))
      return;
    writeBytes(path, bytes);
  } catch (...) {
    reportFailure(fileName, message::_getSystemMessage(std::current_exception()), position);
  }
}

const std::optional<std::string>& headerSaver::folder(std::u16string_view folderName) {
  if (!folderKnown_ || folderName != folderName_) {
    folderName_ = folderName;
    folder_ = platform::hostPath(folderName);
    folderHandle_.reset();
    if (folder_) folderHandle_ = std::make_unique<platform::folderHandle>(*folder_);
    folderKnown_ = true;
  }
  return folder_;
}

std::optional<std::size_t> headerSaver::readExisting(const std::string& path, bool inFolder) {
  if (inFolder && folderHandle_ && folderHandle_->isOpen())
    return platform::readExistingFileInto(*folderHandle_, path, existing_);
  return platform::readExistingFileInto(path, existing_);
}

void saveHeader(const std::u16string& fileName, const std::u16string& text,
                const basicTypes::cursor& position) {
  headerSaver().save(fileName, text, position);
}

} // namespace cvx::compiler::cvx2c
