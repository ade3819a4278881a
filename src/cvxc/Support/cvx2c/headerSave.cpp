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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cvx::compiler::cvx2c {

using namespace std::string_view_literals;
namespace {

constexpr std::u16string_view saveOperation = u"Save Cvx2C file";

void reportFailure(const std::u16string& fileName, const std::u16string& systemMessage,
                   const basicTypes::cursor& position) {
  messageMgr::fatalErrorWithCursor(
      position, message::fileerror(fileName, std::u16string(saveOperation), systemMessage));
}

#if defined(__SSE2__)
// Sixteen ASCII units, narrowed at once: the bytes up to the first line feed are kept and CR LF
// written after them (the rest of the block is taken again from there); without a line feed all
// sixteen are kept.
inline void storeAsciiBlock(__m128i first, __m128i second, const char16_t*& in, char*& out) {
  const __m128i narrow = _mm_packus_epi16(first, second);
  // At most twice as many bytes as units are written, so the sixteen stored bytes fit.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), narrow);
  const auto lineFeeds =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(narrow, _mm_set1_epi8('\n'))));
  if (lineFeeds == 0) {
    out += 16;
    in += 16;
    return;
  }
  const int kept = std::countr_zero(lineFeeds);
  out += kept;
  *out++ = '\r';
  *out++ = '\n';
  in += kept + 1;
}

// Accelerate the common case: a header all in ASCII, which maps to itself. Sixteen units are
// narrowed at once and the bytes before a line feed kept, with CR LF after them; whether some unit
// lies outside ASCII is gathered on the way and looked at once at the end. Answers the number of
// bytes, or nothing when the text is not all ASCII (the bytes written are then of no use).
std::optional<std::size_t> convertAsciiToSaved(std::u16string_view text, char* const start) {
  char* out = start;
  const char16_t* in = text.data();
  const char16_t* const end = in + text.size();
  __m128i seen = _mm_setzero_si128();
  while (end - in >= 16) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
    seen = _mm_or_si128(seen, _mm_or_si128(first, second));
    storeAsciiBlock(first, second, in, out);
  }
  char16_t seenUnits = 0;
  for (; in != end; ++in) {
    seenUnits |= *in;
    if (*in == u'\n') *out++ = '\r';
    *out++ = static_cast<char>(*in);
  }
  const __m128i above = _mm_and_si128(seen, _mm_set1_epi16(-0x80));
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) != 0xFFFF || seenUnits >= 0x80)
    return std::nullopt;
  return static_cast<std::size_t>(out - start);
}
#endif

// Converts the text to the bytes the header is saved as, at the start of `bytes`: the ANSI code
// page with CR LF line ends, in one pass. The buffer grows when it is too small and is never
// shrunk or cleared, so a buffer kept from header to header costs nothing per header. Answers the
// number of bytes; nothing when a character has no place in the code page.
std::optional<std::size_t> convertToSaved(std::u16string_view text, std::string& bytes) {
  if (bytes.size() < text.size() * 2) bytes.resize(text.size() * 2); // every LF becomes two bytes
  char* const start = bytes.data();
#if defined(__SSE2__)
  if (const std::optional<std::size_t> size = convertAsciiToSaved(text, start)) return size;
#endif
  char* out = start;
  const char16_t* in = text.data();
  const char16_t* const end = in + text.size();
  while (in != end) {
#if defined(__SSE2__)
    // Accelerate the common case: headers are nearly all ASCII, which maps to itself, so sixteen
    // units are narrowed at once; the bytes before a line feed are kept and the CR LF follows.
    if (end - in >= 16) {
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
      const __m128i above = _mm_and_si128(_mm_or_si128(first, second), _mm_set1_epi16(-0x80));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) == 0xFFFF) {
        storeAsciiBlock(first, second, in, out);
        continue;
      }
    }
#endif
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
  return static_cast<std::size_t>(out - start);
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
  const std::optional<std::size_t> size = convertToSaved(text, bytes_);
  if (!size) {
    reportFailure(fileName, u"The header holds characters that the ANSI code page cannot represent.",
                  position);
    return;
  }
  const std::string_view bytes(bytes_.data(), *size);
  try {
    std::string path = *exact;
    std::optional<std::size_t> existing = platform::readExistingFileInto(path, existing_);
    if (!existing && !alone) {
      path = platform::folderEntryAfterMiss(*inFolder, entry);
      if (path != *exact) existing = platform::readExistingFileInto(path, existing_);
    }
    // The bytes that would be written are compared first; a file in another encoding is decoded.
    if (existing &&
        ((*existing == bytes.size() && std::memcmp(existing_.data(), bytes.data(), bytes.size()) == 0) ||
         platform::decodeText(std::span<const std::uint8_t>(existing_.data(), *existing)) == text))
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
    folderKnown_ = true;
  }
  return folder_;
}

void saveHeader(const std::u16string& fileName, const std::u16string& text,
                const basicTypes::cursor& position) {
  headerSaver().save(fileName, text, position);
}

} // namespace cvx::compiler::cvx2c
