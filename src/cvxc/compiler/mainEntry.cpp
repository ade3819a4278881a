// The compiler's entry and run loop. The listing is flushed and closed on every path out of the
// run, also when printing the profile or writing the statistics file fails.
#include "cvxc/compiler/mainEntry.h"

#include "cvxc/Support/compiledFileList/compiledFileList.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/fileRoutines/runFileGuard.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/Support/sourceFileNumbers.h"
#include "cvxc/compiler/compiler.h"
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/compiler/fatalErrorReport.h"
#include "cvxc/compiler/startUp/applicationExitCode.h"
#include "platform/console.h"
#include "platform/consoleControl.h"
#include "platform/namedEvent.h"
#include "platform/process.h"
#include "platform/textFile.h"
#include "runtimeCore/format2String.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace cvx::compiler {
namespace {

// Writes the exception's description and those of the exceptions nested in it.
void reportUncaught(const std::exception& e, int depth) {
  std::fprintf(stderr, "%*sUnhandled exception: %s\n", depth * 2, "", e.what());
  try {
    std::rethrow_if_nested(e);
  } catch (const std::exception& inner) {
    reportUncaught(inner, depth + 1);
  } catch (...) {
    std::fprintf(stderr, "%*sUnhandled exception of unknown type\n", (depth + 1) * 2, "");
  }
}

} // namespace

std::uint32_t RunGoal(Goal goal) {
  SetApplicationExitCode(0);
  try {
    goal();
  } catch (const std::exception& e) {
    reportUncaught(e, 0);
    return uncaughtExceptionExitCode;
  } catch (...) {
    std::fprintf(stderr, "Unhandled exception of unknown type\n");
    return uncaughtExceptionExitCode;
  }
  return GetApplicationExitCode();
}

} // namespace cvx::compiler

namespace cvx::compiler::main {
namespace {

std::uint32_t maxExitCode = 0;
// The stop request: absent (noRequest) or the control event's type. Written by the signal
// handler, read by the main thread after each file.
constexpr std::uint32_t noRequest = 0xFFFFFFFFu;
std::atomic<std::uint32_t> ctrlBreakOccured{noRequest};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

std::u16string commandLine;

// The value of the stop request that the development environment's event records.
constexpr std::uint32_t ideStopRequest = 888;

std::u16string diagnosticLine(message::severity level, const message::message& m) {
  message::description d = message::getMessageDescription(m);
  return runtime::format2String(u"%s c%03d: ", {std::u16string(message::_severity2Text(level)), d.code}) +
         d.text + u"\n";
}

void writeToStandardError(message::severity level, const message::message& m) {
  platform::standardError().write(diagnosticLine(level, m));
}

// The diagnostic for an exception that left the end of the run: a file error as fileerror, any
// other as an internal error with the exception's report.
message::message failureMessage(std::exception_ptr caught) {
  try {
    std::rethrow_exception(caught);
  } catch (const platform::fileError& e) {
    return message::fileerror(e.fileName(), e.operation(), e.systemMessage());
  } catch (...) {
    return message::internalerror(exceptionDump(caught));
  }
}

// A failure of the run itself, before the files are compiled or after the closing line: reported
// on standard error and, while the listing is still usable, followed there by a closing line that
// states code 2, so that the last closing line and the exit code agree.
void reportRunFailure(const message::message& m, bool listingUsable) {
  std::u16string line = diagnosticLine(message::severity::fatalerror, m);
  platform::standardError().write(line);
  const compilerOptions& options = compilerState::options();
  if (listingUsable && !options.isKoylisting() && !options.isListingNone()) {
    // On the console the line on standard error is already seen.
    if (&listing() != &platform::standardOutput()) listing().write(line);
    listing().write(u"Compilation terminated with code 2\n");
  }
  SetApplicationExitCode(std::max<std::uint32_t>(GetApplicationExitCode(), 2));
}

} // namespace

void setArguments(int argc, const char* const* argv) {
  commandLine = commandLineFromArguments(argc, argv);
}

std::uint32_t run() {
  std::u16string_view line = commandLine;
  while (!line.empty() && (line.front() == u' ' || line.front() == u'\t')) line.remove_prefix(1);
  commandLineCompiler(line);
  return 0;
}

void commandLineCompiler(std::u16string_view line) {
  init();
  // The message manager asks the run's options (through the compiler state) at each question.
  messageMgr::setSettings(compilerState::_messageSettings());
  // The listing is closed however the run ends; an exception goes on after the close.
  struct closeListing {
    ~closeListing() {
      try {
        close();
      } catch (...) {
      }
    }
  } closer;
  std::unique_ptr<compilerOptions> options = compilerOptions::_parseCommandLine(line);
  compilerState::initiate(std::move(options));
  const compilerOptions& runOptions = compilerState::options();
  // Known before the first output file is opened, so that none of them overwrites a source.
  fileRoutines::noteSourceFiles(runOptions);
  maybeResetListing(runOptions);
  runOptions.helpAndVer(listing());
  bool profileReady = true;
  try {
    profileInit(runOptions);
  } catch (...) {
    // A memory profile that cannot be created ends the run before any file is compiled.
    reportRunFailure(failureMessage(std::current_exception()), true);
    profileReady = false;
  }
  if (profileReady) {
    compileIfGoodOptions(runOptions);
    // The closing line is written: what fails from here on raises the exit code to 2 and is
    // reported, with a closing line that states the new code.
    try {
      printProfile();
    } catch (...) {
      reportRunFailure(failureMessage(std::current_exception()), true);
    }
  }
  try {
    close();
  } catch (...) {
    // The listing itself failed: standard error is the only place left to say so.
    reportRunFailure(failureMessage(std::current_exception()), false);
  }
}

bool isGoodOptions() {
  return messageMgr::toBeContinue();
}

void compileIfGoodOptions(const compilerOptions& options) {
  if (!isGoodOptions()) {
    messageMgr::displayMessagesAndClear(listing());
    maxExitCode = 2;
  } else {
    bool handlerInstalled = platform::setConsoleCtrlHandler(ctrlBreakHandler, true);
    if (options.ideCommunication().empty())
      compileAllSources(options);
    else
      compileWithStopEvent(options);
    if (handlerInstalled) platform::setConsoleCtrlHandler(ctrlBreakHandler, false);
  }
  // The development environment's listing is saved before the exit code is fixed, so that a
  // failed save can raise it; the environment reads no listing, so the failure goes to stderr.
  if (std::optional<message::message> failure = compilerState::options().koyListing_save()) {
    writeToStandardError(message::severity::error, *failure);
    maxExitCode = std::max<std::uint32_t>(maxExitCode, 2);
  }
  setCompilerErrorExit(maxExitCode);
}

std::u16string stopEventName(std::u16string_view communicationName, std::uint32_t processId) {
  return runtime::format2String(u"%s_%08X", {std::u16string(communicationName), processId});
}

namespace {
// The run-wide tables that gain an entry for each source file are made once for all of them,
// without the spare room and the copies of growing step by step.
void reserveRunTables(std::size_t sources) {
  compilerFacts& f = facts();
  f.fileTimeStamps.reserve(f.fileTimeStamps.size() + sources);
  compiledFileList::reserveForSources(sources);
  reserveSourceFileNumbers(sources);
}
} // namespace

void compileWithStopEvent(const compilerOptions& options) {
  std::shared_ptr<platform::namedEvent> event = platform::namedEvent::createOrOpen(
      stopEventName(options.ideCommunication(), platform::getCurrentProcessId()));
  // The thread shares the event, so that it stays open for whichever of the two is last.
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> threadEnded = finished->get_future();
  std::thread thread([event, finished] {
    communicationThread(*event);
    finished->set_value();
  });
  // Also when an exception leaves the file loop: the thread is woken (unless a stop was asked
  // for), given up to 100 ms, and the event's name is removed.
  struct endOfLoop {
    platform::namedEvent& event;
    std::thread& thread;
    std::future<void>& threadEnded;
    ~endOfLoop() {
      if (!isStopRequested()) {
        event.set();
        threadEnded.wait_for(std::chrono::milliseconds(100));
      }
      // A thread still waiting (a stop came from the console) ends with the process.
      if (threadEnded.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready)
        thread.join();
      else
        thread.detach();
      event.removeName();
    }
  } end{*event, thread, threadEnded};
  compileAllSources(options);
}

void communicationThread(platform::namedEvent& event) {
  if (event.wait()) ctrlBreakOccured.store(ideStopRequest);
}

void compileAllSources(const compilerOptions& options) {
  reserveRunTables(options._getSourceFileName_nd().size());
  // By position in the options' list, each name copied while its file compiles: a copy of the
  // whole list would hold every name of the run twice. A file's #options changes option values
  // only (restored after it), never the list of source files.
  for (std::size_t k = 0; k < options._getSourceFileName_nd().size(); ++k) {
    // The name as it is: interning it would keep a symbol for every file of the run.
    const std::u16string name = options._getSourceFileName_nd()[k];
    compile1Source(name, static_cast<std::uint32_t>(k));
    if (isStopRequested()) maxExitCode = 2;
    maxExitCode = std::max(maxExitCode, _getCompilerExitCode());
    if (maxExitCode >= 2 || isStopRequested()) break;
  }
}

std::uint32_t _getCompilerExitCode() {
  if (!messageMgr::failIfFatalError()) return 2;
  if (!messageMgr::failIfError()) return 1;
  return 0;
}

void setCompilerErrorExit(std::uint32_t exitCode) {
  const compilerOptions& options = compilerState::options();
  if (!options.isKoylisting() && !options.isListingNone())
    listing().write(u"Compilation terminated with code " + decimalText(exitCode) + u"\n");
  SetApplicationExitCode(exitCode);
}

bool ctrlBreakHandler(unsigned ctrlType) {
  std::uint32_t expected = noRequest;
  return ctrlBreakOccured.compare_exchange_strong(expected, ctrlType);
}

bool isStopRequested() {
  return ctrlBreakOccured.load() != noRequest;
}

void resetForTesting() {
  maxExitCode = 0;
  ctrlBreakOccured.store(noRequest);
}

} // namespace cvx::compiler::main
