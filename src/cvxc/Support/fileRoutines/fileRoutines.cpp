// The file routines: the include search with its caches and the include-directory index, time
// stamps, and the output-file names with their run-wide claims.
#include "cvxc/Support/fileRoutines/fileRoutines.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/fileRoutines/fileNameOps.h"
#include "cvxc/Support/fileRoutines/fileRoutinesSupport/dirTree.h"
#include "cvxc/Support/fileRoutines/fileRoutinesSupport/fileNameExpansionCache.h"
#include "cvxc/Support/fileRoutines/fileRoutinesSupport/sameFileCache.h"
#include "cvxc/Support/fileRoutines/runFileGuard.h"
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "platform/fileIdentity.h"
#include "platform/paths.h"
#include "platform/textCase.h"
#include "platform/textFile.h"
#include "runtimeCore/hashValueString.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace cvx::compiler::fileRoutines {

namespace {

using fileRoutinesSupport::dirTree;
using fileRoutinesSupport::fileNameExpansionCache;
using fileRoutinesSupport::sameFileCache;

// A source file that claimed object or debug-information files: runFileGuard keeps the owner's
// number with the names it claimed. A source in the options' list is numbered by its place there
// (the run compiles the list in order, so it is found from the place of the previous owner on),
// any other by the list's size and its place among those, its name copied aside. The run keeps
// nothing else per owner: which file an earlier owner is, and its name, are worked out again from
// its number when one of its names is claimed once more.
struct ownerSource {
  platform::fileIdentity identity; // the name's hash in inode when byName
  bool byName = false;
  friend bool operator==(const ownerSource&, const ownerSource&) = default;
};

ownerSource ownerSourceOf(const sameFileCache::key& key) {
  if (const auto* identity = std::get_if<platform::fileIdentity>(&key)) return {*identity, false};
  return {{0, platform::caseFoldedHash(std::get<std::u16string>(key))}, true};
}

// The owner that claimed last, and which file it is.
struct lastOwner {
  std::uint32_t owner;
  ownerSource source;
};

struct fileRoutinesState {
  fileNameExpansionCache filenameexpansioncache;
  sameFileCache samefilecache;
  std::u16string currentdirectory;
  std::unique_ptr<dirTree> dirprefix; // built at the first directory lookup of the run
  std::optional<lastOwner> lastowner;
  std::vector<std::u16string> unlistedowners; // the names of the owners not listed, in order
  std::size_t nextlistposition = 0;           // where the next owner's name is looked for in the list
};

fileRoutinesState& state() {
  static fileRoutinesState s;
  return s;
}

// The include directories that may hold the name, in command-line order.
std::vector<std::u16string> _getDirectory_nd(std::u16string_view name) {
  auto& s = state();
  if (!s.dirprefix) {
    s.dirprefix = std::make_unique<dirTree>();
    const auto& directories = compilerState::options().getIncludeDirectory_nd();
    for (auto d = directories.rbegin(); d != directories.rend(); ++d) {
      s.dirprefix->insert(*d, _getFullName(*d));
    }
  }
  return s.dirprefix->_get_nd(name);
}

std::u16string ownerName(std::uint32_t owner) {
  const auto& sources = compilerState::options()._getSourceFileName_nd();
  if (owner < sources.size()) return sources[owner];
  return state().unlistedowners.at(owner - sources.size());
}

ownerSource sourceOfName(std::u16string_view name) {
  return ownerSourceOf(sameFileCache::_mkKey(_getFullName(name)));
}

// The owner number of the source file being compiled: the last owner again when it is the same
// file under the same name, else a new one.
std::uint32_t currentOwner(const ownerSource& source, const std::u16string& sourceName) {
  auto& s = state();
  if (s.lastowner && s.lastowner->source == source && ownerName(s.lastowner->owner) == sourceName)
    return s.lastowner->owner;
  const auto& sources = compilerState::options()._getSourceFileName_nd();
  std::size_t listed = std::min(s.nextlistposition, sources.size());
  while (listed < sources.size() && !sources.nameIs(listed, sourceName)) ++listed;
  std::uint32_t owner = 0;
  if (listed < sources.size()) {
    owner = static_cast<std::uint32_t>(listed);
    s.nextlistposition = listed + 1;
  } else {
    owner = static_cast<std::uint32_t>(sources.size() + s.unlistedowners.size());
    s.unlistedowners.push_back(sourceName);
  }
  s.lastowner = lastOwner{owner, source};
  return owner;
}

} // namespace

void init() {
  auto& s = state();
  s.currentdirectory = platform::currentDirectory();
  s.filenameexpansioncache = {};
  s.samefilecache = {};
  s.dirprefix.reset();
  s.lastowner.reset();
  s.unlistedowners.clear();
  s.nextlistposition = 0;
  forgetRunFiles();
}

void reset() {
  auto& s = state();
  s.filenameexpansioncache = {};
  s.samefilecache = {};
}

inclusionFileExistCheckResult _checkExistInclusionFile(std::u16string_view name,
                                                       const basicTypes::cursor& where) {
  auto& s = state();
  if (auto known = s.filenameexpansioncache._tryGet(name)) {
    return {inclusionFileExistCheckResult::kind::alreadyprocessed, std::move(*known)};
  }
  const auto found = _tryGetExistedFullFileName(name);
  if (!found) {
    messageMgr::errorAndContinue(where, message::filenotfound(std::u16string(name)));
    return {inclusionFileExistCheckResult::kind::notexist, {}};
  }
  if (auto same = s.samefilecache._tryGetSame(*found)) {
    return {inclusionFileExistCheckResult::kind::alreadyprocessed, std::move(*same)};
  }
  s.samefilecache.add(*found);
  s.filenameexpansioncache.add(name, *found);
  return {inclusionFileExistCheckResult::kind::fullname, *found};
}

std::optional<std::u16string> _tryGetExistedFullFileName(std::u16string_view name) {
  if (isPathAbsolute(name) && existExactFile(name)) return std::u16string(name);
  const auto& directories = compilerState::options().getIncludeDirectory_nd();
  if (directories.empty()) {
    auto full = _getFullName(name);
    if (existExactFile(full)) return full;
    return std::nullopt;
  }
  for (const auto& directory : _getDirectory_nd(name)) {
    auto full = _getFullName(fileNameOps::joinPath(directory, name));
    if (existExactFile(full)) return full;
  }
  return std::nullopt;
}

bool existExactFile(std::u16string_view path) {
  const auto properties = platform::tryGetFileProperties(path);
  // Devices and pipes count as missing: reading one could block or never end.
  return properties && properties->isRegularFile;
}

bool isPathAbsolute(std::u16string_view name) {
  if (name.size() > 2 && name[0] == u'\\' && name[1] == u'\\') return true;
  const bool letter =
      name.size() > 3 && ((name[0] >= u'a' && name[0] <= u'z') || (name[0] >= u'A' && name[0] <= u'Z'));
  return letter && name[1] == u':';
}

std::u16string _getFullName(std::u16string_view name) {
  if (isPathAbsolute(name)) return std::u16string(name);
  return fileNameOps::joinPath(state().currentdirectory, name);
}

gmtTimeValue _getFileTimeStamp(std::u16string_view path) {
  const auto p = platform::getFileProperties(path);
  const std::uint64_t writeSwapped = (p.lastWriteTime << 32) | (p.lastWriteTime >> 32);
  return p.creationTime ^ writeSwapped ^ p.size;
}

std::u16string _getMaybeMangledShortFileName(std::u16string_view sourceName, std::u16string_view extension,
                                             const compilerOptions& options) {
  const std::u16string stem = fileNameOps::nameWithoutExtension(sourceName);
  if (!options.isKoylisting()) return stem + u"." + std::u16string(extension);
  const auto found = _tryGetExistedFullFileName(sourceName);
  const std::u16string full = found ? *found : _getFullName(sourceName);
  const std::u16string relative = fileNameOps::reducePath(full, state().currentdirectory);
  const std::uint32_t hash = runtime::HashValueString(platform::toLowerCase(relative));
  // "%s.%08x.%s" with lower-case hexadecimal digits.
  std::u16string hex(8, u'0');
  for (int i = 7; i >= 0; --i) hex[7 - i] = u"0123456789abcdef"[(hash >> (4 * i)) & 0xF];
  return stem + u"." + hex + u"." + std::u16string(extension);
}

std::u16string _getObjectFileName() {
  const auto& options = compilerState::options();
  const auto shortName = _getMaybeMangledShortFileName(compilerState::mainSourceName(), u"obj", options);
  const auto& directory = options.objectDirectory();
  if (directory.empty()) return shortName;
  if (platform::isPathSeparator(directory.back())) return directory + shortName;
  return directory + u"\\" + shortName;
}

std::u16string _getDebFileName() {
  const auto& options = compilerState::options();
  const auto shortName = _getMaybeMangledShortFileName(compilerState::mainSourceName(), u"deb", options);
  if (options.isGoodDebugDirectory()) return fileNameOps::joinPath(options._getDebugDirectory(), shortName);
  return shortName;
}

bool claimOutputFileNames() {
  const auto& options = compilerState::options();
  const std::u16string& source = compilerState::mainSourceName();
  const ownerSource sourceKey = sourceOfName(source);
  const std::uint32_t owner = currentOwner(sourceKey, source);
  bool good = true;
  const auto claim = [&](const std::u16string& output) {
    std::uint32_t first = owner;
    try {
      first = claimOwnedOutputFile(output, owner); // never over a source or another output
    } catch (const platform::fileError& e) {
      good = false;
      messageMgr::errorAndContinueWithoutCursor(message::fileerror(output, u"Create", e.systemMessage()));
      return;
    }
    if (first == owner) return;
    const std::u16string firstName = ownerName(first);
    if (sourceOfName(firstName) == sourceKey) return;
    good = false;
    messageMgr::errorAndContinueWithoutCursor(
        message::fileerror(output, u"Create",
                           u"The file is already the output of the source file '" + firstName +
                               u"' in this run; it is not overwritten"));
  };
  if (options.isGoodObjectDirectory()) claim(_getObjectFileName());
  // Only the browse information, written with full debug information, goes to the debug file.
  if (options.debugFull() && options.isGoodDebugDirectory()) claim(_getDebFileName());
  return good;
}

} // namespace cvx::compiler::fileRoutines
