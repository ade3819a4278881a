// The backslash escapes of the text form of terms, in both directions: the writer escapes line
// feed, tab, carriage return, the double quote and the backslash in strings, 8-bit strings and
// characters; the reader turns the same letters back (and reads \uXXXX as well), so that every
// written text reads back as the value it came from.
#pragma once

namespace cvx::runtime {

// Each escape once: the character and the letter written after the backslash for it.
struct textEscape {
  char16_t character;
  char16_t letter;
};
inline constexpr textEscape textEscapes[] = {
    {u'\n', u'n'}, {u'\t', u't'}, {u'\r', u'r'}, {u'"', u'"'}, {u'\\', u'\\'},
};

// The letter written after a backslash for `c`, or 0 when `c` is written as it is.
constexpr char16_t escapeLetterFor(char16_t c) {
  for (const textEscape& e : textEscapes)
    if (e.character == c) return e.letter;
  return 0;
}

// The character that a backslash and `letter` stand for, or 0 when there is no such escape.
constexpr char16_t escapedCharacter(char16_t letter) {
  for (const textEscape& e : textEscapes)
    if (e.letter == letter) return e.character;
  return 0;
}

} // namespace cvx::runtime
