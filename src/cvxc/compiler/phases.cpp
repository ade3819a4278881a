// The phase functions. Each passes the driver's current tree to the subsystem that does the
// phase's work, keeps the result, and reaches neighbouring subsystems through the services.
// Exceptions raised inside a subsystem are not caught here; the phase runner names the phase and
// passes them on. The unit's dump into the diagnostic log after a phase is the table's.
#include "cvxc/compiler/phases.h"

#include "cvxc/BindAnalysis/bindAnalysis.h"
#include "cvxc/BindAnalysis2/bindAnalysis2.h"
#include "cvxc/BoxDeclaration/boxDeclaration.h"
#include "cvxc/Generation/generation.h"
#include "cvxc/ModeAnalysis/modeAnalysis.h"
#include "cvxc/Normalize/normalize.h"
#include "cvxc/Normalize2/normalize2.h"
#include "cvxc/Optimizations/optimization1.h"
#include "cvxc/PreGenerationCheck/preGenerationCheck.h"
#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/Support/compiledFileList/compilationUnit.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/fileRoutines/fileRoutines.h"
#include "cvxc/Support/log/log.h"
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TailCallAnalysis/tailCallAnalysis.h"
#include "cvxc/TypeAnalysis/typeAnalysis.h"
#include "cvxc/TypeAnalysis/typeAnalysisServices.h"
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/compiler/fileTexts.h"
#include "cvxc/eTree/eClauseReadAhead.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/internalCheck/internalCheck.h"
#include "platform/paths.h"
#include "platform/textFile.h"

#include <stdexcept>
#include <utility>

namespace cvx::compiler {
namespace {

SyntaxTree* syntaxTreeValue() {
  return facts().syntaxTree.value_or(nullptr);
}

// Phases 4 to 16 read the unit; phase 3 has made it when they run (a scripted translation in
// tests may leave none, and then they have nothing to do).
eTree::eCompilationUnit* unit() {
  return static_cast<eTree::eCompilationUnit*>(facts().semanticTree.value_or(nullptr));
}

// What the late passes hand on: phase 13's marking begun in phase 12's walk, until phase 13
// finishes it, and the clause nodes phases 11 and 12 took in, for the later passes to read ahead
// (cleared by phase 15).
struct latePassState {
  std::optional<tailCallAnalysis::familyMarking> marking;
  eTree::earlierClauseNodes phase11Input;
  eTree::earlierClauseNodes phase12Input;
};
latePassState& late() {
  static latePassState state;
  return state;
}

// The developer's self-check after a phase that rewrites clauses, when CVXC_SELFCHECK asks.
void selfCheck() {
  internalCheck::selfCheckIfRequested(unit());
}

void registerYTreeBrowseInfoIfNeed(const phaseServices& services) {
  if (!messageMgr::toBeContinue() && isBrowseInfoRequired() && checkSyntaxTreeCorrectness() &&
      facts().y2eTranslationStarted)
    services.registerSyntaxTreeForBrowse(syntaxTreeValue());
}

// A file whose parse recorded errors and that declares nothing adds nothing to the unit; one that
// may declare something keeps its partial tree.
void emptyYTreeIfSyntaxErrorsArePresentInImplementationsOnly(const phaseServices& services,
                                                             std::uint32_t errorCountBefore) {
  if (checkSyntaxTreeCorrectness() && messageMgr::_getErrorCount() > errorCountBefore &&
      !services.maybeHasScopeDeclaration(syntaxTreeValue()))
    facts().syntaxTree = services.withoutUnits(syntaxTreeValue());
}

void translateYTree(const phaseServices& services) {
  compilerFacts& f = facts();
  if (f.y2eTranslationStarted) {
    services.translateAddition(syntaxTreeValue(), unit());
    return;
  }
  f.y2eTranslationStarted = true;
  if (!f.semanticTree)
    f.semanticTree = services.createAndTranslate(syntaxTreeValue());
  else
    services.translateOnRecycling(syntaxTreeValue(), unit());
}

// The current source file's claim of its output-file names, once decided.
std::optional<bool>& outputFilesClaim() {
  static std::optional<bool> claim;
  return claim;
}

void restartY2EUntilEmptyOrInclude(const phaseServices& services) {
  while (services.translateOneConditionalBlock(unit()))
    if (services.hasWaitingFiles()) return;
}

// Whether phase 12's walk may begin phase 13's marking: the developer's self-check between them,
// or an error that phase 12 may record, would show the boundary.
bool beginLastCallMarking() {
  if (internalCheck::selfCheckRequested() || optimization1::mayRecordErrors()) return false;
  latePassState& state = late();
  state.marking.emplace();
  optimization1::optimizeThen(unit(), &tailCallAnalysis::familyMarking::next, &*state.marking,
                              &state.phase12Input, &state.phase11Input);
  return true;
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

bool claimOutputFilesOnce(const phaseServices& services) {
  std::optional<bool>& claim = outputFilesClaim();
  if (!claim) claim = services.claimOutputFileNames();
  return *claim;
}

void forgetOutputFilesClaim() {
  outputFilesClaim().reset();
}

void browse_setFileTimeStamp(const phaseServices& services, const std::u16string& fileName) {
  std::uint64_t stamp = services.fileTimeStamp(compilerState::options()._redirect(fileName));
  bool first = false;
  std::uint64_t& kept = facts().fileTimeStamps.findOrAdd(std::hash<std::u16string_view>{}(fileName), &first);
  if (first) kept = stamp;
}

std::uint64_t _browse_getFileTimeStamp(const std::u16string& fileName) {
  const std::uint64_t* found = facts().fileTimeStamps.find(std::hash<std::u16string_view>{}(fileName));
  return found ? *found : 0;
}

CompilationUnit* semanticTree() {
  if (!facts().semanticTree) throw std::logic_error("compiler::semanticTree: no compilation unit yet");
  return *facts().semanticTree;
}

std::uint32_t _compactFingerprint() {
  std::optional<std::uint32_t>& cached = facts().compactFingerprint;
  if (!cached)
    cached = static_cast<std::uint32_t>(fileRoutines::_getFileTimeStamp(platform::runningExecutableName()) /
                                        1000000u);
  return *cached;
}

namespace {
// The main source file read and shown under its listed name keeps only its place in the list.
const cgen::inputSourceFile_interface* keepSourceObject(const std::u16string& fileName,
                                                        std::u16string writtenName) {
  compilerFacts& f = facts();
  if (f.mainSourcePosition && writtenName == fileName) {
    const sourceNameList& listed = compilerState::options()._getSourceFileName_nd();
    if (*f.mainSourcePosition < listed.size() && listed.nameIs(*f.mainSourcePosition, fileName))
      return &f.listedSourceFiles.emplace_back(*f.mainSourcePosition);
  }
  f.sourceFiles.push_back(inputSourceFile::_new(fileName, std::move(writtenName)));
  return f.sourceFiles.back().get();
}
} // namespace

std::optional<sourceRead> tryReadSource_trapped(const phaseServices& services,
                                                const std::u16string& fileName) {
  try {
    fileTexts::noteFileRead(isBrowseInfoRequired());
    browse_setFileTimeStamp(services, fileName);
    std::u16string writtenName = services.originalFileName(fileName);
    const cgen::inputSourceFile_interface* source = keepSourceObject(fileName, std::move(writtenName));
    return sourceRead{source, source->_read()};
  } catch (...) {
    messageMgr::errorAndContinue(compilerState::programTreeCursor(),
                                 message::fileerror(fileName,
                                                    u"Getting File Info in " + platform::currentDirectory(),
                                                    message::_getSystemMessage(std::current_exception())));
    return std::nullopt;
  }
}

namespace phases {

// Phase 4's rules serve the phases before it: the translator's adds already meet the conflict
// rules. The tree tools compute cut modes that no phase stored yet with the mode analysis, the
// anyflow information analyses the clauses of new flow variants with phase 6, and type analysis's
// equality and subtype tests serve the tree tools of every phase. Each interface of a source file
// is a domain of the file's global class declaration.
eTree::treeServices analysesForTheTree() {
  eTree::treeServices services;
  semanticsAnalysis::addTreeServices(services);
  bindAnalysis::addTreeServices(services);
  typeAnalysis::addTreeServices(services);
  modeAnalysis::addTreeServices(services);
  services.interfaceDomains = eTree::eCompilationUnit::standardInterfaceDomainHooks();
  return services;
}

void buildSyntaxTree(const phaseServices& services, bool) {
  compilerFacts& f = facts();
  f.syntaxTree.reset();
  std::optional<sourceRead> read = tryReadSource_trapped(services, f.currentSourceName);
  if (!read) return;
  std::uint32_t errorsBefore = messageMgr::_getErrorCount();
  f.syntaxTree = services.parse(*read->source, std::move(read->text));
  registerYTreeBrowseInfoIfNeed(services);
  if (checkSyntaxTreeCorrectness() && log::isOn())
    services.printSyntaxTree(syntaxTreeValue(), log::_getLogStream());
  emptyYTreeIfSyntaxErrorsArePresentInImplementationsOnly(services, errorsBefore);
}

void checkSyntaxTree(const phaseServices& services, bool) {
  services.checkSyntaxTree(syntaxTreeValue());
  registerYTreeBrowseInfoIfNeed(services);
}

void buildSemanticTree(const phaseServices& services, bool) {
  services.releaseSyntaxTreesWhileTranslating(!isBrowseInfoRequired());
  translateYTree(services);
  facts().syntaxTree.reset();
  if (services.hasWaitingFiles()) {
    phaseRunner().requestRestart();
    return;
  }
  restartY2EUntilEmptyOrInclude(services);
  if (services.hasWaitingFiles()) {
    phaseRunner().requestRestart();
    return;
  }
  // Every tree made so far is translated and no file waits: no later phase reads a syntax tree
  // unless the browse information does.
  if (!isBrowseInfoRequired()) services.releaseSyntaxTrees();
}

void analyseSemantics(const phaseServices& services, bool implementationsRun) {
  facts().syntaxTree.reset();
  if (unit())
    semanticsAnalysis::semanticAnalyser(unit(), implementationsRun,
                                        implementationsRun && phaseRunner().partsWaitForEachImplementation());
  // C++ headers are written in the first run only, and only for a unit without errors.
  if (!implementationsRun && facts().semanticTree && messageMgr::toBeContinue())
    services.writeCppHeaders(unit());
}

// The clause terms of the implementation in its turn, then their type operators.
void linkClauseTerms(const phaseServices&) {
  semanticsAnalysis::linkWaitingClauseTerms(unit());
}

void calculateTypeOperators(const phaseServices&) {
  semanticsAnalysis::calculateWaitingTypeOperators(unit());
}

void declareBoxes(const phaseServices&, bool implementationsRun) {
  if (unit()) boxDeclaration::boxDeclaration(*unit(), implementationsRun);
}

void analyseBindings(const phaseServices&, bool implementationsRun) {
  if (unit()) bindAnalysis::bindAnalyze(*unit(), implementationsRun);
}

void analyseTypes(const phaseServices&, bool implementationsRun) {
  if (unit()) typeAnalysis::typeAnalyze(*unit(), implementationsRun);
}

void normalize(const phaseServices&, bool implementationsRun) {
  if (unit()) normalize::normalizeUnit(*unit(), implementationsRun);
}

// Mode analysis needs the families that phase 8 joins (one clause per predicate).
void analyseModes(const phaseServices&, bool) {
  if (unit()) modeAnalysis::modeAnalyze(*unit());
}

void analyseBindings2(const phaseServices&, bool) {
  if (unit()) bindAnalysis2::bindAnalyze2(*unit());
}

// Phase 11 brings the normal form into the shape the late passes and generation expect (hidden
// arguments, type libraries, hoisted calls).
void normalize2(const phaseServices&, bool implementationsRun) {
  if (!unit()) return;
  normalize2::normalize2(*unit(), implementationsRun, &late().phase11Input);
  selfCheck();
}

bool lastCallsMayJoinOptimization() {
  const compilerOptions& options = compilerState::options();
  return options.isOptimizeTerms() && options.isOptimizeFinal() && !log::isOn() &&
         !options.isDiagnosticTime() && !options.isDiagnosticTimeCSV() && !options.isDiagnosticMemory() &&
         phaseRunner().nextPhaseFollows(12);
}

void optimize(const phaseServices&, bool) {
  facts().lastCallMarkingBegun = unit() && lastCallsMayJoinOptimization() && beginLastCallMarking();
  if (facts().lastCallMarkingBegun || !unit()) return;
  optimization1::optimize(unit(), &late().phase12Input, &late().phase11Input);
  selfCheck();
}

void analyseTailCalls(const phaseServices&, bool) {
  if (!std::exchange(facts().lastCallMarkingBegun, false)) {
    if (!unit()) return;
    tailCallAnalysis::tailCallAnalyze(unit());
    selfCheck();
    return;
  }
  std::optional<tailCallAnalysis::familyMarking>& marking = late().marking;
  if (!marking) return;
  tailCallAnalysis::familyMarking begun = *marking;
  marking.reset();
  if (unit()) begun.finish(unit());
}

void checkInternally(const phaseServices&, bool implementationsRun) {
  if (unit()) internalCheck::check(unit(), implementationsRun);
}

void checkBeforeGeneration(const phaseServices&, bool) {
  if (!unit()) return;
  latePassState& state = late();
  preGenerationCheck::check(unit(), &state.phase12Input, &state.phase11Input);
  state.phase12Input.clear();
  state.phase11Input.clear();
  selfCheck();
}

void generateCode(const phaseServices& services, bool implementationsRun) {
  if (!claimOutputFilesOnce(services)) return;
  if (!unit()) return;
  if (implementationsRun && phaseRunner().runsImplementationsOneAtATime()) {
    Generation::generation::generateImplementations(unit());
    facts().implementationsCodedAlone = true;
  } else
    Generation::generation::generate(unit(), implementationsRun);
}

void finishCodeGeneration(const phaseServices& services) {
  if (!std::exchange(facts().implementationsCodedAlone, false)) return;
  if (claimOutputFilesOnce(services) && unit()) Generation::generation::finishUnit(unit());
}

// Browse information from the unit, or from the syntax tree when there is none.
void writeBrowseInfo(const phaseServices& services, bool) {
  if (!isBrowseInfoRequired()) return;
  const bool unitInformation = facts().y2eTranslationStarted && facts().semanticTree;
  if ((unitInformation || checkSyntaxTreeCorrectness()) && claimOutputFilesOnce(services)) {
    if (unitInformation)
      services.flushUnitBrowseInfo(*facts().semanticTree);
    else
      services.flushSyntaxTreeBrowseInfo(syntaxTreeValue());
  }
  services.clearBrowseInfo();
}

} // namespace phases
} // namespace cvx::compiler
