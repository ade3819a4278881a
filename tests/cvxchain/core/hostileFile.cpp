// The hostile-file exerciser shared by the bounded run in the suite and the libFuzzer target.
#include "hostileFile.h"

#include "cvxchain/core/chainError.h"
#include "cvxchain/core/database.h"

#include <filesystem>
#include <fstream>

namespace cvx::chain::test {

namespace {

unitString unitsOf(const std::string& s) {
  return unitString(s.begin(), s.end());
}

void writeAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void walk(database& db) {
  std::uint64_t budget = 20000;
  for (const unitString& chain : db.chainNames()) {
    for (auto r = db.chainFirst(chain); r && budget > 0; r = db.chainNext(*r), --budget) db.refTerm(*r);
    for (auto r = db.chainLast(chain); r && budget > 0; r = db.chainPrev(*r), --budget) {
    }
  }
  for (const unitString& tree : db.treeNames()) {
    std::int32_t s = db.btOpen(tree);
    for (auto r = db.keyFirst(s); r && budget > 0; r = db.keyNext(s), --budget) db.keyCurrent(s);
    for (auto r = db.keyLast(s); r && budget > 0; r = db.keyPrev(s), --budget) {
    }
    db.keySearch(s, unitsOf("k5"), 0);
    db.btStatistics(s);
    db.btClose(s);
  }
}

void change(database& db) {
  db.chainInsertBack(unitsOf("added"), binary(40, 1));
  for (const unitString& chain : db.chainNames()) {
    if (auto first = db.chainFirst(chain)) {
      db.termReplace(*first, binary(300, 2));
      db.termDelete(chain, *first);
      break;
    }
  }
  for (const unitString& tree : db.treeNames()) {
    std::int32_t s = db.btOpen(tree);
    if (auto r = db.keyFirst(s)) {
      auto item = db.keyCurrent(s);
      db.keyDelete(s, item->first, item->second);
      db.keyInsert(s, item->first, item->second);
    }
    db.btClose(s);
  }
  db.garbageCollect();
}

} // namespace

// Opening a file checks its header and the shape of its tables, not every entry: a damaged file
// may list a tree whose table entry holds no block, and opening that tree is refused as absent.
bool isAllowedForHostileFiles(std::uint32_t code) {
  return code == 0 || code == invalidDb || code == invalidRefVal || code == incorrectDbVersion ||
         code == readWrongNumberBytes || code == absentBTree;
}

std::uint32_t exerciseFile(const std::vector<std::uint8_t>& bytes, engineKind kind, const std::string& path) {
  writeAll(path, bytes);
  std::error_code ignored;
  std::filesystem::remove(path + ".undo", ignored);
  bool damaged = false;
  try {
    auto db = database::openFile(kind, path, u"Z:\\hostile", database::openMode::normal);
    walk(*db);
    damaged = !db->checkConsistency().empty();
    change(*db);
    walk(*db);
    db->close();
  } catch (const chainError& e) {
    // In a damaged tree a search need not find the item that a walk has just shown, so deleting
    // it is refused as missing: on a file that the checker found damaged, that is its refusal.
    if (damaged && e.code() == notFoundKeyAndRef) return invalidDb;
    return e.code();
  }
  return 0;
}

std::vector<std::uint8_t> seedFile(engineKind kind, const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path + ".undo", ignored);
  auto db = database::createFile(kind, path, u"Z:\\seed");
  std::int32_t s = db->btCreate(unitsOf("idx"), 6, 1, true);
  for (int i = 0; i < 1040; ++i) {
    ref r = db->chainInsertBack(unitsOf(i % 2 ? "odd" : "even"), binary(10 + i % 50, std::uint8_t(i)));
    if (i % 20 == 0) db->keyInsert(s, unitsOf("k" + std::to_string(i)), static_cast<std::int32_t>(r));
  }
  for (int i = 0; i < 6; ++i) db->termDelete(unitsOf("even"), *db->chainFirst(unitsOf("even")));
  db->btClose(s);
  db->close();
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace cvx::chain::test
