// The backslash escapes of the text form of terms, in both directions: the writer escapes line
// feed, tab, carriage return, the double quote and the backslash in strings, 8-bit strings and
// characters; the reader turns the same letters back (and reads \uXXXX as well), so that every
// written text reads back as the value it came from.
#pragma once

namespace cvx::runtime {

// The letter written after a backslash for `c`, or 0 when `c` is written as it is.
constexpr char16_t escapeLetterFor(char16_t c) {
  switch (c) {
  case u'\n':
    return u'n';
  case u'\t':
    return u't';
  case u'\r':
    return u'r';
  case u'"':
    return u'"';
  case u'\\':
    return u'\\';
  default:
    return 0;
  }
}

// The character that a backslash and `letter` stand for, or 0 when there is no such escape.
constexpr char16_t escapedCharacter(char16_t letter) {
  switch (letter) {
  case u'n':
    return u'\n';
  case u't':
    return u'\t';
  case u'r':
    return u'\r';
  case u'"':
    return u'"';
  case u'\\':
    return u'\\';
  default:
    return 0;
  }
}

} // namespace cvx::runtime
