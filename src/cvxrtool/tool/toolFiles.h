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

// Resource files, images and scripts larger than this are refused before they are read (an
// endless input once it gives more).
inline constexpr std::uint64_t largestToolFile = 256u << 20;

// Nothing when the file cannot be opened or read, or is larger than largestToolFile; `reason`
// then receives what is wrong with it.
std::optional<std::vector<std::uint8_t>> readToolFile(std::u16string_view name,
                                                      std::string* reason = nullptr);

// False when the file cannot be created or written completely; the file is then as it was.
bool writeToolFile(const std::string& name, const std::vector<std::uint8_t>& bytes);

} // namespace cvx::rtool
