// The indenting output stream through which the tree printers write: it forwards text to a
// wrapped output and writes four blanks per indentation level lazily, before the first text
// written after a line break made with nl.
#pragma once

#include "platform/textOutput.h"

#include <cstdint>
#include <string_view>

namespace cvx::compiler::PrettyPrint {

class ppOutputStream {
public:
  static constexpr std::u16string_view classNameText = u"PrettyPrint/ppOutputStream";

  explicit ppOutputStream(platform::textOutput& out, std::uint32_t level = 0) : out_(out), level_(level) {}

  // Pending indentation, then the text.
  void write(std::u16string_view text);
  // The line break, after which the next write is indented.
  void nl();
  void flush() { out_.flush(); }
  void incIndent_nl();
  // The line break, then decIndent.
  void decIndent_nl();
  void incIndent() { ++level_; }
  // Raises "Negative indentation" at level 0; the level stays 0.
  void decIndent();
  std::uint32_t _getIndentSize() const { return level_; }

private:
  void indentOpt();

  platform::textOutput& out_;
  std::uint32_t level_;
  bool atLineStart_ = false;
};

} // namespace cvx::compiler::PrettyPrint
