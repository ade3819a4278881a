// The real output file over the C library's unbuffered streams (the buffered object-file stream
// does the buffering), and the UTF-16/UTF-8 conversion of file names and messages.
#include "cvxcgen/backend/outputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cvx::cgen {

namespace {
// Puts binary file output on C streams, turning failed calls into fileOperationError with the
// system's text for errno. createOutputFile opens the stream and hands it to an object that owns
// it until closeHandle or the destructor closes it. Names pass through utf8FileName on the way to
// the system, and utf16Text converts the other way; both put U+FFFD where the input has no valid
// form.
std::string systemErrorText(int error) {
  return std::strerror(error);
}

class stdioOutputFile final : public outputFile_interface {
public:
  explicit stdioOutputFile(std::FILE* file) : file_(file) {}
  // Closes the stream only when closeHandle has not run, and drops any error, since a destructor
  // must not throw.
  ~stdioOutputFile() override {
    if (file_ != nullptr) std::fclose(file_);
  }

  size_t write(std::span<const std::byte> bytes) override {
    // Cleared first so that the text thrown below cannot come from an earlier call's error.
    errno = 0;
    size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file_);
    if (written < bytes.size() && std::ferror(file_)) {
      // The stream's error flag is sticky: left set, it would make a later short write look like a
      // new failure.
      std::clearerr(file_);
      throw fileOperationError("WriteFile", systemErrorText(errno));
    }
    return written;
  }

  int64_t getFilePointer() override {
    long position = std::ftell(file_);
    // A failed query carries the same operation name as a failed move.
    if (position < 0) throw fileOperationError("SetFilePointer", systemErrorText(errno));
    return position;
  }

  void setFilePointer(int64_t fromBeginning) override {
    if (std::fseek(file_, static_cast<long>(fromBeginning), SEEK_SET) != 0)
      throw fileOperationError("SetFilePointer", systemErrorText(errno));
  }

  void flushFileBuffers() override {
    if (std::fflush(file_) != 0) throw fileOperationError("FlushFileBuffers", systemErrorText(errno));
  }

  void closeHandle() override {
    std::FILE* file = file_;
    // Forgotten before fclose, which ends the stream even when it fails; otherwise the destructor
    // would close it again after the throw. No other operation may follow.
    file_ = nullptr;
    if (std::fclose(file) != 0) throw fileOperationError("CloseHandle", systemErrorText(errno));
  }

private:
  std::FILE* file_;
};
} // namespace

std::unique_ptr<outputFile_interface> createOutputFile(std::u16string_view fileName) {
  std::FILE* file = std::fopen(utf8FileName(fileName).c_str(), "wb");
  if (file == nullptr) throw fileOperationError("CreateFile", systemErrorText(errno));
  // Must precede any other operation on the stream. Without a buffer, a write error shows up in
  // write itself rather than at a later flush or close.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return std::make_unique<stdioOutputFile>(file);
}

std::string utf8FileName(std::u16string_view text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    else if (code >= 0xD800 && code <= 0xDFFF)
      code = 0xFFFD; // a lone surrogate has no UTF-8 form
    if (code < 0x80) {
      result.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      result.push_back(static_cast<char>(0xC0 | code >> 6));
      result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      result.push_back(static_cast<char>(0xE0 | code >> 12));
      result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      result.push_back(static_cast<char>(0xF0 | code >> 18));
      result.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return result;
}

std::u16string utf16Text(std::string_view utf8) {
  std::u16string result;
  for (size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start one.
    int length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 0;
    // A bad lead or a sequence cut off by the end costs one byte, so decoding resumes at the next:
    // a final E2 82 yields two U+FFFD.
    if (length == 0 || i + length > utf8.size()) {
      result.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask strips the length bits: 1F, 0F or 07 for two, three or four bytes.
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    if (code >= 0x10000) {
      code -= 0x10000;
      result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(code));
    }
  }
  return result;
}

} // namespace cvx::cgen
