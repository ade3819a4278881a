// The loader's file services, called as an image calls them: known answers for reads, writes,
// positions and sizes of a small file, the outcomes CreateFileW states in the last error, and a
// table of bad calls, each with the failure value and last error the system gives (a success
// keeps the caller's last error; an opening always states its outcome there).
#include "systemServiceCalls.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace cvx::exec {
namespace fileServicesTest {

using namespace serviceCalls;
namespace fs = std::filesystem;

// Runs each test against real files in a scratch folder of its own, reached in two ways: the
// services under test open, move, read, write and delete, while the standard library lays out the
// folder beforehand and reads back the results. SetUp leaves a ten-byte file and an empty
// subfolder; a test then turns a leaf name into a UTF-16 path, opens it and hands the returned
// handle to the other services. Handles have to be closed before the contents are compared. The
// last error is shared state, so tests set it before a call and read it straight after.
class FileServicesTest : public ::testing::Test {
protected:
  // Also called by hand between table rows, so it has to work on a folder that is already in use,
  // not only on a missing one.
  void SetUp() override {
    // The test's name in the path keeps two tests of one run out of each other's folder.
    folder = fs::temp_directory_path() /
             ("cvxexec-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run or table row left; without it a file made by one row would change
    // the outcome of the next.
    fs::remove_all(folder);
    fs::create_directories(folder / "sub");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a service opens it. Each digit equals its own offset, which makes positions easy to
    // check.
    std::ofstream(folder / "digits", std::ios::binary) << "0123456789";
  }
  void TearDown() override { fs::remove_all(folder); }
  // Widens the path byte by byte, one UTF-16 unit for each, so the folder and leaf have to be
  // plain ASCII.
  std::u16string name(const std::string& leaf) const {
    std::string path = (folder / leaf).string();
    return std::u16string(path.begin(), path.end());
  }
  // Reads around the services, so a fault in ReadFile cannot hide one in WriteFile. A missing file
  // gives an empty string too.
  std::string contents(const std::string& leaf) const {
    std::ifstream in(folder / leaf, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The default share of 3 lets a file be opened again while an earlier handle to it is still
  // open, as the bad-call test does with digits; 0 keeps others out.
  u32 open(const std::string& leaf, u32 access, u32 disposition, u32 share = 3) {
    std::u16string text = name(leaf);
    return createFile(text.c_str(), access, share, nullptr, disposition, 0, 0);
  }

  fs::path folder;
  // The services are looked up by name while the fixture is built, before SetUp runs.
  createFileFn createFile = service<createFileFn>("CreateFileW");
  transferFn readFile = service<transferFn>("ReadFile");
  transferFn writeFile = service<transferFn>("WriteFile");
  setFilePointerFn setFilePointer = service<setFilePointerFn>("SetFilePointer");
  fileSizeFn getFileSize = service<fileSizeFn>("GetFileSize");
  oneArgumentFn closeHandle = service<oneArgumentFn>("CloseHandle");
  oneArgumentFn getFileType = service<oneArgumentFn>("GetFileType");
  oneArgumentFn flushFileBuffers = service<oneArgumentFn>("FlushFileBuffers");
  nameFn deleteFile = service<nameFn>("DeleteFileW");
};

TEST_F(FileServicesTest, ReadsWritesAndPositionsGiveKnownAnswers) {
  u32 file = open("digits", genericRead | genericWrite, openExisting);
  ASSERT_NE(file, invalidHandleValue);
  EXPECT_EQ(getFileType(file), 1u); // a disk file
  // Starts as 7 so that the 0 expected below proves the high word was written.
  u32 high = 7;
  EXPECT_EQ(getFileSize(file, &high), 10u);
  EXPECT_EQ(high, 0u);
  char buffer[8] = {};
  u32 count = 99;
  // Origin 2 counts from the end: 10 - 3 = 7. The read of 8 bytes then finds only three and leaves
  // the position at 10.
  EXPECT_EQ(setFilePointer(file, -3, nullptr, 2), 7u);
  EXPECT_EQ(readFile(file, buffer, 8, &count, nullptr), 1u);
  EXPECT_EQ(std::string(buffer, count), "789");
  EXPECT_EQ(readFile(file, buffer, 8, &count, nullptr), 1u); // the end: success, nothing read
  EXPECT_EQ(count, 0u);
  // Origin 1 counts from the current position: 10 - 6 = 4, so the write replaces the digits 4 and
  // 5.
  EXPECT_EQ(setFilePointer(file, -6, nullptr, 1), 4u);
  EXPECT_EQ(writeFile(file, const_cast<char*>("ab"), 2, &count, nullptr), 1u);
  EXPECT_EQ(count, 2u);
  // A distance with its high word: 2^32 + 1 from the start.
  std::int32_t distanceHigh = 1;
  // The high word goes in and comes back through the same variable, while the low word is the
  // result. Moving past the end does not lengthen the file, as the contents checked below show.
  EXPECT_EQ(setFilePointer(file, 1, &distanceHigh, 0), 1u);
  EXPECT_EQ(distanceHigh, 1);
  EXPECT_EQ(flushFileBuffers(file), 1u);
  EXPECT_EQ(closeHandle(file), 1u);
  EXPECT_EQ(contents("digits"), "0123ab6789");

  EXPECT_EQ(deleteFile(name("digits").c_str()), 1u);
  EXPECT_FALSE(fs::exists(folder / "digits"));
}

TEST_F(FileServicesTest, OpeningStatesWhetherTheFileExisted) {
  struct Case {
    const char* leaf;
    u32 disposition;
    u32 lastError;
    const char* contentsAfter;
  };
  const Case cases[] = {
      {"digits", createAlways, alreadyExists, ""},
      {"digits2", createAlways, 0, ""},
      {"digits", openAlways, alreadyExists, "0123456789"},
      {"fresh", openAlways, 0, ""},
      {"fresh", createNew, 0, ""},
      {"digits", truncateExisting, 0, ""},
      {"digits", openExisting, 0, "0123456789"},
  };
  // Rows are independent: "fresh" with createNew would fail if the file from the openAlways row
  // above were still there.
  for (const Case& c : cases) {
    SetUp();
    // A marker value, so a row expecting 0 proves that the opening itself wrote it.
    setLastError(untouched);
    // Write access serves every row, since truncateExisting is refused without it.
    u32 file = open(c.leaf, genericWrite, c.disposition);
    EXPECT_NE(file, invalidHandleValue) << c.leaf << " " << c.disposition;
    EXPECT_EQ(lastError(), c.lastError) << c.leaf << " " << c.disposition;
    closeHandle(file);
    EXPECT_EQ(contents(c.leaf), c.contentsAfter) << c.leaf << " " << c.disposition;
  }
}

TEST_F(FileServicesTest, BadCallsFailAsTheSystemDoes) {
  u32 readOnly = open("digits", genericRead, openExisting);
  u32 writeOnly = open("sub/out", genericWrite, createAlways);
  // Opened last and closed at once. No opening in the table succeeds, so this number cannot be
  // handed out again while the rows rely on it being stale.
  u32 closed = open("digits", genericRead, openExisting);
  closeHandle(closed);
  u32 count = 0;
  char buffer[16];
  // Not null, yet in the lowest page, which is not mapped; it reaches the memory check where a
  // null pointer may have a meaning of its own.
  u32* unmapped = reinterpret_cast<u32*>(0x10);
  // Named variables, because the rows take c_str() from them when they are called.
  const std::u16string missing = name("missing"), missingFolder = name("none/x"), digits = name("digits"),
                       folderName = name("sub");
  struct Case {
    const char* what;
    // The calls run in the loop below, not while the table is built, so each starts with the
    // marker as last error.
    std::function<u32()> call;
    u32 result, lastError;
  };
  // Several rows sit just outside a limit: dispositions run from 1 to 5, so 0 and 6 fail; origins
  // from 0 to 2, so 3 fails; and -11 from the end of ten bytes lands at -1. Writing nothing from
  // null succeeds, as no byte is needed from the buffer. The result column is needed because
  // failure is all ones for openings, seeks and sizes, but 0 for the rest.
  const Case cases[] = {
      {"read: handle 0", [&] { return readFile(0, buffer, 4, &count, nullptr); }, 0, invalidHandle},
      {"read: all ones", [&] { return readFile(invalidHandleValue, buffer, 4, &count, nullptr); }, 0,
       invalidHandle},
      {"read: closed handle", [&] { return readFile(closed, buffer, 4, &count, nullptr); }, 0, invalidHandle},
      {"read: no count", [&] { return readFile(readOnly, buffer, 4, nullptr, nullptr); }, 0,
       invalidParameter},
      {"read: overlapped", [&] { return readFile(readOnly, buffer, 4, &count, buffer); }, 0,
       invalidParameter},
      {"read: null buffer", [&] { return readFile(readOnly, nullptr, 4, &count, nullptr); }, 0, noAccess},
      {"read: huge count", [&] { return readFile(readOnly, buffer, 0x7FFFFFFF, &count, nullptr); }, 0,
       noAccess},
      {"read: read-only buffer",
       [&] { return readFile(readOnly, const_cast<char*>("constant"), 4, &count, nullptr); }, 0, noAccess},
      {"read: unmapped count", [&] { return readFile(readOnly, buffer, 4, unmapped, nullptr); }, 0, noAccess},
      {"read: write-only file", [&] { return readFile(writeOnly, buffer, 4, &count, nullptr); }, 0,
       accessDenied},
      {"write: read-only file", [&] { return writeFile(readOnly, buffer, 4, &count, nullptr); }, 0,
       accessDenied},
      {"write: null buffer", [&] { return writeFile(writeOnly, nullptr, 1, &count, nullptr); }, 0, noAccess},
      {"write: buffer wraps", [&] { return writeFile(writeOnly, buffer, 0xFFFFFFFF, &count, nullptr); }, 0,
       noAccess},
      {"write: nothing from null", [&] { return writeFile(writeOnly, nullptr, 0, &count, nullptr); }, 1,
       untouched},
      {"create: null name", [&] { return createFile(nullptr, genericRead, 0, nullptr, openExisting, 0, 0); },
       invalidHandleValue, pathNotFound},
      {"create: empty name", [&] { return createFile(u"", genericRead, 0, nullptr, openExisting, 0, 0); },
       invalidHandleValue, pathNotFound},
      {"create: unmapped name",
       [&] {
         // A null name counts as a path not found, while this unreadable one is a memory error.
         return createFile(reinterpret_cast<char16_t*>(0x10), genericRead, 0, nullptr, openExisting, 0, 0);
       },
       invalidHandleValue, noAccess},
      {"create: missing file",
       [&] { return createFile(missing.c_str(), genericRead, 3, nullptr, openExisting, 0, 0); },
       invalidHandleValue, fileNotFound},
      {"create: missing folder",
       [&] { return createFile(missingFolder.c_str(), genericWrite, 3, nullptr, createAlways, 0, 0); },
       invalidHandleValue, pathNotFound},
      {"create: a folder",
       [&] { return createFile(folderName.c_str(), genericRead, 3, nullptr, openExisting, 0, 0); },
       invalidHandleValue, accessDenied},
      {"create: new over existing",
       [&] { return createFile(digits.c_str(), genericWrite, 3, nullptr, createNew, 0, 0); },
       invalidHandleValue, fileExists},
      {"create: disposition 0", [&] { return createFile(digits.c_str(), genericRead, 3, nullptr, 0, 0, 0); },
       invalidHandleValue, invalidParameter},
      {"create: disposition 6", [&] { return createFile(digits.c_str(), genericRead, 3, nullptr, 6, 0, 0); },
       invalidHandleValue, invalidParameter},
      {"create: truncate without write",
       [&] { return createFile(digits.c_str(), genericRead, 3, nullptr, truncateExisting, 0, 0); },
       invalidHandleValue, invalidParameter},
      {"seek: bad origin", [&] { return setFilePointer(readOnly, 0, nullptr, 3); }, invalidHandleValue,
       invalidParameter},
      {"seek: before the start", [&] { return setFilePointer(readOnly, -11, nullptr, 2); },
       invalidHandleValue, negativeSeek},
      {"seek: unmapped high word",
       [&] { return setFilePointer(readOnly, 0, reinterpret_cast<std::int32_t*>(unmapped), 0); },
       invalidHandleValue, noAccess},
      {"seek: bad handle", [&] { return setFilePointer(closed, 0, nullptr, 0); }, invalidHandleValue,
       invalidHandle},
      {"size: bad handle", [&] { return getFileSize(closed, nullptr); }, invalidHandleValue, invalidHandle},
      {"size: unmapped high word", [&] { return getFileSize(readOnly, unmapped); }, invalidHandleValue,
       noAccess},
      {"type: bad handle", [&] { return getFileType(closed); }, 0, invalidHandle},
      {"flush: read-only file", [&] { return flushFileBuffers(readOnly); }, 0, accessDenied},
      {"flush: bad handle", [&] { return flushFileBuffers(0); }, 0, invalidHandle},
      {"delete: missing file", [&] { return deleteFile(missing.c_str()); }, 0, fileNotFound},
      {"delete: missing folder", [&] { return deleteFile(missingFolder.c_str()); }, 0, pathNotFound},
      {"delete: a folder", [&] { return deleteFile(folderName.c_str()); }, 0, accessDenied},
      {"delete: null name", [&] { return deleteFile(nullptr); }, 0, pathNotFound},
      {"close: closed handle", [&] { return closeHandle(closed); }, 0, invalidHandle},
      {"close: handle 0", [&] { return closeHandle(0); }, 0, invalidHandle},
  };
  for (const Case& c : cases) {
    setLastError(untouched);
    EXPECT_EQ(c.call(), c.result) << c.what;
    // Has to follow the call directly, before another service can replace the value.
    EXPECT_EQ(lastError(), c.lastError) << c.what;
  }
  // An opening that shares nothing keeps every other opening out.
  u32 exclusive = open("sub/alone", genericWrite, createAlways, 0);
  // Stops here on failure, since the refusal below means nothing unless this handle is open.
  ASSERT_NE(exclusive, invalidHandleValue);
  // This opening offers to share, so the refusal comes from the first handle's share of 0.
  EXPECT_EQ(open("sub/alone", genericRead, openExisting), invalidHandleValue);
  EXPECT_EQ(lastError(), sharingViolation);
  // Shows too that the failed calls left these handles usable; the stale one is left out.
  for (u32 handle : {readOnly, writeOnly, exclusive}) EXPECT_EQ(closeHandle(handle), 1u);
}

} // namespace fileServicesTest
} // namespace cvx::exec
