// Every question the compiler asks about files by name: where an #include or #bininclude file
// lies and whether it was already taken into the current source file's compilation, file time
// stamps, and the names of a source file's object and debug-information files. init once per
// run, reset at the start of every source file; single-threaded, process-wide state.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvx::compiler::fileRoutines {

// The result of an include check.
struct inclusionFileExistCheckResult {
  enum class kind : std::uint8_t {
    notexist = 1,     // not found; the error was reported
    alreadyprocessed, // already taken during this source file, under fullName
    fullname          // found and new to this source file
  };
  kind result = kind::notexist;
  std::u16string fullName;
  friend bool operator==(const inclusionFileExistCheckResult&,
                         const inclusionFileExistCheckResult&) = default;
};

// A file time stamp: creation time XOR size XOR the last-write time with its halves exchanged.
using gmtTimeValue = std::uint64_t;

// Takes the current directory and starts empty caches and output-name claims.
void init();
// Empty caches for the next source file; the current directory and the include index stay.
void reset();

// Finds the file an include directive names (name as written, directive at where). A name not
// found is reported as c100 at where and not remembered. The second directive that reaches a file
// already found during this source file (by the same text, another path or another spelling)
// gets alreadyprocessed with the first full name.
inclusionFileExistCheckResult _checkExistInclusionFile(std::u16string_view name,
                                                       const basicTypes::cursor& where);
// The full name of an existing file for an include name: an absolute name as written; else,
// without /Include, in the current directory; else in the /Include directories in command-line
// order (narrowed by the include index). Empty when none exists.
std::optional<std::u16string> _tryGetExistedFullFileName(std::u16string_view name);
// The path names an existing file (not a directory) whose properties can be read.
bool existExactFile(std::u16string_view path);
// A network name ("\\x...") longer than two characters, or a drive letter and colon followed by
// at least two more characters.
bool isPathAbsolute(std::u16string_view name);
// The name itself when absolute, else joined to the current directory.
std::u16string _getFullName(std::u16string_view name);
// Raises platform::fileError when the file's properties cannot be read.
gmtTimeValue _getFileTimeStamp(std::u16string_view path);

// The short output-file name of a source: its name without directory and extension, a full stop
// and the extension; with the development-environment listing "%s.%08x.%s" with the hash of the
// source's full name relative to the current directory, so same-named sources never collide.
std::u16string _getMaybeMangledShortFileName(std::u16string_view sourceName, std::u16string_view extension,
                                             const compilerOptions& options);
// The object file of compilerState::mainSourceName, in the object directory.
std::u16string _getObjectFileName();
// The debug-information file of compilerState::mainSourceName, in the debug directory.
std::u16string _getDebFileName();
// Claims the object file (when the object directory is not "nul") and the debug-information file
// (with full debug information, when the debug directory is not "nul") of the current source file
// for it. When another source
// file of this run already claimed one of them, reports error c025 naming both files and returns
// false: the caller then must not write that source file's outputs. The same source file may
// claim its names again. A name that reaches a source file of the run is refused the same way.
bool claimOutputFileNames();

inline std::u16string classInfo() {
  return u"compiler/fileRoutines";
}

} // namespace cvx::compiler::fileRoutines
