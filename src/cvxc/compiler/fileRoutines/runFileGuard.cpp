// The run's source and output files (see runFileGuard.h). Sources are kept by identity (by
// lower-case full name while a file does not exist); outputs by full name, because an output is
// claimed before it is created: its identity is taken when a source is compared with it.
#include "cvxc/compiler/fileRoutines/runFileGuard.h"

#include "cvxc/compiler/fileRoutines/fileRoutines.h"
#include "cvxc/compiler/fileRoutines/fileRoutinesSupport/sameFileCache.h"
#include "platform/textFile.h"

#include <set>
#include <vector>

namespace cvx::compiler::fileRoutines {
namespace {

using fileRoutinesSupport::sameFileCache;

struct runFiles {
  std::set<sameFileCache::key> sources;
  std::vector<std::u16string> outputs; // full names, in claiming order
};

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
}

void claimOutputFile(std::u16string_view name) {
  if (files().sources.contains(keyOf(name)))
    throw platform::fileError(std::u16string(name), u"Open",
                              u"The file is a source file of this compilation and is not overwritten");
  std::u16string fullName = _getFullName(name);
  for (const std::u16string& output : files().outputs)
    if (output == fullName) return;
  files().outputs.push_back(std::move(fullName));
}

void claimSourceFile(std::u16string_view name) {
  sameFileCache::key key = keyOf(name);
  for (const std::u16string& output : files().outputs)
    if (sameFileCache::_mkKey(output) == key)
      throw platform::fileError(std::u16string(name), u"Open",
                                u"The file is written by this compilation and is not read as a source");
  files().sources.insert(std::move(key));
}

} // namespace cvx::compiler::fileRoutines
