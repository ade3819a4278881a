// Whole files in and out for the tools: reading refuses a file larger than the reader takes by its
// size, an endless device or pipe once it has given that much, and a directory; a pipe without a
// writer reads as empty instead of blocking. Replacing a file leaves either its old content or all
// of the new, and no temporary file.

#include "platform/textFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cvx::platform {
namespace {

namespace fs = std::filesystem;

class wholeFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cvx-whole-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  static std::string contentOf(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The text of the fileError that reading raises, or "" when it reads.
  static std::string refusalOf(const std::string& name, std::uint64_t largest) {
    try {
      readWholeFile(name, largest);
      return "";
    } catch (const fileError& e) {
      return e.what();
    }
  }
  fs::path dir_;
};

TEST_F(wholeFileTest, InputsBeyondTheLargestAreRefusedAndTheLargestIsRead) {
  std::ofstream(path("ten"), std::ios::binary) << "0123456789";
  std::ofstream(path("holes"), std::ios::binary).close();
  fs::resize_file(path("holes"), std::uint64_t{3} << 30); // holes: a size no read could give in time
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  struct Case {
    std::string name;
    std::uint64_t largest;
    const char* refusal; // "" when the input is read
  } cases[] = {
      {path("ten"), 10, ""},
      {path("ten"), 9, "the file is larger than 9 bytes"},
      {path("holes"), std::uint64_t{1} << 20, "the file is larger than 1048576 bytes"},
      {path("holes"), std::uint64_t{5} << 30, "the file is larger than 2147483647 bytes"},
      {"/dev/zero", 100000, "the input goes on past 100000 bytes"},
      {dir_.string(), 100, "Is a directory"},
      {path("pipe"), 100, ""}, // no writer: read as empty at once
  };
  for (const Case& c : cases) {
    std::string refusal = refusalOf(c.name, c.largest);
    if (*c.refusal == 0) {
      EXPECT_EQ(refusal, "") << c.name;
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
      EXPECT_NE(refusal.find(c.name), std::string::npos) << refusal; // the message names the input
    }
  }
  EXPECT_EQ(readWholeFile(path("ten"), 10).size(), 10u);
  EXPECT_TRUE(readWholeFile(path("pipe"), 100).empty());
}

TEST_F(wholeFileTest, ReplacingWritesAllOrNothing) {
  std::string target = path("out.res");
  replaceWholeFile(target, "first");
  EXPECT_EQ(contentOf(target), "first");
  replaceWholeFile(target, std::string(100000, 'x'));
  EXPECT_EQ(contentOf(target), std::string(100000, 'x'));
  // A folder in the way: the rename fails, the folder stays, no temporary file is left beside it.
  fs::create_directory(path("folder.res"));
  std::ofstream(path("folder.res") + "/inside", std::ios::binary) << "kept";
  EXPECT_THROW(replaceWholeFile(path("folder.res"), "new"), fileError);
  EXPECT_EQ(contentOf(path("folder.res") + "/inside"), "kept");
  // A folder that does not exist: nothing can be created.
  EXPECT_THROW(replaceWholeFile(path("missing/out.res"), "new"), fileError);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder.res", "out.res"}));
}

} // namespace
} // namespace cvx::platform
