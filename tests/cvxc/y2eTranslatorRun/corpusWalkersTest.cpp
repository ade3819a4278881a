// The walker bases over the clauses of the syntax corpus, in-process through the real driver:
// every clause family of the implementations as phase 3 made them is rewritten by the identity
// rewriter, then by the identity flattener, then by the identity parametrized rewriter. After
// each walk the printed unit and implementations are byte-identical to what they were, and every
// clause dumps as before, so the new nodes carry the very same information objects.
#include "../compiler/scratchRun.h"
#include "cvxc/PrettyPrint/eTreePP.h"
#include "cvxc/PrettyPrint/stringOutput.h"
#include "cvxc/PrettyPrint/unitPrint.h"
#include "cvxc/Support/compiledFileList/compilationUnit.h"
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/compiler/phaseTable.h"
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

// The compiler's own passes, with the walks run over the implementations as phase 3 made them:
// when the implementations run reaches phase 4, or, for a file that stopped after phase 3, at the
// end of its phases.
class walkingPhases {
public:
  struct outcome {
    std::u16string printedBefore;
    std::vector<std::u16string> printedAfter; // one per walk
    std::vector<walkRecord> records;
  };
  std::vector<outcome> runs;

  compilerPasses passes() {
    compilerPasses passes = standardPasses();
    passes.phase(4).run = [this, analyse = passes.phase(4).run](const phaseServices& services,
                                                                bool implementationsRun) {
      analyse(services, implementationsRun);
      CompilationUnit* unit = facts().semanticTree.value_or(nullptr);
      if (!implementationsRun || !unit) return;
      auto* semantic = static_cast<eTree::eCompilationUnit*>(unit);
      std::vector<eTree::eClassImplementation*> implementations;
      semantic->_getClassImplementation_nd(
          [&](eTree::eClassImplementation* i) { return implementations.push_back(i), true; });
      walk(semantic, implementations);
    };
    // The end of the source file's phases: the implementations of a file that stopped after phase 3.
    passes.browseInfo.run = [this, browse = passes.browseInfo.run](const phaseServices& services,
                                                                   bool implementationsRun) {
      if (runs.empty() && unit_) {
        std::vector<eTree::eClassImplementation*> implementations;
        unit_->_getDelayedClassImplementation_nd(
            [&](eTree::eClassImplementation* i) { return implementations.push_back(i), true; });
        walk(nullptr, implementations);
      }
      browse(services, implementationsRun);
    };
    passes.services.createAndTranslate = [this,
                                          translate = passes.services.createAndTranslate](SyntaxTree* tree) {
      CompilationUnit* unit = translate(tree);
      unit_ = static_cast<eTree::eCompilationUnit*>(unit);
      return unit;
    };
    return passes;
  }

private:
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
    walkingPhases phases;
    scratchRun run(phases.passes());
    fs::copy(source.parent_path(), fs::current_path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Each source is a run of its own: the built-in scopes start anew, as in a new process.
    eTree::builtIn::embeddedScopesBuilder::_class_facts_initializer();
    run.run(u"/NOLISTING " + platform::utf8ToUtf16(source.filename().string()));
    EXPECT_EQ(phases.runs.size(), 1u);
    for (const walkingPhases::outcome& o : phases.runs) {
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
