// What a whole run writes besides the object files, with scripted phases: the diagnostics of a
// parse error (with and without the source excerpt), the development environment's fact file,
// the crash dump, the time statistics file and the memory profile.
#include "cvxc/Support/compilerOptions/koyListing.h"
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/cMessageMgr.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/memoryProfile.h"
#include "cvxc/compiler/phaseTable.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxcgen/parser/inputSourceFile_interface.h"
#include "platform/textEncoding.h"
#include "runtimeCore/packedCursor.h"
#include "scratchRun.h"
#include "scriptedPasses.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace cvx::compiler {
namespace {

using basicTypes::cursor;
using runtime::packCursor;

// Phase 1 runs the script of the file it parses, with the file's source object at hand.
struct scriptedParse {
  using step = std::function<void(const cgen::inputSourceFile_interface&)>;
  std::map<std::u16string, step> script;
  std::vector<std::u16string> parsed;
  // Line feeds of all files parsed in this run. Each scratch source has two, so a run over a.cvx
  // and b.cvx reports 4, the number the statistics checks below look for.
  std::uint32_t lines = 0;

  SyntaxTree* parse(const cgen::inputSourceFile_interface& source, const std::u16string& text) {
    parsed.push_back(source._getFileName());
    for (char16_t c : text) lines += c == u'\n';
    // The step comes last because it may throw; the name and the lines are recorded by then.
    if (auto it = script.find(source._getFileName()); it != script.end()) it->second(source);
    return nullptr;
  }
  compilerPasses passes() {
    compilerPasses passes = scriptedPasses();
    passes.services.parse = [this](const cgen::inputSourceFile_interface& source, std::u16string text) {
      return parse(source, text);
    };
    passes.services.totalLines = [this] { return lines; };
    return passes;
  }
};

struct parseRun : scriptedParse, scratchRun {
  parseRun() : scratchRun(scriptedParse::passes()) {}
};

std::string twelveLines() {
  std::string text;
  for (int i = 1; i < 12; ++i) text += "% line " + std::to_string(i) + "\n";
  return text + "    foo bar baz\nend\n";
}

// UTF-16LE bytes (after an optional byte-order mark) as UTF-8 text.
std::string fromUtf16(const std::string& bytes) {
  std::u16string text;
  // Low byte first: FF FE gives 0xFEFF. The casts to unsigned char keep a byte of 0x80 or more
  // from being sign-extended into the high half, and i + 1 leaves out an odd last byte.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  static_cast<unsigned char>(bytes[i + 1]) << 8);
  return platform::utf16ToUtf8(text);
}

std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  // After the loop, at stands behind the last CR LF, so it equals the size only if the last line
  // was ended too: 'a\r\nb\r\n' gives two lines and at 6.
  EXPECT_EQ(at, text.size()) << "text after the last CR LF";
  return lines;
}

TEST(RunOutputs, ASyntaxErrorIsPrintedAtItsPositionWithTheExcerptOnRequest) {
  struct Case {
    const char* options;
    const char* listing;
  };
  const Case cases[] = {
      {"/L:STAT-", "Compiling file 'proj.cvx'\r\n"
                   "proj.cvx(12,5) : error c150: Syntax error\r\n"
                   "Compilation terminated with code 1\r\n"},
      {"/L:STAT- /L:ERRORTEXT", "Compiling file 'proj.cvx'\r\n"
                                "    foo bar baz\r\n"
                                "    ~~~\r\n"
                                "proj.cvx(12,5) : error c150: Syntax error\r\n"
                                "Compilation terminated with code 1\r\n"},
  };
  for (const Case& c : cases) {
    parseRun r;
    // Written after parseRun is built, since its constructor is what makes the scratch directory
    // the current one.
    std::ofstream("proj.cvx") << twelveLines();
    r.script[u"proj.cvx"] = [](const cgen::inputSourceFile_interface& source) {
      // The end column is exclusive: 5 to 8 covers 'foo', hence three tildes in the excerpt, while
      // the message prints the start (12,5).
      cMessageMgr().cSyntaxError(cursor{&source, packCursor(12, 5), packCursor(12, 8)});
    };
    std::u16string line = platform::utf8ToUtf16(std::string(c.options) + " /LISTINGFILE:out.lst proj.cvx");
    EXPECT_EQ(r.run(line), 1u) << c.options;
    EXPECT_EQ(scratchRun::read("out.lst"), c.listing) << c.options;
  }
}

TEST(RunOutputs, ASourceThatCannotBeReadIsAFileErrorOfPhaseOne) {
  parseRun r;
  // a.cvx exists, but reading it reads the missing file that it is redirected to.
  EXPECT_EQ(r.run(u"/L:STAT- /LISTINGFILE:out.lst /REDIRECT:a.cvx;gone.cvx a.cvx b.cvx"), 1u);
  std::string listing = scratchRun::read("out.lst");
  EXPECT_NE(
      listing.find("error c025: Error during the file operation. File name: 'a.cvx'. Operation: 'Getting "
                   "File Info in "),
      std::string::npos)
      << listing;
  // a.cvx fails before the parse service is called, and with an error rather than a fatal one, so
  // the loop goes on to b.cvx.
  EXPECT_EQ(r.parsed, std::vector<std::u16string>{u"b.cvx"});
}

TEST(RunOutputs, TheDevelopmentEnvironmentListingHoldsTheFactsGroupedByKind) {
  parseRun r;
  r.script[u"a.cvx"] = [](const cgen::inputSourceFile_interface& source) {
    // The warning is recorded before the error, yet the listing has the errors of both files
    // first. The see-also position is recorded last and ends up in the list of the error before
    // it, not in the warning's.
    messageMgr::warning(cursor{&source, packCursor(1, 2), packCursor(1, 4)}, message::unusedvariable(u"X"));
    messageMgr::errorAndContinue(cursor{&source, packCursor(2, 1), packCursor(2, 6)}, message::syntaxerror());
    messageMgr::seeAlso(cursor{&source, packCursor(1, 1), packCursor(1, 3)});
  };
  r.script[u"b.cvx"] = [](const cgen::inputSourceFile_interface&) {
    messageMgr::errorAndContinueWithoutCursor(message::syntaxerror());
  };
  koyListing::save(u""); // forget what earlier tests recorded (command lines read without a run)
  EXPECT_EQ(r.run(u"/KOYLISTING:\"out.koy\" a.cvx b.cvx"), 1u);
  std::string bytes = scratchRun::read("out.koy");
  ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::vector<std::string> lines = crlfLines(fromUtf16(bytes.substr(2)));
  ASSERT_EQ(lines.size(), 9u) << fromUtf16(bytes);
  // The warning's code and text come from the message itself, so a change of its wording does not
  // break this test.
  message::description unused = message::getMessageDescription(message::unusedvariable(u"X"));
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "clauses");
  EXPECT_EQ(lines[2], "module(\"a.cvx\").");
  EXPECT_EQ(lines[3], "module(\"b.cvx\").");
  EXPECT_EQ(lines[4], "error(c7(\"a.cvx\",2,1,2,6),150,\"Syntax error\",[c7(\"a.cvx\",1,1,1,3)]).");
  EXPECT_EQ(lines[5], "error(c7(\"\",0,0,0,0),150,\"Syntax error\",[]).");
  EXPECT_EQ(lines[6], "warning(c7(\"a.cvx\",1,2,1,4)," + std::to_string(unused.code) + ",\"" +
                          platform::utf16ToUtf8(unused.text) + "\",[]).");
  // The lines of both files (two each) and the run's milliseconds.
  EXPECT_TRUE(std::regex_match(lines[7], std::regex(R"(statistics\(4,[0-9]+\)\.)"))) << lines[7];
  EXPECT_EQ(lines[8].rfind("anyterm(\"opt(", 0), 0u) << lines[8];
}

TEST(RunOutputs, AnExceptionInAPhaseEndsTheRunAndWithTheEnvironmentListingLeavesADump) {
  struct Case {
    const char* options;
    bool dump;
  };
  // The first row writes an ordinary listing and expects no dump; the second asks for the
  // environment's listing, and the dump then goes to the object directory under the source's name.
  for (const Case& c :
       {Case{"/L:STAT- /LISTINGFILE:out.lst", false}, Case{"/KOYLISTING:out.koy /OBJECTDIR:obj", true}}) {
    parseRun r;
    r.script[u"a.cvx"] = [](const cgen::inputSourceFile_interface&) {
      throw std::logic_error("broken step");
    };
    std::u16string line = platform::utf8ToUtf16(std::string(c.options) + " a.cvx b.cvx");
    EXPECT_EQ(r.run(line), 2u) << c.options;
    EXPECT_EQ(r.parsed, std::vector<std::u16string>{u"a.cvx"}) << c.options;
    if (!c.dump) {
      EXPECT_NE(scratchRun::read("out.lst").find("fatal c098: Internal error: "), std::string::npos);
      EXPECT_FALSE(std::filesystem::exists("a.dump"));
      continue;
    }
    std::string dump = scratchRun::read("obj/a.dump");
    ASSERT_EQ(dump.substr(0, 2), "\xFF\xFE");
    std::string dumpText = fromUtf16(dump.substr(2));
    EXPECT_NE(dumpText.find("Exception in phase: P01: Syntax Tree"), std::string::npos) << dumpText;
    EXPECT_NE(dumpText.find("broken step"), std::string::npos) << dumpText;
    std::string koy = fromUtf16(scratchRun::read("out.koy").substr(2));
    // The four backslashes in this literal are two in the file, so the path's separator is escaped
    // there.
    EXPECT_NE(
        koy.find(
            "fatal(c7(\"\",0,0,0,0),99,\"Internal error, dump file was stored to 'obj\\\\a.dump'\",[])."),
        std::string::npos)
        << koy;
  }
}

TEST(RunOutputs, EachSourceFileStartsWithAFreshEvaluatorContext) {
  parseRun r;
  r.script[u"a.cvx"] = [](const cgen::inputSourceFile_interface&) {
    // Each value differs from what b.cvx checks for (true, 0, false), so a context carried over
    // from a.cvx would show.
    calculate::context().reportSwitch = false;
    calculate::context().depth = 7;
    calculate::context().depthLimitReported = true;
  };
  // False at first, so the test also fails if the step of b.cvx never runs.
  bool seenFresh = false;
  r.script[u"b.cvx"] = [&seenFresh](const cgen::inputSourceFile_interface&) {
    const calculate::evaluatorContext& c = calculate::context();
    seenFresh = c.reportSwitch && c.depth == 0 && !c.depthLimitReported;
  };
  EXPECT_EQ(r.run(u"/NOLISTING a.cvx b.cvx"), 0u);
  EXPECT_TRUE(seenFresh);
  // Gives tests that follow in this process a fresh context, whatever the steps left behind.
  calculate::resetEvaluatorContext();
}

TEST(RunOutputs, CsvStatisticsAreAppendedAsNineFieldLines) {
  parseRun r;
  EXPECT_EQ(r.run(u"/L:STAT- /NOLISTING /DIAG:CSVTIME a.cvx b.cvx"), 0u);
  std::string first = scratchRun::read("cvxc.statistics");
  // Without this an empty file would pass the byte-order mark check below.
  ASSERT_GE(first.size(), 2u);
  EXPECT_NE(first.substr(0, 2), "\xFF\xFE") << "no byte-order mark";
  std::vector<std::string> lines = crlfLines(fromUtf16(first));
  // compile1Source, P01..P16 (P14 included), P17.
  ASSERT_EQ(lines.size(), 18u);
  // The nine fields are the source, the time, the line total, the name of the part, a count and
  // four decimal numbers; m[1] and m[2] are the name and the count. Both checked lines name b.cvx,
  // the last file, and the total of 4 is two lines for each file.
  const std::regex field(R"(b\.cvx;[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3};4;)"
                         R"(([^;]+);([0-9]+);[0-9.]+;[0-9.]+;[0-9.]+;[0-9.]+)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, field)) << lines[0];
  EXPECT_EQ(m[1], "compile1Source");
  EXPECT_EQ(m[2], "2");
  ASSERT_TRUE(std::regex_match(lines[1], m, field)) << lines[1];
  EXPECT_EQ(m[1], "P01: Syntax Tree");
  EXPECT_EQ(m[2], "2"); // phase 1 runs in the first of the two runs over a unit
  // A second run appends.
  messageMgr::reset();
  EXPECT_EQ(r.run(u"/L:STAT- /NOLISTING /DIAG:CSVTIME a.cvx"), 0u);
  std::string both = scratchRun::read("cvxc.statistics");
  EXPECT_EQ(both.substr(0, first.size()), first);
  // 18 lines from each run; the prefix check above shows that the first run's were left as they
  // were.
  EXPECT_EQ(crlfLines(fromUtf16(both)).size(), 36u);
}

TEST(RunOutputs, TheMemoryProfileDefinesTheCompilersContextsAndMarksEveryPhase) {
  parseRun r;
  EXPECT_EQ(r.run(u"/NOLISTING /DIAG:MEMORY /SYNTAX a.cvx"), 0u);
  std::string bytes = scratchRun::read("cvxc.cvxmp");
  std::vector<std::uint32_t> words;
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
    std::uint32_t w = 0;
    // Words are little-endian, so the loop starts at the highest byte: 01 00 FF 00 becomes
    // 0x00FF0001.
    for (int k = 3; k >= 0; --k) w = w << 8 | static_cast<unsigned char>(bytes[i + k]);
    words.push_back(w);
  }
  ASSERT_GE(words.size(), 2u);
  EXPECT_EQ(words[0], 0x00FF0001u);
  EXPECT_EQ(words[1], 6u);
  // Walk the records: context definitions by id, bookmarks by text.
  std::vector<std::uint32_t> definitions;
  std::vector<std::u16string> bookmarks;
  for (std::size_t at = 2; at < words.size();) {
    // A record's first word holds the type in the high half and the number of words after it in
    // the low half, so records of other types can be stepped over unread.
    std::uint32_t type = words[at] >> 16, count = words[at] & 0xFFFF;
    // Checked before the words are read, since a wrong count would index past the end.
    ASSERT_LE(at + 1 + count, words.size());
    if (type == 4) definitions.push_back(words[at + 1]);
    if (type == 3) {
      // Two UTF-16 units to a word, low half first; a zero unit, as left over by a text of odd
      // length, is dropped.
      std::u16string text;
      for (std::size_t k = at + 1; k <= at + count; ++k)
        for (std::uint32_t unit : {words[k] & 0xFFFF, words[k] >> 16})
          if (unit) text += static_cast<char16_t>(unit);
      bookmarks.push_back(text);
    }
    at += 1 + count;
  }
  ASSERT_EQ(definitions.size(), 27u);
  EXPECT_EQ(std::vector<std::uint32_t>(definitions.end() - 5, definitions.end()),
            (std::vector<std::uint32_t>{77, 78, 79, 80, 81}));
  // With /SYNTAX only phases 1, 2 and 17 are marked, in the order they appear in the file.
  EXPECT_EQ(bookmarks, (std::vector<std::u16string>{u"P01: Syntax Tree", u"P02: Syntax Tree Check",
                                                    u"P17: Browse Info Generation"}));
}

} // namespace
} // namespace cvx::compiler
