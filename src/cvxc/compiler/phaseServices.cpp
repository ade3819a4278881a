// The compiler's own phase services: the parser with its syntax tree, the translator and its
// conditional blocks, the compiled-file list, the file routines, the C++ headers, browse
// information, the tree printers and the generator's cleanup.
#include "cvxc/compiler/phaseServices.h"

#include "cvxc/Generation/generation.h"
#include "cvxc/PrettyPrint/unitPrint.h"
#include "cvxc/PrettyPrint/yTreePP.h"
#include "cvxc/Support/compiledFileList/compilationUnit.h"
#include "cvxc/Support/compiledFileList/compiledFileList.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/fileRoutines/fileRoutines.h"
#include "cvxc/browse/browse.h"
#include "cvxc/compiler/phases.h"
#include "cvxc/cvx2c/cvx2c.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"
#include "cvxc/y2eTranslator/y2eClauseTreeRelease.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTools.h"
#include "cvxc/yTree/yTreeChecker.h"
#include "cvxc/yTree/yTreeMemory.h"
#include "cvxc/yTree/yTreeParse.h"
#include "cvxcgen/parser/parser.h"

namespace cvx::compiler {
namespace {

// The driver holds the semantic tree's unit as the compilation unit it knows.
eTree::eCompilationUnit* semanticUnit(CompilationUnit* unit) {
  // The cast is unchecked: it holds only because the driver's units come from createAndTranslate
  // below, which gets them from the translator. A null unit stays null, so callers may test either
  // the argument or the result.
  return static_cast<eTree::eCompilationUnit*>(unit);
}

// The source files' time stamps as phase 1 recorded them, and the compiler's fingerprint.
browse::runStamps browseRunStamps() {
  // Both members are lambdas, so building this value reads no stamp; the lookups happen when the
  // browse code calls them. A file name that phase 1 did not record yields 0.
  return {.fileTimeStamp = [](const std::u16string& fileName) { return _browse_getFileTimeStamp(fileName); },
          .fingerprint = [] { return _compactFingerprint(); }};
}

} // namespace

// Each call builds a fresh table of lambdas that capture nothing, so replacing a service in one
// copy leaves other copies alone. State lives in the subsystems and is shared by all copies.
phaseServices standardPhaseServices() {
  // Designated initialisers must follow the declaration order of phaseServices. A service left out
  // here would still compile as an empty std::function and throw std::bad_function_call when
  // called.
  return {
      .parse = [](const cgen::inputSourceFile_interface& source,
                  std::u16string text) { return yTree::_parseSourceText(&source, std::move(text)); },
      .maybeHasScopeDeclaration =
          [](SyntaxTree* tree) { return tree && yTools::maybeHasScopeDeclaration_yUnitList(tree->units); },
      .withoutUnits = [](SyntaxTree* tree) { return yTree::_withoutUnits(tree); },
      .checkSyntaxTree =
          [](SyntaxTree* tree) {
            // The tree is null when the parse produced none; phase 2 then does nothing.
            if (tree) yTreeChecker::checkSyntaxTree(tree);
          },
      .releaseSyntaxTrees = [] { yTree::releaseRunWideTreeMemory(); },
      .releaseSyntaxTreesWhileTranslating = [](bool on) { y2eTranslator::releaseTreeBehindClauses(on); },
      .totalLines = [] { return cgen::syntax::getTotalLines(); },

      .createAndTranslate = [](SyntaxTree* tree) -> CompilationUnit* {
        // The options are read at the call, not when the table is built, so a table made early
        // still sees later settings.
        return y2eTranslator::_y2e_CreateAndTranslate(tree, compilerState::options());
      },
      .translateOnRecycling =
          [](SyntaxTree* tree, CompilationUnit* unit) {
            // Used when a unit already exists as a source file's first tree is translated; the
            // unit is extended in place, so nothing is returned.
            y2eTranslator::y2e_Translate_onRecycling(tree, compilerState::options(), semanticUnit(unit));
          },
      .translateAddition =
          [](SyntaxTree* tree, CompilationUnit* unit) {
            // Serves the further trees of a source file whose translation has already started,
            // such as those of included files.
            y2eTranslator::y2e_Translate_addition(tree, semanticUnit(unit));
          },
      .translateOneConditionalBlock =
          [](CompilationUnit* unit) {
            // A null unit gives false, the same answer as no block left, so a caller looping until
            // false stops at once.
            return unit && conditionalBlocksStorage::y2eTranslateOneBlock_det(semanticUnit(unit));
          },

      .hasWaitingFiles = [] { return compiledFileList::isNotEmpty(); },
      .tryGetNextFile = [] { return compiledFileList::tryGetNextFile(); },
      .originalFileName =
          [](const std::u16string& fullName) {
            return compiledFileList::_getOriginalFileNameByFullName(fullName);
          },
      .storeRecycleData =
          [](CompilationUnit* unit, bool declarationsCompiledWithoutErrors) {
            // The list takes the unit by reference, hence the null test; it accepts the driver's
            // own type, so no cast is needed.
            if (unit) compiledFileList::storeRecycleData(*unit, declarationsCompiledWithoutErrors);
          },

      .fileTimeStamp =
          [](const std::u16string& fileName) { return fileRoutines::_getFileTimeStamp(fileName); },
      .claimOutputFileNames = [] { return fileRoutines::claimOutputFileNames(); },

      .writeCppHeaders =
          [](CompilationUnit* unit) {
            // Without a unit there are no declarations to write, and dereferencing the cast result
            // would be undefined.
            if (unit) cvx2c::doCvx2c(*semanticUnit(unit), compilerState::options());
          },
      .generationCleanup = [] { Generation::generation::cleanup(); },

      .registerSyntaxTreeForBrowse = [](SyntaxTree* tree) { browse::register_YTree(tree); },
      .flushUnitBrowseInfo =
          [](CompilationUnit* unit) {
            if (unit) browse::flush_eTree(semanticUnit(unit), browseRunStamps());
          },
      .flushSyntaxTreeBrowseInfo =
          [](SyntaxTree* tree) {
            // The alternative to flushUnitBrowseInfo for a file that has a syntax tree but no
            // translated unit; both use the same stamps.
            if (tree) browse::flush_yTree(tree, browseRunStamps());
          },
      .clearBrowseInfo = [] { browse::clear(); },

      .printSyntaxTree = [](SyntaxTree* tree,
                            platform::textOutput& log) { PrettyPrint::yTreePP(log).pp_ySyntaxTree(tree); },
      .printUnit =
          [](CompilationUnit* unit, UnitPrint kind, platform::textOutput& log) {
            // The log may be on while no unit exists; nothing is printed then.
            if (unit) PrettyPrint::printUnit(*semanticUnit(unit), kind, log);
          },
  };
}

} // namespace cvx::compiler
