// A goal unit that also carries run-time data for the run time to register at start-up: two
// interface descriptors, the descriptor of a class without objects, a symbol and the full debug
// information's unit description, framed by the goal unit's dictionaries. The goal sets exit code
// 7. With CVX_GENERATION_OUTPUT set, the object is left there as scopes7.obj, which the i386
// tree's program test links and runs: the run time walks the dictionaries (refusing a scope
// descriptor of an unknown kind) before the goal runs.
#include "eTreeTestSupport.h"
#include "generationFixture.h"
#include "withScopesSeam.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
constexpr char16_t setExitName[] = u"?SetApplicationExitCode@Kernel@CVX@@YGXI@Z";

class scopesProgram : public eTree::testing::entityTest {
protected:
  void TearDown() override {
    installRunTimeData(nullptr);
    generation::cleanup();
    entityTest::TearDown();
  }
  const eScopeExpr* expr(std::u16string_view name, std::uint32_t line) {
    return mk_eScopeExpr(eScopeInfo::_new(f.at(line, 7)), {}, mkName(name), {});
  }
  generationFixture f{eTree::fileRegion()};
};

TEST_F(scopesProgram, aGoalUnitWithScopeDescriptorsIsWrittenAsACoffObject) {
  generationFixture::startRun(u"/DEBUG:FULL scopes7.cvx");
  compilerState::mainSourceName(u"scopes7.cvx");
  regionGuard guard(eTree::runRegion());
  auto* first = eTree::eInterfaceDefinitionScope::_new(expr(u"first", 3), f.at(4));
  auto* second = eTree::eInterfaceDefinitionScope::_new(expr(u"second", 5), f.at(6));
  auto* declaration =
      eTree::eClassDeclarationScope::_new(expr(u"util", 7), mkScopeExprOpt::noscope(), f.at(8));
  auto* implementation = eTree::eClassImplementationScope::_new(expr(u"util", 9), f.at(10));
  implementation->setClassDeclaration(declaration);
  withScopes seam({first, second}, {implementation});
  installRunTimeData(&seam);

  const eTypeExpression* unsignedType = f.integral(u"unsigned", 32, false);
  const eMemberDeclaration* setExit =
      f.predicateOf(u"set", f.arrow({{unsignedType}}, cc::cc_stdcall), setExitName);
  f.beginClauseOf(f.predicateOf(u"goal", f.arrow({}, cc::cc_c), u"_RAVAVE_Goal"), 2);
  const eClause* goal = f.clauseOf({}, f.callOf(setExit, {f.constant(7, unsignedType)}, 2));

  const char* keep = std::getenv("CVX_GENERATION_OUTPUT");
  std::filesystem::path directory = keep ? std::filesystem::path(keep) : scratchDirectory("cvxScopesProgram");
  std::filesystem::create_directories(directory);
  std::string object = (directory / "scopes7.obj").string();
  ASSERT_TRUE(generateUnit(object, {goal}, f.scope(), true)) << recordedMessageTexts();

  std::string relocations =
      commandOutput("i686-w64-mingw32-objdump -r -j 'CVXini$C' -j 'CVXsym$C' " + object);
  for (const char* entry :
       {"00000000 dir32             interface$first", "00000004 dir32             interface$second",
        "00000008 dir32             class$util", "00000000 dir32             $$sym$"})
    EXPECT_NE(relocations.find(entry), std::string::npos) << entry << "\n" << relocations;
  std::string headers = commandOutput("i686-w64-mingw32-objdump -h " + object);
  for (const char* section : {"CVXtpl$A", "CVXtpl$E", "CVXDBG", "CVXClass", "CVXInter"})
    EXPECT_NE(headers.find(section), std::string::npos) << section << "\n" << headers;
  if (!keep) std::filesystem::remove_all(directory);
}

} // namespace
} // namespace cvx::compiler::Generation::testing
