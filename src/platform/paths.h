// File names as the compiler sees them, mapped to the POSIX file system. Inside the compiler a name
// has the Windows form: drive letters, backslashes, letter case that does not matter. The POSIX root
// is drive Z: (so /home/u/a.cvx is Z:\home\u\a.cvx), "/" and "\" both separate components in names
// that users give, and a name that differs from an existing file only in letter case finds that file.
// Names are UTF-16 inside the compiler and UTF-8 on the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvx::platform {

// The drive letter that stands for the POSIX root.
inline constexpr char16_t posixRootDrive = u'Z';

// The host path of a compiler-form name, resolved against the current directory. Each component
// that does not exist with the exact spelling is looked up ignoring letter case among the entries
// of its directory (the alphabetically first of several candidates wins, so the choice does not
// depend on directory order). Components that exist in no spelling are kept as written, so the
// result may name a file that does not exist. Empty when the name cannot live on this host (a
// drive other than Z:, a network name).
std::optional<std::string> hostPath(std::u16string_view name);

// The host path of the entry `name` (one component, no separator) of a folder given by its host
// path (empty for the current directory), in its exact spelling. For a caller that resolves the
// folder once with hostPath and then makes or reads many files in it.
std::string folderEntryPath(const std::string& hostFolder, std::u16string_view name);
// The same entry resolved as hostPath resolves a last component, for a caller that found no
// regular file at folderEntryPath: an entry of the name ignoring letter case (the alphabetically
// first of several) when nothing exists in the exact spelling; otherwise the exact spelling.
std::string folderEntryAfterMiss(const std::string& hostFolder, std::u16string_view name);

// Keeps hostPath's cached folder listings valid across files this process creates itself.
// Made right before creating the entry at a host path (as hostPath returned it); created() is
// called once the entry exists. When the folder's cached listing was up to date before the
// creation, the new name joins it and the listing stays valid; otherwise nothing changes and the
// folder is read again at its next look-up. A change by another process between the two calls can
// go unseen until the folder changes again, as with any change made within the precision of the
// folder's modification time; a name that no longer exists is never returned, whatever the cache
// holds.
class newEntryNote {
public:
  explicit newEntryNote(const std::string& hostPath);
  void created();

private:
  std::string hostPath_;
  std::string folder_;        // the folder's host path, as stat and the listings take it
  std::size_t nameStart_ = 0; // where the entry's name starts in hostPath_
  bool folderSeen_ = false;
  std::uint64_t folderDevice_ = 0;
  std::uint64_t folderInode_ = 0;
  std::int64_t modifiedSeconds_ = 0;
  std::int64_t modifiedNanoseconds_ = 0;
};

// How many times this process has read a folder's entries for hostPath's listings (for tests).
std::uint64_t folderListingReads();

// The compiler form of an absolute host path: "Z:" followed by the path with backslashes.
std::u16string compilerPath(std::string_view hostAbsolutePath);

// Whether the name resolves to an existing regular file (not a directory).
bool fileExists(std::u16string_view name);
// Whether the name resolves to an existing directory.
bool directoryExists(std::u16string_view name);
// Whether the name resolves to anything that exists: file, directory or other entry.
bool pathExists(std::u16string_view name);
// Whether anything exists at this host path, taken as it is (relative to the current directory):
// one system call, for what a program checks at start-up.
bool hostPathExists(const char* hostPath);

// The current directory in compiler form (Z:\...), without a trailing backslash except for the
// root itself (Z:\). Empty when the host cannot tell it.
std::u16string currentDirectory();
// Makes the named directory the current one; false when it cannot.
bool setCurrentDirectory(std::u16string_view name);

// The kind of the drive whose root is given ("C:\"), numbered as the native drive types: 0 the
// host cannot tell, 1 no such drive, 2 removable, 3 fixed, 4 remote, 5 optical, 6 RAM disk. Here
// only the drive of the POSIX root exists, as a fixed drive.
std::uint32_t driveType(std::u16string_view root);

// The full name of the running executable in compiler form; empty when the host cannot tell it.
// A program loader that runs an image in its own process names the image instead.
std::u16string runningExecutableName();
// Makes the image at this host path (made absolute) the running executable for
// runningExecutableName.
void setRunningExecutable(std::string_view hostPath);

// The directory part of a name: everything before its last "\" or "/" (a drive prefix such as
// "Z:" stays with the directory; the root keeps its separator, "Z:\"). Empty when the name has no
// directory part.
std::u16string directoryPart(std::u16string_view name);
// The name without its directory part.
std::u16string fileNamePart(std::u16string_view name);

// Whether the character separates name components ("\" or "/").
constexpr bool isPathSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

} // namespace cvx::platform
