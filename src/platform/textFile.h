// Whole-file reading and text-file writing. Failures raise fileError with the file's name, the
// operation and the system's text; nothing fails silently. Text files are written as UTF-16LE
// with a byte-order mark and CR LF line ends, or as ANSI (Windows-1252) with CR LF.
#pragma once

#include "platform/folderHandle.h"
#include "platform/textOutput.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::platform {

// A failed file operation. fileName is the name as the caller gave it.
class fileError : public std::runtime_error {
public:
  fileError(std::u16string fileName, std::u16string operation, std::u16string systemMessage);
  const std::u16string& fileName() const { return fileName_; }
  const std::u16string& operation() const { return operation_; }
  const std::u16string& systemMessage() const { return systemMessage_; }

private:
  std::u16string fileName_;
  std::u16string operation_;
  std::u16string systemMessage_;
};

// Reads the whole file at a native (POSIX, UTF-8) path. An input over `largest` bytes (2 GB at
// most) is refused with fileError: a regular file by its size before anything is read, a pipe or
// a device once it has given that much; a pipe without a writer reads as empty. A directory is
// refused as one.
std::vector<std::uint8_t> readWholeFile(const std::string& nativePath, std::uint64_t largest = 0x7FFFFFFF);

// Reads the content of the regular file at a native path into the start of `bytes`, with one
// open, one status query and reads up to the size that query gives, and answers its size. The
// buffer grows when it is smaller than the file and is never shrunk or cleared, so one kept from
// file to file is neither allocated nor zero-filled again. Empty (no value) when no entry of that
// name exists, a component of the path is not a directory, or the entry is not a regular file.
// Other failures raise fileError as readWholeFile does. The file's access time is left as it was
// where the system allows it (a file of this process's user).
std::optional<std::size_t> readExistingFileInto(const std::string& nativePath,
                                                std::vector<std::uint8_t>& bytes);

// As readExistingFileInto, for a file directly in a folder kept open: `nativePath` is the file's
// host path in that folder (as folderEntryPath makes it) and names the file in errors; only its
// last component is looked up, relative to the folder. The size is learnt from the read itself:
// a file that fits into `bytes` as the buffer stands is read with one read, which gives fewer
// bytes than asked for; the file's status is asked only when the file fills the buffer (so a
// buffer kept from file to file spares that query for files no larger than those before). A
// directory of that name gives no value, as does any entry that is not a regular file and fills
// the buffer; one that does not (a device, a pipe) is read as far as its first read gives bytes.
std::optional<std::size_t> readExistingFileInto(const folderHandle& folder, const std::string& nativePath,
                                                std::vector<std::uint8_t>& bytes);

// Creates the file at a native path, or truncates an existing one, and writes the bytes. Failures
// raise fileError with the operation that failed ("Create", "Write", "Close"); a file that was
// created but not written completely stays as far as it got.
void writeWholeFile(const std::string& nativePath, std::string_view bytes);

// Writes the bytes to a new file beside the path and renames it over the path, so that the path
// holds either its old content or all of the new one, never a part. Failures raise fileError
// ("Create", "Write", "Close", "Replace") and leave no new file behind.
void replaceWholeFile(const std::string& nativePath, std::string_view bytes);

// Decodes file content as source text. UTF-16LE when the byte count is even, at least 2, and the
// content starts with the byte-order mark or looks like UTF-16 text; UTF-16BE when it is even and
// starts with that order's mark; UTF-8 when it starts with the UTF-8 mark or is well-formed UTF-8
// throughout; otherwise Windows-1252. Marks are dropped. CR LF becomes LF (a lone CR stays).
// NULs at the very end are dropped; a NUL before other text stays, for the reader to report.
std::u16string decodeText(std::span<const std::uint8_t> bytes);
inline std::u16string decodeText(const std::vector<std::uint8_t>& bytes) {
  return decodeText(std::span<const std::uint8_t>(bytes));
}

// Reads the whole file at a native path and decodes it as decodeText does.
std::u16string readTextFile(const std::string& nativePath);

enum class textFileEncoding { utf16, ansi };
enum class textFileOpening { createNew, append };

// A text file being written. Line feeds become CR LF. The UTF-16 form starts with the byte-order
// mark when the file is created. Writes are buffered; flush and close report failures.
class textFileWriter final : public textOutput {
public:
  textFileWriter(const std::string& nativePath, textFileEncoding encoding,
                 textFileOpening opening = textFileOpening::createNew);
  ~textFileWriter() override; // closes; a failure here is not reported (call close first)
  textFileWriter(const textFileWriter&) = delete;
  textFileWriter& operator=(const textFileWriter&) = delete;

  void write(std::u16string_view text) override;
  void flush() override;
  void close();

private:
  void writeBytes(const std::string& bytes);
  std::string path_;
  textFileEncoding encoding_;
  int fd_ = -1;
  std::string buffer_;
};

} // namespace cvx::platform
