// The text of one C++ header while it is generated: lines end with a bare LF here; the file edge
// turns them into CR LF. Indentation is made of tabs, one per level.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cvx::compiler::cvx2c {

// A number in decimal.
std::u16string decimalText(std::int64_t value);

// A number in decimal, held without an allocation; it reads as a string view.
class decimalUnits {
public:
  explicit decimalUnits(std::uint64_t value) {
    char16_t* end = units_ + sizeof units_ / sizeof units_[0];
    start_ = end;
    do {
      *--start_ = static_cast<char16_t>(u'0' + value % 10);
      value /= 10;
    } while (value != 0);
    size_ = static_cast<std::size_t>(end - start_);
  }
  operator std::u16string_view() const { return {start_, size_}; }

private:
  char16_t units_[20];
  char16_t* start_;
  std::size_t size_;
};

// The indentation text of a level: that many tab characters.
std::u16string _getIdent(unsigned level);

class headerText {
public:
  // Room for a typical header, so that the text is not copied again and again while it grows.
  headerText() { text_.reserve(8192); }
  // Appends the text as it is.
  void write(std::u16string_view text) { text_ += text; }
  // Appends the indentation, the text and a line feed; without text, a line of indentation only.
  void writeLn(std::u16string_view text = {});
  // Appends the indentation, the pieces one after another and a line feed (no temporary joins them).
  template <class... Pieces> void writeLineOf(const Pieces&... pieces) {
    text_ += ident_;
    ((text_ += std::u16string_view(pieces)), ...);
    text_ += u'\n';
  }
  void incIdent();
  void decIdent();
  unsigned level() const { return level_; }
  const std::u16string& ident() const { return ident_; }
  const std::u16string& text() const { return text_; }
  // The text itself, for writers that append pieces straight to it (no indentation is added).
  std::u16string& textToExtend() { return text_; }

private:
  std::u16string text_;
  std::u16string ident_;
  unsigned level_ = 0;
};

} // namespace cvx::compiler::cvx2c
