// Compiler-form names mapped to POSIX paths: drive Z: is the root, both separators, look-up
// that ignores letter case, names that cannot live on this host; existence tests, the current
// directory, the running executable, and the directory and name parts of a name.

#include "platform/paths.h"

#include "platform/textCase.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace cvx::platform {
namespace {

namespace fs = std::filesystem;

std::u16string wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

class pathsTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cvx-paths-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "Sub");
    std::ofstream(dir_ / "Sub" / "File.CVX") << "x";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(pathsTest, driveZIsTheRootAndBothSeparatorsWork) {
  std::string root = dir_.string();
  std::u16string windowsForm = u"Z:" + wide(root);
  for (char16_t& c : windowsForm)
    if (c == u'/') c = u'\\';
  EXPECT_EQ(hostPath(windowsForm + u"\\Sub\\File.CVX"), root + "/Sub/File.CVX");
  EXPECT_EQ(hostPath(u"z:" + wide(root) + u"/Sub\\File.CVX"), root + "/Sub/File.CVX");
  EXPECT_EQ(hostPath(wide(root) + u"/Sub/File.CVX"), root + "/Sub/File.CVX");
  EXPECT_EQ(compilerPath(root + "/Sub"), windowsForm + u"\\Sub");
  EXPECT_EQ(compilerPath("/"), u"Z:\\");
}

TEST_F(pathsTest, aNameDifferingOnlyInCaseFindsTheFile) {
  std::string root = dir_.string();
  EXPECT_EQ(hostPath(wide(root) + u"\\sub\\file.cvx"), root + "/Sub/File.CVX");
  EXPECT_TRUE(fileExists(wide(root) + u"/SUB/FILE.cvx"));
  EXPECT_FALSE(directoryExists(wide(root) + u"/SUB/FILE.cvx"));
  EXPECT_TRUE(directoryExists(wide(root) + u"\\sUB"));
  EXPECT_FALSE(fileExists(wide(root) + u"\\sUB"));
  EXPECT_TRUE(pathExists(wide(root) + u"\\sUB"));
  // Components below a missing one are kept as written.
  EXPECT_EQ(hostPath(wide(root) + u"/none/File.CVX"), root + "/none/File.CVX");
  EXPECT_FALSE(fileExists(wide(root) + u"/none/File.CVX"));
  EXPECT_FALSE(fileExists(u""));
}

TEST_F(pathsTest, aFolderThatChangedIsLookedAtAgain) {
  std::string root = dir_.string();
  EXPECT_EQ(hostPath(wide(root) + u"\\sub\\new.cvx"), root + "/Sub/new.cvx"); // missing: as written
  std::ofstream(dir_ / "Sub" / "NEW.cvx") << "x";
  EXPECT_EQ(hostPath(wide(root) + u"\\sub\\new.cvx"), root + "/Sub/NEW.cvx");
  fs::remove(dir_ / "Sub" / "NEW.cvx");
  EXPECT_EQ(hostPath(wide(root) + u"\\sub\\new.cvx"), root + "/Sub/new.cvx");
  // Of two spellings the alphabetically first is taken.
  std::ofstream(dir_ / "Sub" / "new.CVX") << "x";
  std::ofstream(dir_ / "Sub" / "New.cvx") << "x";
  EXPECT_EQ(hostPath(wide(root) + u"\\sub\\NEW.CVX"), root + "/Sub/New.cvx");
}

// A folder listed under its absolute path stays listed when this process creates entries in it
// through a relative path (objects written to the current folder, sources named absolutely): the
// folder is not read again for every new file.
TEST_F(pathsTest, ownNewEntriesKeepTheListingUnderAnotherSpellingOfTheFolder) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  const std::u16string prefix = wide(dir_.string()) + u"\\";
  EXPECT_EQ(hostPath(prefix + u"out0.obj"), dir_.string() + "/out0.obj"); // lists the folder
  const std::uint64_t readsBefore = folderListingReads();
  for (int k = 1; k <= 3; ++k) {
    const std::string name = "Out" + std::to_string(k) + ".obj";
    newEntryNote note(name);
    std::ofstream(name) << "x";
    note.created();
    // The new entry is found by its absolute path in another case, without a new listing.
    EXPECT_EQ(hostPath(prefix + u"out" + wide(std::to_string(k)) + u".OBJ"), dir_.string() + "/" + name);
    EXPECT_EQ(hostPath(prefix + u"missing.obj"), dir_.string() + "/missing.obj");
  }
  EXPECT_EQ(folderListingReads(), readsBefore);
  fs::current_path(previous);
}

// A folder named by its absolute path and as the current folder is one listing: read once, and its
// entries found under either name.
TEST_F(pathsTest, aFolderNamedTwoWaysIsListedOnce) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  std::ofstream(dir_ / "Both.txt") << "x";
  const std::uint64_t readsBefore = folderListingReads();
  EXPECT_EQ(hostPath(wide(dir_.string()) + u"\\both.TXT"), dir_.string() + "/Both.txt");
  EXPECT_EQ(hostPath(u"BOTH.txt"), "Both.txt");
  EXPECT_EQ(hostPath(u"missing.txt"), "missing.txt");
  EXPECT_EQ(folderListingReads(), readsBefore + 1);
  fs::current_path(previous);
}

// The cached listing of a folder against changes made after it was read: by this process through
// newEntryNote, by someone else (plain file operations), and both in either order.
TEST_F(pathsTest, cachedListingFollowsChangesByThisProcessAndOthers) {
  const auto createOwn = [](const fs::path& file) {
    newEntryNote note(file.string());
    std::ofstream(file) << "x";
    note.created();
  };
  const auto createOther = [](const fs::path& file) { std::ofstream(file) << "x"; };
  struct row {
    const char* what;
    std::function<void(const fs::path& sub)> change;
    std::u16string asked;
    std::string expected;
  };
  const std::vector<row> rows = {
      {"existing file in another case", [](const fs::path&) {}, u"sub\\file.cvx", "Sub/File.CVX"},
      {"own new file in another case", [&](const fs::path& sub) { createOwn(sub / "Made.txt"); },
       u"SUB\\made.TXT", "Sub/Made.txt"},
      {"own new files, the alphabetically first spelling",
       [&](const fs::path& sub) {
         createOwn(sub / "made.TXT");
         createOwn(sub / "Made.txt");
       },
       u"sub\\MADE.txt", "Sub/Made.txt"},
      {"someone else's file after the listing", [&](const fs::path& sub) { createOther(sub / "Other.txt"); },
       u"sub\\other.TXT", "Sub/Other.txt"},
      {"someone else's file after an own one",
       [&](const fs::path& sub) {
         createOwn(sub / "Made.txt");
         createOther(sub / "Other.txt");
       },
       u"sub\\OTHER.txt", "Sub/Other.txt"},
      {"someone else's file between the listing and an own one",
       [&](const fs::path& sub) {
         createOther(sub / "Other.txt");
         createOwn(sub / "Made.txt");
       },
       u"sub\\OTHER.txt", "Sub/Other.txt"},
      {"listed file removed and made again in another case",
       [&](const fs::path& sub) {
         fs::remove(sub / "File.CVX");
         createOther(sub / "FILE.cvx");
       },
       u"sub\\file.cvx", "Sub/FILE.cvx"},
      {"own new file of other letters in another case",
       [&](const fs::path& sub) { createOwn(sub / "\xc3\x84rger.txt"); }, u"sub\\\u00e4RGER.TXT",
       "Sub/\xc3\x84rger.txt"},
      {"own new file removed again",
       [&](const fs::path& sub) {
         createOwn(sub / "Made.txt");
         fs::remove(sub / "Made.txt");
       },
       u"sub\\MADE.txt", "Sub/MADE.txt"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const fs::path root = dir_ / r.what;
    fs::create_directories(root / "Sub");
    std::ofstream(root / "Sub" / "File.CVX") << "x";
    const std::u16string prefix = wide(root.string()) + u"\\";
    // A look-up of a missing name reads the folder and keeps its listing.
    ASSERT_EQ(hostPath(prefix + u"sub\\none.txt"), root.string() + "/Sub/none.txt");
    r.change(root / "Sub");
    EXPECT_EQ(hostPath(prefix + r.asked), root.string() + "/" + r.expected);
  }
}

// An entry of a folder resolved once: folderEntryPath gives the exact spelling, folderEntryAfterMiss
// the spelling that exists in another letter case, for names of ASCII and of other letters and for
// each form the folder comes in (a path, one with a trailing separator, the root).
TEST_F(pathsTest, entriesOfAResolvedFolder) {
  const std::string sub = (dir_ / "Sub").string();
  std::ofstream(dir_ / "Sub" / "\xc3\x84rger.CVX") << "x"; // upper-case A with diaeresis
  std::ofstream(dir_ / "Sub" / "Gr\xc3\xbcn.CVX") << "x";  // other letters after ASCII ones
  struct row {
    const char* what;
    std::string folder;
    std::u16string name;
    std::string exact;
    std::string afterMiss;
  };
  const std::vector<row> rows = {
      {"exact spelling", sub, u"File.CVX", sub + "/File.CVX", sub + "/File.CVX"},
      {"another letter case", sub, u"file.cvx", sub + "/file.cvx", sub + "/File.CVX"},
      {"no such entry", sub, u"none.cvx", sub + "/none.cvx", sub + "/none.cvx"},
      {"other letters in another case", sub, u"\u00e4RGER.cvx", sub + "/\xc3\xa4RGER.cvx",
       sub + "/\xc3\x84rger.CVX"},
      {"other letters after ASCII ones, in another case", sub, u"GR\u00dcN.cvx", sub + "/GR\xc3\x9cN.cvx",
       sub + "/Gr\xc3\xbcn.CVX"},
      {"folder with a trailing separator", sub + "/", u"FILE.cvx", sub + "/FILE.cvx", sub + "/File.CVX"},
      {"the root", "/", u"no-such-cvx-entry", "/no-such-cvx-entry", "/no-such-cvx-entry"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(folderEntryPath(r.folder, r.name), r.exact);
    EXPECT_EQ(folderEntryAfterMiss(r.folder, r.name), r.afterMiss);
  }
}

TEST_F(pathsTest, relativeNamesResolveAgainstTheCurrentDirectory) {
  fs::path previous = fs::current_path();
  fs::current_path(dir_);
  EXPECT_EQ(hostPath(u"sub\\file.cvx"), std::optional<std::string>("Sub/File.CVX"));
  EXPECT_TRUE(fileExists(u"SUB/File.cvx"));
  EXPECT_TRUE(fileExists(u"Z:sub\\file.cvx")); // drive-relative
  EXPECT_EQ(folderEntryPath("", u"sub"), "sub");
  EXPECT_EQ(folderEntryAfterMiss("", u"sub"), "Sub");
  EXPECT_EQ(currentDirectory(), compilerPath(fs::current_path().string()));
  fs::current_path(previous);
}

TEST(paths, namesThatCannotLiveOnThisHost) {
  EXPECT_EQ(hostPath(u"C:\\x.cvx"), std::nullopt);
  EXPECT_EQ(hostPath(u"\\\\server\\share\\x.cvx"), std::nullopt);
  EXPECT_FALSE(fileExists(u"C:\\x.cvx"));
}

TEST(paths, runningExecutableIsThisTestProgram) {
  std::u16string name = runningExecutableName();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name.substr(0, 3), u"Z:\\");
  EXPECT_TRUE(fileExists(name));
}

struct partsCase {
  std::u16string_view name;
  std::u16string_view directory;
  std::u16string_view file;
};

TEST(paths, directoryAndNameParts) {
  const partsCase cases[] = {
      {u"a.cvx", u"", u"a.cvx"},
      {u"dir\\a.cvx", u"dir", u"a.cvx"},
      {u"dir/sub\\a.cvx", u"dir/sub", u"a.cvx"},
      {u"Z:\\a.cvx", u"Z:\\", u"a.cvx"},
      {u"\\a.cvx", u"\\", u"a.cvx"},
      {u"Z:a.cvx", u"Z:", u"a.cvx"},
      {u"dir\\", u"dir", u""},
      {u"", u"", u""},
  };
  for (const partsCase& c : cases) {
    EXPECT_EQ(directoryPart(c.name), c.directory) << std::string(c.name.begin(), c.name.end());
    EXPECT_EQ(fileNamePart(c.name), c.file) << std::string(c.name.begin(), c.name.end());
  }
}

TEST(textCase, lowerUpperAndBlanks) {
  EXPECT_EQ(toUpperCase(u"abc\u00e9\u0444z"), u"ABC\u00c9\u0424Z");
  EXPECT_EQ(toLowerCase(u"ABC\u00c9\u0424Z"), u"abc\u00e9\u0444z");
  EXPECT_TRUE(equalIgnoringCase(u"Mixed.TXT", u"mixed.txt"));
  EXPECT_FALSE(equalIgnoringCase(u"a", u"ab"));
  EXPECT_EQ(trimSpaces(u" \t\r\n x y \u00a0"), u"x y");
  EXPECT_EQ(trimSpaces(u"   "), u"");
}

TEST(textCase, aCaseFoldedHashIgnoresLetterCaseOnly) {
  // FNV-1a of "a": a known answer, so the value does not drift between the tables that keep it.
  EXPECT_EQ(caseFoldedHash(u"A"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(caseFoldedHash(u"C:\\Work\\\u00c9T\u00c9.OBJ"), caseFoldedHash(u"c:\\work\\\u00e9t\u00e9.obj"));
  EXPECT_NE(caseFoldedHash(u"one.obj"), caseFoldedHash(u"one.ob"));
  EXPECT_NE(caseFoldedHash(u"ab"), caseFoldedHash(u"ba"));
}

} // namespace
} // namespace cvx::platform
