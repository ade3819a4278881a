// The first program: a goal unit whose goal calls the kernel's stdcall SetApplicationExitCode with
// 5, written by the phase and read back with the mingw-w64 objdump (the goal defined in .text, the
// kernel's name undefined and relocated from .text, the empty dictionaries). With
// CVX_GENERATION_OUTPUT set, the object is also left there as exit5.obj, which the i386 tree's
// program test links and runs.
#include "eTreeTestSupport.h"
#include "generationFixture.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
constexpr char16_t setExitName[] = u"?SetApplicationExitCode@Kernel@CVX@@YGXI@Z";

class firstProgram : public eTree::testing::entityTest {
protected:
  void TearDown() override {
    generation::cleanup();
    entityTest::TearDown();
  }
  generationFixture f{eTree::fileRegion()};
};

TEST_F(firstProgram, aGoalSettingTheExitCodeIsWrittenAsACoffObject) {
  generationFixture::startRun(u"/DEBUG:LINENO exit5.cvx");
  const eTypeExpression* unsignedType = f.integral(u"unsigned", 32, false);
  const eMemberDeclaration* setExit =
      f.predicateOf(u"set", f.arrow({{unsignedType}}, cc::cc_stdcall), setExitName);
  f.beginClauseOf(f.predicateOf(u"goal", f.arrow({}, cc::cc_c), u"_RAVAVE_Goal"), 2);
  const eClause* goal = f.clauseOf({}, f.callOf(setExit, {f.constant(5, unsignedType)}, 2));

  const char* keep = std::getenv("CVX_GENERATION_OUTPUT");
  std::filesystem::path directory =
      keep ? std::filesystem::path(keep)
           : std::filesystem::temp_directory_path() / ("cvxFirst" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  std::string object = (directory / "exit5.obj").string();
  ASSERT_TRUE(generateUnit(object, {goal}, f.scope(), true));

  std::string symbols = commandOutput("i686-w64-mingw32-objdump -t " + object + " 2>&1");
  // Defined in .text with type 0x20 (a function); the kernel's name undefined.
  std::size_t textSymbol = symbols.find(" .text\n");
  ASSERT_NE(textSymbol, std::string::npos) << symbols;
  std::string textSection = symbols.substr(symbols.rfind("(sec ", textSymbol), 8);
  EXPECT_NE(symbols.find(textSection + "(fl 0x00)(ty   20)(scl   2) (nx 1) 0x00000000 _RAVAVE_Goal"),
            std::string::npos)
      << textSection << "\n"
      << symbols;
  EXPECT_NE(symbols.find("(sec  0)(fl 0x00)(ty    0)(scl   2) (nx 0) 0x00000000 "
                         "?SetApplicationExitCode@Kernel@CVX@@YGXI@Z"),
            std::string::npos)
      << symbols;
  EXPECT_NE(symbols.find(" _CVXStartOfDictionary"), std::string::npos) << symbols;
  std::string relocations = commandOutput("i686-w64-mingw32-objdump -r -j .text " + object + " 2>&1");
  EXPECT_NE(relocations.find("DISP32            ?SetApplicationExitCode@Kernel@CVX@@YGXI@Z"),
            std::string::npos)
      << relocations;
  // push 5; call the kernel; ret.
  std::string code = commandOutput("i686-w64-mingw32-objdump -d -j .text " + object + " 2>&1");
  EXPECT_NE(code.find("push   $0x5"), std::string::npos) << code;
  EXPECT_NE(code.find("call"), std::string::npos) << code;
  std::string dictionary =
      commandOutput("i686-w64-mingw32-objdump -s -j 'CVXini$A' -j 'CVXini$E' " + object + " 2>&1");
  EXPECT_NE(dictionary.find(" 0000 00000000 feffffff"), std::string::npos) << dictionary;
  EXPECT_NE(dictionary.find(" 0000 08000000"), std::string::npos) << dictionary;
  if (!keep) std::filesystem::remove_all(directory);
}

} // namespace
} // namespace cvx::compiler::Generation::testing
