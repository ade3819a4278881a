// What both walkers of phase 17 share: opening the browse file of the compiled source with its
// browse stream, the error check after each start operation of the writer, and the record form
// of a source range.
#pragma once

#include "compilerCommon/sourceTypes.h"
#include "cvxc/browse/browse.h"
#include "cvxc/browse/browseStream.h"

#include <memory>

namespace cvx::compiler::browse {

// Creates the browse file (replacing an existing one) and the stream over it, which records the
// run's stamps. When it cannot be created, reports c025 ("Browse file opening") at the program's
// cursor and answers null.
std::unique_ptr<browseStream> _tryOpenDebFileStream(const runStamps& stamps);

// True when the trace id reports no error; otherwise reports c090 with the caught exception's
// text at the program's cursor (once per failure) and answers false.
bool checkResult_ReportAndFailOnError(const browseInfoSerialize::browseRecordWriter& stream,
                                      browseInfoSerialize::traceId trace);

// The two packed positions of a cursor, unchanged.
inline recordStreaming::cursorRange _getCursorRange(const basicTypes::cursor& position) {
  return {position.start, position.end};
}

// The name of a cursor's source file; empty without one.
std::u16string sourceFileName(const basicTypes::cursor& position);

} // namespace cvx::compiler::browse
