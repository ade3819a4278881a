// Saving headers: ANSI with CR LF, nothing written when the file holds the text already (in
// either encoding), a replaced file when the text changed, and c025 with no file left behind when
// the header cannot be saved.
#include "cvxc/cvx2c/headerSave.h"

#include "../messageMgr/fakeSettings.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "platform/paths.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cvx::compiler::cvx2c {
namespace {

namespace fs = std::filesystem;

class HeaderSave : public ::testing::Test {
protected:
  void SetUp() override {
    messageMgr::reset();
    messageMgr::setSettings(settings);
    dir = fs::temp_directory_path() / ("cvx2cSave" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    messageMgr::reset();
    fs::remove_all(dir);
  }
  // The compiler-form name of a file in the scratch directory.
  std::u16string nameOf(const std::string& file) const {
    return platform::compilerPath((dir / file).string());
  }
  static std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Puts the file's time stamp an hour back, so that a rewrite shows.
  static fs::file_time_type ageFile(const fs::path& path) {
    fs::file_time_type old = fs::last_write_time(path) - std::chrono::hours(1);
    fs::last_write_time(path, old);
    return old;
  }

  messageMgr::testing::fakeSettings settings;
  fs::path dir;
};

const std::u16string text = u"#pragma once\r\n\r\nclass x_class {\r\npublic:\r\n};\r\n";
const std::string ansiBytes = "#pragma once\r\n\r\nclass x_class {\r\npublic:\r\n};\r\n";

TEST_F(HeaderSave, WritesAnsiWithCrLf) {
  saveHeader(nameOf("a.hpp"), u"caf\u00e9\r\n", {});
  EXPECT_EQ(bytesOf(dir / "a.hpp"), "caf\xe9\r\n");
  EXPECT_TRUE(messageMgr::recordedMessages().empty());
}

TEST_F(HeaderSave, EqualTextIsNotRewrittenWhateverItsEncoding) {
  const struct {
    const char* title;
    std::u16string text;
    std::string existing;
  } cases[] = {
      {"ANSI with CR LF", text, ansiBytes},
      {"UTF-16LE with a byte-order mark", text,
       [] {
         std::string bytes = "\xff\xfe";
         for (char c : ansiBytes) bytes += std::string{c, '\0'};
         return bytes;
       }()},
      // The same bytes would also read as UTF-8 (a different text); what counts is that they are
      // exactly what would be written.
      {"ANSI whose bytes also read as UTF-8", u"// \u00c3\u00a9\r\n", "// \xc3\xa9\r\n"},
  };
  for (const auto& c : cases) {
    writeBytes(dir / "h.hpp", c.existing);
    fs::file_time_type old = ageFile(dir / "h.hpp");
    saveHeader(nameOf("h.hpp"), c.text, {});
    EXPECT_EQ(fs::last_write_time(dir / "h.hpp"), old) << c.title;
    EXPECT_EQ(bytesOf(dir / "h.hpp"), c.existing) << c.title;
  }
  EXPECT_TRUE(messageMgr::recordedMessages().empty());
}

// Comparing an unchanged header does not write its access time either (one set before its
// modification time would be written by a plain read).
TEST_F(HeaderSave, AnUnchangedHeaderKeepsItsAccessTime) {
  writeBytes(dir / "h.hpp", ansiBytes);
  const std::string path = (dir / "h.hpp").string();
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  const timespec times[2] = {{before.st_mtim.tv_sec - 3600, 0}, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  saveHeader(nameOf("h.hpp"), text, {});
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_atim.tv_sec, times[0].tv_sec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_TRUE(messageMgr::recordedMessages().empty());
}

// Long texts go through the converter's wide path: non-ASCII characters at the edges of its
// blocks and inside them, line ends across them; the buffers one saver keeps for all headers of a
// unit never let a longer header's bytes reach a shorter one's file.
TEST_F(HeaderSave, OneSaverWritesEveryHeaderExactly) {
  auto saved = [](const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) bytes += c == u'\u00e9' ? '\xe9' : c == u'\u20ac' ? '\x80' : static_cast<char>(c);
    return bytes;
  };
  const std::u16string sixteen = u"0123456789abcdef";
  const std::u16string longText = u"\r\n" + sixteen.substr(0, 13) + u"\r\n" + sixteen + u"\r\n" + sixteen +
                                  u"\u00e9" + sixteen.substr(1) + u"\r\n\r\n\r\n" + sixteen + u"\u20ac" +
                                  sixteen + u"\u00e9\r\n";
  const struct {
    const char* title;
    std::string file;
    std::u16string text;
  } steps[] = {
      {"a long header", "a.hpp", longText},
      {"a short one after it", "b.hpp", text},
      {"the short one over the long one", "a.hpp", text},
      {"a character outside ASCII as the last unit of a block", "c.hpp",
       sixteen.substr(0, 15) + u"\u00e9" + sixteen + u"\r\n"},
      {"a character outside ASCII as the first unit of a block", "d.hpp",
       sixteen + u"\u20ac" + sixteen.substr(0, 13) + u"\r\n"},
  };
  headerSaver saver;
  for (const auto& step : steps) {
    saver.save(nameOf(step.file), step.text, {});
    EXPECT_EQ(bytesOf(dir / step.file), saved(step.text)) << step.title;
  }
  fs::file_time_type old = ageFile(dir / "a.hpp");
  saver.save(nameOf("a.hpp"), text, {});
  EXPECT_EQ(fs::last_write_time(dir / "a.hpp"), old) << "the same text again";
  saver.save(nameOf("a.hpp"), longText, {});
  EXPECT_EQ(bytesOf(dir / "a.hpp"), saved(longText)) << "the long one over the short one";
  EXPECT_TRUE(messageMgr::recordedMessages().empty());
}

// A header whose file exists in another letter case is that file: compared, and replaced when its
// text changed, without a second file beside it; a directory of the exact name wins over a file
// in another case, and the header cannot be saved.
TEST_F(HeaderSave, AFileInAnotherLetterCaseIsTheHeader) {
  headerSaver saver;
  writeBytes(dir / "Same.HPP", ansiBytes);
  fs::file_time_type old = ageFile(dir / "Same.HPP");
  saver.save(nameOf("same.hpp"), text, {});
  EXPECT_EQ(fs::last_write_time(dir / "Same.HPP"), old) << "equal text";

  writeBytes(dir / "Other.HPP", "// old\r\n");
  saver.save(nameOf("other.hpp"), text, {});
  EXPECT_EQ(bytesOf(dir / "Other.HPP"), ansiBytes) << "changed text";
  EXPECT_TRUE(messageMgr::recordedMessages().empty());

  fs::create_directory(dir / "taken.hpp");
  writeBytes(dir / "TAKEN.hpp", ansiBytes);
  saver.save(nameOf("taken.hpp"), u"// new\r\n", {});
  ASSERT_EQ(messageMgr::recordedMessages().size(), 1u);
  EXPECT_EQ(messageMgr::recordedMessages()[0].code, 25u);
  EXPECT_EQ(bytesOf(dir / "TAKEN.hpp"), ansiBytes) << "the file in another case is left alone";

  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Other.HPP", "Same.HPP", "TAKEN.hpp", "taken.hpp"}));
}

TEST_F(HeaderSave, EachFormOfNameIsSavedWhereItPoints) {
  fs::create_directories(dir / "sub");
  const fs::path before = fs::current_path();
  fs::current_path(dir); // relative names are taken from here
  struct {
    const char* title;
    std::u16string name;
    fs::path file;
  } const cases[] = {
      {"no folder", u"plain.hpp", dir / "plain.hpp"},
      {"folder and \\", u"sub\\back.hpp", dir / "sub" / "back.hpp"},
      {"folder and /", u"sub/forward.hpp", dir / "sub" / "forward.hpp"},
      {"whole compiler-form path", nameOf("sub/whole.hpp"), dir / "sub" / "whole.hpp"},
  };
  headerSaver saver;
  for (const auto& c : cases) saver.save(c.name, text, {});
  fs::current_path(before);
  EXPECT_EQ(messageMgr::_getErrorCount(), 0u);
  for (const auto& c : cases)
    EXPECT_EQ(bytesOf(c.file), "#pragma once\r\n\r\nclass x_class {\r\npublic:\r\n};\r\n") << c.title;
}

// One saver going from folder to folder and back compares each header with the file of that
// name in its own folder, not in the folder it saved into before.
TEST_F(HeaderSave, EachHeaderIsComparedWithTheFileInItsOwnFolder) {
  const std::u16string other = u"// other\r\n";
  fs::create_directories(dir / "one");
  fs::create_directories(dir / "two");
  writeBytes(dir / "one" / "h.hpp", ansiBytes);
  writeBytes(dir / "two" / "h.hpp", "// other\r\n");
  const fs::file_time_type oldOne = ageFile(dir / "one" / "h.hpp");
  const fs::file_time_type oldTwo = ageFile(dir / "two" / "h.hpp");
  headerSaver saver;
  saver.save(nameOf("one/h.hpp"), text, {});
  saver.save(nameOf("two/h.hpp"), other, {});
  saver.save(nameOf("one/h.hpp"), text, {});
  EXPECT_EQ(fs::last_write_time(dir / "one" / "h.hpp"), oldOne);
  EXPECT_EQ(fs::last_write_time(dir / "two" / "h.hpp"), oldTwo);
  saver.save(nameOf("two/h.hpp"), text, {});
  EXPECT_EQ(bytesOf(dir / "two" / "h.hpp"), ansiBytes);
  EXPECT_TRUE(messageMgr::recordedMessages().empty());
}

TEST_F(HeaderSave, ChangedTextReplacesTheFile) {
  writeBytes(dir / "h.hpp", ansiBytes + "// more\r\n");
  saveHeader(nameOf("h.hpp"), text, {});
  EXPECT_EQ(bytesOf(dir / "h.hpp"), ansiBytes);
}

TEST_F(HeaderSave, FailuresAreC025AndLeaveNoFile) {
  fs::create_directory(dir / "taken.hpp");
  writeBytes(dir / "plain", "a file, not a directory\n");
  const struct {
    const char* title;
    std::string file;
    std::u16string text;
  } cases[] = {
      {"missing directory", "nodir/h.hpp", text},
      {"a file where the directory should be", "plain/h.hpp", text},
      {"a directory of the header's name", "taken.hpp", text},
      {"a character outside the code page", "greek.hpp", u"class \u03b1_class;\r\n"},
  };
  for (const auto& c : cases) {
    messageMgr::reset();
    messageMgr::setSettings(settings);
    std::u16string name = nameOf(c.file);
    saveHeader(name, c.text, {});
    const auto recorded = messageMgr::recordedMessages();
    ASSERT_EQ(recorded.size(), 1u) << c.title;
    EXPECT_EQ(recorded[0].level, message::severity::fatalerror) << c.title;
    EXPECT_EQ(recorded[0].code, 25u) << c.title;
    EXPECT_NE(recorded[0].text.find(u"File name: '" + name + u"'. Operation: 'Save Cvx2C file'"),
              std::u16string::npos)
        << c.title;
    EXPECT_FALSE(fs::is_regular_file(dir / c.file)) << c.title;
  }
  EXPECT_TRUE(fs::is_directory(dir / "taken.hpp")) << "what stands in the header's place is left alone";
}

// An existing header that cannot be read or replaced is reported and kept as it was.
TEST_F(HeaderSave, UnreadableOrReadOnlyHeaderIsReportedAndKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the super-user";
  const std::string old = "// old\r\n";
  const struct {
    const char* title;
    fs::perms permissions;
  } cases[] = {
      {"unreadable", fs::perms::owner_write},
      {"read-only", fs::perms::owner_read},
  };
  for (const auto& c : cases) {
    messageMgr::reset();
    messageMgr::setSettings(settings);
    fs::path file = dir / (std::string(c.title) + ".hpp");
    writeBytes(file, old);
    fs::permissions(file, c.permissions);
    saveHeader(nameOf(file.filename().string()), text, {});
    const auto recorded = messageMgr::recordedMessages();
    ASSERT_EQ(recorded.size(), 1u) << c.title;
    EXPECT_EQ(recorded[0].code, 25u) << c.title;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(bytesOf(file), old) << c.title;
  }
}

} // namespace
} // namespace cvx::compiler::cvx2c
