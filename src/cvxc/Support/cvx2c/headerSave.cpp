#include "cvxc/Support/cvx2c/headerSave.h"

#include "cvxc/compiler/Support/message/message.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "platform/paths.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler::cvx2c {
namespace {

constexpr std::u16string_view saveOperation = u"Save Cvx2C file";

void reportFailure(const std::u16string& fileName, const std::u16string& systemMessage,
                   const basicTypes::cursor& position) {
  messageMgr::fatalErrorWithCursor(
      position, message::fileerror(fileName, std::u16string(saveOperation), systemMessage));
}

// Whether none of the four UTF-16 units packed in the word is a line feed or above ASCII.
bool plainAscii(std::uint64_t four) {
  constexpr std::uint64_t ones = 0x0001000100010001ULL, highs = 0x8000800080008000ULL;
  const std::uint64_t lineFeeds = four ^ (ones * u'\n'); // a zero unit where a line feed was
  const bool hasLineFeed = ((lineFeeds - ones) & ~lineFeeds & highs) != 0;
  return (four & 0xFF80FF80FF80FF80ULL) == 0 && !hasLineFeed;
}

// The bytes the header is saved as: the text in the ANSI code page with CR LF line ends, made in
// one pass; nothing when a character has no place in the code page. Headers are nearly all ASCII,
// which maps to itself, so runs of it go four characters at a time.
std::optional<std::string> savedBytes(std::u16string_view text) {
  static_assert(std::endian::native == std::endian::little, "four units are packed as a little-endian word");
  std::string bytes(text.size() * 2, '\0');
  char* out = bytes.data();
  const char16_t* in = text.data();
  const char16_t* const end = in + text.size();
  while (in != end) {
    if (end - in >= 4) {
      std::uint64_t four = 0;
      std::memcpy(&four, in, sizeof four);
      if (plainAscii(four)) {
        // The low byte of each unit, in order (the host stores the first unit lowest).
        const auto packed = static_cast<std::uint32_t>(
            (four & 0xFF) | ((four >> 8) & 0xFF00) | ((four >> 16) & 0xFF0000) | ((four >> 24) & 0xFF000000));
        std::memcpy(out, &packed, sizeof packed);
        out += 4;
        in += 4;
        continue;
      }
    }
    const char16_t c = *in++;
    if (c < 0x80) {
      if (c == u'\n') *out++ = '\r';
      *out++ = static_cast<char>(c);
      continue;
    }
    const std::optional<std::string> ansi = platform::utf16ToAnsiExact(std::u16string_view(&c, 1));
    if (!ansi) return std::nullopt;
    *out++ = ansi->front();
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return bytes;
}

// Whether the existing file already holds exactly the text; false when there is no such file. The
// bytes that would be written are compared first; a file in another encoding is decoded.
bool holdsText(const std::string& path, const std::string& bytes, const std::u16string& text) {
  const std::optional<std::vector<std::uint8_t>> existing = platform::readExistingFile(path);
  if (!existing) return false;
  if (existing->size() == bytes.size() && std::memcmp(existing->data(), bytes.data(), bytes.size()) == 0)
    return true;
  return platform::decodeText(*existing) == text;
}

// A file that cannot be opened is left as it was (a read-only header, a directory of that
// name); one that fails while being written is removed, since a partial header is worse than none.
void writeBytes(const std::string& path, const std::string& bytes) {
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

} // namespace

void saveHeader(const std::u16string& fileName, const std::u16string& text,
                const basicTypes::cursor& position) {
  std::optional<std::string> path = platform::hostPath(fileName);
  if (!path) {
    reportFailure(fileName, u"The name cannot be a file of this system.", position);
    return;
  }
  const std::optional<std::string> bytes = savedBytes(text);
  if (!bytes) {
    reportFailure(fileName, u"The header holds characters that the ANSI code page cannot represent.",
                  position);
    return;
  }
  try {
    if (holdsText(*path, *bytes, text)) return;
    writeBytes(*path, *bytes);
  } catch (...) {
    reportFailure(fileName, message::_getSystemMessage(std::current_exception()), position);
  }
}

} // namespace cvx::compiler::cvx2c
