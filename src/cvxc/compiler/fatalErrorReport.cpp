// The fatal-error handler, the exception dump text and the dump file.
#include "cvxc/compiler/fatalErrorReport.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/fileRoutines/runFileGuard.h"
#include "cvxc/compiler/outputFile.h"
#include "cvxc/compiler/phaseRunner.h"
#include "platform/localTimeText.h"
#include "platform/paths.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <chrono>
#include <ctime>
#include <new>

namespace cvx::compiler {
namespace {

// Turns an escaped exception into report text and then into the message to record. The handler
// builds the whole dump first, by walking the exception chain recursively from the outermost
// exception inwards, and only then tries to store it in a file. A platform::fileError while
// storing falls back to a message holding the text. The exception pointer must not be null, since
// it is rethrown to find its type.
void describe(const std::exception_ptr& caught, std::u16string& out) {
  try {
    std::rethrow_exception(caught);
  } catch (const PhaseException& e) {
    out += u"\n  ";
    out += platform::utf8ToUtf16(PhaseException::className);
    out += u"::";
    out += platform::utf8ToUtf16(PhaseException::predicateName);
    out += u": ";
    out += platform::utf8ToUtf16(e.what());
    try {
      // Does nothing when no exception is nested, which ends the recursion; otherwise the nested
      // one lands in the catch below.
      std::rethrow_if_nested(e);
    } catch (...) {
      describe(std::current_exception(), out);
    }
  } catch (const platform::fileError& e) {
    out += u"\n  File error: " + e.fileName() + u", " + e.operation() + u": " + e.systemMessage();
  } catch (const std::bad_alloc&) {
    // The system gave no more memory: the report says so in the words of the kernel's own
    // out-of-memory error, rather than naming the library's exception.
    out += u"\n  Out of memory: heap exhausted";
  } catch (const std::exception& e) {
    out += u"\n  ";
    out += platform::utf8ToUtf16(e.what());
    try {
      std::rethrow_if_nested(e);
    } catch (...) {
      describe(std::current_exception(), out);
    }
  } catch (...) {
    out += u"\n  Exception of unknown type";
  }
}

std::u16string dateTimeText() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  const std::tm local = platform::localCalendarTime(now);
  // The format yields 19 characters for a four-digit year, so the text and its terminator fit.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return platform::utf8ToUtf16(text);
}

} // namespace

std::u16string exceptionDump(std::exception_ptr caught) {
  std::u16string dump = u"\n\n========================================\n Dump: " + dateTimeText();
  describe(caught, dump);
  dump += u"\n";
  return dump;
}

std::u16string getDumpFileName() {
  std::u16string name = platform::fileNamePart(compilerState::mainSourceName());
  std::size_t dot = name.rfind(u'.');
  // Only the last extension goes: "a.b.x" gives "a.b.dump". A leading dot is kept as part of the
  // name, so ".x" gives ".x.dump".
  if (dot != std::u16string::npos && dot > 0) name.erase(dot);
  name += u".dump";
  const std::u16string& directory = compilerState::options().objectDirectory();
  if (directory.empty()) return name;
  return platform::isPathSeparator(directory.back()) ? directory + name : directory + u"\\" + name;
}

message::message fatalErrorHandler(std::exception_ptr caught) {
  std::u16string dump = exceptionDump(caught);
  if (compilerState::options().isKoylisting()) {
    std::u16string dumpName = getDumpFileName();
    try {
      // Claiming comes before opening, so a dump name that matches a source, a command file or
      // another output throws before the file is touched.
      fileRoutines::claimOutputFile(dumpName, fileRoutines::outputPurpose::crashDump);
      outputFile file(dumpName, {outputFileForm::encoding::utf16, true, false});
      file.write(dump);
      file.close();
      return message::internalerrorwithdumpfile(dumpName);
    } catch (const platform::fileError&) {
      // The diagnostic then carries the dump text itself.
    }
  }
  // Reached with the listing off as well as after a failed dump file.
  return message::internalerror(dump);
}

} // namespace cvx::compiler
