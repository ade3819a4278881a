// The memory-profile context that a run-time export keeps open for the whole of its work while a
// memory profile is written: every allocation it makes, whatever allocates it, is recorded inside
// (kind, 0), so a profile names the export the memory went to (5 "ToString", 6 "FromString",
// 7 "ToBinary", 8 "FromBinary"). With no profile open it costs one test.
#pragma once

#include "cvxkern/memoryProfiler.h"
#include "runtimeErrors.h"

namespace cvx::runtime {

// Opens the context on construction and closes it on destruction, so it is closed on a return
// and when a CoreError leaves the export's body (callCore raises only after the body has
// unwound).
class ExportProfileContext {
public:
  explicit ExportProfileContext(std::uint32_t kind) : open_(kernel::IsMemoryProfilingON()) {
    if (open_) depth_ = kernel::memProf_ContextOpen(kind, 0);
  }
  ~ExportProfileContext() {
    if (open_) kernel::memProf_ContextClose(depth_);
  }
  ExportProfileContext(const ExportProfileContext&) = delete;
  ExportProfileContext& operator=(const ExportProfileContext&) = delete;

private:
  bool open_;
  std::uint32_t depth_ = 0;
};

// callCore with the export's memory-profile context open around the body.
template <class Body> decltype(auto) callCoreInContext(std::uint32_t kind, Body&& body) {
  return callCore([&]() -> decltype(auto) {
    const ExportProfileContext context(kind);
    return body();
  });
}

} // namespace cvx::runtime
