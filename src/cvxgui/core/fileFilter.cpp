// File-dialog filters and selections.
#include "fileFilter.h"

namespace cvx::gui {

// Builds and reads the file dialogs' filter buffer and splits multiple selections. buildFileFilter
// writes the pairs as NUL-terminated strings and uses fileFilterMatch to pick the initial pair.
// addDefaultExtension later finds a pattern in such a buffer by its pair number, so both must
// agree on the order of description and pattern and on counting pairs from 1. splitFileSelection
// stands apart and needs only the text and its separator.
bool fileFilterMatch(std::u16string_view pattern, std::u16string_view name) {
  const std::size_t n = pattern.size();
  std::size_t i = 0, at = 0;
  bool star = false;
  while (i < n) {
    // When the name runs out first, the match holds only if a '*' that has already taken a
    // character is the pattern's last one: "a*" matches "abc".
    if (at == name.size()) return star && i + 1 == n;
    const char16_t p = pattern[i], c = name[at];
    if (p == c || (p == u'?' && c != u'.')) {
      ++i;
      ++at;
      star = false;
    } else if (p == u'*' && c != u'.') {
      // The pattern index stays on the '*', which takes one character per pass until a dot or the
      // end of the name.
      star = true;
      ++at;
    } else if (star && c == u'.') {
      // The name index stays on the dot, so the next pattern character is compared with that dot.
      ++i; // the '*' has matched up to the dot
      star = false;
    } else {
      return false;
    }
  }
  return true;
}

fileFilter buildFileFilter(std::span<const std::u16string> types, std::u16string_view initialName,
                           bool validation) {
  fileFilter filter;
  bool chosen = false;
  for (std::size_t pair = 0; pair < types.size(); pair += 2) {
    filter.buffer += types[pair];
    filter.buffer.push_back(0);
    // False both for an odd last description and for an empty pattern.
    const bool hasPattern = pair + 1 < types.size() && !types[pair + 1].empty();
    if (!hasPattern && validation) {
      filter.error = {6200, u"Types list should not be empty"};
      // The buffer is left half built here, so callers must look at `error` before using it.
      return filter;
    }
    const std::u16string pattern = pair + 1 < types.size() ? types[pair + 1] : std::u16string();
    filter.buffer += pattern;
    filter.buffer.push_back(0);
    // `hasPattern` is needed because an empty pattern would match every name. With patterns
    // "*.txt" and "*.c" and the name "main.c", the second pair (pair = 2) matches and gives index
    // 2 / 2 + 1 = 2.
    if (!chosen && hasPattern && fileFilterMatch(pattern, initialName)) {
      filter.initialIndex = static_cast<std::uint32_t>(pair / 2 + 1);
      chosen = true;
    }
  }
  // This extra NUL after the last pattern's own marks the end of the whole list.
  filter.buffer.push_back(0);
  return filter;
}

namespace {

// The `n`-th NUL-terminated string of the buffer (from 0); empty past its end.
std::u16string_view bufferString(std::u16string_view buffer, std::size_t n) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t end = buffer.find(u'\0', start);
    if (end == std::u16string_view::npos) return {};
    start = end + 1;
  }
  if (start >= buffer.size()) return {};
  const std::size_t end = buffer.find(u'\0', start);
  return buffer.substr(start, end == std::u16string_view::npos ? buffer.size() - start : end - start);
}

} // namespace

std::u16string addDefaultExtension(std::u16string_view name, std::uint32_t index,
                                   std::u16string_view filterBuffer) {
  std::u16string result(name);
  const std::size_t lastSlash = name.rfind(u'\\');
  // Searching from the last backslash ignores dots in directory names, so "C:\a.b\file" still
  // counts as having no extension.
  const std::size_t dot = name.find(u'.', lastSlash == std::u16string_view::npos ? 0 : lastSlash);
  if (dot != std::u16string_view::npos || index == 0) return result;
  // Pair 2 has its description at string 2 and its pattern at string 3, which is 2 * 2 - 1. The
  // return for index 0 above keeps this from wrapping around.
  const std::u16string_view pattern = bufferString(filterBuffer, 2 * std::size_t{index} - 1);
  const std::size_t patternDot = pattern.find(u'.');
  if (patternDot == std::u16string_view::npos) return result;
  result.push_back(u'.');
  // Only the first extension of a list is used: "*.txt;*.doc" adds ".txt".
  for (std::size_t i = patternDot + 1; i < pattern.size() && pattern[i] != u'*' && pattern[i] != u';'; ++i)
    result.push_back(pattern[i]);
  return result;
}

std::vector<std::u16string> splitFileSelection(std::u16string_view text, char16_t separator) {
  // The search starts at 1, so a separator in first place does not split and the directory part
  // has at least one character.
  const std::size_t first = text.empty() ? std::u16string_view::npos : text.find(separator, 1);
  if (first == std::u16string_view::npos) return {std::u16string(text)};
  std::u16string directory(text.substr(0, first));
  // A root such as "C:\" already ends in a backslash, which must not be doubled.
  if (directory.empty() || directory.back() != u'\\') directory.push_back(u'\\');
  std::vector<std::u16string> names;
  std::size_t start = first + 1;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    // An empty part, such as a trailing separator leaves, becomes an entry holding only the
    // directory.
    names.push_back(directory +
                    std::u16string(text.substr(start, end == std::u16string_view::npos ? end : end - start)));
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return names;
}

} // namespace cvx::gui
