// The listing and the time statistics: the listing starts as the console and may become the file
// that the options name; the cost-centre timer runs when the options ask for time diagnostics
// and is reported into the listing or appended to "cvxc.statistics" at the end of the run.
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/fileRoutines/fileRoutines.h"
#include "cvxc/Support/fileRoutines/runFileGuard.h"
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compiler.h"
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/compiler/costCentreTimer.h"
#include "cvxc/compiler/memoryProfile.h"
#include "cvxc/compiler/outputFile.h"
#include "platform/console.h"
#include "platform/localTimeText.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"
#include "runtimeCore/format2String.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <system_error>

namespace cvx::compiler {
namespace {

// The listing file when one replaced the console; the console otherwise.
std::unique_ptr<outputFile> listingFile;
platform::textOutput* currentListing = nullptr;

std::optional<costCentreTimer> timer;

bool timeDiagnostics() {
  const compilerOptions& options = compilerState::options();
  return options.isDiagnosticTime() || options.isDiagnosticTimeCSV();
}

std::u16string twoDigits(int value, int width = 2) {
  std::u16string text = decimalText(value);
  while (static_cast<int>(text.size()) < width) text.insert(text.begin(), u'0');
  return text;
}

// The local date and time as "yyyy-MM-dd HH:mm:ss.qqq".
std::u16string localDateTime() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  int millis = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  const std::tm local = platform::localCalendarTime(seconds);
  return twoDigits(local.tm_year + 1900, 4) + u"-" + twoDigits(local.tm_mon + 1) + u"-" +
         twoDigits(local.tm_mday) + u" " + twoDigits(local.tm_hour) + u":" + twoDigits(local.tm_min) + u":" +
         twoDigits(local.tm_sec) + u"." + twoDigits(millis, 3);
}

// Opens the statistics file for appending (UTF-16LE, no byte-order mark). Another compiler
// process may hold it for a moment: the opening is tried six times in all.
std::unique_ptr<outputFile> openStatisticsFile() {
  for (int retries = 5;; --retries) {
    try {
      fileRoutines::claimOutputFile(u"cvxc.statistics", fileRoutines::outputPurpose::statistics);
      return std::make_unique<outputFile>(u"cvxc.statistics",
                                          outputFileForm{outputFileForm::encoding::utf16, false, true});
    } catch (const platform::fileError&) {
      if (retries == 0) throw;
      platform::yieldTimeSlice();
    }
  }
}

// Appends one line per cost centre to the statistics file; the file is closed on every path.
void printDiagnosticTimeCSV() {
  std::unique_ptr<outputFile> file = openStatisticsFile();
  try {
    std::u16string title = runtime::format2String(
        u"%s;%s;%d", {platform::fileNamePart(compilerState::mainSourceName()), localDateTime(),
                      passesInUse().services.totalLines() - facts().startLines});
    for (const costCentreTimer::centre& c : timer->centres())
      file->write(title + runtime::format2String(u";%s;%d;%f;%f;%f;%f\n", {c.name, c.calls, c.averageNet(),
                                                                           c.netto(), c.average(), c.total}));
    timer->clear();
  } catch (...) {
    try {
      file->close();
    } catch (...) {
    }
    throw;
  }
  file->close();
}

} // namespace

void init() {
  currentListing = &platform::standardOutput();
  platform::standardOutput().clearWriteError();
  fileRoutines::init();
}

platform::textOutput& listing() {
  if (!currentListing) init();
  return *currentListing;
}

void maybeResetListing(const compilerOptions& options) {
  const std::u16string& fileName = options._getListingFile();
  if (fileName.empty()) return;
  outputFileForm form;
  form.textEncoding =
      options.isListingUnicode() ? outputFileForm::encoding::utf16 : outputFileForm::encoding::ansi;
  try {
    fileRoutines::claimOutputFile(fileName, fileRoutines::outputPurpose::listing);
    auto file = std::make_unique<outputFile>(fileName, form);
    listing().flush();
    listingFile = std::move(file);
    currentListing = listingFile.get();
  } catch (const platform::fileError& e) {
    messageMgr::errorAndContinue(basicTypes::_createPredefinedCursor(),
                                 message::fileerror(fileName, u"Open", e.systemMessage()));
  }
}

void close() {
  if (currentListing) currentListing->flush();
  if (!listingFile) {
    // A console listing that could not be written (a full disk behind a redirection) must not
    // pass for a run that went well.
    if (int error = platform::standardOutput().writeError()) {
      platform::standardOutput().clearWriteError();
      throw platform::fileError(u"standard output", u"Write",
                                platform::utf8ToUtf16(std::generic_category().message(error)));
    }
    return;
  }
  std::unique_ptr<outputFile> file = std::move(listingFile);
  currentListing = &platform::standardOutput();
  file->close();
}

void profileInit(const compilerOptions& options) {
  if (options.isDiagnosticTime() || options.isDiagnosticTimeCSV()) timer.emplace();
  if (options.isDiagnosticMemory()) {
    fileRoutines::claimOutputFile(u"cvxc.cvxmp", fileRoutines::outputPurpose::memoryProfile);
    memProf::memProf_Open(u"cvxc.cvxmp");
    // The compiler's own contexts, after the library's.
    constexpr std::pair<std::uint32_t, std::u16string_view> compilerContexts[] = {
        {77, u"compiler7 c-part"},         {78, u"compiler7 c-part pool"},
        {79, u"compiler7 c-part VI pool"}, {80, u"compiler7 c-part symbols table"},
        {81, u"compiler7 c-part cursors"},
    };
    for (const auto& [id, name] : compilerContexts) memProf::memProf_WriteContextDefine(id, name, {}, {});
  }
}

void profileTimeStart(std::u16string_view name) {
  if (timer && timeDiagnostics()) timer->start(name);
}

void profileTimeStop(std::u16string_view name) {
  if (timer && timeDiagnostics()) timer->stop(name);
}

void printProfile() {
  const compilerOptions& options = compilerState::options();
  if (options.isDiagnosticTime()) {
    if (timer)
      timer->printTable(listing());
    else
      listing().write(u"\nThe profileTime class was not initialized.\n");
  }
  if (options.isDiagnosticTimeCSV() && timer && !timer->centres().empty()) {
    printDiagnosticTimeCSV();
  }
  if (options.isDiagnosticMemory()) memProf::memProf_Close();
}

} // namespace cvx::compiler
