// The run-wide numbering of source files: a table from number to file, and each file's number kept
// with the file, consulted when a file other than the last one asked comes (the header answers for
// the last one).
#include "cvxc/Support/sourceFileNumbers.h"

#include "cvxc/Support/messageMgr/messageMgr.h"

#include <vector>

namespace cvx::compiler {
namespace {

// The files by number (0: no file); each file keeps its own number.
struct numberTable {
  std::vector<const basicTypes::sourceFile*> files{nullptr};
};

// Never reset: objects of earlier runs in one process (tests) keep their numbers valid.
numberTable& table() {
  static numberTable instance;
  return instance;
}

} // namespace

std::uint32_t sourceFileNumberOfOtherFile(const basicTypes::sourceFile* file) {
  numberTable& t = table();
  if (file && file->runNumber == 0) {
    if (t.files.size() > maxSourceFileNumber)
      messageMgr::internalError2(basicTypes::cursor{}, u"Too many source files in one run");
    file->runNumber = static_cast<std::uint32_t>(t.files.size());
    t.files.push_back(file);
  }
  sourceFileNumberCache::lastFile = file;
  sourceFileNumberCache::lastNumber = file ? file->runNumber : 0;
  return sourceFileNumberCache::lastNumber;
}

void reserveSourceFileNumbers(std::size_t count) {
  table().files.reserve(table().files.size() + count);
}

const basicTypes::sourceFile* sourceFileOfOtherNumber(std::uint32_t number) {
  const numberTable& t = table();
  return number < t.files.size() ? t.files[number] : nullptr;
}

} // namespace cvx::compiler
