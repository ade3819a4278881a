// Object and debug-information file names: plain and hash-decorated short names, the output
// directories, and the run-wide claim that keeps two source files from writing one output file.
#include "cvxc/Support/fileRoutines/fileNameOps.h"
#include "cvxc/Support/fileRoutines/runFileGuard.h"
#include "fileTreeFixture.h"
#include "platform/textEncoding.h"

#include <functional>
#include <regex>

namespace {

using namespace cvx::compiler;

void compiling(const std::u16string& source) {
  compilerState::mainSourceName(source);
}

TEST_F(FileTree, PlainShortNamesAndDirectories) {
  options({}, [](optionState& o) { o.values.objectdirectory = u"out"; });
  compiling(u"src\\a.b.cvx");
  EXPECT_EQ(fileRoutines::_getObjectFileName(), u"out\\a.b.obj");
  EXPECT_EQ(fileRoutines::_getDebFileName(), u"a.b.deb");

  options({}, [](optionState& o) { o.values.debugdir = u"nul"; });
  compiling(u"Z:\\x\\prog");
  EXPECT_EQ(fileRoutines::_getObjectFileName(), u"prog.obj");
  EXPECT_EQ(fileRoutines::_getDebFileName(), u"prog.deb");

  options({}, [](optionState& o) {
    o.values.debugdir = u"dbg\\";
    o.values.objectdirectory = u"Z:\\out\\";
  });
  EXPECT_EQ(fileRoutines::_getDebFileName(), u"dbg\\prog.deb");
  EXPECT_EQ(fileRoutines::_getObjectFileName(), u"Z:\\out\\prog.obj");
}

TEST_F(FileTree, DecoratedNamesDifferPerSourcePath) {
  file("one/a.cvx");
  file("two/a.cvx");
  options({}, [](optionState& o) { o.values.koylisting = u"out.koy"; });
  compiling(u"one\\a.cvx");
  const auto first = cvx::platform::utf16ToUtf8(fileRoutines::_getObjectFileName());
  compiling(u"two/a.cvx");
  const auto second = cvx::platform::utf16ToUtf8(fileRoutines::_getObjectFileName());
  EXPECT_TRUE(std::regex_match(first, std::regex("a\\.[0-9a-f]{8}\\.obj"))) << first;
  EXPECT_TRUE(std::regex_match(second, std::regex("a\\.[0-9a-f]{8}\\.obj"))) << second;
  EXPECT_NE(first, second);
  // The same file named another way gets the same hash; the stem keeps the spelling given.
  compiling(full("one/A.CVX"));
  EXPECT_EQ(cvx::platform::utf16ToUtf8(fileRoutines::_getObjectFileName()), "A" + first.substr(1));
}

TEST_F(FileTree, TwoSourcesNeverShareAnOutputFile) {
  file("one/a.cvx");
  file("two/a.cvx");
  options({}, [](optionState& o) { o.values.debugfull = true; });
  compiling(u"one\\a.cvx");
  EXPECT_TRUE(fileRoutines::claimOutputFileNames());
  compiling(u"one/A.cvx"); // the same source again
  EXPECT_TRUE(fileRoutines::claimOutputFileNames());
  compiling(u"two\\a.cvx");
  EXPECT_FALSE(fileRoutines::claimOutputFileNames());
  const auto messages = messageMgr::recordedMessages();
  ASSERT_EQ(messages.size(), 2u); // the object file and the debug-information file
  EXPECT_EQ(messages[0].code, 25u);
  EXPECT_EQ(messages[0].level, message::severity::error);
  EXPECT_NE(messages[0].text.find(u"a.obj"), std::u16string::npos);
  EXPECT_NE(messages[0].text.find(u"one\\a.cvx"), std::u16string::npos);

  // Outputs that are not written are not claimed: no object file into "nul", no debug file
  // without full debug information or into "nul".
  const std::function<void(optionState&)> unwritten[] = {
      [](optionState& o) {
        o.values.objectdirectory = u"NUL";
        o.values.debugdir = u"nul";
        o.values.debugfull = true;
      },
      [](optionState& o) { o.values.objectdirectory = u"nul"; }};
  for (const auto& settings : unwritten) {
    options({}, settings);
    compiling(u"one\\a.cvx");
    EXPECT_TRUE(fileRoutines::claimOutputFileNames());
    compiling(u"two\\a.cvx");
    EXPECT_TRUE(fileRoutines::claimOutputFileNames());
  }
  messageMgr::reset();
  options({}); // without full debug information only the object files collide
  compiling(u"one\\a.cvx");
  EXPECT_TRUE(fileRoutines::claimOutputFileNames());
  compiling(u"two\\a.cvx");
  EXPECT_FALSE(fileRoutines::claimOutputFileNames());
  ASSERT_EQ(messageMgr::recordedMessages().size(), 1u);
  EXPECT_NE(messageMgr::recordedMessages()[0].text.find(u"a.obj"), std::u16string::npos);
}

// The message names the source that claimed the object file first, as that source was named: by
// the options' list of sources, or another name of the same file (a hard link claims its own
// object file).
TEST_F(FileTree, TheCollisionNamesTheFirstClaimingSource) {
  file("one/a.cvx");
  file("two/a.cvx");
  file("two/b.cvx");
  std::filesystem::create_hard_link(root_ / "one/a.cvx", root_ / "one/b.cvx");
  struct row {
    const char* what;
    std::vector<std::u16string> listed;
    std::vector<std::u16string> compiled; // the last one collides
    std::u16string named;
  };
  const std::vector<row> rows = {
      {"listed sources", {u"one\\a.cvx", u"two\\a.cvx"}, {u"one\\a.cvx", u"two\\a.cvx"}, u"'one\\a.cvx'"},
      {"a listed source after one that claimed nothing",
       {u"zero.cvx", u"one\\a.cvx", u"two\\a.cvx"},
       {u"one\\a.cvx", u"two\\a.cvx"},
       u"'one\\a.cvx'"},
      {"a source outside the list", {}, {u"one\\a.cvx", u"two\\a.cvx"}, u"'one\\a.cvx'"},
      {"the same file under another name",
       {u"one\\a.cvx", u"one\\b.cvx", u"two\\b.cvx"},
       {u"one\\a.cvx", u"one\\b.cvx", u"two\\b.cvx"},
       u"'one\\b.cvx'"},
      {"the same file listed twice, once in other letter cases",
       {u"one\\a.cvx", u"one/A.cvx", u"two\\a.cvx"},
       {u"one\\a.cvx", u"one/A.cvx", u"two\\a.cvx"},
       u"'one\\a.cvx'"},
      {"a source outside the list before a listed one",
       {u"two\\b.cvx"},
       {u"one\\a.cvx", u"two\\b.cvx", u"two\\a.cvx"},
       u"'one\\a.cvx'"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    messageMgr::reset();
    options({}, [&](optionState& o) { o.files = r.listed; });
    for (std::size_t k = 0; k < r.compiled.size(); ++k) {
      compiling(r.compiled[k]);
      EXPECT_EQ(fileRoutines::claimOutputFileNames(), k + 1 < r.compiled.size());
    }
    const auto messages = messageMgr::recordedMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find(r.named), std::u16string::npos)
        << cvx::platform::utf16ToUtf8(messages[0].text);
  }
}

// A source whose own object or debug file name reaches a source of the run (itself or another) is
// refused before its outputs are written.
TEST_F(FileTree, AnOutputFileNeverOverwritesASource) {
  file("a.obj");
  file("b.cvx");
  file("b.deb");
  options({}, [](optionState& o) {
    o.files = {u"a.obj", u"b.cvx", u"b.deb"};
    o.values.debugfull = true;
  });
  fileRoutines::noteSourceFiles(compilerState::options());
  compiling(u"a.obj");
  EXPECT_FALSE(fileRoutines::claimOutputFileNames());
  compiling(u"b.cvx");
  EXPECT_FALSE(fileRoutines::claimOutputFileNames());
  const auto messages = messageMgr::recordedMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].code, 25u);
  EXPECT_NE(messages[0].text.find(u"'a.obj'"), std::u16string::npos);
  EXPECT_NE(messages[1].text.find(u"'b.deb'"), std::u16string::npos);
}

TEST(FileNameOps, JoinAndReduce) {
  using fileNameOps::joinPath;
  using fileNameOps::reducePath;
  EXPECT_EQ(joinPath(u"Z:\\a\\b", u"..\\c\\.\\d.cvh"), u"Z:\\a\\c\\d.cvh");
  EXPECT_EQ(joinPath(u"Z:\\", u"..\\x.cvh"), u"Z:\\x.cvh");
  EXPECT_EQ(joinPath(u"inc", u"../../x.cvh"), u"..\\x.cvh");
  EXPECT_EQ(joinPath(u"", u"a//b"), u"a\\b");
  EXPECT_EQ(joinPath(u"\\\\srv\\share", u"x.cvh"), u"\\\\srv\\share\\x.cvh");
  // Names with a root of their own do not go below the directory.
  EXPECT_EQ(joinPath(u"Z:\\a\\b", u"\\c\\x.cvh"), u"Z:\\c\\x.cvh");
  EXPECT_EQ(joinPath(u"Z:\\a\\b", u"/c/../d/x.cvh"), u"Z:\\d\\x.cvh");
  EXPECT_EQ(joinPath(u"Z:\\a", u"C:\\x.cvh"), u"C:\\x.cvh");
  EXPECT_EQ(joinPath(u"Z:\\a", u"\\\\srv\\share\\x.cvh"), u"\\\\srv\\share\\x.cvh");
  EXPECT_EQ(joinPath(u"inc", u"/x.cvh"), u"\\x.cvh");
  EXPECT_EQ(reducePath(u"Z:\\w\\src\\a.cvx", u"Z:\\w\\build"), u"..\\src\\a.cvx");
  EXPECT_EQ(reducePath(u"z:\\W\\a.cvx", u"Z:\\w"), u"a.cvx");
  EXPECT_EQ(reducePath(u"C:\\w\\a.cvx", u"Z:\\w"), u"C:\\w\\a.cvx");
  EXPECT_EQ(fileNameOps::nameWithoutExtension(u"c:x.y.z"), u"x.y");
  EXPECT_EQ(fileNameOps::nameWithoutExtension(u"dir.d\\noext"), u"noext");
}

} // namespace
