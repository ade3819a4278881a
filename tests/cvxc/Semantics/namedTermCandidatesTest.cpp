// The candidates a name in a clause keeps once phase 4 has linked it: a property read as a value
// keeps only its variant that can be read, at its first use (searched) and at every later one
// (answered from the look-ups kept while clause terms are linked), and a fact variable of the
// implementation hides the homonymous property of its class at every use.
#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/compiler/Support/compilerOptions/compilerOptions.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eTermWalkers/eTermRewriterSupport.h"
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTreeParse.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

class testSource : public cgen::inputSourceFile_interface {
public:
  std::u16string _getFileName() const override { return u"t.cvx"; }
  std::u16string _getFileNameForErrorMessage() const override { return u"t.cvx"; }
  std::u16string _read() const override { return {}; }
};

// Records, for every use of one name, the kinds of the candidates it keeps.
class candidateRecorder final : public eTermRewriterSupport {
public:
  explicit candidateRecorder(std::u16string_view name) : name_(name) {}
  std::vector<std::string> uses;
  const eTerm* _visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                const eSelector* selector) override {
    if (selector->name.text == name_) {
      std::string kinds;
      for (const declSubst* candidate : selector->info->declSubstList()) {
        const auto* property = dynamic_cast<const ePropertyInfo*>(candidate->declaration->info);
        kinds += !property ? "other " : property->isReadOnly() ? "read " : "write ";
      }
      uses.push_back(kinds);
    }
    return eTermRewriterSupport::_visit_namedTerm(info, scope, selector);
  }

private:
  std::u16string_view name_;
};

// Translates and analyses the source in both runs of phase 4, in the region current at the call
// (the ownership checks of the driver's regions are off); the uses of the name afterwards.
std::vector<std::string> usesAfterPhase4(std::u16string source, std::u16string_view name) {
  setRegionChecks(false);
  conditionalBlocksStorage::cleanup();
  y2eTranslator::resetState();
  resetRunContext();
  fileRegion().release();
  runRegion().release();
  builtIn::embeddedScopesBuilder::_class_facts_initializer();
  eCompilationUnit::setInterfaceDomainHooks(eCompilationUnit::standardInterfaceDomainHooks());
  messageMgr::reset();
  testSource file;
  const yTree::ySyntaxTree* tree = yTree::_parseSourceText(&file, std::move(source));
  EXPECT_NE(tree, nullptr);
  if (!tree) return {};
  compilerOptions options;
  semanticsAnalysis::installPhase4Services();
  eCompilationUnit* unit = y2eTranslator::_y2e_CreateAndTranslate(tree, options);
  semanticsAnalysis::semanticAnalyser(unit, false);
  unit->actualizeImplementationsTable();
  semanticsAnalysis::semanticAnalyser(unit, true);
  EXPECT_EQ(messageMgr::_getErrorCount(), 0u);
  candidateRecorder recorder(name);
  unit->getClause_nd([&](eClassImplementation*, const eClause* clause) {
    recorder._visit_eTerm(clause->body);
    return true;
  });
  delete unit;
  return recorder.uses;
}

TEST(NamedTermCandidates, APropertyReadAsAValueKeepsOnlyItsReadVariantAtEveryUse) {
  const std::u16string source = u"class c\n"
                                u"  predicates\n"
                                u"    run : ().\n"
                                u"  properties\n"
                                u"    level : integer.\n"
                                u"end class c\n"
                                u"implement c\n"
                                u"  class facts\n"
                                u"    stored : integer := 0.\n"
                                u"  clauses\n"
                                u"    run() :- X = level, Y = level, Y = X.\n"
                                u"  clauses\n"
                                u"    level() = stored.\n"
                                u"    level(V) :- stored := V.\n"
                                u"end implement c\n";
  EXPECT_EQ(usesAfterPhase4(source, u"level"), (std::vector<std::string>{"read ", "read "}));
}

TEST(NamedTermCandidates, AFactVariableOfTheImplementationHidesThePropertyOfItsClassAtEveryUse) {
  const std::u16string source = u"class c\n"
                                u"  predicates\n"
                                u"    run : ().\n"
                                u"  properties\n"
                                u"    mode : integer.\n"
                                u"end class c\n"
                                u"implement c\n"
                                u"  class facts\n"
                                u"    mode : integer := 2.\n"
                                u"  clauses\n"
                                u"    run() :- X = mode, Y = mode, Y = X.\n"
                                u"end implement c\n";
  EXPECT_EQ(usesAfterPhase4(source, u"mode"), (std::vector<std::string>(4, "other ")));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
