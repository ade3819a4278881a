// Creating the session's memory provider and loading a module's units and lines.
#include "cvxdebug/core/moduleLoader.h"
#include "cvxdebug/core/processRawMemory.h"
#include "cvxdebug/debugExports.h"
#include "cvxdebug/environmentAdapters.h"
#include "cvxdebug/exportedProvider.h"
#include "cvxkern/engine.h"

namespace cvx::debug::exports {

void CVX_DEBUG_CALL dbg_CreateMemoryProvider(session s) {
  if (!s || s->memoryProvider()) return;
  const std::uintptr_t process = s->processHandle();
  if (!process) return;
  // The session owns the provider from now on; it lives as long as the library.
  s->setMemoryProvider(new exportedProvider(std::make_unique<processRawMemory>(process)));
}

namespace {

struct loadRequest {
  session s;
  const char16_t* fileName;
  std::uint32_t imageBase;
  std::uint32_t codeStart;
  browse b;
};

void load(void* argument) {
  const auto& request = *static_cast<const loadRequest*>(argument);
  environmentSession host(request.s);
  typeObjectWrappers objects;
  environmentBrowse lines(request.b, objects);
  loadExecutableInfo(host, request.fileName ? std::u16string(request.fileName) : std::u16string(),
                     request.imageBase, request.codeStart, &lines, platformSymbolHandler());
}

} // namespace

void CVX_DEBUG_CALL dbg_LoadExecutableInfo(session s, const char16_t* fileName, void*,
                                           std::uint32_t imageBase, std::uint32_t codeStart, std::uint32_t,
                                           browse b) {
  if (!b) return;
  // An error raised below ends the load quietly; the browse information keeps what it received.
  loadRequest request{s, fileName, imageBase, codeStart, b};
  kernel::RunContained(load, &request);
}

} // namespace cvx::debug::exports
