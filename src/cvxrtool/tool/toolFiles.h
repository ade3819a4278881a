// Whole files in and out of cvxres: read into memory, and written anew with every failure
// reported; and the exit codes of its commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::rtool {

// cvxres's exit codes: done, refused or failed, malformed command or script.
inline constexpr int exitOk = 0, exitFailed = 1, exitMalformed = 2;

// Nothing when the file cannot be opened or read.
std::optional<std::vector<std::uint8_t>> readToolFile(std::u16string_view name);

// False when the file cannot be created or written completely.
bool writeToolFile(const std::string& name, const std::vector<std::uint8_t>& bytes);

} // namespace cvx::rtool
