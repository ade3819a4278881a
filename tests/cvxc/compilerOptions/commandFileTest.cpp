// Command files: read in place (nested, quoted names, comments, UTF-16 and ANSI text), each name
// at most once per run; a file naming itself, a file named twice and an unreadable file are
// reported and parsing goes on.

#include "optionTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pthread.h>

namespace cvx::compiler {
namespace {

namespace fs = std::filesystem;

class commandFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cvxc-cmdfile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the bytes and returns the file's full name in the compiler's form.
  std::u16string write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return path(name);
  }
  std::u16string path(const std::string& name) const {
    std::string full = (dir_ / name).string();
    return std::u16string(full.begin(), full.end());
  }

  fs::path dir_;
};

TEST_F(commandFileTest, nestedFilesQuotesAndCommentsGiveTheInlineRun) {
  std::u16string inner =
      write("inner.txt", "# options for the checks\r\n/check:range- # trailing note\r\n\"b c.cvx\"\r\n");
  write("outer.txt",
        "a.cvx\r\n  @" + std::string(inner.begin(), inner.end()) + "\r\n/L:STAT-\r\n#/bogus\r\nd.cvx");
  testing::parsed fromFile = testing::parse(u"x.cvx @\"" + path("outer.txt") + u"\" /ver");
  testing::parsed inline_ = testing::parse(u"x.cvx a.cvx /check:range- \"b c.cvx\" /L:STAT- d.cvx /ver");
  EXPECT_EQ(fromFile.reports, std::vector<std::u16string>{});
  EXPECT_EQ(fromFile.values(), inline_.values());
  EXPECT_EQ(fromFile.options->_getSourceFileName_nd(), inline_.options->_getSourceFileName_nd());
  EXPECT_EQ(fromFile.options->_getSourceFileName_nd(),
            (std::vector<std::u16string>{u"x.cvx", u"a.cvx", u"b c.cvx", u"d.cvx"}));
  EXPECT_EQ(fromFile.options->state().filescount, 4u);
}

TEST_F(commandFileTest, utf16WithByteOrderMarkAndAnsiText) {
  // "/idevar:A<tab>=é" in UTF-16LE with a byte-order mark; "/idevar:B=é€" in Windows-1252.
  std::u16string text = u"/idevar:A\t=\u00e9\r\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  std::u16string wide = write("wide.txt", bytes);
  std::u16string ansi = write("ansi.txt", "/idevar:B=\xE9\x80\n");
  testing::parsed p = testing::parse(u"@" + wide + u" @" + ansi);
  EXPECT_EQ(p.reports, std::vector<std::u16string>{});
  EXPECT_EQ(p.options->_tryLookUpIdeVariableValue(u"a"), std::optional<std::u16string>(u"\u00e9"));
  EXPECT_EQ(p.options->_tryLookUpIdeVariableValue(u"b"), std::optional<std::u16string>(u"\u00e9\u20ac"));
}

TEST_F(commandFileTest, fileThatIncludesItselfIsReadOnceAndReportedAsFatal) {
  std::u16string self = path("self.txt");
  write("self.txt", "/check:range-\n@" + std::string(self.begin(), self.end()) + "\n/check:stack\n");
  testing::parsed p = testing::parse(u"@" + self);
  ASSERT_EQ(p.reports.size(), 2u);
  EXPECT_EQ(p.reports[0], u"Recursive usage of the file " + self + u" in the redirection");
  EXPECT_EQ(p.severities[0], message::severity::fatalerror);
  EXPECT_EQ(p.reports[1], u"The invalid option '" + self + u"'");
  EXPECT_EQ(p.severities[1], message::severity::error);
  // The rest of the file is still processed.
  EXPECT_FALSE(p.values().checkrange);
  EXPECT_TRUE(p.values().checkstack);
}

TEST_F(commandFileTest, nameSeenTwiceIsRefusedEvenInAnotherCaseOrQuoted) {
  std::u16string name = write("twice.txt", "/check:stack\n");
  std::u16string upper = name.substr(0, name.size() - 9) + u"TWICE.TXT";
  testing::parsed p = testing::parse(u"@" + name + u" @\"" + name + u"\" @" + upper);
  ASSERT_EQ(p.reports.size(), 4u);
  EXPECT_EQ(p.reports[0], u"Recursive usage of the file " + name + u" in the redirection");
  EXPECT_EQ(p.reports[1], u"The invalid option '\"" + name + u"\"'");
  EXPECT_EQ(p.reports[2], u"Recursive usage of the file " + upper + u" in the redirection");
  EXPECT_TRUE(p.values().checkstack);
}

TEST_F(commandFileTest, missingFileIsAnInvalidOptionAndParsingGoesOn) {
  std::u16string missing = path("missing.txt");
  testing::parsed p = testing::parse(u"@" + missing + u" /check:stack @" + path(""));
  ASSERT_EQ(p.reports.size(), 2u);
  EXPECT_EQ(p.reports[0], u"The invalid option '" + missing + u"'");
  EXPECT_EQ(p.severities[0], message::severity::error);
  EXPECT_TRUE(p.values().checkstack);
  // A missing file was not read, so naming it again is not recursion.
  EXPECT_TRUE(p.options->state().alreadyusedfile.empty());
  // Devices are not read: /dev/zero would never end.
  testing::parsed device = testing::parse(u"@/dev/zero /check:stack");
  EXPECT_EQ(device.reports, std::vector<std::u16string>{u"The invalid option '/dev/zero'"});
}

TEST_F(commandFileTest, longChainOfCommandFilesIsReadInOrder) {
  // Each file names a source, then the next file, then another source: the sources come in the
  // order a reading in place gives, however long the chain.
  const int length = 20000;
  for (int k = 0; k < length; ++k) {
    std::string next = k + 1 < length ? "@c" + std::to_string(k + 1) + ".txt\n" : "";
    write("c" + std::to_string(k) + ".txt",
          "a" + std::to_string(k) + ".cvx\n" + next + "z" + std::to_string(k) + ".cvx\n");
  }
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  // Read on a thread with a small stack: reading that nests per command file overflows it.
  testing::parsed p;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t reader;
  auto read = [](void* result) -> void* {
    *static_cast<testing::parsed*>(result) = testing::parse(u"@c0.txt last.cvx");
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&reader, &attributes, read, &p), 0);
  pthread_join(reader, nullptr);
  pthread_attr_destroy(&attributes);
  fs::current_path(before);
  EXPECT_EQ(p.reports, std::vector<std::u16string>{});
  const auto& files = p.options->_getSourceFileName_nd();
  ASSERT_EQ(files.size(), std::size_t(2 * length + 1));
  EXPECT_EQ(files[0], u"a0.cvx");
  EXPECT_EQ(files[length - 1], u"a19999.cvx");
  EXPECT_EQ(files[length], u"z19999.cvx");
  EXPECT_EQ(files[2 * length - 1], u"z0.cvx");
  EXPECT_EQ(files[2 * length], u"last.cvx");
}

TEST_F(commandFileTest, nameIsFoundIgnoringLetterCaseWithEitherSeparator) {
  std::u16string name = write("Mixed.TXT", "/check:stack\n");
  std::u16string typed = name.substr(0, name.size() - 9) + u"mixed.txt";
  for (char16_t& c : typed)
    if (c == u'/') c = u'\\';
  testing::parsed p = testing::parse(u"@Z:" + typed);
  EXPECT_EQ(p.reports, std::vector<std::u16string>{});
  EXPECT_TRUE(p.values().checkstack);
}

} // namespace
} // namespace cvx::compiler
