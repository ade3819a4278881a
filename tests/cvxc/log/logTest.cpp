// Tests of the diagnostic log: writes are dropped while it is off, the first stream given is kept
// for the whole run (a later file stays empty), and the file is UTF-16LE with a byte-order mark and
// CR LF line ends.
#include "cvxc/Support/log/log.h"

#include "platform/textFile.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace cvx::compiler {
namespace {

std::string bytesOf(const std::string& path) {
  const auto bytes = platform::readWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The UTF-16LE bytes of an ASCII text.
std::string utf16le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

class LogTest : public ::testing::Test {
protected:
  void SetUp() override {
    log::resetForTesting();
    dir_ = std::filesystem::temp_directory_path() / ("cvxcLog" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    log::resetForTesting();
    std::filesystem::remove_all(dir_);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(LogTest, OffDropsEverything) {
  EXPECT_FALSE(log::isOn());
  log::write(u"dropped");
  log::writef(u"%d", 1);
  log::nl();
  log::_getLogStream().write(u"dropped too");
  log::off(); // nothing to switch off
  EXPECT_FALSE(log::isOn());
}

TEST_F(LogTest, OneFileForTheWholeRun) {
  platform::textOutput& early = log::_getLogStream(); // a forwarding stream before any file
  log::on(log::openLogFile(path("a.diaglog")));
  EXPECT_TRUE(log::isOn());
  log::write(u"P01: Syntax Tree");
  log::nl();
  early.write(u"via early stream\n");
  log::on(log::openLogFile(path("other.diaglog"))); // while on: nothing changes
  log::off();
  log::off();
  log::write(u"dropped while off\n");
  platform::textOutput& kept = log::_getLogStream(); // the file's stream itself now
  kept.write(u"kept stream writes while off\n");
  log::on(log::openLogFile(path("b.diaglog"))); // the second source file's log
  log::writef(u"Ended %s after %d\n", u"P17", 3);
  log::writeString(u"\u00e9\n");
  log::off();

  const std::string expected = "\xFF\xFE" + utf16le("P01: Syntax Tree\r\nvia early stream\r\n") +
                               utf16le("kept stream writes while off\r\nEnded P17 after 3\r\n") +
                               std::string("\xE9\0\r\0\n\0", 6);
  EXPECT_EQ(bytesOf(path("a.diaglog")), expected);
  EXPECT_EQ(bytesOf(path("b.diaglog")), "\xFF\xFE"); // created, never written
  EXPECT_EQ(bytesOf(path("other.diaglog")), "\xFF\xFE");
}

TEST_F(LogTest, UnwritableLogFileIsAFileError) {
  try {
    log::openLogFile(path("missing/dir/a.diaglog"));
    FAIL();
  } catch (const platform::fileError& e) {
    EXPECT_EQ(e.operation(), u"Create");
    EXPECT_FALSE(e.systemMessage().empty());
  }
  EXPECT_FALSE(log::isOn());
}

} // namespace
} // namespace cvx::compiler
