// Reading an existing file into a buffer kept from file to file, by its whole path or by its name
// in a folder kept open: the bytes and size of files smaller than, as large as and larger than the
// buffer; no value for missing entries, and directories; the buffer never
// shrinks; a folder that cannot be opened leaves its handle closed.

#include "platform/folderHandle.h"
#include "platform/textFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cvx::platform {
namespace {

namespace fs = std::filesystem;

class existingFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cvx-existing-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    for (const auto& [name, bytes] : files()) std::ofstream(dir_ / name, std::ios::binary) << bytes;
    fs::create_directory(dir_ / "folder.hpp");
  }
  void TearDown() override {
    fs::remove_all(dir_);
  }
  static std::vector<std::pair<std::string, std::string>> files() {
    return {{"empty.hpp", ""},
            {"five.hpp", "12345"},
            {"six.hpp", "123456"},
            {"large.hpp", std::string(70000, 'x') + "end"}};
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// Every reader, every buffer size as the buffer of an earlier file would leave it, every entry.
TEST_F(existingFileTest, readsWholeRegularFilesAndNothingElse) {
  struct reader {
    const char* title;
    bool inFolder;
  } const readers[] = {{"by path", false}, {"in an open folder", true}};
  const std::size_t bufferSizes[] = {0, 5, 6, 100, 80000};
  std::vector<std::pair<std::string, std::optional<std::string>>> entries;
  for (const auto& [name, bytes] : files()) entries.emplace_back(name, bytes);
  entries.emplace_back("missing.hpp", std::nullopt);
  entries.emplace_back("folder.hpp", std::nullopt);

  const folderHandle folder(dir_.string());
  ASSERT_TRUE(folder.isOpen());
  for (const reader& r : readers)
    for (const std::size_t start : bufferSizes)
      for (const auto& [name, expected] : entries) {
        const std::string where = std::string(r.title) + ", buffer of " + std::to_string(start) + ", " + name;
        std::vector<std::uint8_t> buffer(start, '?');
        const std::optional<std::size_t> size = r.inFolder ? readExistingFileInto(folder, path(name), buffer)
                                                           : readExistingFileInto(path(name), buffer);
        EXPECT_GE(buffer.size(), start) << where;
        ASSERT_EQ(size.has_value(), expected.has_value()) << where;
        if (!size) continue;
        ASSERT_LE(*size, buffer.size()) << where;
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*size)), *expected)
            << where;
      }
}

TEST_F(existingFileTest, aFolderThatCannotBeOpenedLeavesTheHandleClosed) {
  const struct {
    const char* title;
    std::string folder;
    bool opens;
  } cases[] = {
      {"the folder", dir_.string(), true},
      {"the current directory", "", true},
      {"a missing folder", path("nowhere"), false},
      {"a file", path("five.hpp"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(folderHandle(c.folder).isOpen(), c.opens) << c.title;
}

TEST_F(existingFileTest, theCurrentDirectoryIsTheFolderOfTheEmptyPath) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  const folderHandle folder("");
  std::vector<std::uint8_t> buffer;
  const std::optional<std::size_t> size = readExistingFileInto(folder, "six.hpp", buffer);
  fs::current_path(before);
  ASSERT_EQ(size, std::optional<std::size_t>(6));
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 6), "123456");
}

TEST_F(existingFileTest, anUnreadableFileIsAnOpenError) {
  if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the super-user";
  fs::permissions(dir_ / "five.hpp", fs::perms::owner_write);
  const folderHandle folder(dir_.string());
  std::vector<std::uint8_t> buffer;
  try {
    readExistingFileInto(folder, path("five.hpp"), buffer);
    ADD_FAILURE() << "no error";
  } catch (const fileError& error) {
    EXPECT_EQ(error.operation(), u"Open");
    const std::string name = path("five.hpp");
    EXPECT_EQ(error.fileName(), std::u16string(name.begin(), name.end()));
  }
}

} // namespace
} // namespace cvx::platform
