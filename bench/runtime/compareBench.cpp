// Speed of compareTerms on two equal lists of 1 million integers (distinct cells, so every cell
// is visited) against memcmp of the two lists' element words: prints both times and the ratio.
#include "runtimeCore/termComparison.h"
#include "runtimeCore/typeDescriptorBuilder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Best of several rounds.
template <class F> double best(F f) {
  double fastest = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    f();
    fastest = std::min(fastest, seconds(Clock::now() - start));
  }
  return fastest;
}

} // namespace

int main() {
  using namespace cvx::runtime;
  const std::uint32_t elements = 1'000'000;
  TermArena arena(64u << 20);
  TypeDescriptorBuilder types(arena);
  const TermAddress integer = types.library(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  const TermAddress list = types.library(types.list(u"integer*", integer));
  std::vector<std::uint32_t> wordsA(elements), wordsB(elements);
  TermAddress a = arena.words({2}), b = arena.words({2});
  for (std::uint32_t i = 0; i < elements; ++i) {
    wordsA[i] = wordsB[i] = i * 7919u;
    a = arena.words({1, wordsA[i], a});
    b = arena.words({1, wordsB[i], b});
  }
  volatile int sink = 0;
  const double compareTime =
      best([&] { sink = sink + static_cast<int>(compareTerms(arena.memory(), arena, list, a, b)); });
  const double memcmpTime =
      best([&] { sink = sink + std::memcmp(wordsA.data(), wordsB.data(), 4 * elements); });
  std::printf("compareTerms of two equal lists of %u integers: %.3f ms\n", elements, compareTime * 1e3);
  std::printf("memcmp of their %u element words:            %.3f ms\n", elements, memcmpTime * 1e3);
  std::printf("ratio: %.1f\n", compareTime / memcmpTime);
  return 0;
}
