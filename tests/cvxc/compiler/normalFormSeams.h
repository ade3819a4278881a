// The compiler's own seams with phase 11 switched on, for end-to-end tests of the second
// normalisation while cvxc keeps it off.
#pragma once

#include "cvxc/Normalize2/normalize2.h"
#include "cvxc/compiler/compilationUnit.h"
#include "cvxc/compiler/phaseSeams.h"
#include "cvxc/eTree/eCompilationUnit.h"

namespace cvx::compiler {

class normalFormSeams final : public PhaseSeams {
public:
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
    if (unit) normalize2::normalize2(*semanticUnit(unit), implementationsRun);
  }
  void optimize(CompilationUnit* unit) override { compilerSeams().optimize(unit); }
  void tailCallAnalyze(CompilationUnit* unit) override { compilerSeams().tailCallAnalyze(unit); }
  void internalCheck(CompilationUnit* unit, bool implementationsRun) override {
    compilerSeams().internalCheck(unit, implementationsRun);
  }
  void preGenerationCheck(CompilationUnit* unit) override { compilerSeams().preGenerationCheck(unit); }
  void generate(CompilationUnit* unit, bool implementationsRun) override {
    compilerSeams().generate(unit, implementationsRun);
  }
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
  static eTree::eCompilationUnit* semanticUnit(CompilationUnit* unit) {
    return static_cast<eTree::eCompilationUnit*>(unit);
  }
};

} // namespace cvx::compiler
