// The outcome of a core operation that can fail: a GUI error code (6000-6631) and, for errors
// that the API raises rather than returns, the text it raises them with.
#pragma once

#include <cstdint>
#include <string>

namespace cvx::gui {

struct guiError {
  std::int32_t code = 0; // 0: no error
  std::u16string text;   // empty: a code returned to the caller, who adds its own text
  explicit operator bool() const { return code != 0; }
};

} // namespace cvx::gui
