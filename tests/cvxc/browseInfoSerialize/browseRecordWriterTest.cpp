// The browse record writer and the incremental scope check, on real files in a temporary
// directory: known byte images of the browse file and of a scope file, untouched files for
// unchanged scopes, and the failures that must leave a sound state behind.
#include "cvxc/browseInfoSerialize/browseRecordWriter/browseRecordWriter.h"

#include "cvxc/browseInfoSerialize/browseRecordWriter/incrementalScopeCheck.h"
#include "cvxc/recordStreaming/recordStreamTypes.h"
#include "platform/paths.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"
#include "recordBytes.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace cvx::compiler::browseInfoSerialize;
using namespace browseTestBytes;
using cvx::compiler::recordStreaming::recordMemorySink;

class browseWriterTest : public ::testing::Test {
protected:
  void SetUp() override {
    host_ = std::filesystem::temp_directory_path() /
            ("cvx-browse-writer-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(host_);
    std::filesystem::create_directories(host_);
    ::setenv("CVX_LOCK_DIR", (host_ / "locks").c_str(), 1);
    directory_ = cvx::platform::compilerPath(host_.string());
  }
  void TearDown() override {
    ::unsetenv("CVX_LOCK_DIR");
    std::filesystem::remove_all(host_);
  }
  bytes fileBytes(const std::string& name) { return cvx::platform::readWholeFile((host_ / name).string()); }
  void putFile(const std::string& name, const bytes& content) {
    std::ofstream file(host_ / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  }

  std::filesystem::path host_;
  std::u16string directory_;
};

const bytes browseHeader = z(u"Corvex Browse Info") + d(17) + d(1) + d(0);
const bytes scopeHeaderName = z(u"Corvex Scope Info") + d(17) + d(1);

bytes scopeFileHead(std::uint64_t stamp, std::uint32_t fingerprint) {
  return scopeHeaderName + d(0) + d(12) + w(18) + d(static_cast<std::uint32_t>(stamp)) +
         d(static_cast<std::uint32_t>(stamp >> 32)) + d(fingerprint);
}

TEST_F(browseWriterTest, aFileGroupAloneIsTheHeaderAndOneRecord) {
  recordMemorySink main;
  browseRecordWriter writer(main, directory_);
  startAnswer file = writer._fileInfoStart(u"f", 5, 9);
  EXPECT_EQ(file.recordId, 1u);
  writer.nestedEnd(file.recordId);
  EXPECT_EQ(main.bytes(), browseHeader + d(18) + w(26) + w(18) + z(u"f") + d(5) + d(0) + d(9));
}

TEST_F(browseWriterTest, aWrittenScopeGivesAnEmptyScopeStartAndItsScopeFile) {
  recordMemorySink main;
  browseRecordWriter writer(main, directory_);
  startAnswer file = writer._fileInfoStart(u"f", 5, 9);
  startAnswer scope = writer._scopeStart(u"s", {}, 1, {1, 2});
  EXPECT_EQ(scope.recordId, 2u);
  EXPECT_EQ(scope.response, readSkipResponse::read);
  EXPECT_EQ(writer._plain(scopeExtraInfo{12, u"I"}), 0u);
  startAnswer predicate = writer._start(predicateInfoStart{u"p", 0, 0, {0, 0}});
  EXPECT_EQ(predicate.recordId, 5u); // scopeFileInfo 3, the extra information 4
  writer.nestedEnd(predicate.recordId);
  writer.nestedEnd(scope.recordId);
  writer.nestedEnd(file.recordId);

  EXPECT_EQ(main.bytes(), browseHeader + d(40) + w(26) + w(18) + z(u"f") + d(5) + d(0) + d(9) + d(16) +
                              w(27) + w(16) + z(u"s") + b({0, 1}) + d(1) + d(2));
  EXPECT_EQ(fileBytes("s_cl.Scope"), scopeHeaderName + d(104) + d(12) + w(18) + d(5) + d(0) + d(9) + d(3) +
                                         w(19) + b({12}) + w(1) + d(17) + w(22) + w(17) + w(2) + b({0}) +
                                         d(0) + d(0) + d(0) + d(0) + w(0xFFFF) + w(1) + z(u"I") + w(2) +
                                         z(u"p"));
}

TEST_F(browseWriterTest, recordsOutsideAScopeAreAnsweredAndDropped) {
  recordMemorySink main;
  browseRecordWriter writer(main, directory_);
  const bytes before = main.bytes();
  startAnswer predicate = writer._start(predicateInfoStart{u"p", 0, 0, {}});
  EXPECT_EQ(predicate.recordId, 0u);
  EXPECT_EQ(predicate.response, readSkipResponse::read);
  EXPECT_EQ(predicate.trace, 0u);
  EXPECT_EQ(writer._plain(scopeDependency{u"x", 0}), 0u);
  EXPECT_EQ(writer._nestedEndStdCall(0), 0u);
  EXPECT_EQ(main.bytes(), before);
}

TEST_F(browseWriterTest, aSecondWrittenScopeIsRefusedBeforeAnythingIsWritten) {
  recordMemorySink main;
  browseRecordWriter writer(main, directory_);
  startAnswer outer = writer._scopeStart(u"a", {}, 2, {});
  const std::size_t size = main.bytes().size();
  startAnswer inner = writer._scopeStart(u"b", {}, 2, {});
  EXPECT_NE(inner.trace, 0u);
  EXPECT_EQ(inner.recordId, 0u);
  EXPECT_EQ(inner.response, readSkipResponse::skip);
  EXPECT_EQ(main.bytes().size(), size);
  EXPECT_TRUE(writer.isScopeOpen());
  writer.nestedEnd(outer.recordId);
  EXPECT_TRUE(std::filesystem::exists(host_ / "a_cvx.Scope"));
  EXPECT_FALSE(std::filesystem::exists(host_ / "b_cvx.Scope"));
}

TEST_F(browseWriterTest, aScopeFileThatCannotBeWrittenIsReportedOnceAndTheNextScopeGoesOn) {
  std::filesystem::create_directories(host_ / "a_cvx.Scope"); // a directory where the file should go
  recordMemorySink main;
  browseRecordWriter writer(main, directory_);
  startAnswer first = writer._scopeStart(u"a", {}, 2, {});
  EXPECT_NE(writer._nestedEndStdCall(first.recordId), 0u);
  EXPECT_FALSE(writer.isScopeOpen());
  startAnswer second = writer._scopeStart(u"b", {}, 2, {});
  EXPECT_EQ(second.trace, 0u);
  EXPECT_EQ(writer._nestedEndStdCall(second.recordId), 0u);
  EXPECT_TRUE(std::filesystem::exists(host_ / "b_cvx.Scope"));
}

// Scope files are overwritten in place: a longer old file is cut to the new length.
TEST_F(browseWriterTest, aScopeFileWrittenOverALongerOneHoldsExactlyTheNewBytes) {
  auto writeScope = [&] {
    recordMemorySink main;
    browseRecordWriter writer(main, directory_);
    writer._fileInfoStart(u"f", 5, 9);
    startAnswer scope = writer._scopeStart(u"s", {}, 2, {1, 2});
    EXPECT_EQ(writer._plain(scopeFromInfo{u"x"}), 0u);
    EXPECT_EQ(writer._nestedEndStdCall(scope.recordId), 0u);
  };
  writeScope();
  const bytes fresh = fileBytes("s_cvx.Scope");
  putFile("s_cvx.Scope", bytes(fresh.size() + 300, 0xEE));
  writeScope();
  EXPECT_EQ(fileBytes("s_cvx.Scope"), fresh);
}

// Files may grow to at most `limit` bytes while it lives; a longer write fails with EFBIG.
class fileSizeLimit {
public:
  explicit fileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = saved_;
    lower.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~fileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldSignal_);
  }

private:
  rlimit saved_{};
  void (*oldSignal_)(int) = nullptr;
};

// A write that fails part way removes the file: its head may already be the new sound one, and a
// later check would take the damaged file for unchanged.
TEST_F(browseWriterTest, aScopeFileThatFailsPartWayIsRemoved) {
  putFile("s_cl.Scope", scopeFileHead(4, 9));
  recordMemorySink main;
  browseRecordWriter writer(main, directory_);
  writer._fileInfoStart(u"f", 5, 9);
  startAnswer scope = writer._scopeStart(u"s", {}, 1, {1, 2});
  ASSERT_EQ(scope.response, readSkipResponse::read);
  for (int i = 0; i < 20; ++i) writer._plain(scopeFromInfo{u"text " + std::u16string(1, u'a' + i)});
  traceId failure = 0;
  {
    fileSizeLimit limit(100);
    failure = writer._nestedEndStdCall(scope.recordId);
  }
  EXPECT_NE(failure, 0u);
  EXPECT_FALSE(std::filesystem::exists(host_ / "s_cl.Scope"));
  EXPECT_FALSE(writer.isScopeOpen());
}

// A pipe where a scope file should be neither blocks the check nor the write: the check answers
// changed and the write fails with a message.
TEST_F(browseWriterTest, aPipeInPlaceOfAScopeFileNeverBlocks) {
  ASSERT_EQ(::mkfifo((host_ / "p_cl.Scope").c_str(), 0600), 0);
  incrementalScopeCheck check(directory_);
  EXPECT_TRUE(check.isScopeChanged(directory_ + u"\\p_cl.Scope", u"p", 1, 5, 9));
  recordMemorySink main;
  browseRecordWriter writer(main, directory_);
  startAnswer scope = writer._scopeStart(u"p", {}, 1, {});
  EXPECT_NE(writer._nestedEndStdCall(scope.recordId), 0u);
  EXPECT_FALSE(writer.isScopeOpen());
}

TEST_F(browseWriterTest, aScopeWithTooManyStringsWritesNothingAndKeepsTheOldFile) {
  putFile("big_cvx.Scope", bytes{1, 2, 3});
  recordMemorySink main;
  browseRecordWriter writer(main, directory_);
  startAnswer scope = writer._scopeStart(u"big", {}, 2, {});
  // "big" itself is not in the scope's table; the file-info record holds no string.
  std::uint32_t failures = 0;
  for (std::uint32_t unit = 1; unit <= 65535; ++unit)
    failures += writer._plain(scopeFromInfo{std::u16string(1, static_cast<char16_t>(unit))}) != 0;
  EXPECT_EQ(failures, 1u); // the 65,535th distinct string
  const traceId failure = writer.lastTraceId();
  // The scope's end fails with the record's failure, under the same trace id: reported once.
  EXPECT_TRUE(writer.isFirstReport(failure));
  EXPECT_EQ(writer._nestedEndStdCall(scope.recordId), failure);
  EXPECT_FALSE(writer.isFirstReport(failure));
  EXPECT_EQ(fileBytes("big_cvx.Scope"), (bytes{1, 2, 3}));
  EXPECT_FALSE(writer.isScopeOpen());
}

TEST_F(browseWriterTest, anUnchangedScopeIsAnEmptyScopeStartAndASkip) {
  const bytes existing = scopeFileHead(5, 9) + d(0) + w(0xFFFF);
  putFile("s_i.Scope", existing);
  const auto before = std::filesystem::last_write_time(host_ / "s_i.Scope");
  recordMemorySink main;
  browseRecordWriter writer(main, directory_);
  writer._fileInfoStart(u"f", 5, 9);
  startAnswer scope = writer._scopeStart(u"s", {}, 0, {1, 2});
  EXPECT_EQ(scope.recordId, 0u);
  EXPECT_EQ(scope.response, readSkipResponse::skip);
  EXPECT_EQ(scope.trace, 0u);
  EXPECT_FALSE(writer.isScopeOpen());
  EXPECT_EQ(fileBytes("s_i.Scope"), existing);
  EXPECT_EQ(std::filesystem::last_write_time(host_ / "s_i.Scope"), before);
  const bytes tail(main.bytes().end() - 22, main.bytes().end());
  EXPECT_EQ(tail, d(16) + w(27) + w(16) + z(u"s") + b({0, 0}) + d(1) + d(2));
}

struct headCase {
  const char* name;
  bytes head;
  bool changed;
};

void PrintTo(const headCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

bytes firstBytes(const bytes& image, std::size_t count) {
  return bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(count));
}

bytes randomBytes(std::size_t count) {
  std::mt19937 generator(42);
  bytes out(count);
  for (auto& byte : out) byte = static_cast<std::uint8_t>(generator());
  return out;
}

const headCase headCases[] = {
    {"same stamp and fingerprint", scopeFileHead(5, 9), false},
    {"other stamp", scopeFileHead(6, 9), true},
    {"stamp differing in the high half", scopeFileHead(5 + (1ull << 32), 9), true},
    {"other fingerprint", scopeFileHead(5, 8), true},
    {"another first record", scopeHeaderName + d(0) + d(4) + w(20) + z(u"a"), true},
    {"browse file header",
     z(u"Corvex Browse Info") + d(17) + d(1) + d(0) + d(12) + w(18) + d(5) + d(0) + d(9), true},
    {"version 18", z(u"Corvex Scope Info") + d(18) + d(1) + d(0) + d(12) + w(18) + d(5) + d(0) + d(9), true},
    {"truncated header", firstBytes(scopeHeaderName, 20), true},
    {"truncated first record", firstBytes(scopeFileHead(5, 9), 65), true},
    {"negative length", scopeHeaderName + d(0) + d(0xFFFFFFF0u) + w(18) + d(5) + d(0) + d(9), true},
    {"length past the end", scopeHeaderName + d(0) + d(0x7FFFFFF0u) + w(18) + d(5) + d(0) + d(9), true},
    {"empty", bytes{}, true},
};

class scopeHead : public ::testing::TestWithParam<headCase> {};

TEST_P(scopeHead, decidesWhetherTheFileIsWrittenAgain) {
  EXPECT_EQ(incrementalScopeCheck::isHeadChanged(GetParam().head, 5, 9), GetParam().changed);
}

INSTANTIATE_TEST_SUITE_P(heads, scopeHead, ::testing::ValuesIn(headCases));

// Made here rather than as a row of the table: the table's rows are built when the program starts,
// which every run of a single case of this program would pay for.
TEST(scopeHeadOfNoise, aMegabyteOfRandomBytesIsWrittenAgain) {
  EXPECT_TRUE(incrementalScopeCheck::isHeadChanged(randomBytes(1 << 20), 5, 9));
}

TEST_F(browseWriterTest, theRulesGoFromTheKindToTheTableToTheHead) {
  incrementalScopeCheck check(directory_);
  auto changed = [&](const char* file, const char16_t* scope, std::uint8_t kind) {
    return check.isScopeChanged(directory_ + u"\\" + cvx::platform::utf8ToUtf16(file), scope, kind, 5, 9);
  };
  putFile("impl_cvx.Scope", scopeFileHead(5, 9));
  EXPECT_TRUE(changed("impl_cvx.Scope", u"impl", 2));
  EXPECT_TRUE(changed("none_cl.Scope", u"none", 1));
  putFile("same_cl.Scope", scopeFileHead(5, 9));
  EXPECT_FALSE(changed("same_cl.Scope", u"same", 1));
  // No table yet; once it appears it is read and then answers before the head.
  putFile("timeAndFingerPrint.ScopeInfo",
          browseScopesInfoFile::toBytes({{u"same", 1, 4, 9}, {u"garbage", 0, 5, 9}}));
  EXPECT_TRUE(changed("same_cl.Scope", u"same", 1));
  putFile("garbage_i.Scope", bytes{1, 2, 3});
  EXPECT_FALSE(changed("garbage_i.Scope", u"garbage", 0));
  // An entry for an interface does not answer for a class of the same name.
  putFile("garbage_cl.Scope", bytes{1, 2, 3});
  EXPECT_TRUE(changed("garbage_cl.Scope", u"garbage", 1));
  // A directory of the file's name exists but cannot be read: changed.
  std::filesystem::create_directories(host_ / "folder_cl.Scope");
  EXPECT_TRUE(changed("folder_cl.Scope", u"folder", 1));
}

TEST_F(browseWriterTest, aDamagedTableIsTreatedAsAbsent) {
  putFile("timeAndFingerPrint.ScopeInfo", browseScopesInfoFile::toBytes({{u"s", 1, 5, 9}}) + b({1}));
  putFile("s_cl.Scope", bytes{1, 2, 3});
  incrementalScopeCheck check(directory_);
  EXPECT_TRUE(check.isScopeChanged(directory_ + u"\\s_cl.Scope", u"s", 1, 5, 9));
}

} // namespace
