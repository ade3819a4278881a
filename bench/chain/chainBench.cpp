// Chain database against SQLite, both durable at every commit (SQLite with synchronous=FULL).
// Prints rates and their ratios (ours / SQLite): 100,000 small terms in one commit, random reads
// by ref, B+tree insertions and searches, and 300 one-insert commits.
#include "cvxchain/core/database.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace cvx::chain;

namespace {

// Each stage runs matching work on both engines as two lambdas, timed by seconds and compared by
// report. The order of the stages matters: reads need the refs and row ids of the bulk insertion,
// searches need the inserted keys, and the single commits add to bases already filled. Inputs come
// from one generator with a fixed seed and are prepared outside the timed lambdas.
double seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Widens each char to one unit, which is enough for the ASCII names and decimal keys passed here.
unitString unitsOf(const std::string& s) {
  return unitString(s.begin(), s.end());
}

void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    std::exit(1);
  }
}

struct sqliteBase {
  sqlite3* db = nullptr;
  explicit sqliteBase(const std::string& path) {
    // A base left by an earlier run would make CREATE TABLE fail and exec end the program;
    // removing a missing file is no error.
    std::filesystem::remove(path);
    sqlite3_open(path.c_str(), &db);
    exec(db, "PRAGMA synchronous=FULL");
    exec(db, "CREATE TABLE terms(id INTEGER PRIMARY KEY, data BLOB)");
    // Rows live in the primary key's own B-tree, so an insertion updates one tree, and r in the
    // key lets equal texts coexist.
    exec(db, "CREATE TABLE keys(k TEXT, r INTEGER, PRIMARY KEY(k, r)) WITHOUT ROWID");
  }
  // SQLite closes only once its statements are finalized, which each timed lambda does itself.
  ~sqliteBase() { sqlite3_close(db); }
};

// The ratio reduces to theirs / ours: 0.1 s against 0.2 s gives 2.00, so above 1 chain is faster.
// The goal is printed, not compared.
void report(const char* what, double count, double ours, double theirs, double goal) {
  double ourRate = count / ours, theirRate = count / theirs;
  std::printf("%-34s chain %12.0f/s  sqlite %12.0f/s  ratio %6.2f (goal %.1f)\n", what, ourRate, theirRate,
              ourRate / theirRate, goal);
}

} // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  std::string chainPath = folder + "/bench.cvdb", sqlitePath = folder + "/bench.sqlite";
  const int terms = 100000, reads = 100000, keys = 50000, commits = 300;
  std::mt19937 random(1);
  std::vector<binary> data(terms);
  for (auto& d : data) d = binary(16 + random() % 16, std::uint8_t(random()));

  auto db = database::createFile(engineKind::wide, chainPath, u"Z:\\bench.cvdb");
  sqliteBase lite(sqlitePath);
  std::vector<ref> refs(terms);

  // Names and keys are converted to the engine's units before the clocks start: SQLite is handed
  // its texts ready as well.
  const unitString termsChain = unitsOf("terms"), oneChain = unitsOf("one");
  double oursInsert = seconds([&] {
    for (int i = 0; i < terms; ++i) refs[i] = db->chainInsertBack(termsChain, data[i]);
    db->flush();
  });
  double theirsInsert = seconds([&] {
    sqlite3_stmt* st;
    sqlite3_prepare_v2(lite.db, "INSERT INTO terms(data) VALUES(?)", -1, &st, nullptr);
    // One transaction around the loop matches the single flush above; without it each step would
    // commit by itself.
    exec(lite.db, "BEGIN");
    for (int i = 0; i < terms; ++i) {
      // SQLITE_STATIC lets SQLite use the bytes in place, which holds because data outlives the
      // statement.
      sqlite3_bind_blob(st, 1, data[i].data(), static_cast<int>(data[i].size()), SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    exec(lite.db, "COMMIT");
    sqlite3_finalize(st);
  });
  report("100,000 small terms, one commit", terms, oursInsert, theirsInsert, 1.0);

  std::vector<int> order(reads);
  for (auto& o : order) o = static_cast<int>(random() % terms);
  // Collects a value from each read and search and is printed at the end, so that the results
  // count as used.
  std::size_t sink = 0;
  double oursRead = seconds([&] {
    for (int i : order) sink += db->refTerm(refs[i]).size();
  });
  double theirsRead = seconds([&] {
    sqlite3_stmt* st;
    sqlite3_prepare_v2(lite.db, "SELECT data FROM terms WHERE id=?", -1, &st, nullptr);
    for (int i : order) {
      // Ids count from 1 in insertion order, so row i + 1 holds the same term as refs[i].
      sqlite3_bind_int64(st, 1, i + 1);
      if (sqlite3_step(st) == SQLITE_ROW) sink += static_cast<std::size_t>(sqlite3_column_bytes(st, 0));
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  });
  report("random RefTerm", reads, oursRead, theirsRead, 3.0);

  std::vector<std::string> keyTexts(keys);
  for (auto& k : keyTexts) k = std::to_string(random());
  std::vector<unitString> keyUnits;
  for (auto& k : keyTexts) keyUnits.push_back(unitsOf(k));
  std::int32_t selector = db->btCreate(unitsOf("index"), 16, 16, true);
  double oursKeys = seconds([&] {
    for (int i = 0; i < keys; ++i) db->keyInsert(selector, keyUnits[i], i + 1);
    db->flush();
  });
  double theirsKeys = seconds([&] {
    sqlite3_stmt* st;
    sqlite3_prepare_v2(lite.db, "INSERT INTO keys VALUES(?, ?)", -1, &st, nullptr);
    exec(lite.db, "BEGIN");
    for (int i = 0; i < keys; ++i) {
      sqlite3_bind_text(st, 1, keyTexts[i].c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int(st, 2, i + 1);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    exec(lite.db, "COMMIT");
    sqlite3_finalize(st);
  });
  report("KeyInsert, one commit", keys, oursKeys, theirsKeys, 1.0);

  double oursSearch = seconds([&] {
    // 7 and 50,000 share no factor, so the stride visits each key once, out of insertion order: i
    // = 7143 gives 50,001 % 50,000 = 1.
    for (int i = 0; i < keys; ++i) sink += db->keySearch(selector, keyUnits[(i * 7) % keys], 0).value_or(0);
  });
  double theirsSearch = seconds([&] {
    sqlite3_stmt* st;
    sqlite3_prepare_v2(lite.db, "SELECT r FROM keys WHERE k=? ORDER BY r LIMIT 1", -1, &st, nullptr);
    for (int i = 0; i < keys; ++i) {
      sqlite3_bind_text(st, 1, keyTexts[(i * 7) % keys].c_str(), -1, SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW) sink += static_cast<std::size_t>(sqlite3_column_int(st, 0));
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  });
  report("KeySearch_o", keys, oursSearch, theirsSearch, 1.0);

  double oursCommits = seconds([&] {
    for (int i = 0; i < commits; ++i) {
      db->chainInsertBack(oneChain, data[i]);
      // Flushing inside the loop gives each insertion a commit of its own, unlike the bulk stage.
      db->flush();
    }
  });
  double theirsCommits = seconds([&] {
    sqlite3_stmt* st;
    // With no BEGIN, SQLite is in autocommit mode and each step is a transaction synced under
    // synchronous=FULL.
    sqlite3_prepare_v2(lite.db, "INSERT INTO terms(data) VALUES(?)", -1, &st, nullptr);
    for (int i = 0; i < commits; ++i) {
      sqlite3_bind_blob(st, 1, data[i].data(), static_cast<int>(data[i].size()), SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  });
  report("300 one-insert commits", commits, oursCommits, theirsCommits, 0.8);
  db->close();
  std::printf("(checksum %zu)\n", sink);
  std::filesystem::remove(chainPath);
  std::filesystem::remove(chainPath + ".undo");
  std::filesystem::remove(sqlitePath);
  return 0;
}
