// Where the current main source file's texts begin, and what the run region held then: a file
// that made nothing there left no run object that could read its texts or hold its names.
#include "cvxc/compiler/fileTexts.h"

#include "cvxc/eTree/eRegion.h"
#include "cvxc/yTree/yTreeMemory.h"
#include "runtimeCore/symbolTable.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace cvx::compiler::fileTexts {
namespace {

struct fileStart {
  yTree::textPlace texts;
  std::size_t runUsed;
  std::uint64_t runReused, runReleases;
  unsigned filesRead = 0;
  bool browseInfo = false;
};

std::optional<fileStart>& currentFile() {
  static std::optional<fileStart> start;
  return start;
}

bool runRegionUnchangedSince(const fileStart& start) {
  const eTree::eRegion& run = eTree::runRegion();
  return run.usedBytes() == start.runUsed && run.reusedBytes() == start.runReused &&
         run.releaseCount() == start.runReleases;
}

} // namespace

void startMainFile() {
  std::optional<fileStart>& start = currentFile();
  if (start && start->filesRead == 1 && !start->browseInfo && runRegionUnchangedSince(*start)) {
    yTree::releaseTextsSince(start->texts);
    runtime::releaseSymbolsSinceMark(eTree::regionChecksEnabled());
  } else {
    runtime::markReleasableSymbols();
  }
  const eTree::eRegion& run = eTree::runRegion();
  start = fileStart{yTree::runWideTextPlace(), run.usedBytes(), run.reusedBytes(), run.releaseCount()};
}

void noteFileRead(bool browseInfoRequired) {
  if (std::optional<fileStart>& start = currentFile()) {
    ++start->filesRead;
    start->browseInfo = start->browseInfo || browseInfoRequired;
  }
}

void reset() {
  currentFile().reset();
  runtime::clearReleasableSymbolsMark();
}

} // namespace cvx::compiler::fileTexts
