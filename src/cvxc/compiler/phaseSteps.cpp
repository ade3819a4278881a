// The phase steps. A step does little itself: it passes the driver's current tree to the
// subsystem that does the phase's work through the phase seams, keeps the result, and prints the
// tree into the diagnostic log while the log is on. Exceptions raised inside a subsystem are not
// caught here; the phase runner names the phase and passes them on.
#include "cvxc/compiler/phaseSteps.h"

#include "cvxc/compiler/Support/compilerOptions/compilerOptions.h"
#include "cvxc/compiler/Support/log/log.h"
#include "cvxc/compiler/Support/message/message.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/compiler/compilerState/compilerState.h"
#include "platform/paths.h"
#include "platform/textFile.h"

#include <stdexcept>
#include <utility>

namespace cvx::compiler {
namespace {

PhaseSeams& seams() {
  return phaseSeams();
}

SyntaxTree* syntaxTreeValue() {
  return facts().syntaxTree.value_or(nullptr);
}

// Phases 4 to 16 read the unit; an earlier phase has made it when they run.
CompilationUnit* unit() {
  return facts().semanticTree.value_or(nullptr);
}

void printUnitIfLogOn(UnitPrint kind) {
  if (log::isOn()) seams().printUnit(unit(), kind, log::_getLogStream());
}

void registerYTreeBrowseInfoIfNeed() {
  if (!messageMgr::toBeContinue() && isBrowseInfoRequired() && checkSyntaxTreeCorrectness() &&
      facts().y2eTranslationStarted)
    seams().registerSyntaxTreeForBrowse(syntaxTreeValue());
}

// A file whose parse recorded errors and that declares nothing adds nothing to the unit; one that
// may declare something keeps its partial tree.
void emptyYTreeIfSyntaxErrorsArePresentInImplementationsOnly(std::uint32_t errorCountBefore) {
  if (checkSyntaxTreeCorrectness() && messageMgr::_getErrorCount() > errorCountBefore &&
      !seams().maybeHasScopeDeclaration(syntaxTreeValue()))
    facts().syntaxTree = seams().withoutUnits(syntaxTreeValue());
}

void translateYTree() {
  compilerFacts& f = facts();
  if (f.y2eTranslationStarted) {
    seams().translateAddition(syntaxTreeValue(), unit());
    return;
  }
  f.y2eTranslationStarted = true;
  if (!f.semanticTree)
    f.semanticTree = seams().createAndTranslate(syntaxTreeValue());
  else
    seams().translateOnRecycling(syntaxTreeValue(), unit());
}

// The current source file's claim of its output-file names, once decided.
std::optional<bool>& outputFilesClaim() {
  static std::optional<bool> claim;
  return claim;
}

void restartY2EUntilEmptyOrInclude() {
  while (seams().translateOneConditionalBlock(unit()))
    if (seams().hasWaitingFiles()) return;
}

} // namespace

bool checkSyntaxTreeCorrectness() {
  return facts().syntaxTree && *facts().syntaxTree != nullptr;
}

bool isBrowseInfoRequired() {
  const compilerOptions& options = compilerState::options();
  return options.debugFull() && options.isGoodDebugDirectory();
}

bool checkExistSourceFile(const std::u16string& fileName) {
  if (facts().y2eTranslationStarted) return true;
  if (platform::fileExists(fileName)) return true;
  messageMgr::errorAndContinue(basicTypes::_createPredefinedCursor(), message::filenotfound(fileName));
  return false;
}

bool claimOutputFilesOnce() {
  std::optional<bool>& claim = outputFilesClaim();
  if (!claim) claim = seams().claimOutputFileNames();
  return *claim;
}

void forgetOutputFilesClaim() {
  outputFilesClaim().reset();
}

void browse_setFileTimeStamp(const std::u16string& fileName) {
  std::uint64_t stamp = seams().fileTimeStamp(compilerState::options()._redirect(fileName));
  facts().fileTimeStamps.emplace_back(fileName, stamp);
}

std::uint64_t _browse_getFileTimeStamp(const std::u16string& fileName) {
  for (const auto& [name, stamp] : facts().fileTimeStamps)
    if (name == fileName) return stamp;
  return 0;
}

CompilationUnit* semanticTree() {
  if (!facts().semanticTree) throw std::logic_error("compiler::semanticTree: no compilation unit yet");
  return *facts().semanticTree;
}

std::uint32_t _compactFingerprint() {
  std::optional<std::uint32_t>& cached = facts().compactFingerprint;
  if (!cached)
    cached = static_cast<std::uint32_t>(seams().fileTimeStamp(platform::runningExecutableName()) / 1000000u);
  return *cached;
}

std::optional<sourceRead> tryReadSource_trapped(const std::u16string& fileName) {
  try {
    browse_setFileTimeStamp(fileName);
    std::u16string writtenName = seams().originalFileName(fileName);
    compilerFacts& f = facts();
    f.sourceFiles.push_back(inputSourceFile::_new(fileName, writtenName));
    const inputSourceFile* source = f.sourceFiles.back().get();
    return sourceRead{source, source->_read()};
  } catch (...) {
    messageMgr::errorAndContinue(compilerState::programTreeCursor(),
                                 message::fileerror(fileName,
                                                    u"Getting File Info in " + platform::currentDirectory(),
                                                    message::_getSystemMessage(std::current_exception())));
    return std::nullopt;
  }
}

void p01_syntaxTree(bool) {
  compilerFacts& f = facts();
  f.syntaxTree.reset();
  std::optional<sourceRead> read = tryReadSource_trapped(f.currentSourceName);
  if (!read) return;
  std::uint32_t errorsBefore = messageMgr::_getErrorCount();
  f.syntaxTree = seams().parse(*read->source, std::move(read->text));
  registerYTreeBrowseInfoIfNeed();
  if (checkSyntaxTreeCorrectness() && log::isOn())
    seams().printSyntaxTree(syntaxTreeValue(), log::_getLogStream());
  emptyYTreeIfSyntaxErrorsArePresentInImplementationsOnly(errorsBefore);
}

void p02_syntaxTreeCheck(bool) {
  seams().checkSyntaxTree(syntaxTreeValue());
  registerYTreeBrowseInfoIfNeed();
}

void p03_semanticTree(bool) {
  seams().releaseSyntaxTreesWhileTranslating(!isBrowseInfoRequired());
  translateYTree();
  facts().syntaxTree.reset();
  if (seams().hasWaitingFiles()) {
    phaseRunner().requestRestart();
    return;
  }
  restartY2EUntilEmptyOrInclude();
  if (seams().hasWaitingFiles()) {
    phaseRunner().requestRestart();
    return;
  }
  if (phaseRunner().flags().phasesRestartFlag == ContinueOrRestart::continueRun)
    printUnitIfLogOn(UnitPrint::full);
  // Every tree made so far is translated and no file waits: no later phase reads a syntax tree
  // unless the browse information does.
  if (!isBrowseInfoRequired()) seams().releaseSyntaxTrees();
}

void p04_semanticAnalyser(bool implementationsRun) {
  facts().syntaxTree.reset();
  seams().semanticAnalyser(unit(), implementationsRun);
  // C++ headers are written in the first run only, and only for a unit without errors.
  if (!implementationsRun && facts().semanticTree && messageMgr::toBeContinue()) seams().doCvx2c(unit());
  printUnitIfLogOn(UnitPrint::full);
}

void p05_boxDeclaration(bool implementationsRun) {
  seams().boxDeclaration(unit(), implementationsRun);
}
void p06_bindAnalyze(bool implementationsRun) {
  seams().bindAnalyze(unit(), implementationsRun);
}

void p07_typeAnalyze(bool implementationsRun) {
  seams().typeAnalyze(unit(), implementationsRun);
  printUnitIfLogOn(UnitPrint::withTypes);
}

void p08_normalize(bool implementationsRun) {
  seams().normalize(unit(), implementationsRun);
  printUnitIfLogOn(UnitPrint::full);
}

void p09_modeAnalyze(bool) {
  seams().modeAnalyze(unit());
}
void p10_bindAnalyze2(bool) {
  seams().bindAnalyze2(unit());
}

void p11_normalize2(bool implementationsRun) {
  seams().normalize2(unit(), implementationsRun);
  printUnitIfLogOn(UnitPrint::full);
}

// Phases 12 and 13 walk the same clauses one after the other. Phase 12's step runs both in one
// walk, each family marked for its last calls while it is still in cache, when nothing between
// them can be seen: both are on, the run goes on to phase 13 unless phase 12 records an error
// (the seam makes sure it can record none), and no log, time or memory diagnostics mark the
// boundary between them. Phase 13's step then only finishes what the walk left.
namespace {
bool lastCallsJoinPhase12() {
  const compilerOptions& options = compilerState::options();
  return options.isOptimizeTerms() && options.isOptimizeFinal() && !log::isOn() &&
         !options.isDiagnosticTime() && !options.isDiagnosticTimeCSV() && !options.isDiagnosticMemory() &&
         phaseRunner().nextPhaseFollows(12);
}
} // namespace

void p12_optimization1(bool) {
  facts().lastCallMarkingBegun = lastCallsJoinPhase12() && seams().optimizeMarkingLastCalls(unit());
  if (!facts().lastCallMarkingBegun) seams().optimize(unit());
}
void p13_tailCallAnalyze(bool) {
  if (std::exchange(facts().lastCallMarkingBegun, false))
    seams().finishLastCallMarking(unit());
  else
    seams().tailCallAnalyze(unit());
}

void p14_internalCheck(bool implementationsRun) {
  if (log::isOn()) seams().internalCheck(unit(), implementationsRun);
}

void p15_preGenerationCheck(bool) {
  seams().preGenerationCheck(unit());
  printUnitIfLogOn(UnitPrint::internal);
}

void p16_codesGeneration(bool implementationsRun) {
  if (!claimOutputFilesOnce()) return;
  seams().generate(unit(), implementationsRun);
}

void p17_browseInfo(bool) {
  if (!isBrowseInfoRequired()) return;
  const bool unitInformation = facts().y2eTranslationStarted && facts().semanticTree;
  if ((unitInformation || checkSyntaxTreeCorrectness()) && claimOutputFilesOnce()) {
    if (unitInformation)
      seams().flushUnitBrowseInfo(unit());
    else
      seams().flushSyntaxTreeBrowseInfo(syntaxTreeValue());
  }
  seams().clearBrowseInfo();
}

} // namespace cvx::compiler
