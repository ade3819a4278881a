// Text files of the driver over std::ofstream, with CR LF line ends and the chosen encoding.
#include "cvxc/compiler/outputFile.h"

#include "platform/paths.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace cvx::compiler {
namespace {

// Writes UTF-16 text to a file as ANSI or little-endian UTF-16 bytes. The constructor opens the
// file or throws; a failed write or flush stays in the stream's state until close() turns it into
// a fileError. The destructor closes without reporting, so an owner that must know whether the
// data was written has to call close() itself.
std::u16string systemText(int error) {
  return platform::utf8ToUtf16(error ? std::strerror(error) : "Input/output error");
}

} // namespace

outputFile::outputFile(const std::u16string& fileName, outputFileForm form)
    : fileName_(fileName), form_(form) {
  std::optional<std::string> native = platform::hostPath(fileName);
  if (!native || native->empty())
    throw platform::fileError(fileName, u"Open", u"The file name cannot be used on this system");
  errno = 0;
  // Binary mode keeps the stream from translating line ends, since write() already adds the CR.
  std::ios::openmode mode =
      std::ios::binary | std::ios::out | (form.append ? std::ios::app : std::ios::trunc);
  stream_.open(*native, mode);
  if (!stream_.is_open()) throw platform::fileError(fileName, u"Open", systemText(errno));
  if (form.byteOrderMark && form.textEncoding == outputFileForm::encoding::utf16)
    stream_.write("\xFF\xFE", 2);
}

outputFile::~outputFile() {
  if (stream_.is_open()) stream_.close();
}

void outputFile::write(std::u16string_view text) {
  if (!stream_.is_open()) return;
  std::u16string withCrLf;
  withCrLf.reserve(text.size() + 8);
  for (char16_t c : text) {
    // u"a\n" becomes a, CR, LF, which in UTF-16 are the bytes 61 00 0D 00 0A 00.
    if (c == u'\n') withCrLf += u'\r';
    withCrLf += c;
  }
  if (form_.textEncoding == outputFileForm::encoding::ansi) {
    std::string bytes = platform::utf16ToAnsi(withCrLf);
    stream_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return;
  }
  std::string bytes;
  bytes.reserve(withCrLf.size() * 2);
  for (char16_t c : withCrLf) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  stream_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void outputFile::flush() {
  if (stream_.is_open()) stream_.flush();
}

void outputFile::close() {
  if (!stream_.is_open()) return;
  errno = 0;
  stream_.flush();
  // Saved at once, because closing the stream may change errno before the message is made.
  int error = errno;
  bool failed = stream_.fail();
  stream_.close();
  // Only a failure that first shows at the close takes the new errno; an earlier one keeps its
  // own.
  if (!failed && stream_.fail()) {
    failed = true;
    error = errno;
  }
  if (failed) throw platform::fileError(fileName_, u"Write", systemText(error));
}

} // namespace cvx::compiler
