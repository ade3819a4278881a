// Compression throughput and size of the run time's binary compression against zlib's deflate at
// level 1 on the same data: prints the ratios (ours / zlib) of time and of compressed size.
#include "runtimeCore/binaryCompression.h"
#include "runtimeCore/randomNumbers.h"

#include <chrono>
#include <cstdio>
#include <vector>
#include <zlib.h>

namespace {

using Clock = std::chrono::steady_clock;

// Text-like data: words from a vocabulary of varying frequency, with numbers and line ends.
std::vector<std::uint8_t> sampleData(std::size_t size) {
  cvx::runtime::Mt19937 g;
  // The fixed seed yields the same bytes on every run, so the sizes of two runs can be compared.
  g.seed(2024);
  const char* words[] = {"the ",    "term ",    "list ",   "of ",   "clauses ", "predicate ",
                         "domain ", "string ",  "binary ", "fact ", "\n",       "    ",
                         "0x1F ",   "integer ", "(",       ")",     ",",        "compound "};
  std::vector<std::uint8_t> data;
  while (data.size() < size) {
    const std::uint32_t r = g.next();
    // The product is taken before the division, so the index stays within 0 to 17. Scaling by one,
    // two or three thirds favours the front of the table: remainders 2, 4 and 6 all give index 2,
    // while 17 gives 17.
    const char* w = words[(r % 18) * (r % 3 + 1) / 3];
    for (const char* p = w; *p; ++p) data.push_back(static_cast<std::uint8_t>(*p));
    if (r % 11 == 0) data.push_back(static_cast<std::uint8_t>('0' + r % 10));
  }
  // The last word or digit may overshoot, so the surplus is cut off.
  data.resize(size);
  return data;
}

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

} // namespace

int main() {
  const std::vector<std::uint8_t> data = sampleData(8 << 20);
  const int rounds = 3;

  std::size_t ourSize = 0;
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) ourSize = cvx::runtime::compressData(data).size();
  const double ourTime = seconds(Clock::now() - start) / rounds;

  // compressBound gives the worst-case size, so incompressible input would fit as well.
  std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(data.size())));
  uLongf zSize = 0;
  start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    // compress2 reads the buffer's capacity from zSize and overwrites it with the compressed size,
    // so each round must set it again.
    zSize = static_cast<uLongf>(out.size());
    compress2(out.data(), &zSize, data.data(), static_cast<uLong>(data.size()), 1);
  }
  const double zTime = seconds(Clock::now() - start) / rounds;

  start = Clock::now();
  // The data is compressed once more here, so the round-trip time covers both directions.
  const std::vector<std::uint8_t> back = cvx::runtime::expandData(cvx::runtime::compressData(data));
  const double roundTripTime = seconds(Clock::now() - start);

  std::printf(
      "data %zu bytes; ours %zu bytes in %.3f s (%.1f MB/s); gzip -1 %lu bytes in %.3f s (%.1f MB/s)\n",
      data.size(), ourSize, ourTime, data.size() / ourTime / 1e6, static_cast<unsigned long>(zSize), zTime,
      data.size() / zTime / 1e6);
  std::printf("ratio time ours/gzip-1 %.2f, ratio size ours/gzip-1 %.2f; round trip %s in %.3f s\n",
              ourTime / zTime, static_cast<double>(ourSize) / zSize, back == data ? "ok" : "FAILED",
              roundTripTime);
  // Only a failed round trip changes the exit code; the ratios are just reported.
  return back == data ? 0 : 1;
}
