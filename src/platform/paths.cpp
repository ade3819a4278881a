// Mapping of compiler-form file names (Z:\dir\name, backslashes, any letter case) to POSIX paths,
// with the case-insensitive look-up of existing entries, and the few file-system facts the compiler
// asks (existence, current directory, running executable). See paths.h.

// 64-bit file offsets and inode numbers also in the 32-bit build: without them stat and readdir
// fail (EOVERFLOW) on file systems with large inode numbers.
#define _FILE_OFFSET_BITS 64

#include "platform/paths.h"

#include "platform/folderNameIndex.h"
#include "platform/textCase.h"
#include "platform/textEncoding.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <limits.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cvx::platform {

namespace {

bool hostEntryExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The entries of one folder by their lower-cased names, as listed when the folder last changed:
// a missing name is looked up here, so that a run that asks for many names that do not exist yet
// (the outputs of many sources) lists each folder once, not once per name. The listing stays valid
// while the folder's modification time is the one recorded; entries this process creates itself
// are added to it (see newEntryNote), so that creating many files in one folder does not read the
// folder again for every new file.
struct folderListing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  folderNameIndex names;
};

bool sameFolderState(const folderListing& listing, const struct stat& info) {
  return listing.device == info.st_dev && listing.inode == info.st_ino &&
         listing.modified.tv_sec == info.st_mtim.tv_sec && listing.modified.tv_nsec == info.st_mtim.tv_nsec;
}

std::uint64_t folderReads = 0;

void readFolder(folderListing& listing, const std::string& folder, const struct stat& info) {
  ++folderReads;
  listing = folderListing{info.st_dev, info.st_ino, info.st_mtim, {}};
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) listing.names.add(entry->d_name);
    ::closedir(dir);
  }
}

std::mutex listingsGuard;

// The listings by the folder's identity (device and inode): a folder named several ways ("." and
// its absolute path, when the objects go to the current folder and the sources are named
// absolutely) is listed once.
using folderKey = std::pair<std::uint64_t, std::uint64_t>;
std::map<folderKey, folderListing>& folderListings() {
  static std::map<folderKey, folderListing> listings;
  return listings;
}

std::string joinedPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The entry of `directory` whose name equals `component` ignoring case; the alphabetically first
// of several. Empty when there is none. A name found in a listing that was not read just now is
// checked to exist still, so that an entry removed since is never returned.
std::string findIgnoringCase(const std::string& directory, std::u16string_view component) {
  static const std::string currentFolder = ".";
  const std::string& folder = directory.empty() ? currentFolder : directory;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return {};
  std::lock_guard<std::mutex> lock(listingsGuard);
  folderListing& listing =
      folderListings()[{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)}];
  bool fresh = false;
  if (!sameFolderState(listing, info)) {
    readFolder(listing, folder, info);
    fresh = true;
  }
  std::string_view found = listing.names.find(component);
  if (!found.empty() && !fresh && !hostEntryExists(joinedPath(directory, std::string(found)))) {
    readFolder(listing, folder, info);
    found = listing.names.find(component);
  }
  return std::string(found);
}

std::string folderOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

std::string hostCurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

} // namespace

std::optional<std::string> hostPath(std::u16string_view name) {
  std::string path;
  std::u16string_view rest = name;
  if (rest.size() >= 2 && isPathSeparator(rest[0]) && isPathSeparator(rest[1])) return std::nullopt;
  if (rest.size() >= 2 && rest[1] == u':') {
    if (toUpperChar(rest[0]) != posixRootDrive) return std::nullopt;
    rest.remove_prefix(2);
    if (rest.empty() || !isPathSeparator(rest[0])) path = hostCurrentDirectory(); // drive-relative
  }
  // A relative name stays relative: the host resolves it against the same current directory.
  if (!rest.empty() && isPathSeparator(rest[0])) path.assign(1, '/');
  // Walk the components, resolving each by exact spelling first, then ignoring case.
  bool lookUp = true;
  std::size_t position = 0;
  while (position <= rest.size()) {
    std::size_t end = position;
    while (end < rest.size() && !isPathSeparator(rest[end])) ++end;
    std::u16string_view component = rest.substr(position, end - position);
    if (!component.empty()) {
      std::string exact = hostBytesFromUtf16(component);
      std::string joined = joinedPath(path, exact);
      if (lookUp && component != u"." && component != u".." && !hostEntryExists(joined)) {
        std::string found = findIgnoringCase(path, component);
        if (found.empty()) {
          lookUp = false; // nothing below a missing component can exist
        } else {
          joined = joinedPath(path, found);
        }
      }
      path = std::move(joined);
    }
    position = end + 1;
  }
  // assign(count, char) rather than a literal: g++ 12 at -O3 reports a false overlap for the latter.
  if (path.empty() && !name.empty()) path.assign(1, '.');
  return path;
}

std::string folderEntryPath(const std::string& hostFolder, std::u16string_view name) {
  // Accelerate the common case: a name of ASCII only is its own bytes, joined in one string.
  if (!std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; }))
    return joinedPath(hostFolder, hostBytesFromUtf16(name));
  const bool separated = !hostFolder.empty() && hostFolder.back() != '/';
  std::string path(hostFolder.size() + (separated ? 1 : 0) + name.size(), '/');
  std::copy(hostFolder.begin(), hostFolder.end(), path.begin());
  char* at = path.data() + (path.size() - name.size());
  for (char16_t c : name) *at++ = static_cast<char>(c);
  return path;
}

std::string folderEntryAfterMiss(const std::string& hostFolder, std::u16string_view name) {
  std::string exact = folderEntryPath(hostFolder, name);
  const std::string found = findIgnoringCase(hostFolder, name);
  if (found.empty()) return exact;
  std::string candidate = joinedPath(hostFolder, found);
  // The exact spelling may exist as something other than a regular file; it then wins, as in hostPath.
  if (candidate == exact || hostEntryExists(exact)) return exact;
  return candidate;
}

newEntryNote::newEntryNote(const std::string& hostPath) : hostPath_(hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  nameStart_ = slash == std::string::npos ? 0 : slash + 1;
  folder_ = folderOf(hostPath);
  struct stat info {};
  folderSeen_ = nameStart_ < hostPath.size() && ::stat(folder_.c_str(), &info) == 0;
  if (folderSeen_) {
    folderDevice_ = static_cast<std::uint64_t>(info.st_dev);
    folderInode_ = static_cast<std::uint64_t>(info.st_ino);
    modifiedSeconds_ = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    modifiedNanoseconds_ = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  }
}

void newEntryNote::created() {
  if (!folderSeen_) return;
  struct stat after {};
  if (::stat(folder_.c_str(), &after) != 0) return;
  std::lock_guard<std::mutex> lock(listingsGuard);
  const auto found = folderListings().find({folderDevice_, folderInode_});
  if (found == folderListings().end()) return;
  folderListing& known = found->second;
  // Only a listing that was up to date right before the creation may take the new entry; one that
  // already missed another change stays stale and is read again at the next look-up.
  const bool upToDate = static_cast<std::int64_t>(known.modified.tv_sec) == modifiedSeconds_ &&
                        static_cast<std::int64_t>(known.modified.tv_nsec) == modifiedNanoseconds_;
  if (!upToDate || known.device != after.st_dev || known.inode != after.st_ino) return;
  known.names.add(std::string_view(hostPath_).substr(nameStart_));
  known.modified = after.st_mtim;
}

std::uint64_t folderListingReads() {
  std::lock_guard<std::mutex> lock(listingsGuard);
  return folderReads;
}

std::u16string compilerPath(std::string_view hostAbsolutePath) {
  std::u16string result = u"Z:";
  std::u16string text = hostBytesToUtf16(hostAbsolutePath);
  for (char16_t& c : text)
    if (c == u'/') c = u'\\';
  if (text.empty() || text[0] != u'\\') result += u'\\';
  result += text;
  return result;
}

namespace {
bool statName(std::u16string_view name, struct stat& info) {
  if (name.empty()) return false;
  std::optional<std::string> path = hostPath(name);
  return path && ::stat(path->c_str(), &info) == 0;
}
} // namespace

bool fileExists(std::u16string_view name) {
  struct stat info {};
  return statName(name, info) && S_ISREG(info.st_mode);
}

bool directoryExists(std::u16string_view name) {
  struct stat info {};
  return statName(name, info) && S_ISDIR(info.st_mode);
}

bool pathExists(std::u16string_view name) {
  struct stat info {};
  return statName(name, info);
}

bool hostPathExists(const char* hostPath) {
  struct stat info {};
  return ::stat(hostPath, &info) == 0;
}

std::u16string currentDirectory() {
  std::string path = hostCurrentDirectory();
  return path.empty() ? std::u16string() : compilerPath(path);
}

bool setCurrentDirectory(std::u16string_view name) {
  const std::optional<std::string> path = hostPath(name);
  return path && ::chdir(path->c_str()) == 0;
}

std::uint32_t driveType(std::u16string_view root) {
  constexpr std::uint32_t noRootDirectory = 1, fixed = 3;
  const bool rootForm = root.size() == 3 && root[1] == u':' && isPathSeparator(root[2]);
  const char16_t letter = rootForm && root[0] >= u'a' && root[0] <= u'z' ? static_cast<char16_t>(root[0] - 32)
                          : root.empty()                                 ? 0
                                                                         : root[0];
  return rootForm && letter == posixRootDrive ? fixed : noRootDirectory;
}

namespace {
// The image a program loader runs: its absolute host path, and its name in compiler form, made
// when first asked for (most programs never ask).
std::mutex loadedExecutableLock;
std::string loadedExecutablePath;
std::u16string loadedExecutableName;
} // namespace

void setRunningExecutable(std::string_view hostPath) {
  std::string absolute(hostPath);
  if (absolute.empty() || absolute[0] != '/') {
    std::string directory = hostCurrentDirectory();
    if (!directory.empty()) absolute = directory + (directory.back() == '/' ? "" : "/") + absolute;
  }
  std::lock_guard hold(loadedExecutableLock);
  loadedExecutablePath = std::move(absolute);
  loadedExecutableName.clear();
}

std::u16string runningExecutableName() {
  {
    std::lock_guard hold(loadedExecutableLock);
    if (!loadedExecutablePath.empty()) {
      if (loadedExecutableName.empty()) loadedExecutableName = compilerPath(loadedExecutablePath);
      return loadedExecutableName;
    }
  }
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  return compilerPath(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
}

std::u16string directoryPart(std::u16string_view name) {
  std::size_t last = name.find_last_of(u"\\/");
  if (last == std::u16string_view::npos) {
    if (name.size() >= 2 && name[1] == u':') return std::u16string(name.substr(0, 2));
    return {};
  }
  bool isRoot = last == 0 || (last == 2 && name[1] == u':');
  return std::u16string(name.substr(0, isRoot ? last + 1 : last));
}

std::u16string fileNamePart(std::u16string_view name) {
  std::size_t last = name.find_last_of(u"\\/");
  if (last == std::u16string_view::npos) {
    if (name.size() >= 2 && name[1] == u':') return std::u16string(name.substr(2));
    return std::u16string(name);
  }
  return std::u16string(name.substr(last + 1));
}

} // namespace cvx::platform
