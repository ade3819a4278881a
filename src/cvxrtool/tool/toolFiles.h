// Whole files in and out of cvxres: read into memory, and written anew with every failure
// reported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::rtool {

// Nothing when the file cannot be opened or read.
std::optional<std::vector<std::uint8_t>> readToolFile(std::u16string_view name);

// False when the file cannot be created or written completely.
bool writeToolFile(const std::string& name, const std::vector<std::uint8_t>& bytes);

} // namespace cvx::rtool
