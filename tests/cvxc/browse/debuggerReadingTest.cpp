// The debugger support reading what cvxc writes: the variable records of a compiled fixture are
// read from its scope files, turned into the debugger's records as the environment hands them on,
// and the debugger locates each variable in a frame laid out as the generated code lays it out.
#include "cvxc/browseInfoSerialize/browseRecord/browseRecordCodec.h"
#include "cvxc/recordStreaming/recordStreamReader.h"
#include "cvxdebug/core/variableAccess.h"
#include "debuggerTerms.h"
#include "fakeBrowse.h"
#include "fakeDebugHost.h"
#include "platform/textFile.h"
#include "typeFixture.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace cvx::browseTesting {
namespace {

using namespace debug;
using namespace debug::testing;

// The variable records of each clause of a scope file, by clause name (the first clause of a name).
std::map<std::u16string, std::vector<brw::variableInfo>>
variablesByClause(const std::filesystem::path& file) {
  compiler::recordStreaming::recordStreamReader reader(platform::readWholeFile(file.string()));
  reader.readVersion();
  std::map<std::u16string, std::vector<brw::variableInfo>> clauses;
  std::vector<brw::variableInfo>* current = nullptr;
  for (int kind = reader.readKind(); kind >= 16 && kind <= 40; kind = reader.readKind()) {
    brw::record value = brw::readValueRecord(reader, kind).first;
    if (auto* clause = std::get_if<brw::clauseInfoStart>(&value))
      current = clauses.count(clause->name) ? nullptr : &clauses[clause->name];
    else if (auto* variable = std::get_if<brw::variableInfo>(&value); variable && current)
      current->push_back(*variable);
  }
  return clauses;
}

struct debuggerReadingTest : ::testing::Test {
  static void SetUpTestSuite() {
    directory = std::filesystem::temp_directory_path() / ("cvxDebuggerReading" + std::to_string(::getpid()));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory / "out");
    std::filesystem::copy_file(CVX_BROWSE_FIXTURE, directory / "variables.cvx");
    const std::string command = "cd '" + directory.string() + "' && CVX_LOCK_DIR='" +
                                (directory / "locks").string() +
                                "' '" CVXC_PATH "' /DEBug:FULL /DEBUGDir:out variables.cvx > cvxc.log 2>&1";
    compiled = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(directory); }

  void SetUp() override {
    ASSERT_TRUE(compiled) << "cvxc failed, see " << (directory / "cvxc.log");
    types.loadModuleTypes(f.dictionary);
    thread.ip = f.b.words({0x90909090u}); // not the frame set-up: the frame base is the frame register
    thread.frame = f.b.allocate(64) + 32;
    thread.sp = thread.frame - 16;
    thread.lower = thread.sp - 0x100, thread.upper = thread.frame + 0x100;
  }

  // The debugger's record of the clause's variable, read from the scope file.
  variableInfo variable(const std::u16string& scopeFile, const std::u16string& clause,
                        const std::u16string& name) {
    std::filesystem::path file = directory / "out" / std::filesystem::path(scopeFile);
    const auto clauses = variablesByClause(file);
    const auto found = clauses.find(clause);
    if (found != clauses.end())
      for (const brw::variableInfo& record : found->second)
        if (record.name == name) return terms.variable(record);
    ADD_FAILURE() << "no record of the variable";
    return {};
  }

  static inline std::filesystem::path directory;
  static inline bool compiled = false;
  typeFixture f;
  fakeSession session{f.b.memory};
  typeMap types{session, session.memory};
  valueFormatter formatter{types, session};
  variableAccess access{types, formatter};
  fakeThread thread;
  fakeBrowse browse;
  debuggerTerms terms;
};

TEST_F(debuggerReadingTest, theDebuggerFindsEachVariableWhereTheGeneratedCodeKeepsIt) {
  // twice(X) = Y :- Z = X + X, Y = Z: X in the frame, Y through the result's address, Z in ecx.
  f.b.memory.place32(thread.frame - 4, 21);
  const std::uint32_t result = f.b.words({42});
  f.b.memory.place32(thread.frame - 8, result);
  thread.registers[4] = 42;
  struct {
    const char16_t* name;
    std::uint32_t valueWord;
  } const cases[] = {{u"X", thread.frame - 4}, {u"Y", result}};
  for (const auto& each : cases) {
    valueRecord value =
        access.variableValue(&thread, &browse, variable(u"calc_cvx.Scope", u"twice", each.name), 0);
    EXPECT_EQ(value.valueWord, each.valueWord) << std::string(each.name, each.name + 1);
  }
  EXPECT_EQ(access.variableValue(&thread, &browse, variable(u"calc_cvx.Scope", u"twice", u"X"), 0).display,
            u"21");
  EXPECT_EQ(access.variableValue(&thread, &browse, variable(u"calc_cvx.Scope", u"twice", u"Y"), 0).display,
            u"42");
  valueRecord z = access.variableValue(&thread, &browse, variable(u"calc_cvx.Scope", u"twice", u"Z"), 0);
  EXPECT_EQ(z.display, u"42") << "the file's register id is the thread context's";
}

TEST_F(debuggerReadingTest, aTypeParameterIsReadAsTheWayToItsTypeLibraryThroughThis) {
  const variableInfo self = variable(u"box_$1_cvx.Scope", u"pick", u"This");
  const variableInfo first = variable(u"box_$1_cvx.Scope", u"pick", u"First");
  ASSERT_NE(first.type, nullptr);
  EXPECT_EQ(first.type->how, typeExpression::typeLibrary);
  EXPECT_EQ(first.type->way.how, accessWay::registerBase);
  EXPECT_EQ(first.type->way.number, static_cast<std::int32_t>(frameBaseRegister));
  ASSERT_EQ(first.type->way.offsets.size(), 2u) << "THIS's slot, then the library's place in the object";
  EXPECT_EQ(self.way.how, accessWay::registerBase);
  ASSERT_EQ(self.way.offsets.size(), 1u);
  EXPECT_EQ(first.type->way.offsets[0], self.way.offsets[0]);
  ASSERT_NE(self.type, nullptr);
  EXPECT_EQ(self.type->how, typeExpression::typeApplication);
  ASSERT_EQ(self.type->arguments.size(), 1u);
  EXPECT_EQ(self.type->arguments[0]->how, typeExpression::typeLibrary);
}

} // namespace
} // namespace cvx::browseTesting
