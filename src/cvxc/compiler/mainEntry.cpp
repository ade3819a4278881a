// The compiler's entry and run loop. The listing is flushed and closed on every path out of the
// run, also when printing the profile or writing the statistics file fails.
#include "cvxc/compiler/mainEntry.h"

#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compiler.h"
#include "cvxc/compiler/compilerState/compilerState.h"
#include "cvxc/compiler/startUp/applicationExitCode.h"
#include "cvxrun/core/symbolTable.h"
#include "platform/consoleControl.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace cvx::compiler::main {
namespace {

std::uint32_t maxExitCode = 0;
// The stop request: absent (noRequest) or the control event's type. Written by the signal
// handler, read by the main thread after each file.
constexpr std::uint32_t noRequest = 0xFFFFFFFFu;
std::atomic<std::uint32_t> ctrlBreakOccured{noRequest};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

std::u16string commandLine;

bool hasBlank(std::string_view text) {
  return text.find_first_of(" \t") != std::string_view::npos;
}

} // namespace

std::u16string commandLineFromArguments(int argc, const char* const* argv) {
  std::u16string line;
  for (int i = 0; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (i > 0) line += u' ';
    std::size_t colon = argument.find(':');
    bool isOption = !argument.empty() && (argument[0] == '/' || argument[0] == '-' || argument[0] == '@');
    if (!hasBlank(argument) || argument.find('"') != std::string_view::npos) {
      line += platform::utf8ToUtf16(argument);
    } else if (isOption && argument[0] != '@' && colon != std::string_view::npos) {
      // An option value with blanks is quoted after the colon, as it would be typed.
      line += platform::utf8ToUtf16(argument.substr(0, colon + 1));
      line += u'"' + platform::utf8ToUtf16(argument.substr(colon + 1)) + u'"';
    } else if (argument[0] == '@') {
      line += u'@';
      line += u'"' + platform::utf8ToUtf16(argument.substr(1)) + u'"';
    } else {
      // A file name with blanks (an absolute POSIX path included) is one quoted parameter.
      line += u'"' + platform::utf8ToUtf16(argument) + u'"';
    }
  }
  return line;
}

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
  maybeResetListing(runOptions);
  runOptions.helpAndVer(listing());
  profileInit(runOptions);
  compileIfGoodOptions(runOptions);
  compilerState::options().koyListing_save();
  printProfile();
  close();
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
    compileAllSources(options);
    if (handlerInstalled) platform::setConsoleCtrlHandler(ctrlBreakHandler, false);
  }
  setCompilerErrorExit(maxExitCode);
}

void compileAllSources(const compilerOptions& options) {
  // A copy: restoring a file's #options resets the options' state, list of files included.
  const std::vector<std::u16string> sources = options._getSourceFileName_nd();
  for (const std::u16string& name : sources) {
    compile1Source(runtime::InsertSymbol(name));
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
    listing().write(u"Compilation terminated with code " + platform::utf8ToUtf16(std::to_string(exitCode)) +
                    u"\n");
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
