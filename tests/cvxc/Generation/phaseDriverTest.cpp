// The phase driver's outcomes: an object directory "nul" writes nothing and says nothing; an
// object file that cannot be written is error c025 and the next file still compiles; an error
// recorded earlier writes no object; more than 65535 line numbers in a section is fatal error c750
// and leaves no object file, not even an earlier one; an exception escaping a clause names it.
#include "cvxc/Generation/generationError.h"
#include "eTreeTestSupport.h"
#include "generationFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;

// Every test works in a scratch directory of its own, made in SetUp and removed in TearDown, so a
// check that a file is missing says something about this test alone. The fixture f builds the
// clauses by hand; generateTo then hands them to generateUnit.
class phaseDriverTest : public eTree::testing::entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    directory = scratchDirectory("cvxDriver");
  }
  // The reverse of SetUp: the generator is cleaned up first, then the directory goes, and the base
  // fixture is torn down last.
  void TearDown() override {
    generation::cleanup();
    std::filesystem::remove_all(directory);
    entityTest::TearDown();
  }
  // A stdcall predicate without parameters whose body only succeeds. The name serves as link name
  // too, so two clauses in one test need different names.
  const eClause* simpleClause(std::u16string_view name) {
    f.beginClauseOf(f.predicateOf(name, f.arrow({}, cc::cc_stdcall), name), 20);
    return f.clauseOf({}, f.succeed());
  }
  bool generateTo(const std::filesystem::path& file, std::initializer_list<const eClause*> clauses) {
    return generateUnit(file.string(), clauses, f.scope());
  }
  std::string messages() { return recordedMessageTexts(); }

  generationFixture f{eTree::fileRegion()};
  std::filesystem::path directory;
};

TEST_F(phaseDriverTest, aNulObjectDirectoryWritesNothingAndSaysNothing) {
  // Two spellings of the name show that letter case does not matter.
  for (const char16_t* commandLine : {u"/OBJECTDIR:nul t.cvx", u"/OBJECTDIR:NuL t.cvx"}) {
    generationFixture::startRun(commandLine);
    // The result is false although no error is recorded, so false alone means "no object written",
    // not "failed".
    EXPECT_FALSE(generateTo(directory / "t.obj", {simpleClause(u"_p")}));
    EXPECT_FALSE(std::filesystem::exists(directory / "t.obj"));
    EXPECT_EQ(messages(), "");
  }
}

TEST_F(phaseDriverTest, anUnwritableObjectIsErrorC025AndTheNextFileCompiles) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  // The subdirectory "missing" is never created, so the object file cannot be opened.
  std::filesystem::path unwritable = directory / "missing" / "t.obj";
  EXPECT_FALSE(generateTo(unwritable, {simpleClause(u"_p")}));
  std::string text = messages();
  // The comparison stops before the system's own text, which differs between platforms.
  EXPECT_NE(text.find("Error during the file operation. File name: '" + unwritable.string() +
                      "'. Operation: 'writeObjFile'. System message: "),
            std::string::npos)
      << text;
  // A second startRun stands for the next source file. The error of the first must not carry over,
  // or this unit would write no object either.
  generationFixture::startRun(u"/DEBUG:OFF u.cvx");
  EXPECT_TRUE(generateTo(directory / "u.obj", {simpleClause(u"_q")})) << messages();
  EXPECT_TRUE(std::filesystem::exists(directory / "u.obj"));
}

TEST_F(phaseDriverTest, anErrorRecordedEarlierWritesNoObject) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  // Recorded after startRun, so the error belongs to the run in which generateTo is called.
  messageMgr::errorAndContinue(f.at(3), message::notimplemented(u"an earlier phase's error"));
  EXPECT_FALSE(generateTo(directory / "t.obj", {simpleClause(u"_p")}));
  EXPECT_FALSE(std::filesystem::exists(directory / "t.obj"));
}

TEST_F(phaseDriverTest, tooManyLineNumbersAreFatalAndLeaveNoObject) {
  generationFixture::startRun(u"/DEBUG:LINENO t.cvx");
  std::filesystem::path object = directory / "t.obj";
  // An older object is put there first; without it the check below would pass even if nothing were
  // ever deleted.
  std::ofstream(object) << "an object of an earlier run";
  const eMemberDeclaration* callee = f.predicateOf(u"_callee", f.arrow({}, cc::cc_stdcall), u"_callee@0");
  f.beginClauseOf(f.predicateOf(u"_many", f.arrow({}, cc::cc_stdcall), u"_many@0"), 1);
  const eTerm* body = f.succeed();
  for (std::uint32_t line = 70000; line >= 1; --line) body = f.conj(f.callOf(callee, {}, line), body);
  EXPECT_FALSE(generateTo(object, {f.clauseOf({}, body)}));
  EXPECT_NE(messages().find("The total number of line numbers (70000) exceeds the limit 65535"),
            std::string::npos)
      << messages();
  EXPECT_FALSE(messageMgr::toBeContinue());
  EXPECT_FALSE(std::filesystem::exists(object));
  // Looks for files under any other name too, such as a partly written object.
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    ADD_FAILURE() << "left behind: " << entry.path();
}

TEST_F(phaseDriverTest, anExceptionInAClauseNamesTheClause) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  // A clause without a member declaration: the tree is broken.
  f.beginClause(20);
  const eClause* broken = f.clause(u"lost", {}, nullptr, f.succeed());
  try {
    // The result is not looked at: the call has to leave by the exception, and the next line is
    // reached only if it returned.
    generateTo(directory / "t.obj", {broken});
    ADD_FAILURE() << "no exception";
  } catch (const clauseGenerationException& e) {
    EXPECT_NE(std::string(e.what()).find("generate_eClauseFamily_trapped: "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("lost"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(directory / "t.obj"));
}

} // namespace
} // namespace cvx::compiler::Generation::testing
