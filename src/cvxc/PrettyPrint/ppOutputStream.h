// The indenting output stream through which the tree printers write: it forwards text to a
// wrapped output and writes four blanks per indentation level lazily, before the first text
// written after a line break made with nl. Past indentedLevels a line keeps that indentation and
// starts with its level in braces ("{40} ").
#pragma once

#include "cvxc/eTree/genericNotation.h"
#include "platform/textOutput.h"
#include "runtimeCore/format2String.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace cvx::compiler::PrettyPrint {

class ppOutputStream {
public:
  static constexpr std::u16string_view classNameText = u"PrettyPrint/ppOutputStream";
  static constexpr std::uint32_t indentedLevels = 32;
  // Raised by the write that reaches the text budget, after writing what fits.
  struct textBudgetSpent {};

  explicit ppOutputStream(platform::textOutput& out, std::uint32_t level = 0) : out_(out), level_(level) {}
  virtual ~ppOutputStream() = default;
  ppOutputStream(const ppOutputStream&) = delete;
  ppOutputStream& operator=(const ppOutputStream&) = delete;

  // Pending indentation, then the values one after the other: texts as they are, numbers in
  // decimal, everything else in generic notation.
  template <class... Values> void write(const Values&... values) {
    // A single text is written as it is; other values are appended into one reused buffer.
    if constexpr (sizeof...(Values) == 1 &&
                  (std::is_convertible_v<const Values&, std::u16string_view> && ...)) {
      writeText(std::u16string_view(values...));
    } else {
      text_.clear();
      (eTree::appendValue(text_, values), ...);
      writeText(text_);
    }
  }
  // Pending indentation, then the format with its placeholders ("%", "%s", "%d", "%u", widths
  // such as "%-20s") replaced by the values, as the run time's formatter does.
  template <class... Values> void writef(std::u16string_view format, const Values&... values) {
    writeText(runtime::formatValues(format, values...));
  }
  // The values with strings and characters quoted, without pending indentation: at the start of
  // a line the indentation still waits for the next write.
  template <class... Values> void writeQuoted(const Values&... values) {
    text_.clear();
    (eTree::appendQuotedValue(text_, values), ...);
    emit(text_);
  }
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
  // From now on at most `characters` more are written (nullopt: no limit); the write that reaches
  // the limit raises textBudgetSpent. Line breaks and indentation count.
  void setTextBudget(std::optional<std::size_t> characters) { budget_ = characters; }
  void setIndentSize(std::uint32_t level) { level_ = level; }

private:
  void writeText(std::u16string_view text);
  void indentOpt();
  void emit(std::u16string_view text);

  platform::textOutput& out_;
  std::uint32_t level_;
  bool atLineStart_ = false;
  std::optional<std::size_t> budget_;
  // The text of one write, kept so that its memory is reused.
  std::u16string text_;
};

} // namespace cvx::compiler::PrettyPrint
