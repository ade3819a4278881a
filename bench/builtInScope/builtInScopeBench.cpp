// One build of the built-in scope, as the first source file of a run (and each file after one
// with errors) pays it: the mean and best time of a build over many builds, the region bytes and
// the heap allocations of one build, against the goal of at most 1 ms. Prints figures; asserts
// nothing.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> allocations{0};
} // namespace

void* operator new(std::size_t bytes) {
  ++allocations;
  if (void* p = std::malloc(bytes ? bytes : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

using namespace cvx::compiler;
using namespace cvx::compiler::eTree;
using builtIn::embeddedScopesBuilder;

int main() {
  messageMgr::reset();
  resetRunContext();
  setRegionChecks(false);
  embeddedScopesBuilder::_class_facts_initializer();
  const cursor& at = basicTypes::_createPredefinedCursor();
  constexpr int rounds = 2000;
  double best = 1e9, total = 0;
  std::size_t bytes = 0, heapAllocations = 0;
  for (int i = 0; i < rounds; ++i) {
    runRegion().release();
    regionGuard guard(runRegion());
    const std::size_t before = allocations.load();
    const auto start = std::chrono::steady_clock::now();
    embeddedScopesBuilder::_mk_BuiltinClassDeclaration(at);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    heapAllocations = allocations.load() - before;
    bytes = runRegion().usedBytes();
    best = std::min(best, ms);
    total += ms;
  }
  std::printf("built-in scope: %d builds, mean %.3f ms, best %.3f ms per build (goal: at most 1 ms)\n",
              rounds, total / rounds, best);
  std::printf("built-in scope: %zu region bytes and %zu heap allocations per build\n", bytes,
              heapAllocations);
  runRegion().release();
  return 0;
}
