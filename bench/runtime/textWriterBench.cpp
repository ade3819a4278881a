// Speed of the term text writer's core on a large list of integers (written as [1,2,...] into a
// string target) against fwrite of the same number of characters to a temporary file, in
// blocks of 1000 characters: prints the ratio.
#include "cvxrun/core/fastStringTarget.h"
#include "cvxrun/core/termTextForms.h"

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
  const std::int64_t elements = 2'000'000;
  const int rounds = 3;
  std::size_t characters = 0;

  auto start = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    cvx::runtime::FastStringTarget target;
    cvx::runtime::OutputStream out(target);
    out.writeChar(u'[');
    for (std::int64_t i = 0; i < elements; ++i) {
      if (i != 0) out.writeChar(u',');
      cvx::runtime::writeDecimal(out, i * 7919 - 1000000);
    }
    out.writeChar(u']');
    characters = target.text(out).size();
  }
  const double writerTime = seconds(Clock::now() - start) / rounds;

  std::FILE* sink = std::tmpfile();
  if (!sink) return 1;
  const std::u16string line(1000, u'x');
  start = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t done = 0; done < characters; done += line.size())
      std::fwrite(line.data(), sizeof(char16_t), std::min(line.size(), characters - done), sink);
    std::fflush(sink);
    std::rewind(sink);
  }
  const double fwriteTime = seconds(Clock::now() - start) / rounds;
  std::fclose(sink);

  std::printf("list of %lld integers: %zu characters; writer %.3f s (%.1f M chars/s), fwrite %.4f s\n",
              static_cast<long long>(elements), characters, writerTime, characters / writerTime / 1e6,
              fwriteTime);
  std::printf("ratio time writer/fwrite %.1f\n", writerTime / fwriteTime);
  return 0;
}
