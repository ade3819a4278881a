// The run's source and output files (see runFileGuard.h). Sources are kept by identity (by
// lower-case full name while a file does not exist); outputs by full name, because an output is
// claimed before it is created: its identity is taken when a source is compared with it.
#include "cvxc/compiler/fileRoutines/runFileGuard.h"

#include "cvxc/compiler/fileRoutines/fileRoutines.h"
#include "cvxc/compiler/fileRoutines/fileRoutinesSupport/sameFileCache.h"
#include "platform/fileIdentity.h"
#include "platform/textFile.h"

#include <set>
#include <vector>

namespace cvx::compiler::fileRoutines {
namespace {

using fileRoutinesSupport::sameFileCache;

struct claimedOutput {
  std::u16string fullName;
  outputPurpose purpose;
};

struct runFiles {
  std::set<sameFileCache::key> sources;
  std::set<sameFileCache::key> commandFiles;
  std::vector<claimedOutput> outputs; // in claiming order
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
  // Outputs are claimed before they are created: each claimed name's key is taken anew, so a
  // file created since its claim is found by its identity.
  bool claimedForThisPurpose = false;
  for (const claimedOutput& output : files().outputs) {
    if (sameFileCache::_mkKey(output.fullName) != key) continue;
    if (output.purpose == purpose) {
      claimedForThisPurpose = true;
    } else if (!isDevice(fullName)) {
      throw platform::fileError(
          std::u16string(name), u"Open",
          u"The file is already another output of this compilation and is not overwritten");
    }
  }
  if (!claimedForThisPurpose) files().outputs.push_back({std::move(fullName), purpose});
}

void claimSourceFile(std::u16string_view name) {
  sameFileCache::key key = keyOf(name);
  for (const claimedOutput& output : files().outputs)
    if (sameFileCache::_mkKey(output.fullName) == key)
      throw platform::fileError(std::u16string(name), u"Open",
                                u"The file is written by this compilation and is not read as a source");
  files().sources.insert(std::move(key));
}

} // namespace cvx::compiler::fileRoutines
