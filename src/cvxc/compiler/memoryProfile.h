// The host form of the kernel's memory profiler, as far as the compiler uses it: the profile file
// "cvxc.cvxmp" is opened with the kernel's predefined contexts, the compiler defines its own
// contexts, the phase runner writes a bookmark per phase, and the file is closed at the end of
// the run. The host compiler has no collected heap, so no allocation records are written.
// The file format is in runtimeCore/memoryProfileFormat.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvx::compiler::memProf {

// One entry of a context definition's map: a key and its field texts.
struct contextEntry {
  std::uint32_t key;
  std::vector<std::u16string> texts;
};

// Creates the profile file anew (when none is open) with the header and the predefined contexts.
// Raises platform::fileError (operation "Statistics::CreateFile") when it cannot be created.
void memProf_Open(std::u16string_view fileName);
// A type-4 record with the field names, then one type-5 record per entry. Nothing while closed.
void memProf_WriteContextDefine(std::uint32_t id, std::u16string_view name,
                                const std::vector<std::u16string>& fieldNames,
                                const std::vector<contextEntry>& entries);
void memProf_WriteBookMark(std::u16string_view text);
// Closes the file; raises platform::fileError (operation "Statistics::CloseHandle") when the data
// could not all be written.
void memProf_Close();
bool IsMemoryProfilingON();

} // namespace cvx::compiler::memProf
