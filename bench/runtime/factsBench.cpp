// Speed of fact databases (i386 tree; run under qemu-i386-static): N full-term asserts of one
// fact into a nondeterministic chain, then one retract-all that removes them all, for N = 10^4
// and 10^6; prints the time per fact of both, which should stay flat as N grows.
#include "cvxrun/factExports.h"
#include "runtimeCore/typeDescriptorBuilder.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

} // namespace

int main() {
  using namespace cvx::runtime;
  cvx::kernel::ThreadAttachCurrent();
  TermArena arena = TermArena::atMachineAddresses();
  TypeDescriptorBuilder types(arena);
  const TermAddress integer = types.library(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  const TermAddress chain = arena.words({0, 0});
  const TermAddress descriptor =
      types.compound(u"db", {{u"f", {integer}, 0}}, TypeKind::classFactsDatabaseType);
  const TermAddress record = arena.memory().word(descriptor, 5);
  arena.set(record, 2, 4);
  arena.set(record, 3, chain);
  const auto* database = reinterpret_cast<const rTypeLibrary*>(types.library(descriptor));
  const auto* fact = reinterpret_cast<const void*>(arena.words({1, 42}));
  for (std::uint32_t n : {10'000u, 1'000'000u}) {
    auto start = Clock::now();
    for (std::uint32_t i = 0; i < n; ++i) api::AssertZFullTermClassWCTS(database, fact);
    const double assertTime = seconds(Clock::now() - start);
    start = Clock::now();
    api::RetractAllFullTermClassWCTS(database, fact);
    const double retractTime = seconds(Clock::now() - start);
    std::printf("N = %7u: assertz %.3f us per fact, retract-all %.3f us per fact (chain empty: %s)\n", n,
                assertTime / n * 1e6, retractTime / n * 1e6,
                arena.memory().word(chain, 0) == 0 ? "yes" : "no");
  }
  return 0;
}
