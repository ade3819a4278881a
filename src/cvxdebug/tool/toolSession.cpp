// The tool's session (see toolSession.h).
#include "cvxdebug/tool/toolSession.h"

#include "platform/textEncoding.h"

namespace cvx::debug {

// Converts UTF-16 text to UTF-8 and prints session messages, their trailing newlines trimmed so
// that each ends with exactly one.
std::string toolText(std::u16string_view text) {
  return platform::utf16ToUtf8(text);
}

void toolSession::message(const std::u16string& text) {
  std::string line = toolText(text);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  out << line << '\n';
}

} // namespace cvx::debug
