// The walker bases over the clauses of the syntax corpus, in-process through the real driver:
// every clause family of the implementations as phase 3 made them is rewritten by the identity
// rewriter, then by the identity flattener, then by the identity parametrized rewriter. After
// each walk the printed unit and implementations are byte-identical to what they were, and every
// clause dumps as before, so the new nodes carry the very same information objects.
#include "../compiler/scratchRun.h"
#include "cvxc/PrettyPrint/eTreePP.h"
#include "cvxc/PrettyPrint/stringOutput.h"
#include "cvxc/PrettyPrint/unitPrint.h"
#include "cvxc/compiler/compilationUnit.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTermWalkers/eTermFlattenerSupport.h"
#include "cvxc/eTree/eTermWalkers/eTermRewriterSupport.h"
#include "cvxc/eTree/eTermWalkers/parametrizedRewriterSupport.h"
#include "cvxc/eTree/eTreeDump.h"
#include "cvxc/eTree/eTreeMake.h"
#include "platform/textEncoding.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace cvx::compiler {
namespace {

namespace fs = std::filesystem;
using eTree::eClause;
using eTree::eClauseFamily;
using eTree::eList;
using eTree::eTerm;

// One walk over the parts of a clause: the head's arguments as a term list, the result and the
// body each as a term.
struct clauseWalk {
  const char* name;
  std::function<eList<eTerm>(eList<eTerm>)> arguments;
  std::function<const eTerm*(const eTerm*)> term;
};

// New pass objects for each use: a pass may remember what it rewrote (term references) for its
// own lifetime, which must not span two source files.
std::vector<clauseWalk> identityWalks() {
  std::shared_ptr<eTree::eTermRewriter> rewriter = eTree::eTermRewriterSupport::_new();
  std::shared_ptr<eTree::eTermFlattener> flattener = eTree::eTermFlattenerSupport::_new();
  std::shared_ptr<eTree::parametrizedRewriter> parametrized = eTree::parametrizedRewriterSupport::_new();
  auto parameter = std::make_shared<eTree::dummyPhaseParameter>();
  return {
      {"rewriter", [rewriter](eList<eTerm> terms) { return rewriter->_visit_eTerm_list(terms); },
       [rewriter](const eTerm* term) { return rewriter->_visit_eTerm(term); }},
      // The flattener's boundary form: each part flattened on its own, its pre-terms (none for an
      // identity walk) put in front of it.
      {"flattener",
       [flattener](eList<eTerm> terms) {
         std::vector<const eTerm*> flattened;
         for (const eTerm* term : terms) flattened.push_back(flattener->_visit_eTerm(term));
         return eTree::mkList<eTerm>(std::span<const eTerm* const>(flattened));
       },
       [flattener](const eTerm* term) { return flattener->_visit_eTerm(term); }},
      {"parametrized rewriter",
       [parametrized, parameter](eList<eTerm> terms) {
         return parametrized->_visit_eTerm_list(terms, *parameter);
       },
       [parametrized, parameter](const eTerm* term) { return parametrized->_visit_eTerm(term, *parameter); }},
  };
}

struct walkRecord {
  const char* walk;
  std::vector<std::string> differences; // "<walk> <clause>: the dump differs"
  int clauses = 0;
};

struct walkContext {
  const clauseWalk* walk;
  walkRecord* record;
};

eClauseFamily walkFamily(void* context, eClauseFamily family) {
  const clauseWalk& walk = *static_cast<walkContext*>(context)->walk;
  walkRecord& record = *static_cast<walkContext*>(context)->record;
  std::vector<const eClause*> walked;
  for (const eClause* clause : family) {
    const std::u16string before = eTree::dumpNode(clause);
    const eClause* rewritten =
        eTree::mk_eClause(clause->info, clause->name, walk.arguments(clause->arguments),
                          walk.term(clause->result), walk.term(clause->body));
    ++record.clauses;
    if (eTree::dumpNode(rewritten) != before)
      record.differences.push_back(std::string(walk.name) + " " +
                                   platform::utf16ToUtf8(clause->name->name.text) + ": the dump differs");
    walked.push_back(rewritten);
  }
  return eTree::mkList<eClause>(std::span<const eClause* const>(walked));
}

// The unit as the log prints it (when given), then each implementation on its own: those of a file
// that stopped after phase 3 are still set aside from the unit.
std::u16string printed(eTree::eCompilationUnit* unit,
                       const std::vector<eTree::eClassImplementation*>& implementations) {
  PrettyPrint::stringOutput out;
  if (unit) PrettyPrint::printUnit(*unit, UnitPrint::full, out);
  PrettyPrint::eTreePP printer(out);
  for (eTree::eClassImplementation* implementation : implementations)
    printer.pp_eClassImplementation(*implementation);
  return out.take();
}

// The compiler's own seams, with the walks run over the implementations as phase 3 made them: when
// the implementations run reaches phase 4, or, for a file that stopped after phase 3, at its end.
class walkingSeams final : public PhaseSeams {
public:
  struct outcome {
    std::u16string printedBefore;
    std::vector<std::u16string> printedAfter; // one per walk
    std::vector<walkRecord> records;
  };
  std::vector<outcome> runs;

  void semanticAnalyser(CompilationUnit* unit, bool implementationsRun) override {
    real().semanticAnalyser(unit, implementationsRun);
    if (!implementationsRun || !unit) return;
    auto* semantic = static_cast<eTree::eCompilationUnit*>(unit);
    std::vector<eTree::eClassImplementation*> implementations;
    semantic->_getClassImplementation_nd(
        [&](eTree::eClassImplementation* i) { return implementations.push_back(i), true; });
    walk(semantic, implementations);
  }
  // The end of the source file: the implementations of a file that stopped after phase 3.
  void cleanupConditionalBlocks() override {
    if (runs.empty() && unit_) {
      std::vector<eTree::eClassImplementation*> implementations;
      unit_->_getDelayedClassImplementation_nd(
          [&](eTree::eClassImplementation* i) { return implementations.push_back(i), true; });
      walk(nullptr, implementations);
    }
    real().cleanupConditionalBlocks();
  }
  CompilationUnit* createAndTranslate(SyntaxTree* tree) override {
    CompilationUnit* unit = real().createAndTranslate(tree);
    unit_ = static_cast<eTree::eCompilationUnit*>(unit);
    return unit;
  }

  void resetFileRoutines() override { real().resetFileRoutines(); }
  void refreshCompiledFileList() override { real().refreshCompiledFileList(); }
  void storeRecycleData(CompilationUnit* u, bool ok) override { real().storeRecycleData(u, ok); }
  bool hasWaitingFiles() override { return real().hasWaitingFiles(); }
  std::optional<std::pair<std::u16string, std::u16string>> tryGetNextFile() override {
    return real().tryGetNextFile();
  }
  std::u16string originalFileName(const std::u16string& fullName) override {
    return real().originalFileName(fullName);
  }
  bool claimOutputFileNames() override { return real().claimOutputFileNames(); }
  std::uint64_t fileTimeStamp(const std::u16string& fileName) override {
    return real().fileTimeStamp(fileName);
  }
  SyntaxTree* parse(const cgen::inputSourceFile_interface& source, std::u16string text) override {
    return real().parse(source, std::move(text));
  }
  bool maybeHasScopeDeclaration(SyntaxTree* tree) override { return real().maybeHasScopeDeclaration(tree); }
  SyntaxTree* withoutUnits(SyntaxTree* tree) override { return real().withoutUnits(tree); }
  void checkSyntaxTree(SyntaxTree* tree) override { real().checkSyntaxTree(tree); }
  void translateOnRecycling(SyntaxTree* tree, CompilationUnit* u) override {
    real().translateOnRecycling(tree, u);
  }
  void translateAddition(SyntaxTree* tree, CompilationUnit* u) override { real().translateAddition(tree, u); }
  bool translateOneConditionalBlock(CompilationUnit* u) override {
    return real().translateOneConditionalBlock(u);
  }
  void finishCompile1Source(CompilationUnit* u) override { real().finishCompile1Source(u); }
  void cleanupTermTools() override { real().cleanupTermTools(); }
  void actualizeImplementationsTable(CompilationUnit* u) override { real().actualizeImplementationsTable(u); }
  bool visibleErroneousScopesArePresent(CompilationUnit* u) override {
    return real().visibleErroneousScopesArePresent(u);
  }
  void printSyntaxTree(SyntaxTree* tree, platform::textOutput& log) override {
    real().printSyntaxTree(tree, log);
  }
  void printUnit(CompilationUnit* u, UnitPrint kind, platform::textOutput& log) override {
    real().printUnit(u, kind, log);
  }
  std::uint32_t totalLines() override { return real().totalLines(); }

private:
  static PhaseSeams& real() { return compilerSeams(); }
  eTree::eCompilationUnit* unit_ = nullptr;
  void walk(eTree::eCompilationUnit* unit, const std::vector<eTree::eClassImplementation*>& implementations) {
    eTree::regionGuard guard(eTree::fileRegion());
    outcome o;
    o.printedBefore = printed(unit, implementations);
    const std::vector<clauseWalk> walks = identityWalks();
    o.records.reserve(walks.size());
    for (const clauseWalk& walk : walks) {
      o.records.push_back({walk.name, {}, 0});
      walkContext context{&walk, &o.records.back()};
      for (eTree::eClassImplementation* implementation : implementations)
        implementation->rewriteClauseFamily(walkFamily, &context);
      o.printedAfter.push_back(printed(unit, implementations));
    }
    runs.push_back(std::move(o));
  }
};

TEST(CorpusWalkers, IdentityWalksLeaveEveryCorpusClauseAndThePrintedUnitAsTheyWere) {
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(CVX_SYNTAX_CORPUS))
    if (entry.path().extension() == ".cvx") sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  int clauses = 0;
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.filename().string());
    walkingSeams seams;
    scratchRun run(seams);
    fs::copy(source.parent_path(), fs::current_path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Each source is a run of its own: the built-in scopes start anew, as in a new process.
    eTree::builtIn::embeddedScopesBuilder::_class_facts_initializer();
    run.run(u"/NOLISTING " + platform::utf8ToUtf16(source.filename().string()));
    EXPECT_EQ(seams.runs.size(), 1u);
    for (const walkingSeams::outcome& o : seams.runs) {
      for (std::size_t w = 0; w < o.records.size(); ++w) {
        SCOPED_TRACE(o.records[w].walk);
        EXPECT_EQ(platform::utf16ToUtf8(o.printedAfter[w]), platform::utf16ToUtf8(o.printedBefore));
        EXPECT_EQ(o.records[w].differences, std::vector<std::string>{});
        clauses += o.records[w].clauses;
      }
    }
  }
  // A run that walked no clause would prove nothing.
  EXPECT_GT(clauses, 0);
  eTree::builtIn::embeddedScopesBuilder::_class_facts_initializer();
}

} // namespace
} // namespace cvx::compiler
