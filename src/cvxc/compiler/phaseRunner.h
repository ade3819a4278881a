// The phase runner: which phases of the pass table run, for which file, and when a run stops. It runs
// the first run over a unit's declarations (with restarts that take each waiting included file
// through the early phases), the second run over the unit's class implementations, and phase 17.
// The per-file driver creates one runner per process and calls runAllPhasesWithRestarts per file.
#pragma once

#include "cvxc/compiler/phaseTable.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler {

// An included file waiting to be compiled: its full name in lower case, and its name as written
// in the including file.
struct WaitingFile {
  std::u16string name;
  std::u16string origin;
};

// What the runner asks of the rest of the compiler. The driver implements it over the message
// manager, the options, the compilation unit and the compiled-file list; tests script it.
class PhaseRunnerContext {
public:
  virtual ~PhaseRunnerContext() = default;

  // No error and no fatal error recorded for the current unit.
  virtual bool noErrors() = 0;
  // No error recorded, or the error count still equals `errorCount`.
  virtual bool noErrorsSince(std::int32_t errorCount) = 0;
  virtual std::int32_t errorCount() = 0;
  virtual bool fatalErrorRecorded() = 0;

  virtual bool isSyntaxOnly() = 0;
  virtual bool isBrowseInfoRequired() = 0;

  // The compilation unit exists (phase 3 made it, now or for an earlier source file).
  virtual bool isSemanticTreeSet() = 0;
  // Phase 3 has translated a file of the current source file into the unit.
  virtual bool isTranslationStarted() = 0;
  // Some visible declaration scope of the unit was taken over from an earlier erroneous file.
  virtual bool visibleErroneousScopesArePresent() = 0;
  // Moves the class implementations that the translation set aside into the unit.
  virtual void actualizeImplementationsTable() = 0;
  // Calls `run`, the second run, whose phases work on the class implementations of the current
  // source file only: the compiler makes the file's memory current for it, so that what those
  // phases make is released with the file instead of staying to the end of the run.
  virtual void runOverImplementations(const std::function<void()>& run) { run(); }

  // Whether the second run may take the file's class implementations one at a time from phase
  // firstPhaseOneImplementationAtATime on, so that what the phases make for one is released before
  // the next: not while anything shows a phase's view of the whole file (the diagnostic log, the
  // memory profile, the browse information) or a switch asks for the run over the whole file.
  virtual bool implementationsOneAtATime() { return false; }
  virtual std::size_t implementationCount() { return 0; }
  // Calls `run` while the unit shows only the implementation `index` (of implementationCount);
  // what the phases make meanwhile lives until `run` returns.
  virtual void runOverImplementation(std::size_t /*index*/, const std::function<void()>& run) { run(); }
  // While the implementations run one at a time, the diagnostics of each phase are held apart, so
  // that they come out phase by phase as in the run over the whole file: from now on, those of
  // `phase`, of its run (part 0) or of its part `part` that waits for each implementation.
  virtual void holdMessagesOfPhase(PhaseNumber /*phase*/, std::size_t /*part*/) {}
  // Forgets the held diagnostics of the phases after `phase`: the run over the whole file would
  // have stopped after it.
  virtual void dropHeldMessagesAfter(PhaseNumber /*phase*/) {}
  // Shows the held diagnostics in the order of their phases and ends the holding.
  virtual void showHeldMessages() {}

  // The compiled-file list: whether included files wait, and the next one to compile.
  virtual bool hasWaitingFiles() = 0;
  virtual std::optional<WaitingFile> tryGetNextFile() = 0;
  // Makes `file` the file whose phases run now.
  virtual void setCurrentSource(const WaitingFile& file) = 0;

  // The bracket around each phase: timer, log lines, memory-profile bookmark and collection.
  virtual void profileTimeStart(std::u16string_view phaseId) = 0;
  virtual void profileTimeStop(std::u16string_view phaseId) = 0;
  virtual void phaseBegin(std::u16string_view phaseId) = 0;
  virtual void phaseEnd(std::u16string_view phaseId) = 0;
  virtual void collectGarbageIfNeeded() = 0;
  // After a phase whose entry asks for it: the unit's dump into the diagnostic log, while the log
  // is on, by the printer of `services`.
  virtual void printUnitIntoLog(const phaseServices& /*services*/, UnitPrint /*kind*/) {}
};

// Thrown on from a phase whose step raised: names the phase in its description ("Exception in
// phase: " and the phase identifier) and carries the original exception as its nested exception.
class PhaseException : public std::exception {
public:
  explicit PhaseException(std::u16string phaseId);
  const char* what() const noexcept override { return description_.c_str(); }
  const std::u16string& phaseId() const { return phaseId_; }
  // The class and the predicate that passed the exception on.
  static constexpr std::string_view className = "compiler/compiler";
  static constexpr std::string_view predicateName = "runPhase_trapped";

private:
  std::u16string phaseId_;
  std::string description_;
};

enum class ContinueOrRestart { continueRun = 1, restart = 2 };

// The runner's control flags. Per source file the driver calls startSourceFile; phase 3 asks for
// restarts through requestRestart.
struct PhaseRunFlags {
  ContinueOrRestart phasesRestartFlag = ContinueOrRestart::continueRun;
  bool prevDeclarationsCompiledWithErrors = false;
  bool currDeclarationsCompiledWithoutErrors = false;
  std::int32_t semanticTreeSavedErrorCount = 0;
  std::int32_t includeFileSavedErrorCount = 0;
};

class PhaseRunner {
public:
  // Runs the phases of `passes`, which must outlive the runner (a change of its entries applies
  // from the next phase on).
  PhaseRunner(PhaseRunnerContext& context, const compilerPasses& passes);

  // The per-file resets of the runner's counters.
  void startSourceFile();
  // Back to the flags at program start.
  void reset() { flags_ = {}; }
  // The two runs and phase 17 for the current source file. Exceptions that escape a phase leave
  // as PhaseException with the original nested inside.
  void runAllPhasesWithRestarts();

  // Phase 3 and the restart rule ask for the next waiting included file to be run.
  void requestRestart() { flags_.phasesRestartFlag = ContinueOrRestart::restart; }
  const PhaseRunFlags& flags() const { return flags_; }

  // The steps of the algorithm, public so that the driver and tests can reach each one.
  PhaseNumber runAllPhasesWithRestartsRecyclingStep1();
  void updateControlFlagsRecyclingStep1(PhaseNumber last);
  bool allVisibleDeclarationScopesAreOK();
  void runAllPhasesWithRestartsRecyclingStep2(PhaseNumber last);
  // The second run one class implementation at a time (phase 4 over all of them first).
  void runImplementationsOneAtATime();
  bool runsImplementationsOneAtATime() const { return oneAtATime_; }
  // While a phase before the one-at-a-time phases runs: whether it leaves its parts per
  // implementation (PhaseEntry::partsPerImplementation) to each implementation's turn.
  bool partsWaitForEachImplementation() const { return partsWait_; }
  // Runs the parts that waited, of every phase before the one-at-a-time phases, on the
  // implementations the unit shows; the first of those phases whose parts recorded an error that
  // stops the run after it, or noUpperLimit.
  PhaseNumber runWaitingParts();
  // Phase 4 links the implementations in steps that each cover all of them, an error of one
  // step sparing the next steps for all: it stays a phase over the whole file, but for its parts
  // that work clause by clause, which wait for each implementation's turn.
  static constexpr PhaseNumber firstPhaseOneImplementationAtATime = 5;
  PhaseNumber prepareProcessingClassImplementationsSeparately(PhaseNumber last);
  void generateBrowseInformation();
  PhaseNumber runPhasesWithRestarts(PhaseNumber from, PhaseNumber to, bool implementationsRun);
  PhaseNumber runPhasesWithRestarts4(PhaseNumber from, PhaseNumber to, bool implementationsRun,
                                     PhaseNumber previousLast);
  PhaseNumber preIncludedFile(const WaitingFile& file, PhaseNumber to);
  PhaseNumber runPhases(PhaseNumber from, PhaseNumber to, bool implementationsRun);
  bool stopOrContinuePrePhase(PhaseNumber phase, PhaseNumber to);
  static bool isSyntaxPhase(PhaseNumber phase) { return phase == 1 || phase == 2; }
  bool stopOrContinuePostPhase(PhaseNumber phase, ContinueAfterError continueAfterError, PhaseNumber to,
                               bool implementationsRun);
  bool toBeContinue(ContinueAfterError continueAfterError, bool implementationsRun);
  void mayBeResetRestartFlag(PhaseNumber phase, ContinueAfterError continueAfterError);
  void runPhase(const PhaseEntry& entry, bool implementationsRun);
  // The closing step of a phase whose work was done one implementation at a time.
  void closeImplementations(const PhaseEntry& entry);

  // While `phase` runs: whether the next phase of the table runs straight after it when `phase`
  // records no error. It does not when `phase` is the last of this run, a restart is asked for,
  // or the run goes on only as far as an included file's earlier errors allow.
  bool nextPhaseFollows(PhaseNumber phase) const;

private:
  PhaseRunnerContext& context_;
  const compilerPasses& passes_;
  PhaseRunFlags flags_;
  // The last phase of the phases running now (runPhases' `to`).
  PhaseNumber runningTo_ = 0;
  // The phase running now, and whether the implementations run one at a time.
  PhaseNumber runningPhase_ = 0;
  bool oneAtATime_ = false;
  bool partsWait_ = false;

  // The identifier of each phase number and name met (a phase of the second run starts once per
  // class implementation): kept by the runner, at most one per entry of the table. The text is
  // interned at each start: the symbol table, not the runner, decides how long a symbol's text
  // lives (the run time keeps it in collected memory).
  struct knownPhaseId {
    PhaseNumber number;
    std::u16string name;
    std::u16string identifier;
  };
  std::vector<knownPhaseId> phaseIds_;
  std::u16string_view internedPhaseIdentifier(const PhaseEntry& entry);
};

} // namespace cvx::compiler
