// Kernel benchmark: the cost of one backtrack point (Stkb2 + Run_Fail) and of one trap set and
// removed (StkTrap + RemoveTrap), each against an empty call, and the throughput of small heap
// allocations against plain GC_malloc. Prints ratios (machine- and emulator-independent-ish).
#define GC_THREADS
#include "cvxkern/kernel.h"

#include <chrono>
#include <cstdio>
#include <gc/gc.h>

extern "C" {
void bench_emptyRoutine();
void bench_emptyCalls(unsigned n, void (*routine)());
// The kernel routines come in as plain addresses, the form in which findKernelExport returns them
// here.
void bench_backtrackPoints(unsigned n, const void* stkb2, const void* runFail);
void bench_traps(unsigned n, const void* stkTrap, const void* removeTrap);
}

namespace {

// Elapsed time on a clock that never steps back, not processor time, so other load on the machine
// counts too.
template <class F> double seconds(F body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Keeps the shortest of three rounds, since a pause can only lengthen one; the huge starting value
// gives way to the first round.
template <class F> double best(F body) {
  double result = 1e30;
  for (int round = 0; round < 3; ++round) {
    double t = seconds(body);
    if (t < result) result = t;
  }
  return result;
}

} // namespace

int main() {
  using namespace cvx::kernel;
  constexpr unsigned kCalls = 5'000'000;
  constexpr unsigned kAllocations = 1'000'000;
  // The lookups use decorated C++ names and stay outside the timed bodies, so their cost is in no
  // figure.
  const void* stkb2 = findKernelExport("?Stkb2@Kernel@CVX@@YAXXZ");
  const void* runFail = findKernelExport("?Run_Fail@Kernel@CVX@@YAXXZ");
  const void* stkTrap = findKernelExport("?StkTrap@Kernel@CVX@@YAXXZ");
  const void* removeTrap = findKernelExport("?RemoveTrap@Kernel@CVX@@YAXPAE@Z");

  double empty = best([&] { bench_emptyCalls(kCalls, bench_emptyRoutine); });
  double points = best([&] { bench_backtrackPoints(kCalls, stkb2, runFail); });
  double traps = best([&] { bench_traps(kCalls, stkTrap, removeTrap); });
  // The blocks are dropped at once, and both allocation loops make the same number of equal
  // requests, so the two totals compare directly.
  double kernelAllocations = best([&] {
    for (unsigned i = 0; i < kAllocations; ++i) AllocHeap(16);
  });
  double plainAllocations = best([&] {
    for (unsigned i = 0; i < kAllocations; ++i) GC_malloc(16);
  });

  // Total seconds become nanoseconds per call: 0.01 s over 5,000,000 calls prints 2.00.
  std::printf("empty call:                        %.2f ns\n", empty / kCalls * 1e9);
  std::printf("backtrack point (Stkb2 + Run_Fail): %.2f x an empty call\n", points / empty);
  std::printf("trap set and removed:               %.2f x an empty call\n", traps / empty);
  // Throughput is the inverse of time, so GC_malloc's time is on top: 0.04 s against 0.02 s prints
  // 2.00, and above 1 AllocHeap is faster.
  std::printf("AllocHeap(16) throughput:           %.2f x GC_malloc(16)\n",
              plainAllocations / kernelAllocations);
  return 0;
}
