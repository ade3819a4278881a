// Child programs started by the GUI library: started from a program path and an argument text
// (split as the original platform's command lines are: blanks separate, double quotes group),
// asked whether they have ended, and waited for. The end is known from the process itself, so
// every exit code, 259 among them, is reported as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::platform {

// The arguments of an argument text: blank-separated words, double quotes grouping blanks.
std::vector<std::u16string> splitArgumentText(std::u16string_view text);

// The child's process identifier, or nothing when it cannot be started (no such program).
std::optional<std::int32_t> startChildProcess(std::u16string_view program, std::u16string_view arguments);
// The exit code once the child has ended (a child ended by a signal: 128 + the signal); nothing
// while it runs. `waitMs` bounds the wait (0: only ask).
std::optional<std::int32_t> childProcessExitCode(std::int32_t process, std::uint32_t waitMs);

} // namespace cvx::platform
