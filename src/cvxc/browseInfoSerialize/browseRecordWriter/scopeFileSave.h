// Saves a scope file whole, in place: the caller holds the file's guard, so no process that takes
// the guard meets the file half written. An existing file is overwritten and cut to the new
// length rather than replaced by a renamed copy: replacing an existing file by rename makes the
// file system write the new file's data out at once, which costs ten times the write itself, and
// the implementation scopes are written on every run. A write that fails part way removes the
// file, so that no damaged file with a sound head can later pass as unchanged.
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
