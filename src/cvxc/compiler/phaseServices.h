// The services that the phases and the per-file driver take from the subsystems around them: the
// parser, the translation into the compilation unit, the compiled-file list and file routines, the
// C++ headers, the browse-information store, the tree printers and the generator's cleanup. The
// driver passes them to every phase; standardPhaseServices wires in the compiler's own, and tests
// replace single services of a copy.
#pragma once

#include "cvxc/PrettyPrint/unitPrint.h"
#include "platform/textOutput.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace cvx::cgen {
class inputSourceFile_interface;
}

namespace cvx::compiler {

// The trees as the driver holds them: it only keeps them and hands them back to the subsystems
// that built them.
namespace yTree {
struct ySyntaxTree;
}
using SyntaxTree = const yTree::ySyntaxTree;
class CompilationUnit;

struct phaseServices {
  // Phase 1: parses the whole text of one source file, reporting problems through the message
  // manager; returns the syntax tree, or null when none was produced.
  std::function<SyntaxTree*(const cgen::inputSourceFile_interface& source, std::u16string text)> parse;
  // Whether some unit of the tree may declare a scope (an interface, a class, an include).
  std::function<bool(SyntaxTree* tree)> maybeHasScopeDeclaration;
  // The same tree with an empty list of units.
  std::function<SyntaxTree*(SyntaxTree* tree)> withoutUnits;
  // Phase 2.
  std::function<void(SyntaxTree* tree)> checkSyntaxTree;
  // Gives back the memory of every syntax tree made so far; called once none will be read again
  // (their texts stay: the semantic tree reads them).
  std::function<void()> releaseSyntaxTrees;
  // Whether phase 3 gives back a syntax tree's memory behind the clauses it has translated, as it
  // goes: only when nothing reads a tree after phase 3.
  std::function<void(bool on)> releaseSyntaxTreesWhileTranslating;
  // The parser's running total of source lines read in this process.
  std::function<std::uint32_t()> totalLines;

  // Phase 3: the translation into the compilation unit, and the conditional blocks it stored.
  std::function<CompilationUnit*(SyntaxTree* tree)> createAndTranslate;
  std::function<void(SyntaxTree* tree, CompilationUnit* unit)> translateOnRecycling;
  std::function<void(SyntaxTree* tree, CompilationUnit* unit)> translateAddition;
  // Translates the next stored conditional-compilation block; false when none is left.
  std::function<bool(CompilationUnit* unit)> translateOneConditionalBlock;

  // The compiled-file list: whether included files wait, the next one (its lower-case full name and
  // its name as written), the name under which a file was written where it was named, and the
  // record of the unit's scopes for the source files after this one.
  std::function<bool()> hasWaitingFiles;
  std::function<std::optional<std::pair<std::u16string, std::u16string>>()> tryGetNextFile;
  std::function<std::u16string(const std::u16string& fullName)> originalFileName;
  std::function<void(CompilationUnit* unit, bool declarationsCompiledWithoutErrors)> storeRecycleData;

  // The time stamp of a file that phase 1 reads; raises platform::fileError when the file's
  // properties cannot be read.
  std::function<std::uint64_t(const std::u16string& fileName)> fileTimeStamp;
  // Claims the current source file's object and debug-information file names for it; false, with
  // the error recorded, when another source file of this run already produces one of them.
  std::function<bool()> claimOutputFileNames;

  // Phase 4's C++ headers of the unit's declarations.
  std::function<void(CompilationUnit* unit)> writeCppHeaders;
  // Drops the code generator's state after a file with errors.
  std::function<void()> generationCleanup;

  // Browse information: the registration of included files' syntax trees (phase 1), and phase
  // 17's output from the unit, or from the syntax tree when there is none.
  std::function<void(SyntaxTree* tree)> registerSyntaxTreeForBrowse;
  std::function<void(CompilationUnit* unit)> flushUnitBrowseInfo;
  std::function<void(SyntaxTree* tree)> flushSyntaxTreeBrowseInfo;
  std::function<void()> clearBrowseInfo;

  // The tree printers, writing into the diagnostic log's stream.
  std::function<void(SyntaxTree* tree, platform::textOutput& log)> printSyntaxTree;
  std::function<void(CompilationUnit* unit, UnitPrint kind, platform::textOutput& log)> printUnit;
};

// The compiler's own services over its subsystems.
phaseServices standardPhaseServices();

} // namespace cvx::compiler
