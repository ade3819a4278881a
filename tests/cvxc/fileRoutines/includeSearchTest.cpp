// The include search over temporary directory trees: the order of /Include directories, the
// current directory only without /Include, the subdirectory index narrowing the candidates, the
// same-file test by file identity, and missing files reported at the directive.
#include "cvxc/Support/fileRoutines/fileRoutinesSupport/dirTree.h"
#include "fileTreeFixture.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <chrono>

namespace {

using namespace cvx::compiler;
using kind = fileRoutines::inclusionFileExistCheckResult::kind;
using result = fileRoutines::inclusionFileExistCheckResult;

const basicTypes::cursor at{};

TEST_F(FileTree, IncludeDirectoriesInCommandLineOrder) {
  const auto a = dir("a");
  const auto b = dir("b");
  file("x.cvh"); // in the current directory
  const auto inB = file("b/only.cvh");
  file("a/both.cvh");
  file("b/both.cvh");
  options({a, b});
  EXPECT_EQ(fileRoutines::_tryGetExistedFullFileName(u"both.cvh"), full("a/both.cvh"));
  EXPECT_EQ(fileRoutines::_tryGetExistedFullFileName(u"only.cvh"), inB);
  // With /Include the current directory is no longer searched.
  EXPECT_EQ(fileRoutines::_tryGetExistedFullFileName(u"x.cvh"), std::nullopt);

  options({b, a});
  EXPECT_EQ(fileRoutines::_tryGetExistedFullFileName(u"both.cvh"), full("b/both.cvh"));
}

TEST_F(FileTree, CurrentDirectoryOnlyWithoutIncludeOption) {
  const auto x = file("x.cvh");
  file("sub/y.cvh");
  options({});
  EXPECT_EQ(fileRoutines::_tryGetExistedFullFileName(u"x.cvh"), x);
  EXPECT_EQ(fileRoutines::_tryGetExistedFullFileName(u"sub/y.cvh"), full("sub/y.cvh"));
  EXPECT_EQ(fileRoutines::_tryGetExistedFullFileName(u"y.cvh"), std::nullopt);
  EXPECT_EQ(fileRoutines::_tryGetExistedFullFileName(u"sub"), std::nullopt); // a directory is no file
  EXPECT_FALSE(fileRoutines::existExactFile(u"Z:\\dev\\null"));              // nor is a device
  // Relative include directories are taken relative to the current directory.
  options({u"sub"});
  EXPECT_EQ(fileRoutines::_tryGetExistedFullFileName(u"y.cvh"), full("sub/y.cvh"));
  // An absolute name is used as written.
  EXPECT_EQ(fileRoutines::_tryGetExistedFullFileName(x), x);
  // A name rooted without a drive, as a POSIX path is written, lies on the current drive, with and
  // without /Include.
  const std::u16string posixName = cvx::platform::utf8ToUtf16((root_ / "x.cvh").string());
  EXPECT_EQ(fileRoutines::_tryGetExistedFullFileName(posixName), x);
  options({});
  EXPECT_EQ(fileRoutines::_tryGetExistedFullFileName(posixName), x);
}

TEST_F(FileTree, SubdirectoryIndexNarrowsTheCandidates) {
  const auto a = dir("a/lib/sub");
  const auto b = dir("b/lib/other");
  const auto c = dir("c/lib/sub");
  const auto d = dir("d/src");
  const std::u16string A = full("a"), B = full("b"), C = full("c"), D = full("d");
  fileRoutinesSupport::dirTree tree;
  for (const auto& directory : {D, C, B, A}) tree.insert(directory, directory); // last first
  using list = std::vector<std::u16string>;
  EXPECT_EQ(tree._get_nd(u"lib\\x.cvh"), (list{A, B, C}));
  EXPECT_EQ(tree._get_nd(u"LIB\\sub\\x.cvh"), (list{A, C}));
  EXPECT_EQ(tree._get_nd(u"lib\\other\\x.cvh"), (list{B, C}));
  EXPECT_EQ(tree._get_nd(u"src\\x.cvh"), (list{D}));
  EXPECT_EQ(tree._get_nd(u"x.cvh"), (list{A, B, C, D}));
  EXPECT_EQ(tree._get_nd(u"none\\x.cvh"), (list{A, B, C, D}));
  EXPECT_EQ(tree._get_nd(u"\\x.cvh"), (list{A, B, C, D}));

  fileRoutinesSupport::dirTree twice;
  twice.insert(A, A);
  twice.insert(A, A);
  EXPECT_EQ(twice._get_nd(u"x.cvh"), (list{A, A}));

  // Through the search: a file under a lib of the first directory is not probed elsewhere first.
  file("c/lib/sub/x.cvh");
  file("d/lib2.cvh");
  options({A, B, C, D});
  EXPECT_EQ(fileRoutines::_tryGetExistedFullFileName(u"lib\\sub\\x.cvh"), full("c/lib/sub/x.cvh"));
  EXPECT_EQ(fileRoutines::_tryGetExistedFullFileName(u"lib2.cvh"), full("d/lib2.cvh"));
}

TEST_F(FileTree, SameFileIsTakenOncePerSourceFile) {
  const auto x = file("inc/x.cvh");
  options({});
  EXPECT_EQ(fileRoutines::_checkExistInclusionFile(u"inc\\x.cvh", at), (result{kind::fullname, x}));
  // Same text, another letter case, another relative path, a link: the first full name.
  EXPECT_EQ(fileRoutines::_checkExistInclusionFile(u"inc\\x.cvh", at), (result{kind::alreadyprocessed, x}));
  EXPECT_EQ(fileRoutines::_checkExistInclusionFile(u"INC\\X.CVH", at), (result{kind::alreadyprocessed, x}));
  EXPECT_EQ(fileRoutines::_checkExistInclusionFile(u"inc\\..\\inc\\x.cvh", at),
            (result{kind::alreadyprocessed, x}));
  std::filesystem::create_symlink(root_ / "inc/x.cvh", root_ / "alias.cvh");
  EXPECT_EQ(fileRoutines::_checkExistInclusionFile(u"alias.cvh", at), (result{kind::alreadyprocessed, x}));
  // The next source file starts afresh.
  fileRoutines::reset();
  EXPECT_EQ(fileRoutines::_checkExistInclusionFile(u"INC\\X.CVH", at).result, kind::fullname);
}

TEST_F(FileTree, DifferentFilesWithEqualNameTimesAndSizeStayDifferent) {
  const auto first = file("a/same.cvh", "1234");
  const auto second = file("b/same.cvh", "5678");
  const auto stamp = std::filesystem::last_write_time(root_ / "a/same.cvh");
  std::filesystem::last_write_time(root_ / "b/same.cvh", stamp);
  options({full("a"), full("b")});
  EXPECT_EQ(fileRoutines::_checkExistInclusionFile(u"same.cvh", at), (result{kind::fullname, first}));
  EXPECT_EQ(fileRoutines::_checkExistInclusionFile(full("b/same.cvh"), at), (result{kind::fullname, second}));
}

TEST_F(FileTree, MissingIncludeIsReportedEachTime) {
  options({});
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(fileRoutines::_checkExistInclusionFile(u"gone.cvh", at).result, kind::notexist);
  }
  const auto messages = messageMgr::recordedMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].code, 100u);
  EXPECT_EQ(messages[0].level, message::severity::error);
  EXPECT_EQ(messages[0].text, u"The file 'gone.cvh' is not found");
  // A missing include directory finds nothing and reports the file, without failing otherwise.
  options({full("no/such/dir")});
  EXPECT_EQ(fileRoutines::_checkExistInclusionFile(u"gone.cvh", at).result, kind::notexist);
}

TEST_F(FileTree, TimeStampFollowsTheFile) {
  const auto x = file("x.cvh", "abc");
  const auto before = fileRoutines::_getFileTimeStamp(x);
  std::filesystem::last_write_time(root_ / "x.cvh",
                                   std::filesystem::last_write_time(root_ / "x.cvh") - std::chrono::hours(1));
  EXPECT_NE(fileRoutines::_getFileTimeStamp(x), before);
  EXPECT_THROW(fileRoutines::_getFileTimeStamp(full("gone.cvh")), cvx::platform::fileError);
}

TEST(FileRoutines, AbsoluteNames) {
  const struct {
    const char16_t* name;
    bool absolute;
  } cases[] = {
      {u"\\\\server\\x", true}, {u"\\\\x", true}, {u"\\\\", false},  {u"C:\\a", true},   {u"c:ab", true},
      {u"C:a", false},          {u"C:\\", false}, {u"1:\\a", false}, {u"\\a\\b", false}, {u"a\\b.cvh", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fileRoutines::isPathAbsolute(c.name), c.absolute) << cvx::platform::utf16ToUtf8(c.name);
}

} // namespace
