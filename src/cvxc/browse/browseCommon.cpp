/*
 * Opens and closes the browse file for both walkers and turns failures into diagnostics at the
 * program's cursor. A walk opens the stream, checks the trace id of each start or end operation,
 * and closes the stream in one of two ways: with a report after a normal walk, silently when an
 * exception is already on its way out.
 */
#include "cvxc/browse/browseCommon.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/fileRoutines/fileRoutines.h"
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/browse/browseScopeCodes.h"
#include "platform/paths.h"
#include "platform/textEncoding.h"

#include <system_error>

namespace cvx::compiler::browse {

namespace {

// Rethrows the stored exception to reach its text through the handlers. `caught` must hold an
// exception, since rethrowing a null pointer is undefined; an empty text or a foreign exception
// type gives "no details".
std::u16string exceptionText(const std::exception_ptr& caught) {
  try {
    std::rethrow_exception(caught);
  } catch (const std::exception& error) {
    std::u16string text = platform::utf8ToUtf16(error.what());
    return text.empty() ? u"no details" : text;
  } catch (...) {
    return u"no details";
  }
}

} // namespace

std::u16string sourceFileName(const basicTypes::cursor& position) {
  return position.file ? position.file->_getFileName() : std::u16string();
}

std::unique_ptr<browseStream> _tryOpenDebFileStream(const runStamps& stamps) {
  const std::u16string debFileName = fileRoutines::_getDebFileName();
  std::unique_ptr<recordStreaming::recordFileSink> file;
  try {
    std::optional<std::string> path = platform::hostPath(debFileName);
    // A name that has no host path is raised as the same kind of error as a failed open, so both
    // end in the one report below.
    if (!path || path->empty()) throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    platform::newEntryNote note(*path);
    file = std::make_unique<recordStreaming::recordFileSink>(*path);
    // Reached only when the sink was constructed; if opening throws, the note is destroyed without
    // having been told of a creation.
    note.created();
  } catch (const std::system_error& error) {
    messageMgr::errorAndContinue(compilerState::programTreeCursor(),
                                 message::fileerror(debFileName, u"Browse file opening",
                                                    platform::utf8ToUtf16(error.code().message())));
    return nullptr;
  }
  return std::make_unique<browseStream>(std::move(file), compilerState::options()._getDebugDirectory(),
                                        stamps.fileTimeStamp, stamps.fingerprint());
}

bool checkResult_ReportAndFailOnError(const browseInfoSerialize::browseRecordWriter& stream,
                                      browseInfoSerialize::traceId trace) {
  if (trace == 0) return true;
  // The failure was reported before: the answer is still false, but no second message appears.
  if (!stream.isFirstReport(trace)) return false;
  messageMgr::errorAndContinue(compilerState::programTreeCursor(),
                               message::browsedebuginfoerror(exceptionText(stream.caught(trace))));
  return false;
}

} // namespace cvx::compiler::browse

namespace cvx::compiler::browse {

// Drops the answer on purpose: at the end of a scope there is nothing left to skip.
void reportScopeEnd(browseStream& stream, browseInfoSerialize::traceId trace) {
  checkResult_ReportAndFailOnError(stream, trace);
}

void closeReporting(browseStream& stream) {
  try {
    stream.close();
  } catch (const std::system_error& error) {
    messageMgr::errorAndContinue(compilerState::programTreeCursor(),
                                 message::fileerror(fileRoutines::_getDebFileName(), u"Browse file writing",
                                                    platform::utf8ToUtf16(error.code().message())));
  }
}

// Swallows everything, because it runs inside a handler that is about to rethrow; an exception
// from close would take the place of the original one.
void closeAfterFailure(browseStream& stream) {
  try {
    stream.close();
  } catch (...) {
  }
}

} // namespace cvx::compiler::browse
