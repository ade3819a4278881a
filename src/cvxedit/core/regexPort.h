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
};

// The port used until the library is linked: every call raises 998 (not implemented).
std::unique_ptr<RegexPort> makeRegexStandIn();

} // namespace cvx::edit
