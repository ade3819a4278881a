// The per-file compile driver: the resets before a source file, the "Compiling file" line, the
// diagnostic log around the phases, the trap that turns an exception escaping the phases into a
// fatal diagnostic, the line statistics, and the printing of the file's diagnostics after it.
#include "cvxc/Support/compiledFileList/compilationUnit.h"
#include "cvxc/Support/compiledFileList/compiledFileList.h"
#include "cvxc/Support/compilerOptions/koyListing.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/fileRoutines/fileRoutines.h"
#include "cvxc/Support/fileRoutines/runFileGuard.h"
#include "cvxc/Support/log/log.h"
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compiler.h"
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/compiler/fatalErrorReport.h"
#include "cvxc/compiler/fileTexts.h"
#include "cvxc/compiler/ideAnnouncement.h"
#include "cvxc/compiler/phases.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/treeServices.h"
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"
#include "platform/paths.h"
#include "platform/textFile.h"
#include "runtimeCore/format2String.h"

#include <chrono>
#include <cmath>

namespace cvx::compiler {
namespace {

using clock = std::chrono::steady_clock;

void statisticsStart() {
  if (!compilerState::options().isListingStatistics()) return;
  compilerFacts& f = facts();
  f.startTime = clock::now();
  if (!f.startTime0) f.startTime0 = f.startTime;
  f.startLines = passesInUse().services.totalLines();
}

void statisticsEnd() {
  compilerFacts& f = facts();
  if (!f.startTime) return;
  double fileSeconds = std::chrono::duration<double>(clock::now() - *f.startTime).count();
  std::uint32_t lines = passesInUse().services.totalLines() - f.startLines;
  if (fileSeconds == 0.0) return;
  auto linesPerSecond = static_cast<std::int64_t>(std::llround(lines / fileSeconds));
  double runSeconds = std::chrono::duration<double>(clock::now() - *f.startTime0).count();
  koyListing::setStatistics(passesInUse().services.totalLines(),
                            static_cast<std::uint32_t>(std::llround(runSeconds * 1000.0)));
  if (compilerState::options().isKoylisting()) return;
  listing().write(runtime::format2String(u"Compiled %d lines in %.3 sec (%d lines per second)\n",
                                         {lines, fileSeconds, static_cast<long long>(linesPerSecond)}));
}

void writeCompilingFile(const std::u16string& fileName) {
  const compilerOptions& options = compilerState::options();
  if (options.isKoylisting()) {
    koyListing::koyListing_setModule(fileName);
    return;
  }
  if (options.isListingNone()) return;
  listing().write(u"Compiling file '" + fileName + u"'\n");
}

// The unit hides the finished file's scopes and clears their per-file fields; only then may the
// file's region, which held its implementations, be released. Generated names and meta-variable
// numbers begin anew in each source file.
void finishPreviousSource(CompilationUnit* unit) {
  if (unit) unit->finish_compile1Source();
  eTree::endSourceFile();
  eTree::eTools::cleanup();
}

void startCompile1Source() {
  compilerFacts& f = facts();
  const phaseServices& services = passesInUse().services;
  if (f.semanticTree) {
    // The previous unit's declarations may be taken over by this file.
    services.storeRecycleData(*f.semanticTree, phaseRunner().flags().currDeclarationsCompiledWithoutErrors);
    finishPreviousSource(*f.semanticTree);
  }
  fileTexts::startMainFile();
  // From here to the end of the file the highest severity is this file's own.
  f.savedMaximalSeverity = messageMgr::_setMaximalSeverity(message::severity::information);
  phaseRunner().startSourceFile();
  f.y2eTranslationStarted = false;
  forgetOutputFilesClaim();
  fileRoutines::reset();
  calculate::resetEvaluatorContext();
  compiledFileList::refresh();
}

void stopCompile1Source() {
  if (!messageMgr::toBeContinue()) passesInUse().services.generationCleanup();
  messageMgr::displayMessagesAndClear(listing());
  compilerState::options().restore();
  messageMgr::updateMaximalSeverity(facts().savedMaximalSeverity);
  conditionalBlocksStorage::cleanup();
}

void runAllPhasesTrapped() {
  compilerFacts& f = facts();
  f.currentSourceName = f.currentSourceNameOrigin;
  if (!checkExistSourceFile(f.currentSourceNameOrigin)) return;
  try {
    phaseRunner().runAllPhasesWithRestarts();
  } catch (...) {
    messageMgr::exceptionHandler(std::current_exception());
  }
}

} // namespace

void logOn() {
  const compilerOptions& options = compilerState::options();
  if (!options.isDiagnosticLog()) return;
  std::u16string name = platform::fileNamePart(compilerState::mainSourceName());
  std::size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos && dot > 0) name.erase(dot);
  name += u".diaglog";
  std::u16string directory = options.objectDirectory();
  std::u16string path = directory.empty()                             ? name
                        : platform::isPathSeparator(directory.back()) ? directory + name
                                                                      : directory + u"\\" + name;
  std::optional<std::string> native = platform::hostPath(path);
  if (!native) throw platform::fileError(path, u"Open", u"The file name cannot be used on this system");
  fileRoutines::claimOutputFile(path, fileRoutines::outputPurpose::diagnosticLog);
  log::on(log::openLogFile(*native));
}

void logOff() {
  log::off();
}

void compile1Source(const std::u16string& fileName, std::optional<std::uint32_t> listPosition) {
  compilerFacts& f = facts();
  // From the previous unit's end to this file's diagnostics the tree asks the analyses.
  eTree::treeServicesInForce treeServices(passesInUse().tree);
  profileTimeStart(u"compile1Source");
  statisticsStart();
  messageMgr::setFatalErrorHandler(fatalErrorHandler);
  startCompile1Source();
  writeCompilingFile(fileName);
  ide_compilingFile(true, fileName);
  compilerState::mainSourceName(fileName);
  f.currentSourceNameOrigin = fileName;
  f.mainSourcePosition = listPosition;
  // A log file that cannot be created is a fatal error of this file: nothing is compiled.
  bool logReady = true;
  try {
    logOn();
  } catch (...) {
    messageMgr::exceptionHandler(std::current_exception());
    logReady = false;
  }
  if (logReady) runAllPhasesTrapped();
  ide_compilingFile(false, fileName);
  statisticsEnd();
  // The log is flushed here; a log that cannot be written (a full disk) is a fatal error of this
  // file, reported with its diagnostics, never an exception that ends the run without them.
  try {
    logOff();
  } catch (...) {
    messageMgr::exceptionHandler(std::current_exception());
  }
  stopCompile1Source();
  profileTimeStop(u"compile1Source");
}

} // namespace cvx::compiler
