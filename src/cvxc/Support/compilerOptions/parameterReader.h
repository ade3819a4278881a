// Splits command-line text (the command line itself, a command file's text, an #options text)
// into parameters, one per call of next(): blanks separate them, double quotes keep blanks inside,
// a line end always ends one, "#" at the start of a parameter comments out the rest of its line.
// The first character tells the kind: "/" or "-" an option, "@" a command file, anything else a
// source file; on this host an argument that starts with "/" and names an existing regular file
// is a source file (that is how absolute paths are written here). Directories never count, so
// an entry such as "/check" at the file-system root cannot swallow the option of that name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvx::compiler {

enum class firstSymbolKind : std::uint8_t { arg = 1, options, redirection };

struct parameter {
  firstSymbolKind kind;
  // Without the leading "/", "-" or "@" of options and command files; quotes stay.
  std::u16string text;
  friend bool operator==(const parameter&, const parameter&) = default;
};

class parameterReader {
public:
  // The text must outlive the reader.
  explicit parameterReader(std::u16string_view text) : text_(text) {}
  // The next parameter; empty at the end of the text.
  std::optional<parameter> next();

private:
  bool atEnd() const { return position_ >= text_.size(); }
  std::u16string_view text_;
  std::size_t position_ = 0;
};

} // namespace cvx::compiler
