// The run's source and output files (see runFileGuard.h). Sources are kept by identity (by
// lower-case full name while a file does not exist); outputs by lower-case full name and, once
// they exist, by identity, each keyed once.
#include "cvxc/Support/fileRoutines/runFileGuard.h"

#include "cvxc/Support/fileRoutines/fileRoutines.h"
#include "cvxc/Support/fileRoutines/fileRoutinesSupport/sameFileCache.h"
#include "platform/fileIdentity.h"
#include "platform/paths.h"
#include "platform/textCase.h"
#include "platform/textFile.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace cvx::compiler::fileRoutines {
namespace {

using fileRoutinesSupport::sameFileCache;

// An output is keyed once, when it is claimed: by its identity when it exists then, and always by
// its lower-case full name, the name under which the run creates it. An output that did not exist
// at its claim waits, with the other waiting outputs of its folder, until the folder changes;
// only then is its identity asked again. So a run over many sources keys every output once and
// asks nothing per earlier output.
struct claimedOutput {
  std::u16string fullName;
  std::vector<outputPurpose> purposes;
};

struct waitingFolder {
  std::optional<platform::fileIdentity> identity; // the folder's state when last looked at
  std::uint64_t lastWriteTime = 0;
  std::vector<std::size_t> outputs;
};

struct runFiles {
  std::set<sameFileCache::key> sources;
  std::set<sameFileCache::key> commandFiles;
  std::vector<claimedOutput> outputs;
  std::map<std::u16string, std::size_t> outputByName;                 // lower-case full name
  std::map<sameFileCache::key, std::vector<std::size_t>> outputByKey; // identity
  std::map<std::u16string, waitingFolder> waiting;                    // by folder full name
};

// A device or pipe (/dev/null) may take several outputs: nothing is kept there to corrupt.
bool isDevice(std::u16string_view fullName) {
  const auto properties = platform::tryGetFileProperties(fullName);
  return properties && !properties->isDirectory && !properties->isRegularFile;
}

runFiles& files() {
  static runFiles r;
  return r;
}

sameFileCache::key keyOf(std::u16string_view name) {
  return sameFileCache::_mkKey(_getFullName(name));
}

void recordIdentity(std::size_t output, const sameFileCache::key& key) {
  files().outputByKey[key].push_back(output);
}

// Outputs that did not exist when claimed get their identity once their folder has changed.
void keyCreatedOutputs() {
  for (auto& [folder, waiting] : files().waiting) {
    const auto properties = platform::tryGetFileProperties(folder);
    const auto identity = platform::tryGetFileIdentity(folder);
    const std::uint64_t lastWriteTime = properties ? properties->lastWriteTime : 0;
    if (identity == waiting.identity && lastWriteTime == waiting.lastWriteTime) continue;
    waiting.identity = identity;
    waiting.lastWriteTime = lastWriteTime;
    std::erase_if(waiting.outputs, [](std::size_t output) {
      const sameFileCache::key key = sameFileCache::_mkKey(files().outputs[output].fullName);
      if (!std::holds_alternative<platform::fileIdentity>(key)) return false;
      recordIdentity(output, key);
      return true;
    });
  }
}

// The outputs that the full name, with its key, reaches.
std::vector<std::size_t> outputsReached(const std::u16string& fullName, const sameFileCache::key& key) {
  std::vector<std::size_t> reached;
  if (auto it = files().outputByName.find(platform::toLowerCase(fullName)); it != files().outputByName.end())
    reached.push_back(it->second);
  // A name that reaches no existing file can only be an output by its name.
  if (!std::holds_alternative<platform::fileIdentity>(key)) return reached;
  keyCreatedOutputs();
  if (auto it = files().outputByKey.find(key); it != files().outputByKey.end())
    for (std::size_t k : it->second)
      if (std::find(reached.begin(), reached.end(), k) == reached.end()) reached.push_back(k);
  return reached;
}

} // namespace

void forgetRunFiles() {
  files() = runFiles{};
}

void noteSourceFiles(const compilerOptions& options) {
  for (const std::u16string& name : options._getSourceFileName_nd()) {
    files().sources.insert(keyOf(name));
    files().sources.insert(keyOf(options._redirect(name)));
  }
  for (const std::u16string& name : options.state().commandfiles) files().commandFiles.insert(keyOf(name));
}

void claimOutputFile(std::u16string_view name, outputPurpose purpose) {
  const sameFileCache::key key = keyOf(name);
  if (files().sources.contains(key))
    throw platform::fileError(std::u16string(name), u"Open",
                              u"The file is a source file of this compilation and is not overwritten");
  if (files().commandFiles.contains(key))
    throw platform::fileError(std::u16string(name), u"Open",
                              u"The file is a command file of this compilation and is not overwritten");
  std::u16string fullName = _getFullName(name);
  const std::vector<std::size_t> reached = outputsReached(fullName, key);
  bool claimedForThisPurpose = false;
  for (std::size_t k : reached) {
    for (outputPurpose earlier : files().outputs[k].purposes) {
      if (earlier == purpose) {
        claimedForThisPurpose = true;
      } else if (!isDevice(fullName)) {
        throw platform::fileError(
            std::u16string(name), u"Open",
            u"The file is already another output of this compilation and is not overwritten");
      }
    }
  }
  if (claimedForThisPurpose) return;
  if (!reached.empty()) {
    files().outputs[reached.front()].purposes.push_back(purpose);
    return;
  }
  const std::size_t index = files().outputs.size();
  files().outputByName.emplace(platform::toLowerCase(fullName), index);
  if (std::holds_alternative<platform::fileIdentity>(key)) {
    recordIdentity(index, key);
  } else {
    std::u16string folder = platform::directoryPart(fullName);
    auto [it, isNew] = files().waiting.try_emplace(folder);
    if (isNew) {
      // The folder as it is now: the output is created in it later.
      const auto properties = platform::tryGetFileProperties(folder);
      it->second.identity = platform::tryGetFileIdentity(folder);
      it->second.lastWriteTime = properties ? properties->lastWriteTime : 0;
    }
    it->second.outputs.push_back(index);
  }
  files().outputs.push_back({std::move(fullName), {purpose}});
}

void claimSourceFile(std::u16string_view name) {
  const std::u16string fullName = _getFullName(name);
  sameFileCache::key key = sameFileCache::_mkKey(fullName);
  if (!outputsReached(fullName, key).empty())
    throw platform::fileError(std::u16string(name), u"Open",
                              u"The file is written by this compilation and is not read as a source");
  files().sources.insert(std::move(key));
}

} // namespace cvx::compiler::fileRoutines
