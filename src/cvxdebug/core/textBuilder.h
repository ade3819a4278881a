// The text of one value under construction. It is kept in 1000-byte chunks (500 characters) as
// the environment's text builder keeps it: the write position inside the current chunk decides
// where a list is cut, and a NUL ends the characters taken from its chunk.
#pragma once

#include <cstddef>
#include <string>

namespace cvx::debug {

class textBuilder {
public:
  static constexpr std::size_t chunkCharacters = 500;
  // Texts stop growing at this many characters, whatever the nesting of the value.
  static constexpr std::size_t textLimit = 1u << 16;

  void append(std::u16string_view text) {
    if (!full()) chars.append(text.substr(0, textLimit - chars.size()));
  }
  void append(char16_t c) {
    if (!full()) chars.push_back(c);
  }
  // The write position inside the current chunk, in bytes.
  std::size_t chunkPosition() const { return chars.size() % chunkCharacters * 2; }
  bool full() const { return chars.size() >= textLimit; }

  std::u16string finish() const {
    std::u16string text;
    for (std::size_t at = 0; at < chars.size(); at += chunkCharacters) {
      std::u16string_view chunk = std::u16string_view(chars).substr(at, chunkCharacters);
      text.append(chunk.substr(0, chunk.find(u'\0')));
    }
    return text;
  }

private:
  std::u16string chars;
};

} // namespace cvx::debug
