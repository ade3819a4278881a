// The back end's reports recorded through the message manager. They concern the object file,
// not a place in the source: a file error goes at the program tree's position, the compilation
// unit's, so that it names the source file it was compiled from.
#include "cvxc/Support/messageMgr/backendMessageSink.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"

#include <string>

namespace cvx::compiler {

void backendMessageSink::fileError(std::u16string_view fileName, std::u16string_view operation,
                                   std::u16string_view systemMessage) {
  messageMgr::errorAndContinue(
      compilerState::programTreeCursor(),
      message::fileerror(std::u16string(fileName), std::u16string(operation), std::u16string(systemMessage)));
}

void backendMessageSink::numberOfEntitiesExceedsTheLimit(std::u16string_view what, std::uint32_t count,
                                                         std::uint32_t limit) {
  messageMgr::fatalError(message::numberofentitiesexceedsthelimit(std::u16string(what), count, limit));
}

} // namespace cvx::compiler
