// The run-wide arena of the syntax trees: a monotonic resource over the global heap that only
// grows; the process's end releases it.
#include "cvxc/yTree/yTreeMemory.h"

namespace cvx::compiler::yTree {

std::pmr::memory_resource& runWideTreeMemory() {
  // Never destroyed: trees may be referred to until the very end of the run.
  static auto* arena = new std::pmr::monotonic_buffer_resource(1u << 16);
  return *arena;
}

} // namespace cvx::compiler::yTree
