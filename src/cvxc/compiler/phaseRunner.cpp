// The phase runner: first run with restarts for included files, second run over the class
// implementations, then phase 17. Every phase is bracketed by the context's timer and log lines;
// an exception leaving a phase is passed on with the phase's identifier attached.
#include "cvxc/compiler/phaseRunner.h"

#include "cvxc/Support/decimalText.h"
#include "runtimeCore/symbolTable.h"

#include <algorithm>
#include <vector>

namespace cvx::compiler {

namespace {

// Phase names and numbers are ASCII, so the description is their code units narrowed.
std::string describePhase(std::u16string_view phaseId) {
  std::string text = "Exception in phase: ";
  for (char16_t unit : phaseId) text += unit < 0x80 ? static_cast<char>(unit) : '?';
  return text;
}

} // namespace

std::u16string phaseIdentifier(PhaseNumber number, std::u16string_view name) {
  std::u16string id = u"P";
  if (number < 10) id += u'0';
  appendDecimal(id, number);
  id += u": ";
  id += name;
  return id;
}

PhaseException::PhaseException(std::u16string phaseId)
    : phaseId_(std::move(phaseId)), description_(describePhase(phaseId_)) {}

PhaseRunner::PhaseRunner(PhaseRunnerContext& context, const compilerPasses& passes)
    : context_(context), passes_(passes) {}

void PhaseRunner::startSourceFile() {
  flags_.semanticTreeSavedErrorCount = 0;
  flags_.includeFileSavedErrorCount = 0;
}

void PhaseRunner::runAllPhasesWithRestarts() {
  PhaseNumber last = runAllPhasesWithRestartsRecyclingStep1();
  runAllPhasesWithRestartsRecyclingStep2(last);
  generateBrowseInformation();
}

PhaseNumber PhaseRunner::runAllPhasesWithRestartsRecyclingStep1() {
  PhaseNumber last;
  if (!flags_.prevDeclarationsCompiledWithErrors) {
    last = runPhasesWithRestarts(1, noUpperLimit, false);
  } else {
    // After an erroneous file, a file first goes through phases 1 to 3 alone, and on only when
    // none of the declarations it sees comes from an erroneous file.
    PhaseNumber early = runPhasesWithRestarts(1, 3, false);
    if (early == 3 && context_.noErrors() && context_.isSemanticTreeSet() &&
        allVisibleDeclarationScopesAreOK())
      last = runPhasesWithRestarts(4, noUpperLimit, false);
    else
      last = early;
  }
  updateControlFlagsRecyclingStep1(last);
  return last;
}

void PhaseRunner::updateControlFlagsRecyclingStep1(PhaseNumber last) {
  if (last > 3 && context_.noErrors()) {
    flags_.currDeclarationsCompiledWithoutErrors = true;
  } else {
    flags_.currDeclarationsCompiledWithoutErrors = false;
    flags_.prevDeclarationsCompiledWithErrors = true;
  }
}

bool PhaseRunner::allVisibleDeclarationScopesAreOK() {
  return context_.isSemanticTreeSet() && !context_.visibleErroneousScopesArePresent();
}

void PhaseRunner::runAllPhasesWithRestartsRecyclingStep2(PhaseNumber last) {
  if (!context_.isSemanticTreeSet() || last < 4 || context_.fatalErrorRecorded()) return;
  context_.actualizeImplementationsTable();
  PhaseNumber to = prepareProcessingClassImplementationsSeparately(last);
  // A file without implementations has nothing to take one at a time.
  if (to == noUpperLimit && flags_.includeFileSavedErrorCount == 0 && context_.implementationCount() > 0 &&
      context_.implementationsOneAtATime())
    runImplementationsOneAtATime();
  else
    context_.runOverImplementations([&] { runPhasesWithRestarts(4, to, true); });
}

// The implementations stop at the first phase that records an error in any of them, as the run
// over the whole file stops after that phase: each later implementation runs no further, and what
// the earlier ones reported in later phases is dropped. The phases of one implementation stop at
// its own first error.
// The parts of phase 4 that work clause by clause wait for each implementation's turn too (an error
// of one such part stops the run after phase 4 as the phase's own would), unless phase 4 already
// stops the run: then they do their work for all the implementations at once.
void PhaseRunner::runImplementationsOneAtATime() {
  partsWait_ = true;
  try {
    context_.runOverImplementations([&] { runPhases(4, firstPhaseOneImplementationAtATime - 1, true); });
  } catch (...) {
    partsWait_ = false;
    throw;
  }
  partsWait_ = false;
  if (!context_.noErrorsSince(flags_.semanticTreeSavedErrorCount)) {
    context_.runOverImplementations([&] { runWaitingParts(); });
    return;
  }
  const std::int32_t savedErrorCount = flags_.semanticTreeSavedErrorCount;
  PhaseNumber stoppedAt = noUpperLimit;
  oneAtATime_ = true;
  try {
    for (std::size_t i = 0, count = context_.implementationCount(); i < count; ++i) {
      flags_.semanticTreeSavedErrorCount = context_.errorCount();
      PhaseNumber last = stoppedAt;
      context_.runOverImplementation(i, [&] {
        const PhaseNumber partsStopAt = runWaitingParts();
        if (partsStopAt < stoppedAt) {
          stoppedAt = partsStopAt;
          context_.dropHeldMessagesAfter(stoppedAt);
        }
        if (stoppedAt >= firstPhaseOneImplementationAtATime)
          last = runPhases(firstPhaseOneImplementationAtATime, stoppedAt, true);
      });
      if (context_.errorCount() != flags_.semanticTreeSavedErrorCount && last < stoppedAt) {
        stoppedAt = last;
        context_.dropHeldMessagesAfter(stoppedAt);
      }
    }
  } catch (...) {
    // What the phase that raised and the ones before it reported stays.
    context_.dropHeldMessagesAfter(runningPhase_);
    context_.showHeldMessages();
    oneAtATime_ = false;
    flags_.semanticTreeSavedErrorCount = savedErrorCount;
    throw;
  }
  context_.showHeldMessages();
  oneAtATime_ = false;
  flags_.semanticTreeSavedErrorCount = savedErrorCount;
  if (stoppedAt != noUpperLimit) return;
  context_.runOverImplementations([&] {
    for (const PhaseEntry& entry : passes_.phases)
      if (entry.number >= firstPhaseOneImplementationAtATime && entry.closeImplementations)
        closeImplementations(entry);
  });
}

PhaseNumber PhaseRunner::runWaitingParts() {
  PhaseNumber stopAt = noUpperLimit;
  for (const PhaseEntry& entry : passes_.phases) {
    if (entry.number >= firstPhaseOneImplementationAtATime || entry.partsPerImplementation.empty()) continue;
    std::u16string_view phaseId = internedPhaseIdentifier(entry);
    runningPhase_ = entry.number;
    const std::int32_t errors = context_.errorCount();
    context_.profileTimeStart(phaseId);
    try {
      for (std::size_t k = 0; k < entry.partsPerImplementation.size(); ++k) {
        if (oneAtATime_) context_.holdMessagesOfPhase(entry.number, k + 1);
        entry.partsPerImplementation[k](passes_.services);
      }
    } catch (...) {
      std::throw_with_nested(PhaseException(std::u16string(phaseId)));
    }
    context_.profileTimeStop(phaseId);
    if (entry.continueAfterError == ContinueAfterError::breakRun && !context_.noErrorsSince(errors))
      stopAt = std::min(stopAt, entry.number);
  }
  return stopAt;
}

PhaseNumber PhaseRunner::prepareProcessingClassImplementationsSeparately(PhaseNumber last) {
  flags_.semanticTreeSavedErrorCount = context_.errorCount();
  // The implementations go no further than the declarations went when those had errors.
  return flags_.semanticTreeSavedErrorCount == 0 ? noUpperLimit : last;
}

void PhaseRunner::generateBrowseInformation() {
  runPhase(passes_.browseInfo, false);
}

PhaseNumber PhaseRunner::runPhasesWithRestarts(PhaseNumber from, PhaseNumber to, bool implementationsRun) {
  return runPhasesWithRestarts4(from, to, implementationsRun, 0);
}

PhaseNumber PhaseRunner::runPhasesWithRestarts4(PhaseNumber from, PhaseNumber to, bool implementationsRun,
                                                PhaseNumber previousLast) {
  // Each waiting included file runs after the previous one; the loop is the tail call of the
  // recursive form, with the saved count put back after each file's run in reverse order.
  PhaseNumber furthest = previousLast;
  std::vector<std::int32_t> keptCounts;
  for (;;) {
    PhaseNumber last = runPhases(from, to, implementationsRun);
    furthest = std::max(furthest, last);
    if (flags_.phasesRestartFlag != ContinueOrRestart::restart) break;
    std::optional<WaitingFile> next = context_.tryGetNextFile();
    if (!next) break;
    keptCounts.push_back(flags_.includeFileSavedErrorCount);
    to = preIncludedFile(*next, to);
  }
  if (!keptCounts.empty()) flags_.includeFileSavedErrorCount = keptCounts.front();
  return furthest;
}

PhaseNumber PhaseRunner::preIncludedFile(const WaitingFile& file, PhaseNumber to) {
  context_.setCurrentSource(file);
  flags_.phasesRestartFlag = ContinueOrRestart::continueRun;
  std::int32_t errors = context_.errorCount();
  if (errors > 0) {
    flags_.includeFileSavedErrorCount = errors;
    return 3;
  }
  return to;
}

PhaseNumber PhaseRunner::runPhases(PhaseNumber from, PhaseNumber to, bool implementationsRun) {
  runningTo_ = to;
  for (const PhaseEntry& entry : passes_.phases) {
    if (entry.number < from) continue;
    if (!stopOrContinuePrePhase(entry.number, to)) continue;
    runPhase(entry, implementationsRun);
    if (stopOrContinuePostPhase(entry.number, entry.continueAfterError, to, implementationsRun))
      return entry.number;
  }
  return to;
}

bool PhaseRunner::nextPhaseFollows(PhaseNumber phase) const {
  if (phase >= runningTo_ || flags_.phasesRestartFlag == ContinueOrRestart::restart) return false;
  if (flags_.includeFileSavedErrorCount > 0 || context_.isSyntaxOnly()) return false;
  return std::any_of(passes_.phases.begin(), passes_.phases.end(),
                     [&](const PhaseEntry& entry) { return entry.number == phase + 1; });
}

bool PhaseRunner::stopOrContinuePrePhase(PhaseNumber phase, PhaseNumber to) {
  if (context_.isSyntaxOnly()) return isSyntaxPhase(phase);
  if (flags_.includeFileSavedErrorCount > 0) return phase <= to;
  return true;
}

bool PhaseRunner::stopOrContinuePostPhase(PhaseNumber phase, ContinueAfterError continueAfterError,
                                          PhaseNumber to, bool implementationsRun) {
  if (toBeContinue(continueAfterError, implementationsRun))
    return phase == to || flags_.phasesRestartFlag == ContinueOrRestart::restart;
  mayBeResetRestartFlag(phase, continueAfterError);
  // An included file run after earlier errors goes on as long as it adds none of its own.
  bool goOn = flags_.includeFileSavedErrorCount > 0 && phase <= to &&
              context_.errorCount() == flags_.includeFileSavedErrorCount;
  return !goOn;
}

bool PhaseRunner::toBeContinue(ContinueAfterError continueAfterError, bool implementationsRun) {
  if (continueAfterError == ContinueAfterError::continueRun) return true;
  if (!implementationsRun) return context_.noErrors();
  return context_.noErrorsSince(flags_.semanticTreeSavedErrorCount);
}

void PhaseRunner::mayBeResetRestartFlag(PhaseNumber phase, ContinueAfterError continueAfterError) {
  if (continueAfterError == ContinueAfterError::breakRun && phase <= 3 && context_.isTranslationStarted() &&
      context_.hasWaitingFiles() && context_.isBrowseInfoRequired())
    flags_.phasesRestartFlag = ContinueOrRestart::restart;
}

std::u16string_view PhaseRunner::internedPhaseIdentifier(const PhaseEntry& entry) {
  for (const knownPhaseId& known : phaseIds_)
    if (known.number == entry.number && known.name == entry.name)
      return runtime::InsertSymbol(known.identifier);
  phaseIds_.push_back({entry.number, std::u16string(entry.name), phaseIdentifier(entry.number, entry.name)});
  return runtime::InsertSymbol(phaseIds_.back().identifier);
}

void PhaseRunner::runPhase(const PhaseEntry& entry, bool implementationsRun) {
  std::u16string_view phaseId = internedPhaseIdentifier(entry);
  runningPhase_ = entry.number;
  if (oneAtATime_) context_.holdMessagesOfPhase(entry.number, 0);
  context_.profileTimeStart(phaseId);
  context_.phaseBegin(phaseId);
  try {
    if (!entry.runsWhen || entry.runsWhen()) entry.run(passes_.services, implementationsRun);
    // A phase that asked for a restart hands over to an included file before its unit is shown.
    if (entry.logPrint && flags_.phasesRestartFlag == ContinueOrRestart::continueRun)
      context_.printUnitIntoLog(passes_.services, *entry.logPrint);
  } catch (...) {
    // No "Ended" line: the exception goes on to the per-file driver with the phase named.
    std::throw_with_nested(PhaseException(std::u16string(phaseId)));
  }
  context_.phaseEnd(phaseId);
  context_.collectGarbageIfNeeded();
  context_.profileTimeStop(phaseId);
}

void PhaseRunner::closeImplementations(const PhaseEntry& entry) {
  std::u16string_view phaseId = internedPhaseIdentifier(entry);
  runningPhase_ = entry.number;
  context_.profileTimeStart(phaseId);
  try {
    entry.closeImplementations(passes_.services);
  } catch (...) {
    std::throw_with_nested(PhaseException(std::u16string(phaseId)));
  }
  context_.profileTimeStop(phaseId);
}

} // namespace cvx::compiler
