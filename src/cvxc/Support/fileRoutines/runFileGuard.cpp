// The run's source and output files (see runFileGuard.h). Sources are kept by identity (by
// lower-case full name while a file does not exist); outputs by the hash of their lower-case full
// name and, once they exist, by identity, each keyed once. A run over many sources keeps a few
// dozen bytes per output: no output's name is kept once the output has its identity.
#include "cvxc/Support/fileRoutines/runFileGuard.h"

#include "cvxc/Support/compactHashMap.h"
#include "cvxc/Support/fileRoutines/fileNameOps.h"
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

// The purposes an output was claimed for, one bit each.
using purposeSet = std::uint8_t;
purposeSet bitOf(outputPurpose purpose) {
  return static_cast<purposeSet>(1u << static_cast<unsigned>(purpose));
}

constexpr std::uint32_t noOutput = ~std::uint32_t{0};
constexpr std::size_t runOutputPurposes = static_cast<std::size_t>(outputPurpose::objectOrDebug);

// What a lower-case full name was claimed as: the output it was claimed for first (none when it
// reached an earlier output by identity, as an object file name may), and the first owner an
// object or debug-information file of that name was claimed for.
struct nameClaim {
  std::uint32_t output = noOutput;
  std::uint32_t owner = noOwner;
};

// An output is keyed once, when it is claimed: by its identity when it exists then, and always by
// the hash of its lower-case full name, the name under which the run creates it. An output that
// did not exist at its claim waits, with its full name and the other waiting outputs of its
// folder, until the folder changes; only then is its identity asked again. So a run over many
// sources keys every output once and asks nothing per earlier output.
struct waitingOutput {
  std::uint32_t output;
  std::u16string fullName;
};

struct waitingFolder {
  std::optional<platform::fileIdentity> identity; // the folder's state when last looked at
  std::uint64_t lastWriteTime = 0;
  std::vector<waitingOutput> outputs;
};

struct identityHash {
  std::size_t operator()(const platform::fileIdentity& identity) const {
    return static_cast<std::size_t>(identity.inode * 0x9E3779B97F4A7C15ull ^ identity.device);
  }
};

// Files known by their keys: the identities in a hash set (a run keeps one per source file), the
// names of files that do not exist in an ordered one.
class keySet {
public:
  void insert(sameFileCache::key key) {
    if (const auto* identity = std::get_if<platform::fileIdentity>(&key))
      identities_.findOrAdd(*identity);
    else
      names_.insert(std::get<std::u16string>(std::move(key)));
  }
  void reserve(std::size_t count) { identities_.reserve(identities_.size() + count); }
  bool contains(const sameFileCache::key& key) const {
    if (const auto* identity = std::get_if<platform::fileIdentity>(&key))
      return identities_.contains(*identity);
    return names_.contains(std::get<std::u16string>(key));
  }

private:
  compactHashSet<platform::fileIdentity, identityHash> identities_;
  std::set<std::u16string> names_;
};

struct runFiles {
  keySet sources;
  keySet commandFiles;
  std::vector<purposeSet> outputs;                                     // by output number
  compactHashMap<std::uint64_t, nameClaim, numberKeyHash> claimByName; // lower-case full name hash
  // The outputs keyed by an identity in order of keying: the first, and any later ones (another
  // name of an output that did not exist when claimed).
  compactHashMap<platform::fileIdentity, std::uint32_t, identityHash> firstOutputByIdentity;
  std::multimap<platform::fileIdentity, std::uint32_t> laterOutputsByIdentity;
  std::map<std::u16string, waitingFolder> waiting; // by folder full name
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

void recordIdentity(std::uint32_t output, const sameFileCache::key& key) {
  const platform::fileIdentity& identity = std::get<platform::fileIdentity>(key);
  bool first = false;
  std::uint32_t& firstOutput = files().firstOutputByIdentity.findOrAdd(identity, &first);
  if (first)
    firstOutput = output;
  else
    files().laterOutputsByIdentity.emplace(identity, output);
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
    std::erase_if(waiting.outputs, [](const waitingOutput& output) {
      const sameFileCache::key key = sameFileCache::_mkKey(output.fullName);
      if (!std::holds_alternative<platform::fileIdentity>(key)) return false;
      recordIdentity(output.output, key);
      return true;
    });
  }
}

// The outputs that the full name, with its key, reaches.
std::vector<std::uint32_t> outputsReached(std::uint64_t nameHash, const sameFileCache::key& key) {
  std::vector<std::uint32_t> reached;
  if (const nameClaim* claim = files().claimByName.find(nameHash); claim && claim->output != noOutput)
    reached.push_back(claim->output);
  // A name that reaches no existing file can only be an output by its name.
  if (!std::holds_alternative<platform::fileIdentity>(key)) return reached;
  keyCreatedOutputs();
  const platform::fileIdentity& identity = std::get<platform::fileIdentity>(key);
  const auto add = [&](std::uint32_t output) {
    if (std::find(reached.begin(), reached.end(), output) == reached.end()) reached.push_back(output);
  };
  const std::uint32_t* first = files().firstOutputByIdentity.find(identity);
  if (!first) return reached;
  add(*first);
  const auto [later, last] = files().laterOutputsByIdentity.equal_range(identity);
  for (auto it = later; it != last; ++it) add(it->second);
  return reached;
}

// Claims the output as claimOutputFile does; returns its name's hash.
std::uint64_t claimOutput(std::u16string_view name, outputPurpose purpose) {
  const sameFileCache::key key = keyOf(name);
  if (files().sources.contains(key))
    throw platform::fileError(std::u16string(name), u"Open",
                              u"The file is a source file of this compilation and is not overwritten");
  if (files().commandFiles.contains(key))
    throw platform::fileError(std::u16string(name), u"Open",
                              u"The file is a command file of this compilation and is not overwritten");
  std::u16string fullName = _getFullName(name);
  const std::uint64_t nameHash = platform::caseFoldedHash(fullName);
  const std::vector<std::uint32_t> reached = outputsReached(nameHash, key);
  bool claimedForThisPurpose = false;
  for (std::uint32_t k : reached) {
    if ((files().outputs[k] & ~bitOf(purpose)) != 0 && !isDevice(fullName))
      throw platform::fileError(
          std::u16string(name), u"Open",
          u"The file is already another output of this compilation and is not overwritten");
    if ((files().outputs[k] & bitOf(purpose)) != 0) claimedForThisPurpose = true;
  }
  if (claimedForThisPurpose) return nameHash;
  if (!reached.empty()) {
    files().outputs[reached.front()] |= bitOf(purpose);
    return nameHash;
  }
  const auto index = static_cast<std::uint32_t>(files().outputs.size());
  files().outputs.push_back(bitOf(purpose));
  files().claimByName.findOrAdd(nameHash).output = index;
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
    it->second.outputs.push_back({index, std::move(fullName)});
  }
  return nameHash;
}

} // namespace

void forgetRunFiles() {
  files() = runFiles{};
}

void noteSourceFiles(const compilerOptions& options) {
  // The tables that gain an entry for each source are made once for all of them: the object
  // file, and the debug-information file where the options ask for it, beside the run's own
  // outputs (one of each other purpose at most).
  const std::size_t sources = options._getSourceFileName_nd().size();
  const std::size_t outputs = sources * ((options.isGoodObjectDirectory() ? 1 : 0) +
                                         (options.debugFull() && options.isGoodDebugDirectory() ? 1 : 0)) +
                              runOutputPurposes;
  files().sources.reserve(sources);
  files().outputs.reserve(outputs);
  files().claimByName.reserve(outputs);
  files().firstOutputByIdentity.reserve(outputs);
  for (const std::u16string& name : options._getSourceFileName_nd()) {
    files().sources.insert(keyOf(name));
    files().sources.insert(keyOf(options._redirect(name)));
  }
  for (const std::u16string& name : options.state().commandfiles) files().commandFiles.insert(keyOf(name));
}

void claimOutputFile(std::u16string_view name, outputPurpose purpose) {
  claimOutput(name, purpose);
}

std::uint32_t claimOwnedOutputFile(std::u16string_view name, std::uint32_t owner) {
  const std::uint64_t nameHash = claimOutput(name, outputPurpose::objectOrDebug);
  nameClaim& claim = files().claimByName.findOrAdd(nameHash);
  if (claim.owner == noOwner) claim.owner = owner;
  return claim.owner;
}

void claimSourceFile(std::u16string_view name) {
  const std::u16string fullName = _getFullName(name);
  sameFileCache::key key = sameFileCache::_mkKey(fullName);
  if (!outputsReached(platform::caseFoldedHash(fullName), key).empty())
    throw platform::fileError(std::u16string(name), u"Open",
                              u"The file is written by this compilation and is not read as a source");
  files().sources.insert(std::move(key));
}

} // namespace cvx::compiler::fileRoutines
