// The compiler's own seams with phase 11 switched on, for in-process tests of the second
// normalisation alone; with `latePasses`, phases 12 to 15 follow it, each one followed by the
// developer's self-check when CVXC_SELFCHECK is 1; with `generation` as well, phase 16 writes the
// unit's object file (cvxc itself runs all of them).
#pragma once

#include "cvxc/Generation/generation.h"
#include "cvxc/Normalize2/normalize2.h"
#include "cvxc/Optimizations/optimization1.h"
#include "cvxc/PreGenerationCheck/preGenerationCheck.h"
#include "cvxc/TailCallAnalysis/tailCallAnalysis.h"
#include "cvxc/compiler/compilationUnit.h"
#include "cvxc/compiler/phaseSeams.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/internalCheck/internalCheck.h"

namespace cvx::compiler {

// Implements the PhaseSeams interface by handing calls on to compilerSeams(), except for the
// phases it can run itself on the unit. normalize2 calls the second normalisation directly
// whatever the flags say; optimize, tailCallAnalyze, internalCheck and preGenerationCheck call
// their passes directly when latePasses_ is set, and generate does when generation_ is set. These
// five fall back to compilerSeams() when their flag is off or the unit is null. The two flags, set
// by the constructor, are the only state held here. Units reach the direct calls through
// semanticUnit, which narrows the pointer to the type the passes take.
class normalFormSeams final : public PhaseSeams {
public:
  // Generation counts only together with the late passes: normalFormSeams(false, true) leaves
  // generation_ false, so generate then goes to compilerSeams(). With the defaults, phase 11 alone
  // is called directly.
  explicit normalFormSeams(bool latePasses = false, bool generation = false)
      : latePasses_(latePasses), generation_(latePasses && generation) {}
  void resetFileRoutines() override { compilerSeams().resetFileRoutines(); }
  void refreshCompiledFileList() override { compilerSeams().refreshCompiledFileList(); }
  void storeRecycleData(CompilationUnit* unit, bool declarationsCompiledWithoutErrors) override {
    compilerSeams().storeRecycleData(unit, declarationsCompiledWithoutErrors);
  }
  bool hasWaitingFiles() override { return compilerSeams().hasWaitingFiles(); }
  std::optional<std::pair<std::u16string, std::u16string>> tryGetNextFile() override {
    return compilerSeams().tryGetNextFile();
  }
  std::u16string originalFileName(const std::u16string& fullName) override {
    return compilerSeams().originalFileName(fullName);
  }
  bool claimOutputFileNames() override { return compilerSeams().claimOutputFileNames(); }
  std::uint64_t fileTimeStamp(const std::u16string& fileName) override {
    return compilerSeams().fileTimeStamp(fileName);
  }
  SyntaxTree* parse(const cgen::inputSourceFile_interface& source, std::u16string text) override {
    return compilerSeams().parse(source, text);
  }
  bool maybeHasScopeDeclaration(SyntaxTree* tree) override {
    return compilerSeams().maybeHasScopeDeclaration(tree);
  }
  SyntaxTree* withoutUnits(SyntaxTree* tree) override { return compilerSeams().withoutUnits(tree); }
  void checkSyntaxTree(SyntaxTree* tree) override { compilerSeams().checkSyntaxTree(tree); }
  CompilationUnit* createAndTranslate(SyntaxTree* tree) override {
    return compilerSeams().createAndTranslate(tree);
  }
  void translateOnRecycling(SyntaxTree* tree, CompilationUnit* unit) override {
    compilerSeams().translateOnRecycling(tree, unit);
  }
  void translateAddition(SyntaxTree* tree, CompilationUnit* unit) override {
    compilerSeams().translateAddition(tree, unit);
  }
  bool translateOneConditionalBlock(CompilationUnit* unit) override {
    return compilerSeams().translateOneConditionalBlock(unit);
  }
  void cleanupConditionalBlocks() override { compilerSeams().cleanupConditionalBlocks(); }
  void finishCompile1Source(CompilationUnit* unit) override { compilerSeams().finishCompile1Source(unit); }
  void cleanupTermTools() override { compilerSeams().cleanupTermTools(); }
  void actualizeImplementationsTable(CompilationUnit* unit) override {
    compilerSeams().actualizeImplementationsTable(unit);
  }
  bool visibleErroneousScopesArePresent(CompilationUnit* unit) override {
    return compilerSeams().visibleErroneousScopesArePresent(unit);
  }
  void semanticAnalyser(CompilationUnit* unit, bool implementationsRun) override {
    compilerSeams().semanticAnalyser(unit, implementationsRun);
  }
  void doCvx2c(CompilationUnit* unit) override { compilerSeams().doCvx2c(unit); }
  void boxDeclaration(CompilationUnit* unit, bool implementationsRun) override {
    compilerSeams().boxDeclaration(unit, implementationsRun);
  }
  void bindAnalyze(CompilationUnit* unit, bool implementationsRun) override {
    compilerSeams().bindAnalyze(unit, implementationsRun);
  }
  void normalize2(CompilationUnit* unit, bool implementationsRun) override {
    // A null unit ends here with no call to compilerSeams(), unlike in the late phases below. The
    // test must stay ahead of the next line, which dereferences the pointer.
    if (!unit) return;
    // The name before :: is looked up among namespaces and types only, so it finds the namespace
    // normalize2 and not the method of the same name. The calls of internalCheck::check and
    // tailCallAnalysis-style qualified names below need no leading :: for the same reason.
    normalize2::normalize2(*semanticUnit(unit), implementationsRun);
    // The self-check depends on latePasses_ too: an object made with the defaults does not ask for
    // it here, even when CVXC_SELFCHECK is 1.
    if (latePasses_) internalCheck::selfCheckIfRequested(semanticUnit(unit));
  }
  void optimize(CompilationUnit* unit) override {
    // The null test guards the direct path, so a null unit is left to compilerSeams() in either
    // setting. The return hands back a void expression, which lets the fallback and the exit share
    // one line.
    if (!unit || !latePasses_) return compilerSeams().optimize(unit);
    optimization1::optimize(semanticUnit(unit));
    // Must come after the pass, so that the check sees the tree as the pass left it and a failure
    // points at this phase and not at a later one.
    internalCheck::selfCheckIfRequested(semanticUnit(unit));
  }
  void tailCallAnalyze(CompilationUnit* unit) override {
    if (!unit || !latePasses_) return compilerSeams().tailCallAnalyze(unit);
    tailCallAnalysis::tailCallAnalyze(semanticUnit(unit));
    internalCheck::selfCheckIfRequested(semanticUnit(unit));
  }
  void internalCheck(CompilationUnit* unit, bool implementationsRun) override {
    if (!unit || !latePasses_) return compilerSeams().internalCheck(unit, implementationsRun);
    // No selfCheckIfRequested follows, as this phase is a check itself. It also passes on
    // implementationsRun, which the self-check is not given.
    internalCheck::check(semanticUnit(unit), implementationsRun);
  }
  void preGenerationCheck(CompilationUnit* unit) override {
    if (!unit || !latePasses_) return compilerSeams().preGenerationCheck(unit);
    preGenerationCheck::check(semanticUnit(unit));
    internalCheck::selfCheckIfRequested(semanticUnit(unit));
  }
  void generate(CompilationUnit* unit, bool implementationsRun) override {
    // Tests generation_ and not latePasses_: normalFormSeams(true) calls the passes of phases 12
    // to 15 directly but leaves generation to compilerSeams().
    if (!unit || !generation_) return compilerSeams().generate(unit, implementationsRun);
    Generation::generation::generate(semanticUnit(unit), implementationsRun);
  }
  // Forwarded whatever the flags are, so it goes to compilerSeams() even when generate called the
  // generator directly.
  void generationCleanup() override { compilerSeams().generationCleanup(); }
  void registerSyntaxTreeForBrowse(SyntaxTree* tree) override {
    compilerSeams().registerSyntaxTreeForBrowse(tree);
  }
  void flushUnitBrowseInfo(CompilationUnit* unit) override { compilerSeams().flushUnitBrowseInfo(unit); }
  void flushSyntaxTreeBrowseInfo(SyntaxTree* tree) override {
    compilerSeams().flushSyntaxTreeBrowseInfo(tree);
  }
  void clearBrowseInfo() override { compilerSeams().clearBrowseInfo(); }
  void printSyntaxTree(SyntaxTree* tree, platform::textOutput& log) override {
    compilerSeams().printSyntaxTree(tree, log);
  }
  void printUnit(CompilationUnit* unit, UnitPrint kind, platform::textOutput& log) override {
    compilerSeams().printUnit(unit, kind, log);
  }
  std::uint32_t totalLines() override { return compilerSeams().totalLines(); }
  void typeAnalyze(CompilationUnit* unit, bool implementationsRun) override {
    compilerSeams().typeAnalyze(unit, implementationsRun);
  }
  void normalize(CompilationUnit* unit, bool implementationsRun) override {
    compilerSeams().normalize(unit, implementationsRun);
  }
  void modeAnalyze(CompilationUnit* unit) override { compilerSeams().modeAnalyze(unit); }
  void bindAnalyze2(CompilationUnit* unit) override { compilerSeams().bindAnalyze2(unit); }

private:
  bool latePasses_;
  // Never true while latePasses_ is false; generate relies on this and tests one flag only.
  bool generation_;
  // The cast is not checked at run time: the unit must really be an eCompilationUnit, or using the
  // result is undefined behaviour. Null stays null. The compiler needs the full definition of
  // eCompilationUnit to accept the cast, hence its include.
  static eTree::eCompilationUnit* semanticUnit(CompilationUnit* unit) {
    return static_cast<eTree::eCompilationUnit*>(unit);
  }
};

} // namespace cvx::compiler
