// The phase runner's context in the compiler: the runner's questions answered from the message
// manager, the options, the compiler's facts, the compilation unit and the passes in use, and the
// bracket around every phase (timer, log lines, memory-profile bookmark, the unit's dump).
#include "cvxc/Support/compiledFileList/compilationUnit.h"
#include "cvxc/Support/compiledFileList/compiledFileList.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/log/log.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compiler.h"
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/compiler/fileTexts.h"
#include "cvxc/compiler/ideAnnouncement.h"
#include "cvxc/compiler/memoryProfile.h"
#include "cvxc/compiler/phaseMessages.h"
#include "cvxc/compiler/phases.h"
#include "cvxc/eTree/eClauseRegions.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRegion.h"
#include "platform/settings.h"

namespace cvx::compiler {
namespace {

class compilerPhaseContext final : public PhaseRunnerContext {
public:
  bool noErrors() override { return messageMgr::toBeContinue(); }
  bool noErrorsSince(std::int32_t count) override {
    return messageMgr::toBeContinue_ifNoExtraErrors(static_cast<std::uint32_t>(count));
  }
  std::int32_t errorCount() override { return static_cast<std::int32_t>(messageMgr::_getErrorCount()); }
  bool fatalErrorRecorded() override { return !messageMgr::failIfFatalError(); }

  bool isSyntaxOnly() override { return compilerState::options().isSyntaxOnly(); }
  bool isBrowseInfoRequired() override { return cvx::compiler::isBrowseInfoRequired(); }

  bool isSemanticTreeSet() override { return facts().semanticTree.has_value(); }
  bool isTranslationStarted() override { return facts().y2eTranslationStarted; }
  bool visibleErroneousScopesArePresent() override {
    CompilationUnit* unit = facts().semanticTree.value_or(nullptr);
    return unit && unit->visibleErroneousScopesArePresent();
  }
  void actualizeImplementationsTable() override {
    if (CompilationUnit* unit = facts().semanticTree.value_or(nullptr)) unit->actualizeImplementationsTable();
  }
  // The implementations live in the file region, and every node the phases make for them is read
  // before the file ends, so the file region is current: without it the nodes would go to the run
  // region and stay to the end of the run, pointing at the released implementations. What must
  // outlive the file is placed by its maker (information objects with their holder, names in the
  // run region).
  void runOverImplementations(const std::function<void()>& run) override {
    eTree::regionGuard inFile(eTree::fileRegion());
    run();
  }
  // CVXC_WHOLEFILE keeps the run over the whole file, to compare the two.
  bool implementationsOneAtATime() override {
    return unit() && !log::isOn() && !compilerState::isDiagnosticMemory() &&
           !cvx::compiler::isBrowseInfoRequired() && !platform::switchIsOn("CVXC_WHOLEFILE");
  }
  std::size_t implementationCount() override { return unit() ? unit()->implementationCount() : 0; }
  // What the phases make for the implementation lives in the implementation region, emptied after
  // it, and in the implementation's clauses region, given back after it: what must outlive it is
  // placed by its maker where its holder lives.
  // After an exception the regions are kept for the end of the file, which may still read them.
  void runOverImplementation(std::size_t index, const std::function<void()>& run) override {
    eTree::eCompilationUnit* narrowed = unit();
    narrowed->narrowImplementationsTo(index);
    struct widening {
      eTree::eCompilationUnit* unit;
      ~widening() { unit->widenImplementations(); }
    } widen{narrowed};
    eTree::eRegion& region = eTree::implementationRegion();
    {
      eTree::regionGuard inImplementation(region);
      run();
    }
    // A member made for the implementation and entered into a scope is read when the file's code
    // is finished (the domain of a closure, for one): then what the implementation made stays.
    // What the implementation made that stays may point at its clauses: then they stay too.
    const bool kept = eTree::keepsImplementation();
    if (kept) region.keepAllSoFar();
    region.release();
    if (!kept) eTree::releaseClausesRegion(narrowed->implementationAt(index));
  }
  void holdMessagesOfPhase(PhaseNumber phase, std::size_t part) override { messages_.hold(phase, part); }
  void dropHeldMessagesAfter(PhaseNumber phase) override { messages_.dropAfter(phase); }
  void showHeldMessages() override { messages_.show(); }

  bool hasWaitingFiles() override { return passesInUse().services.hasWaitingFiles(); }
  std::optional<WaitingFile> tryGetNextFile() override {
    auto next = passesInUse().services.tryGetNextFile();
    if (!next) return std::nullopt;
    return WaitingFile{std::move(next->first), std::move(next->second)};
  }
  void setCurrentSource(const WaitingFile& file) override {
    facts().currentSourceName = file.name;
    facts().currentSourceNameOrigin = file.origin;
  }

  void profileTimeStart(std::u16string_view phaseId) override { cvx::compiler::profileTimeStart(phaseId); }
  void profileTimeStop(std::u16string_view phaseId) override { cvx::compiler::profileTimeStop(phaseId); }
  void phaseBegin(std::u16string_view phaseId) override {
    if (compilerState::isDiagnosticMemory()) memProf::memProf_WriteBookMark(phaseId);
    if (!log::isOn()) return;
    log::write(u"==========   Started: ");
    log::write(phaseId);
    log::write(u"\n");
  }
  void phaseEnd(std::u16string_view phaseId) override {
    if (!log::isOn()) return;
    log::write(u"==========   Ended:   ");
    log::write(phaseId);
    log::write(u"\n\n");
  }
  // The host compiler has no collected heap: memory diagnostics force no collection here.
  void collectGarbageIfNeeded() override {}
  void printUnitIntoLog(const phaseServices& services, UnitPrint kind) override {
    if (log::isOn()) services.printUnit(facts().semanticTree.value_or(nullptr), kind, log::_getLogStream());
  }

private:
  static eTree::eCompilationUnit* unit() {
    return static_cast<eTree::eCompilationUnit*>(facts().semanticTree.value_or(nullptr));
  }
  phaseMessages messages_;
};

} // namespace

compilerFacts& facts() {
  static compilerFacts state;
  return state;
}

compilerPasses& passesInUse() {
  static compilerPasses passes = standardPasses();
  return passes;
}

PhaseRunner& phaseRunner() {
  static compilerPhaseContext context;
  static PhaseRunner runner(context, passesInUse());
  return runner;
}

void resetDriverForTesting() {
  facts() = compilerFacts{};
  fileTexts::reset();
  passesInUse() = standardPasses();
  phaseRunner().reset();
  compiledFileList::clearAll();
  resetIdeWindowForTesting();
}

} // namespace cvx::compiler
