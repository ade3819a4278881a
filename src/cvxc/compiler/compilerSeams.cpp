// The compiler's own phase seams: the subsystems that exist are wired in here (the parser with
// the syntax tree and its checker, the file routines, the compiled-file list and the compilation
// unit's life across source files, phase 4's semantic analysis with the C++ headers, phase 5's
// box declaration, phases 6 and 7's binding and type analyses, phases 8 to 10 behind
// normalFormRuns and phases 11 to 15 behind normalFormReachesLatePasses); the seams of the
// subsystems still to come keep the base class's empty behaviour.
#include "cvxc/BindAnalysis/bindAnalysis.h"
#include "cvxc/BindAnalysis2/bindAnalysis2.h"
#include "cvxc/BoxDeclaration/boxDeclaration.h"
#include "cvxc/Generation/generation.h"
#include "cvxc/ModeAnalysis/modeAnalysis.h"
#include "cvxc/Normalize/normalize.h"
#include "cvxc/Normalize2/normalize2.h"
#include "cvxc/Optimizations/optimization1.h"
#include "cvxc/PreGenerationCheck/preGenerationCheck.h"
#include "cvxc/PrettyPrint/unitPrint.h"
#include "cvxc/PrettyPrint/yTreePP.h"
#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/Support/cvx2c/cvx2c.h"
#include "cvxc/TailCallAnalysis/tailCallAnalysis.h"
#include "cvxc/TypeAnalysis/typeAnalysis.h"
#include "cvxc/TypeAnalysis/typeAnalysisServices.h"
#include "cvxc/browse/browse.h"
#include "cvxc/compiler/compilationUnit.h"
#include "cvxc/compiler/compiledFileList/compiledFileList.h"
#include "cvxc/compiler/compilerState/compilerState.h"
#include "cvxc/compiler/fileRoutines/fileRoutines.h"
#include "cvxc/compiler/phaseSeams.h"
#include "cvxc/eTree/eClauseReadAhead.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/internalCheck/internalCheck.h"
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"
#include "cvxc/y2eTranslator/y2eClauseTreeRelease.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTools.h"
#include "cvxc/yTree/yTreeChecker.h"
#include "cvxc/yTree/yTreeMemory.h"
#include "cvxc/yTree/yTreeParse.h"
#include "cvxcgen/parser/parser.h"

#include <optional>

namespace cvx::compiler {
namespace {

// The driver holds the semantic tree's unit as the compilation unit it knows.
eTree::eCompilationUnit* semanticUnit(CompilationUnit* unit) {
  return static_cast<eTree::eCompilationUnit*>(unit);
}

// Whether phases 8 to 10 run. Mode analysis needs the families that phase 8 joins (one clause
// per predicate), so it runs with phase 8 or not at all.
constexpr bool normalFormRuns = true;

// Whether phases 4 to 15 are all wired, so that phase 16 receives checked, normalised clauses.
constexpr bool analysesReachGeneration = true;

// Whether phase 11 runs after phases 8 to 10 (normalFormRuns), so that phases 12 to 14 receive
// clauses in its form.
constexpr bool normalFormReachesLatePasses = true;

class wiredSeams final : public PhaseSeams {
public:
  // Phase 4's rules serve the phases before it: the translator's adds already meet the conflict
  // rules. The tree tools compute cut modes that no phase stored yet with the mode analysis, the
  // anyflow information analyses the clauses of new flow variants with phase 6, and type
  // analysis's equality and subtype tests serve the tree tools of every phase.
  wiredSeams() {
    semanticsAnalysis::installPhase4Services();
    modeAnalysis::installCutModeCalculation();
    bindAnalysis::installVariantTools();
    typeAnalysis::installTypeAnalysisServices();
  }
  void resetFileRoutines() override { fileRoutines::reset(); }
  // Each source file starts with the semantic tree's interface domains in force: the file's
  // interfaces, its own and those it takes over, are domains of its global class declaration.
  void refreshCompiledFileList() override {
    compiledFileList::refresh();
    eTree::eCompilationUnit::setInterfaceDomainHooks(eTree::eCompilationUnit::standardInterfaceDomainHooks());
  }
  void storeRecycleData(CompilationUnit* unit, bool declarationsCompiledWithoutErrors) override {
    if (unit) compiledFileList::storeRecycleData(*unit, declarationsCompiledWithoutErrors);
  }
  // The unit hides the finished file's scopes and clears their per-file fields; only then may the
  // file's region, which held its implementations, be released.
  void finishCompile1Source(CompilationUnit* unit) override {
    if (unit) unit->finish_compile1Source();
    eTree::endSourceFile();
  }
  // Generated names and meta-variable numbers begin anew in each source file.
  void cleanupTermTools() override { eTree::eTools::cleanup(); }
  void actualizeImplementationsTable(CompilationUnit* unit) override {
    if (unit) unit->actualizeImplementationsTable();
  }
  bool visibleErroneousScopesArePresent(CompilationUnit* unit) override {
    return unit && unit->visibleErroneousScopesArePresent();
  }
  bool hasWaitingFiles() override { return compiledFileList::isNotEmpty(); }
  std::optional<std::pair<std::u16string, std::u16string>> tryGetNextFile() override {
    return compiledFileList::tryGetNextFile();
  }
  std::u16string originalFileName(const std::u16string& fullName) override {
    return compiledFileList::_getOriginalFileNameByFullName(fullName);
  }
  bool claimOutputFileNames() override { return fileRoutines::claimOutputFileNames(); }

  std::uint64_t fileTimeStamp(const std::u16string& fileName) override {
    return fileRoutines::_getFileTimeStamp(fileName);
  }
  SyntaxTree* parse(const cgen::inputSourceFile_interface& source, std::u16string text) override {
    return yTree::_parseSourceText(&source, std::move(text));
  }
  bool maybeHasScopeDeclaration(SyntaxTree* tree) override {
    return tree && yTools::maybeHasScopeDeclaration_yUnitList(tree->units);
  }
  SyntaxTree* withoutUnits(SyntaxTree* tree) override { return yTree::_withoutUnits(tree); }
  void checkSyntaxTree(SyntaxTree* tree) override {
    if (tree) yTreeChecker::checkSyntaxTree(tree);
  }
  // Phase 3: the translation into the unit of the run, and the conditional blocks it stored.
  CompilationUnit* createAndTranslate(SyntaxTree* tree) override {
    return y2eTranslator::_y2e_CreateAndTranslate(tree, compilerState::options());
  }
  void translateOnRecycling(SyntaxTree* tree, CompilationUnit* unit) override {
    y2eTranslator::y2e_Translate_onRecycling(tree, compilerState::options(), semanticUnit(unit));
  }
  void translateAddition(SyntaxTree* tree, CompilationUnit* unit) override {
    y2eTranslator::y2e_Translate_addition(tree, semanticUnit(unit));
  }
  bool translateOneConditionalBlock(CompilationUnit* unit) override {
    return unit && conditionalBlocksStorage::y2eTranslateOneBlock_det(semanticUnit(unit));
  }
  void cleanupConditionalBlocks() override { conditionalBlocksStorage::cleanup(); }
  void semanticAnalyser(CompilationUnit* unit, bool implementationsRun) override {
    semanticsAnalysis::semanticAnalyser(semanticUnit(unit), implementationsRun);
  }
  void doCvx2c(CompilationUnit* unit) override {
    if (unit) cvx2c::doCvx2c(*semanticUnit(unit), compilerState::options());
  }
  void boxDeclaration(CompilationUnit* unit, bool implementationsRun) override {
    if (unit) boxDeclaration::boxDeclaration(*semanticUnit(unit), implementationsRun);
  }
  void bindAnalyze(CompilationUnit* unit, bool implementationsRun) override {
    if (unit) bindAnalysis::bindAnalyze(*semanticUnit(unit), implementationsRun);
  }
  void typeAnalyze(CompilationUnit* unit, bool implementationsRun) override {
    if (unit) typeAnalysis::typeAnalyze(*semanticUnit(unit), implementationsRun);
  }
  // Phases 8 to 10: the normal form, the mode analysis of its one clause per family and the second
  // binding analysis. They join the run with normalFormRuns.
  void normalize(CompilationUnit* unit, bool implementationsRun) override {
    if (unit && normalFormRuns) normalize::normalizeUnit(*semanticUnit(unit), implementationsRun);
  }
  void modeAnalyze(CompilationUnit* unit) override {
    if (unit && normalFormRuns) modeAnalysis::modeAnalyze(*semanticUnit(unit));
  }
  void bindAnalyze2(CompilationUnit* unit) override {
    if (unit && normalFormRuns) bindAnalysis2::bindAnalyze2(*semanticUnit(unit));
  }
  // Phase 11 brings the normal form into the shape the late passes and generation expect (hidden
  // arguments, type libraries, hoisted calls); it joins the run with the late passes
  // (normalFormReachesLatePasses). The developer's self-check may follow it.
  void normalize2(CompilationUnit* unit, bool implementationsRun) override {
    if (!unit || !normalFormReachesLatePasses) return;
    normalize2::normalize2(*semanticUnit(unit), implementationsRun, &phase11Input_);
    ::cvx::compiler::internalCheck::selfCheckIfRequested(semanticUnit(unit));
  }
  // Phases 12 to 15 rewrite and check clauses in normal form; they join the run with the
  // normalisation before them (normalFormReachesLatePasses).
  void optimize(CompilationUnit* unit) override {
    if (!unit || !normalFormReachesLatePasses) return;
    optimization1::optimize(semanticUnit(unit), &phase12Input_, &phase11Input_);
    ::cvx::compiler::internalCheck::selfCheckIfRequested(semanticUnit(unit));
  }
  void tailCallAnalyze(CompilationUnit* unit) override {
    if (!unit || !normalFormReachesLatePasses) return;
    tailCallAnalysis::tailCallAnalyze(semanticUnit(unit));
    ::cvx::compiler::internalCheck::selfCheckIfRequested(semanticUnit(unit));
  }
  bool optimizeMarkingLastCalls(CompilationUnit* unit) override {
    if (!unit || !normalFormReachesLatePasses) return false;
    if (::cvx::compiler::internalCheck::selfCheckRequested() || optimization1::mayRecordErrors())
      return false;
    marking_.emplace();
    optimization1::optimizeThen(semanticUnit(unit), &tailCallAnalysis::familyMarking::next, &*marking_,
                                &phase12Input_, &phase11Input_);
    return true;
  }
  void finishLastCallMarking(CompilationUnit* unit) override {
    if (!marking_) return;
    tailCallAnalysis::familyMarking marking = *marking_;
    marking_.reset();
    if (unit) marking.finish(semanticUnit(unit));
  }
  void internalCheck(CompilationUnit* unit, bool implementationsRun) override {
    if (unit && normalFormReachesLatePasses)
      ::cvx::compiler::internalCheck::check(semanticUnit(unit), implementationsRun);
  }
  void preGenerationCheck(CompilationUnit* unit) override {
    if (!unit || !normalFormReachesLatePasses) return;
    preGenerationCheck::check(semanticUnit(unit), &phase12Input_, &phase11Input_);
    phase12Input_.clear();
    phase11Input_.clear();
    ::cvx::compiler::internalCheck::selfCheckIfRequested(semanticUnit(unit));
  }
  // Phase 16: the unit's object file. It generates clauses as phases 4 to 15 leave them; while
  // those phases keep the base class's empty steps, it would meet clauses that no analysis has
  // checked, so it joins the run when the last of them is wired (analysesReachGeneration).
  void generate(CompilationUnit* unit, bool implementationsRun) override {
    if (unit && analysesReachGeneration)
      Generation::generation::generate(semanticUnit(unit), implementationsRun);
  }
  void generationCleanup() override { Generation::generation::cleanup(); }
  // Phase 17: browse information from the unit, or from the syntax tree when there is none.
  void registerSyntaxTreeForBrowse(SyntaxTree* tree) override { browse::register_YTree(tree); }
  void flushUnitBrowseInfo(CompilationUnit* unit) override {
    if (unit) browse::flush_eTree(semanticUnit(unit));
  }
  void flushSyntaxTreeBrowseInfo(SyntaxTree* tree) override {
    if (tree) browse::flush_yTree(tree);
  }
  void clearBrowseInfo() override { browse::clear(); }
  void releaseSyntaxTrees() override { yTree::releaseRunWideTreeMemory(); }
  void releaseSyntaxTreesWhileTranslating(bool on) override { y2eTranslator::releaseTreeBehindClauses(on); }
  void printSyntaxTree(SyntaxTree* tree, platform::textOutput& log) override {
    PrettyPrint::yTreePP(log).pp_ySyntaxTree(tree);
  }
  void printUnit(CompilationUnit* unit, UnitPrint kind, platform::textOutput& log) override {
    if (unit) PrettyPrint::printUnit(*semanticUnit(unit), kind, log);
  }
  std::uint32_t totalLines() override { return cgen::syntax::getTotalLines(); }

private:
  // Phase 13's marking begun in phase 12's walk, until phase 13 finishes it.
  std::optional<tailCallAnalysis::familyMarking> marking_;
  // The clause nodes phases 11 and 12 took in, for the later passes to read ahead; cleared by
  // phase 15.
  eTree::earlierClauseNodes phase11Input_;
  eTree::earlierClauseNodes phase12Input_;
};

} // namespace

PhaseSeams& compilerSeams() {
  static wiredSeams seams;
  return seams;
}

} // namespace cvx::compiler
