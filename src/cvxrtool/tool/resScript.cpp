/*
 * Splits a script line into words and turns words into numbers. splitScriptLine walks the line
 * with one position, which quotedText advances past each string, and marks every word as quoted or
 * bare. scriptNumber relies on that mark, so a quoted "12" stays text.
 */
#include "cvxrtool/tool/resScript.h"

#include "platform/textEncoding.h"

namespace cvx::rtool {

namespace {

std::optional<char16_t> hexUnit(std::string_view digits) {
  if (digits.size() != 4) return std::nullopt;
  char16_t unit = 0;
  for (char c : digits) {
    int value = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (value < 0) return std::nullopt;
    unit = static_cast<char16_t>(unit * 16 + value);
  }
  return unit;
}

// Reads a quoted string starting after its opening quote; `at` ends after the closing quote.
std::optional<std::u16string> quotedText(std::string_view line, std::size_t& at) {
  std::u16string text;
  std::string plain;
  // Plain bytes are collected and converted together, because converting them singly would break
  // multi-byte UTF-8 characters.
  auto flush = [&] {
    text += platform::utf8ToUtf16(plain);
    plain.clear();
  };
  while (at < line.size()) {
    char c = line[at++];
    if (c == '"') {
      flush();
      return text;
    }
    if (c != '\\') {
      plain += c;
      continue;
    }
    if (at >= line.size()) return std::nullopt;
    char escape = line[at++];
    switch (escape) {
    case 'n':
      plain += '\n';
      break;
    case 't':
      plain += '\t';
      break;
    case '\\':
      plain += '\\';
      break;
    case '"':
      plain += '"';
      break;
    case 'u': {
      if (at + 4 > line.size()) return std::nullopt;
      std::optional<char16_t> unit = hexUnit(line.substr(at, 4));
      if (!unit) return std::nullopt;
      // The text before the escape must be appended first to keep the order.
      flush();
      text += *unit;
      at += 4;
      break;
    }
    default:
      return std::nullopt;
    }
  }
  // The line ended before a closing quote.
  return std::nullopt;
}

} // namespace

// A blank line gives an empty list, not a failure. A quote also ends a bare word, so ab"cd"
// becomes two words. Carriage returns count as blanks, which absorbs CRLF line ends.
std::optional<std::vector<ScriptWord>> splitScriptLine(std::string_view line) {
  std::vector<ScriptWord> words;
  std::size_t at = 0;
  for (;;) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    if (at >= line.size()) return words;
    if (line[at] == '"') {
      ++at;
      std::optional<std::u16string> text = quotedText(line, at);
      if (!text) return std::nullopt;
      words.push_back({true, std::move(*text)});
      continue;
    }
    std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r' && line[at] != '"')
      ++at;
    words.push_back({false, platform::utf8ToUtf16(line.substr(start, at - start))});
  }
}

std::optional<std::int64_t> scriptNumber(const ScriptWord& word) {
  if (word.quoted || word.text.empty()) return std::nullopt;
  std::u16string_view digits = word.text;
  bool negative = digits.front() == u'-';
  if (negative) digits.remove_prefix(1);
  int base = 10;
  // "0x" alone is not taken as a prefix and then fails on the x. A sign comes before the prefix:
  // "-0x10" is -16.
  if (digits.size() > 2 && digits[0] == u'0' && (digits[1] == u'x' || digits[1] == u'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char16_t c : digits) {
    int digit = c >= u'0' && c <= u'9'                 ? c - u'0'
                : base == 16 && c >= u'a' && c <= u'f' ? c - u'a' + 10
                : base == 16 && c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                       : -1;
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    // Checking after each digit keeps the 64-bit value from overflowing on long input.
    if (value > 0xFFFFFFFFll) return std::nullopt;
  }
  // The lowest value is -2147483648, while positive values reach 4294967295.
  if (negative && value > 0x80000000ll) return std::nullopt;
  return negative ? -value : value;
}

} // namespace cvx::rtool
