// The options object's queries that are more than a field read: usage and version output,
// switched-off warnings, output directories, redirections, #options changes with their restore,
// and the development environment's listing text.

#include "cvxc/Support/compilerOptions/koyListing.h"
#include "cvxc/Support/message/message.h"
#include "optionTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace cvx::compiler {
namespace {

// The tests parse a command line, then ask the resulting options object or the listing recorder
// for an answer and compare it with exact text or values. Output that would go to a stream is
// collected in memory by this class. Messages and listing facts live in state shared by the whole
// process, so tests that inspect them clear them first and again when done. The #options test also
// depends on order: the values are copied before the first change and compared after the restore.
class captureOutput : public platform::textOutput {
public:
  void write(std::u16string_view text) override { text_ += text; }
  std::u16string text_;
};

// The parse result is a temporary that lives until the end of the full statement, so the options
// object is still there while it writes.
std::u16string helpAndVerText(std::u16string_view commandLine) {
  captureOutput out;
  testing::parse(commandLine).options->helpAndVer(out);
  return out.text_;
}

// A request for help wins over /ver, and /ver wins over a source file. Without either, usage
// appears when no source is named, even if other options are given, and a source alone prints
// nothing.
TEST(compilerOptionsQueries, helpAndVerChoosesUsageBannerOrNothing) {
  const std::u16string usage(message::_getMiniHelp());
  const std::u16string banner = compilerVersionBanner();
  EXPECT_EQ(helpAndVerText(u""), usage);
  EXPECT_EQ(helpAndVerText(u"   "), usage);
  EXPECT_EQ(helpAndVerText(u"/L:STAT-"), usage);
  EXPECT_EQ(helpAndVerText(u"/ver"), banner);
  EXPECT_EQ(helpAndVerText(u"/ver /help"), usage);
  EXPECT_EQ(helpAndVerText(u"/ver a.cvx"), banner);
  EXPECT_EQ(helpAndVerText(u"a.cvx"), u"");
}

TEST(compilerOptionsQueries, versionBannerLayout) {
  std::u16string banner = compilerVersionBanner();
  const std::u16string head = u"Corvex Compiler Version 7, Build 7.1.0.0; ";
  ASSERT_EQ(banner.substr(0, head.size()), head);
  // yyyy-mm-dd hh:mm:ss, a line feed, then the copyright line.
  std::u16string stamp = banner.substr(head.size(), 19);
  // Offsets within the 19-character stamp: the date takes 0 to 9, the space 10 and the time 11 to
  // 18.
  for (std::size_t i : {4u, 7u}) EXPECT_EQ(stamp[i], u'-');
  EXPECT_EQ(stamp[10], u' ');
  for (std::size_t i : {13u, 16u}) EXPECT_EQ(stamp[i], u':');
  EXPECT_EQ(banner[head.size() + 19], u'\n');
  EXPECT_EQ(banner.back(), u'\n');
  // One line feed follows the stamp and one ends the text, so there is exactly one line after the
  // first.
  EXPECT_EQ(std::count(banner.begin(), banner.end(), u'\n'), 2);
}

TEST(compilerOptionsQueries, blankCommandLineKeepsDefaultsAndCountsAsGiven) {
  auto p = testing::parse(u" \t ");
  EXPECT_FALSE(p.options->state().commandlineempty);
  EXPECT_TRUE(p.options->_getSourceFileName_nd().empty());
  EXPECT_EQ(p.values(), optionValues{});
  EXPECT_TRUE(p.reports.empty());
}

TEST(compilerOptionsQueries, warningsOffByNumberOrAll) {
  auto p = testing::parse(u"/w:unusedvar- /w:213*");
  // The name unusedvar stands for warning 507, so the switch given by name is found by number.
  EXPECT_TRUE(p.options->isWarningOff(507));
  EXPECT_TRUE(p.options->isWarningOff(527)); // off by default
  // A setting for a warning does not by itself turn it off: 213 with a star stays on.
  EXPECT_FALSE(p.options->isWarningOff(213));
  EXPECT_FALSE(p.options->isWarningOff(100));
  // Warning 100 has no setting of its own, so "nothing" must reach warnings that were never named.
  EXPECT_TRUE(testing::parse(u"/w:nothing").options->isWarningOff(100));
}

TEST(compilerOptionsQueries, directoriesNamedNulAskForNothing) {
  EXPECT_TRUE(testing::parse(u"").options->isGoodObjectDirectory());
  EXPECT_FALSE(testing::parse(u"/ob:NuL").options->isGoodObjectDirectory());
  // The whole name must be nul, in any letter case; a longer name that starts with it is an
  // ordinary directory.
  EXPECT_TRUE(testing::parse(u"/ob:null").options->isGoodObjectDirectory());
  EXPECT_FALSE(testing::parse(u"/debugd:nul").options->isGoodDebugDirectory());
}

TEST(compilerOptionsQueries, redirectionComparesWholeNamesWithCase) {
  // Names are taken in pairs, so a.cvx leads to b.cvx and the third name is left over.
  auto p = testing::parse(u"/redirect:a.cvx;b.cvx;c.cvx");
  EXPECT_EQ(p.options->_redirect(u"a.cvx"), u"b.cvx");
  EXPECT_EQ(p.options->_redirect(u"A.cvx"), u"A.cvx");
  EXPECT_EQ(p.options->_redirect(u"c.cvx"), u"c.cvx"); // waiting for its partner
  EXPECT_EQ(p.options->state().oddredirect, u"c.cvx");
}

TEST(compilerOptionsQueries, cvx2cDirectoryOutlivesOff) {
  auto p = testing::parse(u"/cvx2c:hdr /cvx2c:off");
  // The directory given earlier keeps the feature on after "off"; without a directory, as in the
  // last check, "off" does turn it off.
  EXPECT_TRUE(p.options->isCvx2c());
  EXPECT_TRUE(p.options->isGoodCvx2cDirectory());
  EXPECT_FALSE(testing::parse(u"/cvx2c /cvx2c:off").options->isCvx2c());
}

TEST(compilerOptionsQueries, optionsDirectiveChangesAcceptedKindsUntilRestore) {
  auto p = testing::parse(u"/w:unusedvar- /koylisting:k;comm");
  compilerOptions& o = *p.options;
  const optionValues before = o.state().values;
  const basicTypes::cursor& where = basicTypes::_createPredefinedCursor();
  messageMgr::reset();
  o.expand(where, u"   ");
  // A blank directive changes nothing, so no copy of the values is kept for a restore.
  EXPECT_FALSE(o.state().savedoptionvalues);
  o.expand(where, u"/check:stack /maxe:3 /L:all /i:x a.cvx @c.txt /bogus /maxw:ten");
  // This second directive comes before any restore. The restore below must still return to the
  // values from before the first one, so the saved copy must not be overwritten here.
  o.expand(where, u"/w:507+ /ideco");
  EXPECT_TRUE(o.isCheckStack());
  EXPECT_EQ(o._getMaxErrors(), 3u);
  EXPECT_FALSE(o.isListingInclude());
  EXPECT_TRUE(o.getIncludeDirectory_nd().empty());
  EXPECT_EQ(o.state().values.warnings.back(), (warningSetting{507, warningKind::aswarning}));
  EXPECT_EQ(testing::recordedTexts(),
            (std::vector<std::u16string>{
                u"The invalid option 'L:all'", u"The invalid option 'i:x'", u"The invalid option 'a.cvx'",
                u"The invalid option 'c.txt'", u"The invalid option 'bogus'",
                u"MAXWARNINGS cannot use the value ten", u"The invalid option 'ideco'"}));
  // The driver drops the communication name while the directive's changes are in force.
  o.ideCommunication(u"");
  // Brings back the communication name as well as the option values.
  o.restore();
  EXPECT_EQ(o.state().values, before);
  EXPECT_EQ(o.ideCommunication(), u"comm");
  EXPECT_FALSE(o.state().savedoptionvalues);
  // With no saved copy left, another restore must leave the values alone.
  o.restore();
  EXPECT_EQ(o.state().values, before);
  messageMgr::reset();
}

TEST(compilerOptionsQueries, developmentEnvironmentListingText) {
  koyListing::save(u""); // forget what earlier tests recorded
  // The command line is a fact of the listing only when the options ask for it.
  testing::parse(u"/ver \"q\"");
  // With no facts recorded, a placeholder comment stands in the clauses section.
  EXPECT_EQ(koyListing::factText(), u"\nclauses\n%<--noFacts-->%\n");
  testing::parse(u"/koylisting:k.koy \"q\"");
  koyListing::koyListing_setModule(u"a.cvx");
  koyListing::koyListing_setError(basicTypes::_createPredefinedCursor(), 71, u"bad", {});
  koyListing::setStatistics(1, 2);
  koyListing::setStatistics(3, 4);
  koyListing::koyListing_setModule(u"b.cvx");
  // Facts are grouped by kind, not by time: the error was recorded before module b.cvx but comes
  // after it. The second statistics call replaces the first. The command line is quoted twice,
  // once inside opt and once inside anyterm, so each quote around q ends up with three backslashes
  // before it.
  EXPECT_EQ(koyListing::factText(), u"\nclauses\n"
                                    u"module(\"a.cvx\").\n"
                                    u"module(\"b.cvx\").\n"
                                    u"error(c7(\"\",0,0,0,0),71,\"bad\",[]).\n"
                                    u"statistics(3,4).\n"
                                    u"anyterm(\"opt(\\\"/koylisting:k.koy \\\\\\\"q\\\\\\\"\\\")\").\n");
  koyListing::save(u"");
  EXPECT_EQ(koyListing::factText(), u"\nclauses\n%<--noFacts-->%\n");
}

TEST(compilerOptionsQueries, developmentEnvironmentListingFileIsUtf16WithCrLf) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "cvxc-koy-XXXXXX").string();
  // mkdtemp writes the final name over the X characters in pattern, so pattern must be read only
  // after this call.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  fs::path dir = pattern;
  std::u16string name(pattern.begin(), pattern.end());
  koyListing::save(u"");
  testing::parse(u"a.cvx");
  messageMgr::reset();
  // The name is passed in quotes, yet the file must appear under the unquoted name.
  koyListing::save(u"\"" + name + u"/k.lst\"");
  std::ifstream in(dir / "k.lst", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The length is given because the text contains zero bytes, and a string built from the literal
  // alone would end at the first one.
  const std::string expected("\xFF\xFE\r\0\n\0c\0l\0a\0u\0s\0e\0s\0\r\0\n\0", 22);
  EXPECT_EQ(bytes.substr(0, expected.size()), expected);
  EXPECT_TRUE(testing::recordedTexts().empty());
  // A listing that cannot be written is reported (c025) and the facts are dropped all the same.
  testing::parse(u"a.cvx");
  // Clears messages from parsing, so that the single report expected below can only come from
  // save.
  messageMgr::reset();
  koyListing::save(name + u"/missing-dir/k.lst");
  auto reports = messageMgr::recordedMessages();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, 25u);
  EXPECT_EQ(koyListing::factText(), u"\nclauses\n%<--noFacts-->%\n");
  messageMgr::reset();
  fs::remove_all(dir);
}

} // namespace
} // namespace cvx::compiler
