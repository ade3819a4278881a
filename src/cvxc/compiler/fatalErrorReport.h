// The fatal-error handler that the per-file driver installs in the message manager: it turns an
// exception that escaped the phases of a source file into the diagnostic to record. With the
// development environment's listing on, the exception's report is written to a dump file named
// like the source file with the extension "dump" in the object directory.
#pragma once

#include "cvxc/Support/message/message.h"

#include <exception>
#include <string>

namespace cvx::compiler {

message::message fatalErrorHandler(std::exception_ptr caught);

// The exception report: a dump header with the date and time, then each exception of the chain
// (the most recent first) with its description.
std::u16string exceptionDump(std::exception_ptr caught);

// The main source name with its extension replaced by "dump", in the object directory.
std::u16string getDumpFileName();

} // namespace cvx::compiler
