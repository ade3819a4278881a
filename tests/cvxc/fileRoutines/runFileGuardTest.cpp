// The guard between a run's source and output files: an output name that reaches a source file by
// any spelling, link or redirection is refused before anything is written, and a source read
// later that reaches a file the run writes is refused; unrelated files pass.
#include "cvxc/Support/fileRoutines/runFileGuard.h"

#include "fileTreeFixture.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

namespace {

using namespace cvx::compiler;

using fileRoutines::outputPurpose;

bool refusedAsOutput(std::u16string_view name, outputPurpose purpose = outputPurpose::listing) {
  try {
    fileRoutines::claimOutputFile(name, purpose);
    return false;
  } catch (const cvx::platform::fileError& e) {
    EXPECT_EQ(e.fileName(), name);
    EXPECT_EQ(e.operation(), u"Open");
    return true;
  }
}

bool refusedAsSource(std::u16string_view name) {
  try {
    fileRoutines::claimSourceFile(name);
    return false;
  } catch (const cvx::platform::fileError& e) {
    EXPECT_EQ(e.fileName(), name);
    return true;
  }
}

// The file's absolute name without a drive ("/tmp/x/a.cvx" or "\\tmp\\x\\a.cvx"), which
// names a file on the drive of the current directory.
std::u16string rooted(const std::filesystem::path& path, char16_t separator) {
  std::u16string name = cvx::platform::utf8ToUtf16(path.string());
  for (char16_t& c : name)
    if (c == u'/') c = separator;
  return name;
}

struct outputCase {
  const char* what;
  std::u16string output;
  bool refused;
};

TEST_F(FileTree, OutputsThatReachASourceAreRefused) {
  file("a.cvx");
  file("sub/b.cvx");
  file("other/a.cvx");
  file("edited.tmp");
  file("unrelated.lst");
  file("cmd/opts.txt");
  std::filesystem::create_hard_link(root_ / "a.cvx", root_ / "hard.lst");
  std::filesystem::create_symlink(root_ / "sub/b.cvx", root_ / "soft.lst");
  options({}, [](optionState& o) {
    o.files = {u"a.cvx", u"sub\\b.cvx", u"missing.cvx"};
    o.values.redirects.push_back({u"sub\\b.cvx", u"edited.tmp"});
    o.commandfiles = {u"cmd/opts.txt"};
  });
  fileRoutines::noteSourceFiles(compilerState::options());
  const outputCase cases[] = {
      {"the same name", u"a.cvx", true},
      {"another letter case", u"A.CVX", true},
      {"another path", u"sub\\..\\a.cvx", true},
      {"the full name", full("sub/b.cvx"), true},
      {"the name rooted on the current drive, as a POSIX path", rooted(root_ / "a.cvx", u'/'), true},
      {"the name rooted on the current drive, with backslashes", rooted(root_ / "sub/b.cvx", u'\\'), true},
      {"a hard link", u"hard.lst", true},
      {"a symbolic link", u"soft.lst", true},
      {"the file a redirection reads", u"edited.tmp", true},
      {"a named source that does not exist yet", u"missing.cvx", true},
      {"a command file the options were read from", u"CMD\\opts.txt", true},
      {"a same-named file elsewhere", u"other\\a.cvx", false},
      {"an unrelated existing file", u"unrelated.lst", false},
      {"a new file", u"out.lst", false},
  };
  for (const outputCase& c : cases) EXPECT_EQ(refusedAsOutput(c.output), c.refused) << c.what;
}

TEST_F(FileTree, SourcesThatReachAnOutputAreRefused) {
  options({});
  fileRoutines::claimOutputFile(u"out.lst", outputPurpose::listing);
  fileRoutines::claimOutputFile(u"log\\a.diaglog", outputPurpose::diagnosticLog);
  // Outputs are claimed before they exist; a source compared later meets the created file.
  file("out.lst");
  file("log/a.diaglog");
  file("inc.cvh");
  std::filesystem::create_hard_link(root_ / "out.lst", root_ / "alias.cvh");
  EXPECT_TRUE(refusedAsSource(u"OUT.LST"));
  EXPECT_TRUE(refusedAsSource(full("log/a.diaglog")));
  EXPECT_TRUE(refusedAsSource(u"alias.cvh"));
  EXPECT_FALSE(refusedAsSource(u"inc.cvh"));
  // A source read this way is a source from then on.
  EXPECT_TRUE(refusedAsOutput(u"inc.cvh"));
  // A new run starts with neither.
  fileRoutines::init();
  EXPECT_FALSE(refusedAsSource(u"out.lst"));
  fileRoutines::init();
  EXPECT_FALSE(refusedAsOutput(u"inc.cvh"));
}

struct purposeCase {
  const char* what;
  std::u16string name;
  outputPurpose purpose;
  bool refused;
};

TEST_F(FileTree, OneFileServesOneOutputPurpose) {
  options({});
  fileRoutines::claimOutputFile(u"out.lst", outputPurpose::listing);
  fileRoutines::claimOutputFile(u"a.diaglog", outputPurpose::diagnosticLog);
  // The listing has been created since its claim; the log not yet.
  file("out.lst");
  std::filesystem::create_hard_link(root_ / "out.lst", root_ / "alias.koy");
  const purposeCase cases[] = {
      {"the listing's file claimed again for the listing", u"out.lst", outputPurpose::listing, false},
      {"the listing's file as the environment listing", u"OUT.LST", outputPurpose::developmentListing, true},
      {"a link to the listing's file", u"alias.koy", outputPurpose::developmentListing, true},
      {"the log's file for the listing", u"a.diaglog", outputPurpose::listing, true},
      {"the log's file as statistics", full("a.diaglog"), outputPurpose::statistics, true},
      {"the log's file as an object file", u"A.DIAGLOG", outputPurpose::objectOrDebug, true},
      {"a new file for any purpose", u"cvxc.statistics", outputPurpose::statistics, false},
      {"a device takes several outputs", u"/dev/null", outputPurpose::listing, false},
      {"the same device again", u"/dev/null", outputPurpose::developmentListing, false},
  };
  for (const purposeCase& c : cases) EXPECT_EQ(refusedAsOutput(c.name, c.purpose), c.refused) << c.what;
}

} // namespace
