// Clause generation through the whole phase, read back from the listing in the diagnostic log and
// from the object file with the mingw-w64 objdump: the end of a clause for every continued mode
// (scripted schemas stand for the code schemas), the end mark for the debugger, used states, the
// listing's format, the call stand-in's instructions, and the end of the run at a term no schema takes.
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/codeSchemaSeam.h"
#include "cvxc/Support/log/log.h"
#include "eTreeTestSupport.h"
#include "generationFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
using mode = basicTypes::predicateMode;
using cm = basicTypes::continuedMode;

class stringOutput final : public platform::textOutput {
public:
  explicit stringOutput(std::u16string& text) : text_(text) {}
  void write(std::u16string_view text) override { text_ += text; }

private:
  std::u16string& text_;
};

// A body that ends in the scripted continued mode; optionally with a local subroutine, which it
// emits as an avoidstackoptimization instruction.
class scriptedSchema final : public codeSchemaSeam {
public:
  cm ending = cm::cm_continued;
  bool localSubroutine = false;
  clauseReturnKind _code_ClauseBody(const eClause*, const genTools::calledTypeProperties&, std::uint32_t,
                                    eClassImplementation*) override {
    if (ending == cm::cm_failurecall) virType::code_Fail();
    return clauseReturnKind::ofContinuedMode(ending);
  }
  bool areLocalSubroutinePresent() override { return localSubroutine; }
  void code_LocalSubroutineAll() override {
    if (localSubroutine) cgen::VI_Code_AvoidStackOptimization();
  }
  void reset() override {}
  void clear() override {}
};

class clauseGenerationTest : public eTree::testing::entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    directory = scratchDirectory("cvxGeneration");
    log::resetForTesting();
  }
  void TearDown() override {
    installCodeSchemas(nullptr);
    generation::cleanup();
    log::resetForTesting();
    std::filesystem::remove_all(directory);
    entityTest::TearDown();
  }
  std::string objectPath(const char* name = "t.obj") { return (directory / name).string(); }
  // Generates the clauses with the log on; the listing's instruction names, one per line.
  std::vector<std::string> listedInstructions(std::initializer_list<const eClause*> clauses) {
    listing.clear();
    log::on(std::make_unique<stringOutput>(listing));
    generateUnit(objectPath(), clauses, f.scope());
    log::off();
    std::vector<std::string> names;
    std::istringstream lines(narrow(listing));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("\t===> ", 0) == 0) names.push_back(line.substr(6, line.find_first_of("(\t", 6) - 6));
    return names;
  }
  std::string objdump(const std::string& options) {
    return commandOutput("i686-w64-mingw32-objdump " + options + " " + objectPath() + " 2>&1");
  }
  std::string recordedMessages() { return recordedMessageTexts(); }

  generationFixture f{eTree::fileRegion()};
  std::filesystem::path directory;
  std::u16string listing;
};

TEST_F(clauseGenerationTest, theClauseEndsAsItsBodyContinues) {
  struct row {
    const char* what;
    cm ending;
    mode predicateMode;
    bool debugFull, localSubroutine;
    std::vector<std::string> tail; // the instructions after predentry
  } rows[] = {
      {"continued procedure", cm::cm_continued, mode::pm_procedure, false, false, {"return"}},
      {"continued determ", cm::cm_continued, mode::pm_determ, false, false, {"return"}},
      {"continued multi", cm::cm_continued, mode::pm_multi, false, false, {"jmpreturn"}},
      {"continued nondeterm", cm::cm_continued, mode::pm_nondeterm, false, false, {"jmpreturn"}},
      {"tail call", cm::cm_tailcall, mode::pm_procedure, false, false, {}},
      {"final call", cm::cm_finalcall, mode::pm_procedure, false, false, {}},
      {"final call keeping the frame", cm::cm_finalcallkeepframe, mode::pm_procedure, false, false, {}},
      {"erroneous call", cm::cm_erroneouscall, mode::pm_procedure, false, false, {}},
      {"failing call", cm::cm_failurecall, mode::pm_procedure, false, false, {"fail"}},
      // With full debug information a body that never returns ends in the end mark 0xCC, unless
      // local subroutines follow it.
      {"failing call, full debug",
       cm::cm_failurecall,
       mode::pm_procedure,
       true,
       false,
       {"fail", "programcounter", "machineinstruction", "programcounter"}},
      {"erroneous call, full debug",
       cm::cm_erroneouscall,
       mode::pm_procedure,
       true,
       false,
       {"programcounter", "machineinstruction", "programcounter"}},
      {"failing call, full debug, local subroutines",
       cm::cm_failurecall,
       mode::pm_procedure,
       true,
       true,
       {"fail", "programcounter", "avoidstackoptimization", "programcounter"}},
      {"tail call, full debug",
       cm::cm_tailcall,
       mode::pm_procedure,
       true,
       false,
       {"programcounter", "programcounter"}},
      {"continued, full debug",
       cm::cm_continued,
       mode::pm_procedure,
       true,
       false,
       {"programcounter", "return", "programcounter"}},
  };
  scriptedSchema schema;
  installCodeSchemas(&schema);
  for (const row& r : rows) {
    generationFixture::startRun(r.debugFull ? u"/DEBUG:FULL t.cvx" : u"/DEBUG:OFF t.cvx");
    schema.ending = r.ending;
    schema.localSubroutine = r.localSubroutine;
    f.beginClauseOf(f.predicateOf(u"p", f.arrow({}, cc::cc_ravave, false, nullptr, r.predicateMode)), 20);
    std::vector<std::string> names = listedInstructions({f.clauseOf({}, f.succeed())});
    auto entry = std::find(names.begin(), names.end(), "predentry");
    ASSERT_NE(entry, names.end()) << r.what << ": " << narrow(listing);
    EXPECT_EQ(std::vector<std::string>(entry + 1, names.end()), r.tail) << r.what;
    if (r.debugFull) {
      EXPECT_EQ(names.front(), "programcounter") << r.what;
    }
  }
}

TEST_F(clauseGenerationTest, theListingShowsTitleLinesAndOperands) {
  generationFixture::startRun(u"/DEBUG:LINENO t.cvx");
  const eTypeExpression* word = f.integral(u"word32", 32, false);
  const eMemberDeclaration* setExit = f.predicateOf(u"setExit", f.arrow({{word}}, cc::cc_stdcall),
                                                    u"?SetApplicationExitCode@Kernel@CVX@@YGXI@Z");
  f.beginClauseOf(f.predicateOf(u"run", f.arrow({{word}}, cc::cc_ravave)), 20);
  const eTerm* head = f.argument(0);
  listedInstructions({f.clauseOf({head}, f.callOf(setExit, {head}, 12))});
  std::string text = narrow(listing);
  EXPECT_NE(text.find("\n*** Virtual instructions for predicate (stack=0): "), std::string::npos) << text;
  // A stdcall callee: the argument read from its place with one use, the push, the call of the
  // named entity; lines end in the source line.
  EXPECT_NE(text.find("\t===> variable(uint32,@0)\tuint32\tstack(-4)\t'@0'\tUSE 1\n"), std::string::npos)
      << text;
  EXPECT_NE(
      text.find(
          "\t===> callruntime(\"?SetApplicationExitCode@Kernel@CVX@@YGXI@Z\",2)\t\"?SetApplicationExitCode@"
          "Kernel@CVX@@YGXI@Z\"\t(avoid save ESI, etc.)\t#12\n"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("\t===> return(true,false)\n"), std::string::npos) << text;
  // With the log off nothing is written.
  listing.clear();
  f.beginClauseOf(f.predicateOf(u"quiet", f.arrow({}, cc::cc_ravave)), 30);
  generateUnit(objectPath(), {f.clauseOf({}, f.succeed())}, f.scope());
  EXPECT_TRUE(listing.empty());
}

TEST_F(clauseGenerationTest, onlyUnusedMembersGetNoFunction) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  struct row {
    const char16_t* name;
    eMemberInfo::isUsedState state;
    bool present;
  } rows[] = {{u"usedOne", eMemberInfo::isUsedState::usedstate, true},
              {u"unknownOne", eMemberInfo::isUsedState::unknownstate, true},
              {u"unusedOne", eMemberInfo::isUsedState::unusedstate, false}};
  std::vector<const eClause*> clauses;
  for (const row& r : rows) {
    const eMemberDeclaration* member = f.predicateOf(r.name, f.arrow({}, cc::cc_stdcall), r.name);
    member->info->setUsed(r.state);
    f.beginClauseOf(member, 20);
    clauses.push_back(f.clauseOf({}, f.succeed()));
  }
  std::string path = objectPath();
  ASSERT_TRUE(
      generation::generateClauses(clauses, &f.scope(), false, std::u16string(path.begin(), path.end())))
      << recordedMessages();
  std::string symbols = objdump("-t");
  for (const row& r : rows) {
    std::string name = narrow(r.name);
    EXPECT_EQ(symbols.find(" " + name + "\n") != std::string::npos, r.present) << name << "\n" << symbols;
  }
}

TEST_F(clauseGenerationTest, termsWithoutASchemaEndTheRunAndNoObjectIsWritten) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  f.beginClauseOf(f.predicateOf(u"p", f.arrow({}, cc::cc_ravave)), 20);
  const eTerm* unfinished = nullptr;
  {
    regionGuard guard(eTree::fileRegion());
    // findAll of a template that is not a variable: normalisation never leaves one.
    unfinished = mkTerm::findalloperation(eTermInfo::_new(f.at(14)),
                                          f.constant(4, f.integral(u"int32", 32, true)), f.succeed());
  }
  // The internal error ends the phase with the clause named, as the phase driver reports it.
  EXPECT_ANY_THROW(generateUnit(objectPath(), {f.clauseOf({}, f.conj(f.succeed(), unfinished))}, f.scope()));
  EXPECT_NE(recordedMessages().find("Internal error: code_FindAll: The collected term is not a variable"),
            std::string::npos)
      << recordedMessages();
  EXPECT_FALSE(std::filesystem::exists(objectPath()));
}

} // namespace
} // namespace cvx::compiler::Generation::testing
