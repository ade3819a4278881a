// The debugger's output window, standing in for OutputDebugString: texts go to the file that the
// environment variable CVX_DEBUG_OUTPUT names (appended, UTF-8), and are dropped without it.
// Tests install a sink of their own instead.
#pragma once

#include <string_view>

namespace cvx::platform {

void outputDebugString(std::u16string_view text);

using DebuggerOutputSink = void (*)(std::u16string_view text);
// Installs a sink for every later text (null: back to the file); returns the previous one.
DebuggerOutputSink setDebuggerOutputSink(DebuggerOutputSink sink);

} // namespace cvx::platform
