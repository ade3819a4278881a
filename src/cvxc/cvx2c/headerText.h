// The text of one C++ header while it is generated. Lines end with CR LF here already, as in the
// saved file, so that saving or comparing a header only narrows its units to bytes. Indentation is
// made of tabs, one per level.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace cvx::compiler::cvx2c {

// The end of every line of a header.
inline constexpr std::u16string_view lineEnd = u"\r\n";

// The indentation of a level: that many tabs, appended without a copy of a string.
struct indentation {
  unsigned level = 0;
};

// A growing text of UTF-16 units whose appends are inline: a literal piece of known length is
// copied by a few moves, where std::u16string's append made a call for every piece (and one more to
// copy it). A piece appended must not lie in the text itself.
class textBuffer {
public:
  textBuffer() = default;
  textBuffer(const textBuffer&) = delete;
  textBuffer& operator=(const textBuffer&) = delete;

  std::size_t size() const { return static_cast<std::size_t>(end_ - data_.get()); }
  std::u16string_view view() const { return {data_.get(), size()}; }
  operator std::u16string_view() const { return view(); }
  // Forgets the text; the storage stays for the next one.
  void clear() { end_ = data_.get(); }
  // Cuts the text back to its first `size` units.
  void truncate(std::size_t size) { end_ = data_.get() + size; }
  // Makes room for `more` units, so that appending that many moves nothing (a piece of the text
  // itself may then be appended).
  void reserve(std::size_t more) {
    if (room() < more) grow(more);
  }

  textBuffer& operator+=(char16_t unit) {
    if (end_ == limit_) [[unlikely]]
      grow(1);
    *end_++ = unit;
    return *this;
  }
  textBuffer& operator+=(indentation ident) {
    // Accelerate the common case: up to eight levels are written as one store of eight tabs, of
    // which the level's count; the rest lies past the text, in room it owns.
    static constexpr char16_t eightTabs[8] = {u'\t', u'\t', u'\t', u'\t', u'\t', u'\t', u'\t', u'\t'};
    if (ident.level <= 8) [[likely]] {
      reserve(8);
      std::memcpy(end_, eightTabs, sizeof eightTabs);
      end_ += ident.level;
      return *this;
    }
    reserve(ident.level);
    for (unsigned i = 0; i < ident.level; ++i) *end_++ = u'\t';
    return *this;
  }
  textBuffer& operator+=(std::u16string_view piece) {
    const std::size_t n = piece.size();
    if (room() < n) [[unlikely]]
      grow(n);
    if (n != 0) std::memcpy(end_, piece.data(), n * sizeof(char16_t));
    end_ += n;
    return *this;
  }

private:
  std::size_t room() const { return static_cast<std::size_t>(limit_ - end_); }
  // Makes room for `more` units past the text.
  void grow(std::size_t more);

  // The text is [data_, end_), the storage [data_, limit_): an append moves one pointer.
  std::unique_ptr<char16_t[]> data_;
  char16_t* end_ = nullptr;
  char16_t* limit_ = nullptr;
};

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
  // Appends the text as it is.
  void write(std::u16string_view text) { text_ += text; }
  void write(indentation ident) { text_ += ident; }
  // Appends the indentation, the text and a line end; without text, a line of indentation only.
  void writeLn(std::u16string_view text = {}) {
    text_ += ident();
    text_ += text;
    text_ += lineEnd;
  }
  // Appends the indentation, the pieces one after another and a line end (no temporary joins them).
  template <class... Pieces> void writeLineOf(const Pieces&... pieces) {
    text_ += ident();
    (append(pieces), ...);
    text_ += lineEnd;
  }
  void incIdent() { ++level_; }
  void decIdent() {
    if (level_ > 0) --level_;
  }
  unsigned level() const { return level_; }
  indentation ident() const { return {level_}; }
  std::u16string_view text() const { return text_; }
  // The text itself, for writers that append pieces straight to it (no indentation is added).
  textBuffer& textToExtend() { return text_; }
  // Forgets the text and the indentation, keeping the storage for the next header.
  void clear() {
    text_.clear();
    level_ = 0;
  }

private:
  template <class Piece> void append(const Piece& piece) { text_ += std::u16string_view(piece); }
  void append(indentation ident) { text_ += ident; }

  textBuffer text_;
  unsigned level_ = 0;
};

} // namespace cvx::compiler::cvx2c
