// The lines of a `cvxres gen` script: words, double-quoted strings with the escapes \n \t \\ \"
// and \uXXXX, and numbers in decimal or 0x hexadecimal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::rtool {

struct ScriptWord {
  bool quoted = false;
  std::u16string text;
};

// Splits one line into words; nothing when a string is not closed or an escape is malformed.
std::optional<std::vector<ScriptWord>> splitScriptLine(std::string_view line);

// A decimal or 0x-hexadecimal number that fits 32 bits signed or unsigned; nothing otherwise.
std::optional<std::int64_t> scriptNumber(const ScriptWord& word);

} // namespace cvx::rtool
