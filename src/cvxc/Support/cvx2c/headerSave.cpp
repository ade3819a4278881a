#include "cvxc/Support/cvx2c/headerSave.h"

#include "cvxc/compiler/Support/message/message.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "platform/paths.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cvx::compiler::cvx2c {
namespace {

constexpr std::u16string_view saveOperation = u"Save Cvx2C file";

void reportFailure(const std::u16string& fileName, const std::u16string& systemMessage,
                   const basicTypes::cursor& position) {
  messageMgr::fatalErrorWithCursor(
      position, message::fileerror(fileName, std::u16string(saveOperation), systemMessage));
}

// The bytes the header is saved as: the text in the ANSI code page with CR LF line ends.
std::string savedBytes(const std::string& ansi) {
  std::string bytes;
  bytes.reserve(ansi.size() + ansi.size() / 16);
  for (const char c : ansi) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
  }
  return bytes;
}

// Whether the existing file already holds exactly the text; false when there is no such file. The
// bytes that would be written are compared first; a file in another encoding is decoded.
bool holdsText(const std::string& path, const std::string& ansi, const std::u16string& text) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const std::vector<std::uint8_t> existing = platform::readWholeFile(path);
  const std::string bytes = savedBytes(ansi);
  if (existing.size() == bytes.size() &&
      std::equal(existing.begin(), existing.end(), bytes.begin(), bytes.end(),
                 [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
    return true;
  return platform::decodeText(existing) == text;
}

// A file that cannot be opened is left as it was (a read-only header, a directory of that
// name); one that fails while being written is removed, since a partial header is worse than none.
void writeText(const std::string& path, const std::u16string& text) {
  platform::newEntryNote note(path);
  platform::textFileWriter file(path, platform::textFileEncoding::ansi);
  note.created();
  try {
    file.write(text);
    file.close();
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw;
  }
}

} // namespace

void saveHeader(const std::u16string& fileName, const std::u16string& text,
                const basicTypes::cursor& position) {
  std::optional<std::string> path = platform::hostPath(fileName);
  if (!path) {
    reportFailure(fileName, u"The name cannot be a file of this system.", position);
    return;
  }
  const std::optional<std::string> ansi = platform::utf16ToAnsiExact(text);
  if (!ansi) {
    reportFailure(fileName, u"The header holds characters that the ANSI code page cannot represent.",
                  position);
    return;
  }
  try {
    if (holdsText(*path, *ansi, text)) return;
    writeText(*path, text);
  } catch (...) {
    reportFailure(fileName, message::_getSystemMessage(std::current_exception()), position);
  }
}

} // namespace cvx::compiler::cvx2c
