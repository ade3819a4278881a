// The run-wide numbering of source files: a table from number to file and a map back, with the
// last file asked kept at hand (information objects are made file by file, so the map is rarely
// consulted).
#include "cvxc/eTree/sourceFileNumbers.h"

#include "cvxc/compiler/Support/messageMgr/messageMgr.h"

#include <unordered_map>
#include <vector>

namespace cvx::compiler::eTree {
namespace {

struct numberTable {
  std::vector<const basicTypes::sourceFile*> files{nullptr};
  std::unordered_map<const basicTypes::sourceFile*, std::uint32_t> numbers{{nullptr, 0}};
  const basicTypes::sourceFile* lastFile = nullptr;
  std::uint32_t lastNumber = 0;
};

// Never reset: objects of earlier runs in one process (tests) keep their numbers valid.
numberTable& table() {
  static numberTable instance;
  return instance;
}

} // namespace

std::uint32_t sourceFileNumber(const basicTypes::sourceFile* file) {
  numberTable& t = table();
  if (file == t.lastFile) return t.lastNumber;
  auto [at, added] = t.numbers.try_emplace(file, static_cast<std::uint32_t>(t.files.size()));
  if (added) {
    if (t.files.size() > maxSourceFileNumber) {
      t.numbers.erase(at);
      messageMgr::internalError2(basicTypes::cursor{}, u"Too many source files in one run");
    }
    t.files.push_back(file);
  }
  t.lastFile = file;
  t.lastNumber = at->second;
  return at->second;
}

const basicTypes::sourceFile* sourceFileOfNumber(std::uint32_t number) {
  const numberTable& t = table();
  return number < t.files.size() ? t.files[number] : nullptr;
}

} // namespace cvx::compiler::eTree
