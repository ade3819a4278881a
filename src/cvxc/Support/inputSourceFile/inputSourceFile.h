// One source file of a compilation: the name it is read under, the name diagnostics print, and
// its whole text. Phase 1 makes one per parsed file and hands it to the parser, which stores it
// in every cursor of that file; the diagnostic display asks it for names and source lines.
// A main source file read under its name in the options' list keeps only its place there.
#pragma once

#include "cvxcgen/parser/inputSourceFile_interface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace cvx::compiler {

class inputSourceFile final : public cgen::inputSourceFile_interface {
public:
  // fileName: the name to read (the command-line name of a main source file, the full name of an
  // included one); messageName: the name as written where the file was named.
  inputSourceFile(std::u16string fileName, std::u16string messageName);
  static std::unique_ptr<inputSourceFile> _new(std::u16string fileName, std::u16string messageName);

  std::u16string _getFileName() const override { return filename; }
  std::u16string _getFileNameForErrorMessage() const override {
    return messageNameIsFileName ? filename : originalfilename;
  }
  // The text of the file that the options' redirection maps the name to (the name itself when no
  // redirection applies), decoded by readSourceText. A missing or unreadable file raises
  // platform::fileError naming the file read.
  std::u16string _read() const override;

  static std::u16string classInfo() { return u"Support/inputSourceFile/inputSourceFile"; }

private:
  std::u16string filename;
  // Kept only when it differs from the file name: the objects live for the run, one per file read,
  // and a main source file is nearly always written as it is read.
  std::u16string originalfilename;
  bool messageNameIsFileName;
};

// A main source file read and shown under its name in the options' list of source files: the
// object keeps the name's place in that list (which no #options changes during the run), not a
// copy of the name, since the run keeps one such object per file it compiles.
class listedSourceFile final : public cgen::inputSourceFile_interface {
public:
  explicit listedSourceFile(std::uint32_t position) : position_(position) {}

  std::u16string _getFileName() const override;
  std::u16string _getFileNameForErrorMessage() const override { return _getFileName(); }
  std::u16string _read() const override;

private:
  std::uint32_t position_;
};

// Reads a source file by its compiler-form name, without redirection: UTF-16LE when the byte
// count is even and the content starts with the byte-order mark (dropped) or looks like UTF-16;
// otherwise Windows-1252. CR LF becomes LF and the text ends at the first NUL. Files above
// 2147483647 bytes are refused. Failures raise platform::fileError with this name.
std::u16string readSourceText(std::u16string_view fileName);

} // namespace cvx::compiler
