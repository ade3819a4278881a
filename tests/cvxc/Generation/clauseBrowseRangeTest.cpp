// The clause record that phase 17 writes for a generated clause: its code range is the clause's
// function as the mingw-w64 objdump disassembles it from the object file, first byte to last.
#include "cvxc/browse/browseETreeClauses.h"
#include "cvxc/browse/browseETreeState.h"
#include "cvxc/browseInfoSerialize/browseRecord/browseRecordCodec.h"
#include "eTreeTestSupport.h"
#include "generationFixture.h"
#include "platform/paths.h"
#include "platform/textFile.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
namespace brw = browseInfoSerialize;

// Generates one clause into an object file, lets the browse code write its record, and compares
// the recorded code range with an independent reading of the same file by objdump. The order
// matters: generate, open a scope in the stream, flush the clause, close the scope, and only then
// read the scope file back. The stream is reached through global browse state, which TearDown
// clears.
class clauseBrowseRangeTest : public eTree::testing::entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    directory = scratchDirectory("cvxClauseBrowse");
    ::setenv("CVX_LOCK_DIR", (directory / "locks").c_str(), 1);
  }
  void TearDown() override {
    // The state still points to a stream that was a local of the test body and is already
    // destroyed, so the pointer is dropped before any other cleanup.
    browse::browseETree::state() = {};
    generation::cleanup();
    ::unsetenv("CVX_LOCK_DIR");
    std::filesystem::remove_all(directory);
    entityTest::TearDown();
  }

  // The first and last byte of the function's code in the object file, by the disassembly.
  std::pair<std::uint32_t, std::uint32_t> disassembledRange(const std::string& object,
                                                            const std::string& symbol) {
    // Error output is merged in, but such lines match neither pattern; if the symbol is not found,
    // the result is 0 and 0.
    std::istringstream lines(commandOutput("i686-w64-mingw32-objdump -d " + object + " 2>&1"));
    const std::regex start("^([0-9a-f]+) <" + symbol + ">:$");
    // The second group takes the code bytes, each as two hex digits and a space, and stops at the
    // padding or tab before the mnemonic.
    const std::regex instruction("^ *([0-9a-f]+):\t((?:[0-9a-f]{2} )+)");
    bool inside = false;
    std::uint32_t first = 0, last = 0;
    for (std::string line; std::getline(lines, line);) {
      std::smatch match;
      if (std::regex_match(line, match, start)) {
        inside = true;
        first = static_cast<std::uint32_t>(std::stoul(match[1], nullptr, 16));
      } else if (inside && line.find(">:") != std::string::npos) {
        // The header of the next function ends the one being measured.
        break;
      } else if (inside && std::regex_search(line, match, instruction)) {
        const auto address = static_cast<std::uint32_t>(std::stoul(match[1], nullptr, 16));
        // Three characters stand for one byte. An instruction at 0x10 with "8b 45 08 " has 9
        // characters, so 3 bytes, and last becomes 0x12. Each later line overwrites it, leaving
        // the end of the final instruction.
        last = address + static_cast<std::uint32_t>(match[2].length() / 3) - 1;
      }
    }
    return {first, last};
  }

  generationFixture f{eTree::fileRegion()};
  std::filesystem::path directory;
};

TEST_F(clauseBrowseRangeTest, theClauseRangeIsItsFunctionInTheObjectFile) {
  generationFixture::startRun(u"/DEBUG:FULL t.cvx");
  const eTypeExpression* word = f.integral(u"word32", 32, false);
  const eMemberDeclaration* setExit = f.predicateOf(u"setExit", f.arrow({{word}}, cc::cc_stdcall),
                                                    u"?SetApplicationExitCode@Kernel@CVX@@YGXI@Z");
  // The predicate is called run but its symbol is runIt: the record is checked by the first name,
  // the disassembly is searched by the second.
  f.beginClauseOf(f.predicateOf(u"run", f.arrow({{word}}, cc::cc_ravave), u"runIt"), 20);
  const eTerm* head = f.argument(0);
  const eClause* clause = f.clauseOf({head}, f.callOf(setExit, {head}, 12));
  const std::string object = (directory / "t.obj").string();
  ASSERT_TRUE(generateUnit(object, {clause}, f.scope())) << recordedMessageTexts();

  const std::u16string debugDirectory = platform::compilerPath(directory.string());
  browse::browseStream stream(
      std::make_unique<recordStreaming::recordMemorySink>(), debugDirectory,
      [](const std::u16string&) { return std::uint64_t{7}; }, 9);
  stream.file_Start(u"t.cvx");
  brw::startAnswer scope = stream._scopeStart(u"run", {}, 2, {});
  ASSERT_EQ(scope.trace, 0u);
  // flush_clause takes no stream argument, so the stream has to be installed here first.
  browse::browseETree::state().stream = &stream;
  browse::browseETree::flush_clause(clause);
  // Closes the scope opened above, before its file is read from disk.
  ASSERT_EQ(stream._nestedEndStdCall(scope.recordId), 0u);

  recordStreaming::recordStreamReader reader(platform::readWholeFile((directory / "run_cvx.Scope").string()));
  reader.readVersion();
  std::optional<brw::clauseInfoStart> record;
  // The clause record need not come first, so other records are skipped; the limit of eight keeps
  // a missing one from reading on without end.
  for (int records = 0; !record && records < 8; ++records) {
    brw::record value = brw::readValueRecord(reader, reader.readKind()).first;
    if (auto* found = std::get_if<brw::clauseInfoStart>(&value)) record = *found;
  }
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, u"run");
  const auto [first, last] = disassembledRange(object, "runIt");
  EXPECT_EQ(record->code.first, first);
  EXPECT_EQ(record->code.last, last);
  // Rules out an empty match, where equal zeros on both sides would satisfy the two checks above.
  EXPECT_GT(record->code.last, record->code.first);
}

} // namespace
} // namespace cvx::compiler::Generation::testing
