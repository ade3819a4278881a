// Saves a scope file whole: the bytes go to a new file beside it that then replaces it, so a
// reader never meets a half-written scope file and a failed write leaves the old one intact.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvx::compiler::browseInfoSerialize {

// `fileName` in the compiler's form names the file in errors; `hostPath` is where it goes (none:
// the name cannot live on this host). Raises platform::fileError with the operation "Scope file
// writing" and the system's message.
void saveScopeFile(const std::u16string& fileName, const std::optional<std::string>& hostPath,
                   const std::vector<std::uint8_t>& bytes);

} // namespace cvx::compiler::browseInfoSerialize
