// Faults injected through the platform's file object at every write and flush of a write-back:
// each is reported with its code, the database still closes, and a reopening finds the last
// commit (or, for a fault after the commit point, the new one), consistent.
#include "chainTestSupport.h"
#include "platform/lockableFile.h"
#include "snapshot.h"

#include <filesystem>

namespace cvx::chain::test {
namespace {

using platform::injectedFault;

// Makes the k-th file operation that the fault can hit fail with it: short writes are faults of
// writes, the other faults hit writes and flushes alike. `calls` counts those operations.
void injectFaultAt(injectedFault fault, int k, int& calls) {
  platform::setFileFaultHook([fault, k, &calls](platform::fileOperation op) {
    if (fault == injectedFault::shortWrite && op != platform::fileOperation::write)
      return injectedFault::none;
    return ++calls == k ? fault : injectedFault::none;
  });
}

void fillSome(database& db, int seed) {
  std::int32_t s = db.treeNames().empty() ? db.btCreate(units("idx"), 8, 2, true) : db.btOpen(units("idx"));
  for (int i = 0; i < 60; ++i) {
    ref r =
        db.chainInsertBack(units(i % 3 ? "a" : "b"), binary(20 + (i * seed) % 1500, std::uint8_t(i + seed)));
    db.keyInsert(s, units(std::to_string((i * seed) % 97).c_str()), static_cast<std::int32_t>(r));
  }
  db.btClose(s);
}

struct faultCase {
  injectedFault fault;
  std::uint32_t code;
  const char* text;
};

TEST(FaultInjection, EveryWriteAndFlushOfAWriteBack) {
  const faultCase cases[] = {
      {injectedFault::shortWrite, writeWrongNumberBytes, "Unknown Error"},
      {injectedFault::diskFull, osNativeError, "OS error: 112"},
      {injectedFault::ioError, osNativeError, "OS error: 1117"},
  };
  for (const auto& c : cases) {
    for (int k = 1;; ++k) {
      scratchFolder folder;
      auto db = database::createFile(engineKind::wide, folder.path("f"), u"Z:\\f");
      fillSome(*db, 3);
      db->close();
      db = database::openFile(engineKind::wide, folder.path("f"), u"Z:\\f", database::openMode::normal);
      snapshot committed = takeSnapshot(*db);
      fillSome(*db, 7);
      snapshot changed = takeSnapshot(*db);
      int calls = 0;
      injectFaultAt(c.fault, k, calls);
      std::uint32_t code = 0;
      std::string text;
      try {
        db->flush();
      } catch (const chainError& e) {
        code = e.code();
        text = e.text();
      }
      platform::setFileFaultHook(nullptr);
      bool hit = calls >= k;
      if (hit) {
        EXPECT_EQ(code, c.code) << "fault at call " << k;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(errorOf([&] { db->chainInsertBack(units("a"), bytesOf("more")); }), invalidDb);
      }
      EXPECT_EQ(errorOf([&] { db->close(); }), 0u);
      ASSERT_EQ(errorOf([&] {
                  database::openFile(engineKind::wide, folder.path("f"), u"Z:\\f",
                                     database::openMode::normal);
                }),
                0u)
          << "fault at call " << k << " code " << code;
      db = database::openFile(engineKind::wide, folder.path("f"), u"Z:\\f", database::openMode::normal);
      ASSERT_EQ(db->checkConsistency(), "") << "fault at call " << k;
      snapshot after = takeSnapshot(*db);
      EXPECT_TRUE(after == committed || after == changed) << "fault at call " << k;
      if (!hit) {
        EXPECT_TRUE(after == changed);
        break;
      }
      db->close();
    }
  }
}

TEST(FaultInjection, CreateCutShortKeepsTheOldDatabaseAndLeavesNoNewFile) {
  for (const auto& c : {faultCase{injectedFault::diskFull, osNativeError, "OS error: 112"},
                        faultCase{injectedFault::shortWrite, writeWrongNumberBytes, "Unknown Error"}}) {
    for (int k = 1;; ++k) {
      scratchFolder folder;
      auto old = database::createFile(engineKind::wide, folder.path("f"), u"Z:\\f");
      old->chainInsertBack(units("old"), bytesOf("kept"));
      old->close();
      int calls = 0;
      injectFaultAt(c.fault, k, calls);
      std::uint32_t code = 0;
      try {
        database::createFile(engineKind::wide, folder.path("f"), u"Z:\\f")->close();
      } catch (const chainError& e) {
        code = e.code();
        EXPECT_EQ(e.text(), c.text) << "fault at call " << k;
      }
      platform::setFileFaultHook(nullptr);
      EXPECT_FALSE(std::filesystem::exists(folder.path("f.new"))) << "fault at call " << k;
      auto db = database::openFile(engineKind::wide, folder.path("f"), u"Z:\\f", database::openMode::normal);
      if (calls < k) {
        EXPECT_TRUE(db->chainNames().empty());
        break;
      }
      EXPECT_EQ(code, c.code) << "fault at call " << k;
      // Before the new file took the name the old database stays; after, the new one is whole.
      const auto names = db->chainNames();
      EXPECT_TRUE(names.empty() || names == std::vector<unitString>{units("old")}) << "fault at call " << k;
      EXPECT_EQ(db->checkConsistency(), "") << "fault at call " << k;
      db->close();
    }
  }
}

} // namespace
} // namespace cvx::chain::test
