// The compiler's pass table for driver tests that script what they look at: phases 1 to 3 and 17
// keep their own steps, phases 4 to 16 do nothing, and every service does nothing (no parse, no
// unit, no waiting file, every output name granted). A test replaces the entries and services it
// needs.
#pragma once

#include "cvxc/compiler/phaseTable.h"

namespace cvx::compiler {

inline compilerPasses scriptedPasses() {
  compilerPasses passes = standardPasses();
  for (PhaseNumber number = 4; number <= 16; ++number)
    passes.phase(number).run = [](const phaseServices&, bool) {};
  passes.services = {
      .parse = [](const cgen::inputSourceFile_interface&, std::u16string) -> SyntaxTree* { return nullptr; },
      .maybeHasScopeDeclaration = [](SyntaxTree*) { return false; },
      .withoutUnits = [](SyntaxTree* tree) { return tree; },
      .checkSyntaxTree = [](SyntaxTree*) {},
      .releaseSyntaxTrees = [] {},
      .releaseSyntaxTreesWhileTranslating = [](bool) {},
      .totalLines = [] { return std::uint32_t{0}; },
      .createAndTranslate = [](SyntaxTree*) -> CompilationUnit* { return nullptr; },
      .translateOnRecycling = [](SyntaxTree*, CompilationUnit*) {},
      .translateAddition = [](SyntaxTree*, CompilationUnit*) {},
      .translateOneConditionalBlock = [](CompilationUnit*) { return false; },
      .hasWaitingFiles = [] { return false; },
      .tryGetNextFile = [] { return std::optional<std::pair<std::u16string, std::u16string>>{}; },
      .originalFileName = [](const std::u16string& fullName) { return fullName; },
      .storeRecycleData = [](CompilationUnit*, bool) {},
      .fileTimeStamp = [](const std::u16string&) { return std::uint64_t{0}; },
      .claimOutputFileNames = [] { return true; },
      .writeCppHeaders = [](CompilationUnit*) {},
      .generationCleanup = [] {},
      .registerSyntaxTreeForBrowse = [](SyntaxTree*) {},
      .flushUnitBrowseInfo = [](CompilationUnit*) {},
      .flushSyntaxTreeBrowseInfo = [](SyntaxTree*) {},
      .clearBrowseInfo = [] {},
      .printSyntaxTree = [](SyntaxTree*, platform::textOutput&) {},
      .printUnit = [](CompilationUnit*, UnitPrint, platform::textOutput&) {},
  };
  return passes;
}

} // namespace cvx::compiler
