// Speed of the term text writer on a large list term (2 million integers, written as text into a
// string target) against fwrite of the same number of characters to a temporary file in blocks
// of 1000 characters: prints the ratio of the times.
#include "runtimeCore/termTextWriter.h"
#include "runtimeCore/typeDescriptorBuilder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

} // namespace

int main() {
  using namespace cvx::runtime;
  const std::uint32_t elements = 2'000'000;
  TermArena arena(64u << 20);
  TypeDescriptorBuilder types(arena);
  const TermAddress integer = types.library(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  const TermAddress list = types.library(types.list(u"integer*", integer));
  TermAddress term = arena.words({2});
  for (std::uint32_t i = 0; i < elements; ++i) term = arena.words({1, i * 7919u - 1000000u, term});

  const int rounds = 3;
  std::size_t characters = 0;
  auto start = Clock::now();
  for (int r = 0; r < rounds; ++r) characters = termToString(arena.memory(), arena, list, term).size();
  const double writerTime = seconds(Clock::now() - start) / rounds;

  std::FILE* sink = std::tmpfile();
  if (!sink) return 1;
  const std::u16string block(1000, u'x');
  start = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t done = 0; done < characters; done += block.size())
      std::fwrite(block.data(), sizeof(char16_t), std::min(block.size(), characters - done), sink);
    std::fflush(sink);
    std::rewind(sink);
  }
  const double fwriteTime = seconds(Clock::now() - start) / rounds;
  std::fclose(sink);

  std::printf("list of %u integers: %zu characters; writer %.3f s (%.1f M chars/s), fwrite %.4f s\n",
              elements, characters, writerTime, characters / writerTime / 1e6, fwriteTime);
  std::printf("ratio time writer/fwrite %.1f\n", writerTime / fwriteTime);
  return 0;
}
