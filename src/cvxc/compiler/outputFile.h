// A text file that the driver writes: the listing file, the statistics file and the crash dump.
// Line feeds become CR LF; the text is written as UTF-16LE (with or without a byte-order mark)
// or as ANSI. Opening and closing failures raise platform::fileError with the file's name.
#pragma once

#include "platform/textOutput.h"

#include <fstream>
#include <string>
#include <string_view>

namespace cvx::compiler {

struct outputFileForm {
  enum class encoding { utf16, ansi } textEncoding = encoding::ansi;
  bool byteOrderMark = false;
  bool append = false;
};

class outputFile final : public platform::textOutput {
public:
  // FileName in the compiler's form (mapped to the host); raises fileError when it cannot be
  // created or opened.
  outputFile(const std::u16string& fileName, outputFileForm form);
  ~outputFile() override;
  outputFile(const outputFile&) = delete;
  outputFile& operator=(const outputFile&) = delete;

  void write(std::u16string_view text) override;
  void flush() override;
  // Flushes and closes; raises fileError when the data could not all be written.
  void close();

private:
  std::u16string fileName_;
  outputFileForm form_;
  std::ofstream stream_;
};

} // namespace cvx::compiler
