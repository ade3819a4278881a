// One instruction of the debugged program as a line of text.
#include "cvxdebug/core/providerCodeSource.h"
#include "cvxdebug/debugExports.h"
#include "cvxdebug/debugHeap.h"
#include "cvxdebug/environmentAdapters.h"

namespace cvx::debug::exports {

void CVX_DEBUG_CALL debug_GetAssemblerCommand7(session s, std::uint32_t address, std::uint16_t flags,
                                               char16_t** text, std::uint32_t* next) {
  environmentSession host(s);
  providerCodeSource code(*host.provider(), host);
  const disassembledLine line = disassemble(code, address, flags);
  if (text) *text = heapText(line.text);
  if (next) *next = line.next;
}

} // namespace cvx::debug::exports
