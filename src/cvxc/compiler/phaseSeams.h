// The seams between the compiler driver and the subsystems that do the phases' work: the parser
// and syntax tree, the translation into the compilation unit, the analyses, normalisation, code
// generation, browse information, C++ headers, the tree printers and the compiled-file list.
// The phase steps reach every neighbouring subsystem only through the PhaseSeams object installed
// here. The base class below does nothing (a subsystem that is not there yet); the compiler's own
// seams (compilerSeams.cpp) wire in the subsystems that exist and are installed at start-up.
#pragma once

#include "platform/textOutput.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace cvx::cgen {
class inputSourceFile_interface;
}

namespace cvx::compiler {

// The trees as the driver holds them: it only keeps them and hands them back to the subsystems
// that built them. The syntax-tree and semantic-tree subsystems give them their meaning.
namespace yTree {
struct ySyntaxTree;
}
using SyntaxTree = const yTree::ySyntaxTree;
class CompilationUnit;

// How a semantic tree is printed into the diagnostic log.
enum class UnitPrint { full, internal, withTypes };

class PhaseSeams {
public:
  virtual ~PhaseSeams() = default;

  // Compiled-file list and file routines: per-file resets, recycling records, waiting includes.
  virtual void resetFileRoutines() {}
  virtual void refreshCompiledFileList() {}
  virtual void storeRecycleData(CompilationUnit* /*unit*/, bool /*declarationsCompiledWithoutErrors*/) {}
  virtual bool hasWaitingFiles() { return false; }
  // The next waiting included file: its lower-case full name and its name as written.
  virtual std::optional<std::pair<std::u16string, std::u16string>> tryGetNextFile() { return std::nullopt; }
  // The name under which a file was written where it was named (the name itself when unknown).
  virtual std::u16string originalFileName(const std::u16string& fullName) { return fullName; }
  // Claims the current source file's object and debug-information file names for it; false, with
  // the error recorded, when another source file of this run already produces one of them.
  virtual bool claimOutputFileNames() { return true; }

  // The time stamp of a file that phase 1 reads; raises platform::fileError when the file's
  // properties cannot be read.
  virtual std::uint64_t fileTimeStamp(const std::u16string& /*fileName*/) { return 0; }
  // Phase 1: parses the whole text of one source file, reporting problems through the message
  // manager; returns the syntax tree, or null when none was produced.
  virtual SyntaxTree* parse(const cgen::inputSourceFile_interface& /*source*/, std::u16string /*text*/) {
    return nullptr;
  }
  // Whether some unit of the tree may declare a scope (an interface, a class, an include).
  virtual bool maybeHasScopeDeclaration(SyntaxTree* /*tree*/) { return false; }
  // The same tree with an empty list of units.
  virtual SyntaxTree* withoutUnits(SyntaxTree* tree) { return tree; }
  // Phase 2.
  virtual void checkSyntaxTree(SyntaxTree* /*tree*/) {}
  // Gives back the memory of every syntax tree made so far; called once none will be read again
  // (their texts stay: the semantic tree reads them).
  virtual void releaseSyntaxTrees() {}
  // Whether phase 3 gives back a syntax tree's memory behind the clauses it has translated, as it
  // goes: only when nothing reads a tree after phase 3.
  virtual void releaseSyntaxTreesWhileTranslating(bool /*on*/) {}

  // Phase 3: the translation into the compilation unit, and the conditional blocks.
  virtual CompilationUnit* createAndTranslate(SyntaxTree* /*tree*/) { return nullptr; }
  virtual void translateOnRecycling(SyntaxTree* /*tree*/, CompilationUnit* /*unit*/) {}
  virtual void translateAddition(SyntaxTree* /*tree*/, CompilationUnit* /*unit*/) {}
  // Translates the next stored conditional-compilation block; false when none is left.
  virtual bool translateOneConditionalBlock(CompilationUnit* /*unit*/) { return false; }
  virtual void cleanupConditionalBlocks() {}

  // The compilation unit between phases and between source files.
  virtual void finishCompile1Source(CompilationUnit* /*unit*/) {}
  virtual void cleanupTermTools() {}
  virtual void actualizeImplementationsTable(CompilationUnit* /*unit*/) {}
  virtual bool visibleErroneousScopesArePresent(CompilationUnit* /*unit*/) { return false; }

  // Phases 4 to 16.
  virtual void semanticAnalyser(CompilationUnit* /*unit*/, bool /*implementationsRun*/) {}
  virtual void doCvx2c(CompilationUnit* /*unit*/) {}
  virtual void boxDeclaration(CompilationUnit* /*unit*/, bool /*implementationsRun*/) {}
  virtual void bindAnalyze(CompilationUnit* /*unit*/, bool /*implementationsRun*/) {}
  virtual void typeAnalyze(CompilationUnit* /*unit*/, bool /*implementationsRun*/) {}
  virtual void normalize(CompilationUnit* /*unit*/, bool /*implementationsRun*/) {}
  virtual void modeAnalyze(CompilationUnit* /*unit*/) {}
  virtual void bindAnalyze2(CompilationUnit* /*unit*/) {}
  virtual void normalize2(CompilationUnit* /*unit*/, bool /*implementationsRun*/) {}
  virtual void optimize(CompilationUnit* /*unit*/) {}
  virtual void tailCallAnalyze(CompilationUnit* /*unit*/) {}
  // Phases 12 and 13 in one walk over the clause families, each family marked for its last calls
  // right after its term optimisation while it is still in cache; finishLastCallMarking then does
  // what is left of phase 13. False, with nothing done, when they cannot run so (no subsystem, or
  // the developer's self-check or an error that phase 12 may record would come between them): the
  // caller then runs optimize and tailCallAnalyze.
  virtual bool optimizeMarkingLastCalls(CompilationUnit* /*unit*/) { return false; }
  virtual void finishLastCallMarking(CompilationUnit* /*unit*/) {}
  virtual void internalCheck(CompilationUnit* /*unit*/, bool /*implementationsRun*/) {}
  virtual void preGenerationCheck(CompilationUnit* /*unit*/) {}
  virtual void generate(CompilationUnit* /*unit*/, bool /*implementationsRun*/) {}
  // Drops the code generator's state after a file with errors.
  virtual void generationCleanup() {}

  // Phase 17 and the browse registration of included files' syntax trees.
  virtual void registerSyntaxTreeForBrowse(SyntaxTree* /*tree*/) {}
  virtual void flushUnitBrowseInfo(CompilationUnit* /*unit*/) {}
  virtual void flushSyntaxTreeBrowseInfo(SyntaxTree* /*tree*/) {}
  virtual void clearBrowseInfo() {}

  // The tree printers, writing into the diagnostic log's stream.
  virtual void printSyntaxTree(SyntaxTree* /*tree*/, platform::textOutput& /*log*/) {}
  virtual void printUnit(CompilationUnit* /*unit*/, UnitPrint /*kind*/, platform::textOutput& /*log*/) {}

  // The parser's running total of source lines read in this process.
  virtual std::uint32_t totalLines() { return 0; }
};

// The seams in use: the compiler's own seams unless others were installed.
PhaseSeams& phaseSeams();
// Installs `seams` (not owned; null restores the compiler's own).
void installPhaseSeams(PhaseSeams* seams);
// The compiler's own seams over the subsystems that exist.
PhaseSeams& compilerSeams();

} // namespace cvx::compiler
