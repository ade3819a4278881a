// Making, opening, copying, loading, closing and deleting databases through the engines' front
// ends, with every error of those calls coming from its cause.
#include "chainTestSupport.h"
#include "platform/lockableFile.h"
#include "snapshot.h"

#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace cvx::chain::test {
namespace {

using mode = database::openMode;

// The database named held stays open through the table, so the same name can show that the place
// is judged before the file's lock: in place 2 it gives dbAlreadyOpen, while in places 0 and 3 it
// gives unableOpenDb.
TEST(Lifecycle, OpeningErrorsComeFromTheirCauses) {
  scratchFolder folder;
  frontEnd& wide = wideEngine();
  auto held = wide.create(folder.name("held"), 2);
  struct openCase {
    const char* what;
    std::u16string name;
    // Place 1 holds databases in memory and place 2 holds files; the table also tries 0 and 3, the
    // values on either side.
    std::uint8_t place;
    std::uint32_t code;
    // In these cases only osNativeError carries its number in the text; the other codes share one
    // text, so both code and text are compared.
    const char* text;
  };
  const openCase cases[] = {
      {"missing file", folder.name("missing"), 2, unableOpenDb, "Unknown Error"},
      {"missing directory", folder.name("nodir/x"), 2, osNativeError, "OS error: 3"},
      {"held by another opening", folder.name("held"), 2, dbAlreadyOpen, "Unknown Error"},
      {"no place", folder.name("held"), 0, unableOpenDb, "Unknown Error"},
      {"place 3", folder.name("held"), 3, unableOpenDb, "Unknown Error"},
      {"no closed memory database", u"nothing", 1, unableOpenDb, "Unknown Error"},
  };
  for (const auto& c : cases) {
    try {
      // An open that wrongly succeeds throws nothing, so the line after it has to record the
      // failure itself.
      wide.open(c.name, c.place, mode::normal);
      ADD_FAILURE() << c.what;
    } catch (const chainError& e) {
      EXPECT_EQ(e.code(), c.code) << c.what;
      EXPECT_EQ(e.text(), c.text) << c.what;
    }
  }
  EXPECT_EQ(errorOf([&] { wide.create(folder.name("held"), 2); }), dbAlreadyOpen);
  EXPECT_EQ(errorOf([&] { wide.remove(folder.name("held"), 2); }), dbAlreadyOpen);
  EXPECT_EQ(errorOf([&] { wide.create(u"1:\\x", 2); }), invalidDbFileName);
  // Until this close the name refuses Create and Delete as well as Open; afterwards the same
  // Delete succeeds and takes the journal with the database.
  wide.close(std::move(held));
  EXPECT_EQ(errorOf([&] { wide.remove(folder.name("held"), 2); }), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder.path("held")));
  EXPECT_FALSE(std::filesystem::exists(folder.path("held.undo")));
  // Deleting a file that is already gone counts as success in place 2, unlike in place 1, where a
  // missing name gives unableDeleteDb.
  EXPECT_EQ(errorOf([&] { wide.remove(folder.name("held"), 2); }), 0u);
}

TEST(Lifecycle, CreateAndCloseLeaveOnlyTheDatabase) {
  // A journal left from an earlier database of the name is emptied by Create; a committed Close
  // leaves the journal empty; a file marked read-only refuses Create as it refuses writing; the
  // drive of the name is remembered (no drive letter: the root, drive Z).
  scratchFolder folder;
  writeFile(folder.path("d.undo"), std::vector<std::uint8_t>(5000, 0x5A));
  auto db = database::createFile(engineKind::wide, folder.path("d"), u"Z:\\d");
  EXPECT_EQ(readFile(folder.path("d.undo")).size(), 0u);
  db->chainInsertBack(units("c"), bytesOf("term"));
  db->flush();
  // This term comes after the flush, so Close still has a change to finish before it leaves the
  // journal empty.
  db->chainInsertBack(units("c"), bytesOf("more"));
  db->close();
  EXPECT_EQ(readFile(folder.path("d.undo")).size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder.path("d.new")));

  // The write bits go for owner, group and others alike, while the read bits stay, so the
  // read-only opening further down still works.
  std::filesystem::permissions(folder.path("d"),
                               std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  try {
    database::createFile(engineKind::wide, folder.path("d"), u"Z:\\d");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const chainError& e) {
    EXPECT_EQ(e.code(), osNativeError);
    EXPECT_EQ(e.text(), "OS error: 5");
  }
  // Finding the old chain shows that the refused Create failed before it touched the contents. The
  // temporary database lives until the end of this statement and is then released.
  EXPECT_EQ(database::openFile(engineKind::wide, folder.path("d"), u"Z:\\d", mode::readOnly)->chainNames(),
            std::vector<unitString>{units("c")});

  // The drive is the letter's place in the alphabet, in either case: a gives 1, c gives 3, z gives
  // 26. A name without a letter gives 26 as well.
  const std::pair<const char16_t*, std::uint32_t> drives[] = {{u"a:\\x", 1},  {u"A:\\x", 1},  {u"c:\\x", 3},
                                                              {u"Z:\\x", 26}, {u"z:\\x", 26}, {u"x", 26}};
  for (const auto& [name, drive] : drives) {
    // The path is the same on each pass and only the name differs, so the drive number can come
    // only from the name. Each pass replaces the file that the one before it closed.
    auto made = database::createFile(engineKind::narrow, folder.path("e"), name);
    EXPECT_EQ(made->stored().driveNumber, drive) << std::string(name, name + 1);
    made->close();
  }
}

TEST(Lifecycle, CreateReplacesAndMemoryNamesShadow) {
  scratchFolder folder;
  frontEnd& wide = wideEngine();
  auto db = wide.create(folder.name("r"), 2);
  db->chainInsertBack(units("c"), bytesOf("x"));
  wide.close(std::move(db));
  db = wide.create(folder.name("r"), 2);
  EXPECT_TRUE(db->chainNames().empty());
  wide.close(std::move(db));
  // The size is compared exactly, so a change in what Create writes for an empty database shows up
  // here.
  EXPECT_EQ(readFile(folder.path("r")).size(), 6044u);

  // Two memory databases may be open under one name at once. Both are closed before the name is
  // opened again, and the one found is second, which was both created and closed last.
  auto first = wide.create(u"shadow", 1);
  first->chainInsertBack(units("first"), bytesOf("1"));
  auto second = wide.create(u"shadow", 1);
  second->chainInsertBack(units("second"), bytesOf("2"));
  wide.close(std::move(first));
  wide.close(std::move(second));
  auto found = wide.open(u"shadow", 1, mode::normal);
  EXPECT_EQ(found->chainNames(), std::vector<unitString>{units("second")});
  EXPECT_EQ(errorOf([&] { wide.remove(u"nothing", 1); }), unableDeleteDb);
  wide.close(std::move(found));
  // Each Delete takes away one of the two databases of this name, so two calls succeed and the
  // third finds nothing.
  wide.remove(u"shadow", 1);
  wide.remove(u"shadow", 1);
  EXPECT_EQ(errorOf([&] { wide.remove(u"shadow", 1); }), unableDeleteDb);
}

// Callers keep refs as plain numbers, as the tree items here do, so a copy must not renumber
// terms. One copy goes straight to memory and another goes to a file that is then loaded into
// memory; both are put through the same checks.
TEST(Lifecycle, CopyAndLoadKeepRefs) {
  for (frontEnd* engine : {&wideEngine(), &narrowEngine()}) {
    scratchFolder folder;
    auto db = engine->create(folder.name("src"), 2);
    std::vector<ref> refs;
    for (int i = 0; i < 1100; ++i)
      refs.push_back(db->chainInsertBack(units(i % 2 ? "odd" : "even"), bytesOf(std::to_string(i))));
    // This leaves a gap among the refs: the copies must go on refusing refs[7] while refs[8] still
    // finds its own term, and the term count drops from 1100 to 1099.
    db->termDelete(units("odd"), refs[7]);
    std::int32_t s = db->btCreate(units("idx"), 12, 3, true);
    // As 7919 shares no factor with 1000, the 200 keys are distinct and arrive out of order; i = 5
    // gives 39595 % 1000, the key "595". The item for i = 7 holds the deleted ref, and the checker
    // is still expected to report nothing.
    for (int i = 0; i < 200; ++i)
      db->keyInsert(s, units(std::to_string(i * 7919 % 1000).c_str()), static_cast<std::int32_t>(refs[i]));
    writeFile(folder.path("copy.undo"), std::vector<std::uint8_t>(100, 0x5A)); // an earlier file's journal
    // The source is copied while it is open and its tree is still selected by s.
    engine->copy(*db, folder.name("copy"), 2);
    EXPECT_FALSE(std::filesystem::exists(folder.path("copy.undo")));
    engine->copy(*db, u"mem", 1);
    // Unlike Create, which lets a second memory database take the same name, Copy refuses a name
    // that is in use.
    EXPECT_EQ(errorOf([&] { engine->copy(*db, u"mem", 1); }), existsDbInPlace);
    EXPECT_EQ(errorOf([&] { engine->copy(*db, folder.name("nodir/copy"), 2); }), copyFailed);
    EXPECT_FALSE(std::filesystem::exists(folder.path("nodir/copy.new")));
    engine->close(std::move(db));
    engine->load(folder.name("copy"), u"loaded");
    for (const char* name : {"mem", "loaded"}) {
      auto copy = engine->open(std::u16string(name, name + std::strlen(name)), 1, mode::normal);
      EXPECT_EQ(copy->refTerm(refs[1099]), bytesOf("1099")) << name;
      EXPECT_EQ(copy->refTerm(refs[8]), bytesOf("8")) << name;
      EXPECT_EQ(errorOf([&] { copy->refTerm(refs[7]); }), invalidRefVal) << name;
      std::int32_t sel = copy->btOpen(units("idx"));
      EXPECT_EQ(copy->btStatistics(sel).keyCount, 200u);
      EXPECT_EQ(copy->keySearch(sel, units(std::to_string(5 * 7919 % 1000).c_str()), 0),
                static_cast<std::int32_t>(refs[5]));
      EXPECT_EQ(copy->checkConsistency(), "") << name;
      copy->btClose(sel);
      engine->close(std::move(copy));
      // Load and Copy refuse a memory name that exists, so a leftover here would make a later use
      // of these names fail.
      engine->remove(std::u16string(name, name + std::strlen(name)), 1);
    }
    auto file = engine->open(folder.name("copy"), 2, mode::normal);
    EXPECT_EQ(file->checkConsistency(), "");
    EXPECT_EQ(file->statistics().termCount, 1099u);
    EXPECT_EQ(file->stored().topFreeList, 0u); // the copy's free lists start empty
    engine->close(std::move(file));
    // Load leaves no opening behind: the file can be opened exclusively again.
    engine->load(folder.name("copy"), u"again");
    engine->close(engine->open(folder.name("copy"), 2, mode::normal));
    engine->remove(u"again", 1);
  }
}

TEST(Lifecycle, CopyCutShortLeavesNoFileBehind) {
  // Each write and flush of the copy fails in turn: 777, no partial file, the old target untouched.
  scratchFolder folder;
  frontEnd& wide = wideEngine();
  auto db = wide.create(folder.name("src"), 2);
  for (int i = 0; i < 40; ++i) db->chainInsertBack(units("c"), bytesOf(std::to_string(i)));
  std::int32_t s = db->btCreate(units("idx"), 6, 2, false);
  for (int i = 0; i < 40; ++i) db->keyInsert(s, units(std::to_string(i).c_str()), i + 1);
  db->btClose(s);
  writeFile(folder.path("copy"), bytesOf("old target"));
  // The loop needs no count of the copy's file operations. If there were 5, passes 1 to 5 would
  // each fail at one of them, and pass 6 would run without a fault and end the loop.
  for (int k = 1;; ++k) {
    int calls = 0;
    platform::setFileFaultHook([&](platform::fileOperation) {
      return ++calls == k ? platform::injectedFault::ioError : platform::injectedFault::none;
    });
    std::uint32_t code = errorOf([&] { wide.copy(*db, folder.name("copy"), 2); });
    // The hook refers to the counter of this pass, so it must be cleared before that variable goes
    // out of scope.
    platform::setFileFaultHook(nullptr);
    // Fewer calls than k means that no fault was injected. The break comes before the checks below
    // because a copy that succeeds has replaced the old target.
    if (calls < k) {
      EXPECT_EQ(code, 0u);
      break;
    }
    EXPECT_EQ(code, copyFailed) << "fault at call " << k;
    EXPECT_FALSE(std::filesystem::exists(folder.path("copy.new"))) << "fault at call " << k;
    EXPECT_EQ(readFile(folder.path("copy")), bytesOf("old target")) << "fault at call " << k;
  }
  auto copy = wide.open(folder.name("copy"), 2, mode::normal);
  EXPECT_EQ(copy->statistics().termCount, 40u);
  EXPECT_EQ(copy->checkConsistency(), "");
  wide.close(std::move(copy));
  wide.close(std::move(db));
}

TEST(Lifecycle, FailedLoadClosesItsFile) {
  scratchFolder folder;
  frontEnd& wide = wideEngine();
  wide.close(wide.create(folder.name("f"), 2));
  wide.close(wide.create(u"taken", 1));
  EXPECT_EQ(errorOf([&] { wide.load(folder.name("f"), u"taken"); }), existsDbInPlace);
  // The file was closed: an exclusive opening gets it.
  wide.close(wide.open(folder.name("f"), 2, mode::normal));
  wide.remove(u"taken", 1);
}

TEST(Statistics, FreeBytesSaturate) {
  // The values sit on both sides of the 32-bit limit. Plain truncation would turn 0x100000000 into
  // 0 and 0x1234567890 into 0x34567890, so a nearly empty result could stand for a huge one.
  const std::pair<std::uint64_t, std::uint32_t> cases[] = {{0, 0},
                                                           {5000, 5000},
                                                           {0xFFFFFFFFull, 0xFFFFFFFFu},
                                                           {0x100000000ull, 0xFFFFFFFFu},
                                                           {0x1234567890ull, 0xFFFFFFFFu}};
  for (auto [bytes, reported] : cases) EXPECT_EQ(saturatedBytes(bytes), reported) << bytes;
}

TEST(Lifecycle, OpenReadRefusesChangesBeforeMakingThem) {
  scratchFolder folder;
  frontEnd& wide = wideEngine();
  wide.close(wide.create(folder.name("ro"), 2));
  auto before = readFile(folder.path("ro"));
  auto db = wide.open(folder.name("ro"), 2, mode::readOnly);
  auto reader = wide.open(folder.name("ro"), 2, mode::readOnly); // others may read
  try {
    db->chainInsertBack(units("c"), bytesOf("x"));
    ADD_FAILURE();
  } catch (const chainError& e) {
    EXPECT_EQ(e.code(), osNativeError);
    EXPECT_EQ(e.text(), "OS error: 5");
  }
  EXPECT_EQ(errorOf([&] { db->btCreate(units("t"), 4, 2, false); }), osNativeError);
  wide.close(std::move(db));
  wide.close(std::move(reader));
  // The bytes are compared after both openings are closed, so a write made by Close would be
  // noticed too.
  EXPECT_EQ(readFile(folder.path("ro")), before);
}

TEST(Lifecycle, OpenInvalidChecksAMarkedFile) {
  scratchFolder folder;
  frontEnd& wide = wideEngine();
  auto db = wide.create(folder.name("inv"), 2);
  db->chainInsertBack(units("c"), bytesOf("term"));
  wide.close(std::move(db));
  // Both damaged files are built from these bytes in memory, so what the accepted opening does to
  // the file on disk has no effect on the second case.
  auto bytes = readFile(folder.path("inv"));
  bytes[64] = 1; // marked, no journal
  writeFile(folder.path("inv"), bytes);
  // The mark alone makes a normal opening refuse the file; OpenInvalid takes it as long as its
  // contents pass the check.
  EXPECT_EQ(errorOf([&] { wide.open(folder.name("inv"), 2, mode::normal); }), invalidDb);
  auto accepted = wide.open(folder.name("inv"), 2, mode::invalidAccepted);
  wide.close(std::move(accepted));
  // Marked and broken: a chain entry that points at a ref that holds nothing.
  bytes[64] = 1;
  // The position is stored low byte first, so bytes 0x34 and 0x02 would give 0x0234, or 564. Only
  // two bytes are read, which is enough while the table starts within the first 65536 bytes.
  std::uint32_t chainTable = bytes[124] | (bytes[125] << 8);
  bytes[chainTable + 20] = 0x55;
  writeFile(folder.path("inv"), bytes);
  EXPECT_EQ(errorOf([&] { wide.open(folder.name("inv"), 2, mode::invalidAccepted); }), invalidDb);
}

TEST(Lifecycle, EveryOpenRollsBackAnUnfinishedWrite) {
  // A child changes terms in place and appends more, spilling pages to the file, and dies without
  // closing: the file is marked and the journal holds the originals. Open and OpenInvalid alike
  // put the last commit back.
  for (mode m : {mode::normal, mode::invalidAccepted}) {
    scratchFolder folder;
    std::string path = folder.path("u");
    auto db = database::createFile(engineKind::wide, path, u"Z:\\u");
    // The terms "1000" to "1029" have four characters, the same length as "gone", which the child
    // writes over them.
    for (int i = 0; i < 30; ++i) db->chainInsertBack(units("c"), bytesOf(std::to_string(1000 + i)));
    snapshot committed = takeSnapshot(*db);
    // The parent has to close first, because the child's normal opening needs the file to itself.
    db->close();
    pid_t pid = ::fork();
    if (pid == 0) {
      try {
        auto child = database::openFile(engineKind::wide, path, u"Z:\\u", mode::normal);
        // Limits this low push changed pages out to the file before any commit, which is the state
        // the rollback has to undo.
        child->pages()->setLimits(1, 1);
        for (auto r = child->chainFirst(units("c")); r; r = child->chainNext(*r))
          child->termReplace(*r, bytesOf("gone"));
        for (int i = 0; i < 600; ++i) child->chainInsertBack(units("more"), bytesOf("appended"));
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child reports an exception as exit code 2. It leaves through _exit, so it does not run
    // the parent's exit handlers or write out its buffered output a second time.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Without the mark there would be no unfinished write to roll back, and the checks below would
    // prove nothing about recovery.
    ASSERT_EQ(readFile(path)[64], 1) << "the child left no marked file";
    db = database::openFile(engineKind::wide, path, u"Z:\\u", m);
    EXPECT_TRUE(takeSnapshot(*db) == committed) << int(m);
    EXPECT_EQ(db->checkConsistency(), "");
    db->close();
    EXPECT_EQ(readFile(path)[64], 0);
    EXPECT_TRUE(readFile(path + ".undo").empty());
  }
}

// A chain name, tree name or key that the 8-bit engine's code page holds comes back as written;
// one it cannot hold is refused with "OS error: 1113" and nothing is stored, never another text.
// UTF-8 holds every character. Units above 0xFF given to the engine itself are refused alike.
TEST(Lifecycle, NarrowEngineKeepsNamesAndKeysAsWrittenOrRefusesThem) {
  frontEnd& narrow = narrowEngine();
  struct Case {
    std::uint32_t codePage;
    std::u16string text;
    bool stored;
  };
  // The euro sign lies above 0xFF as a UTF-16 unit and yet has a place in code page 1252, so the
  // limit is the code page and not the unit's value. U+1D11E takes two units, which must come back
  // as a pair.
  const Case cases[] = {
      {1252, u"caf\u00e9", true}, {1252, u"\u20ac", true},      {1252, u"\u0101", false},
      {0, u"\U0001D11E", false},  {65001, u"caf\u00e9", true},  {65001, u"\u20ac", true},
      {65001, u"\u0101", true},   {65001, u"\U0001D11E", true},
  };
  // Success and errors of other kinds both give 0, so a comparison with 1113 passes only for that
  // system error.
  const auto osCodeOf = [](auto&& f) -> std::uint32_t {
    try {
      f();
    } catch (const chainError& e) {
      return e.code() == osNativeError ? e.osCode() : 0;
    }
    return 0;
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.codePage) + " " + std::to_string(c.text.size());
    narrow.setCodePage(c.codePage);
    auto db = narrow.create(u"cp", 1);
    if (c.stored) {
      db->chainInsertBack(narrow.units(c.text), bytesOf("1"));
      const std::int32_t made = db->btCreate(narrow.units(c.text), 32, 4, false);
      db->keyInsert(made, narrow.units(c.text), 7);
      EXPECT_EQ(narrow.text(db->chainNames().at(0)), c.text) << what;
      EXPECT_EQ(narrow.text(db->treeNames().at(0)), c.text) << what;
      // The tree is opened a second time by its converted name, so finding a name is tested as
      // well as listing it.
      const std::int32_t selector = db->btOpen(narrow.units(c.text));
      ASSERT_TRUE(db->keyFirst(selector)) << what;
      EXPECT_EQ(narrow.text(db->keyCurrent(selector)->first), c.text) << what;
    } else {
      EXPECT_EQ(osCodeOf([&] { db->chainInsertBack(narrow.units(c.text), bytesOf("1")); }), 1113u) << what;
      EXPECT_EQ(osCodeOf([&] { narrow.create(c.text, 1); }), 1113u) << what;
      EXPECT_TRUE(db->chainNames().empty()) << what;
    }
    narrow.close(std::move(db));
    narrow.remove(u"cp", 1);
  }
  // The engine keeps its code page between calls, so it is set back after the last case.
  narrow.setCodePage(0);
  auto db = narrow.create(u"units", 1);
  const std::int32_t made = db->btCreate(unitString{u'k'}, 16, 4, false);
  EXPECT_EQ(osCodeOf([&] { db->chainInsertBack(unitString{0x101}, bytesOf("1")); }), 1113u);
  EXPECT_EQ(osCodeOf([&] { db->btCreate(unitString{0x101}, 16, 4, false); }), 1113u);
  // The low byte of 0x141 is 0x41, the letter A. Had the key been cut to eight bits it would be
  // stored as "A", which is why the next check searches for that letter.
  EXPECT_EQ(osCodeOf([&] { db->keyInsert(made, unitString{0x141}, 1); }), 1113u);
  EXPECT_FALSE(db->keySearch(made, unitString{u'A'}, 0)) << "nothing stored in place of the refused key";
  EXPECT_TRUE(db->chainNames().empty());
  narrow.close(std::move(db));
  narrow.remove(u"units", 1);
}

// A handle is first reserved and then filled by adoptAt. While it is filled a second reserve is
// refused, and take hands the database out and frees the number for the next reserve.
TEST(Lifecycle, HandlesOfTheNarrowEngine) {
  frontEnd& narrow = narrowEngine();
  narrow.reserve(5);
  narrow.adoptAt(5, narrow.create(u"h5", 1));
  EXPECT_EQ(errorOf([&] { narrow.reserve(5); }), dbAlreadyOpen);
  EXPECT_EQ(errorOf([&] { narrow.at(6); }), notOpenDb);
  narrow.close(narrow.take(5));
  narrow.reserve(5);
  // This gives back a reservation that no database ever filled, so the number does not stay
  // claimed.
  narrow.release(5);
  narrow.remove(u"h5", 1);
}

} // namespace
} // namespace cvx::chain::test
