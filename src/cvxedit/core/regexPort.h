// The four functions of the regular-expression library as the editor calls them. Offsets are
// 0-based UTF-16 offsets into the searched text; a positive range tries start offsets forward
// from the start offset over that many positions, a negative range backward.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace cvx::edit {

class RegexPort {
public:
  virtual ~RegexPort() = default;
  // 1 on success; the compiled pattern is kept for searchRange and replace.
  virtual int compile(std::u16string_view pattern, bool ignoreCase) = 0;
  virtual bool hasCompiled() const = 0;
  // Above 0 when a match was found.
  virtual int searchRange(std::u16string_view text, int& matchStart, int& matchLength, int startOffset,
                          int range) = 0;
  virtual int searchRangeCompile(std::u16string_view pattern, std::u16string_view text, int& matchStart,
                                 int& matchLength, int startOffset, int range, bool ignoreCase) = 0;
  // The replacement for the last match of the compiled pattern; 0 on failure.
  virtual int replace(std::u16string_view text, std::u16string_view replacementTemplate,
                      std::u16string& result) = 0;
  // Why the last call failed (a malformed pattern, a search that ran out of steps), else empty.
  virtual std::u16string lastError() const = 0;
};

// The editor's own library (regexProgram.h gives the pattern syntax, regexLibrary.cpp the
// replacement templates). Searches return -1 when nothing was found and -2 on an error.
std::unique_ptr<RegexPort> makeRegexLibrary();

} // namespace cvx::edit
