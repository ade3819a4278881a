// The run-wide numbering of source files: a table from number to file and a map back, consulted
// when a file other than the last one asked comes (the header answers for the last one).
#include "cvxc/eTree/sourceFileNumbers.h"

#include "cvxc/Support/messageMgr/messageMgr.h"

#include <unordered_map>
#include <vector>

namespace cvx::compiler::eTree {
namespace {

struct numberTable {
  std::vector<const basicTypes::sourceFile*> files{nullptr};
  std::unordered_map<const basicTypes::sourceFile*, std::uint32_t> numbers{{nullptr, 0}};
};

// Never reset: objects of earlier runs in one process (tests) keep their numbers valid.
numberTable& table() {
  static numberTable instance;
  return instance;
}

} // namespace

std::uint32_t sourceFileNumberOfOtherFile(const basicTypes::sourceFile* file) {
  numberTable& t = table();
  auto [at, added] = t.numbers.try_emplace(file, static_cast<std::uint32_t>(t.files.size()));
  if (added) {
    if (t.files.size() > maxSourceFileNumber) {
      t.numbers.erase(at);
      messageMgr::internalError2(basicTypes::cursor{}, u"Too many source files in one run");
    }
    t.files.push_back(file);
  }
  sourceFileNumberCache::lastFile = file;
  sourceFileNumberCache::lastNumber = at->second;
  return at->second;
}

const basicTypes::sourceFile* sourceFileOfOtherNumber(std::uint32_t number) {
  const numberTable& t = table();
  return number < t.files.size() ? t.files[number] : nullptr;
}

} // namespace cvx::compiler::eTree
