// The resource tools' costs: the entry walk over a generated .res file of 10,000 string-named
// entries (goal: at least 50 MB of file per second), and gen_strings of 10,000 string ids given
// in shuffled order and written to a file, against writing the same bytes with one write call
// per entry (goal: at most 2 times).
#include "cvxrtool/core/resGenerators.h"
#include "cvxrtool/core/resListing.h"
#include "resFormat/resEntryReader.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

using namespace cvx::rtool;

namespace {

double seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::uint8_t> namedEntries(int count) {
  ResFileWriter out;
  std::vector<std::uint8_t> data(64, 0x5A);
  for (int i = 1; i <= count; ++i) {
    std::string name = "RESOURCE_" + std::to_string(i);
    out.addEntry(ResName::ordinal(10), ResName::named(std::u16string(name.begin(), name.end())),
                 moveablePureFlags, data);
  }
  return out.finish();
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main() {
  constexpr int entries = 10000;
  constexpr int rounds = 20;
  const std::vector<std::uint8_t> file = namedEntries(entries);
  std::size_t found = 0;
  double walk = seconds([&] {
    for (int i = 0; i < rounds; ++i)
      if (locateResEntry(file, 10, entries)) ++found;
  });
  double megabytes = double(file.size()) * rounds / 1e6;
  std::printf("walk of %d string-named entries (%.1f MB): %.0f MB/s (goal >= 50), %zu found\n", entries,
              double(file.size()) / 1e6, megabytes / walk, found);
  // The listing holds at most maximumRows rows (two per entry): the largest file it lists whole.
  const std::vector<std::uint8_t> listed = namedEntries(static_cast<int>(maximumRows / 2));
  std::size_t rows = 0;
  double listing = seconds([&] {
    for (int i = 0; i < rounds * 10; ++i) rows += listResFile(listed).values.size();
  });
  std::printf("listing of %zu string-named entries: %.0f MB/s, %zu rows\n", maximumRows / 2,
              double(listed.size()) * rounds * 10 / 1e6 / listing, rows / (rounds * 10));

  std::vector<ResString> strings;
  for (int id = 0; id < entries; ++id)
    strings.push_back({id, u"string number " + std::u16string(1, u'a' + id % 26)});
  std::shuffle(strings.begin(), strings.end(), std::mt19937(7));
  const std::string path = (std::filesystem::temp_directory_path() / "cvxrtool_bench.res").string();
  std::vector<std::uint8_t> written;
  double gen = seconds([&] {
    for (int i = 0; i < rounds; ++i) {
      ResFileWriter out;
      gen_strings(out, strings);
      written = out.finish();
      writeFile(path, written);
    }
  });
  // The same bytes, one write call per entry.
  std::vector<std::pair<std::size_t, std::size_t>> pieces{{0, cvx::resformat::leadEntryBytes}};
  for (std::uint64_t at = cvx::resformat::leadEntryBytes; at < written.size();) {
    cvx::resformat::ResEntryHeader entry;
    cvx::resformat::readWideEntryHeader(written, at, entry);
    pieces.push_back({at, entry.nextWideEntry() - at});
    at = entry.nextWideEntry();
  }
  double plain = seconds([&] {
    for (int i = 0; i < rounds; ++i) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      for (auto [at, size] : pieces) {
        out.write(reinterpret_cast<const char*>(written.data() + at), static_cast<std::streamsize>(size));
        out.flush();
      }
    }
  });
  std::filesystem::remove(path);
  std::printf(
      "gen_strings of %d ids: %.2f ms, writing its %zu entries one by one: %.2f ms, ratio %.2f (goal <= 2)\n",
      entries, gen * 1000 / rounds, pieces.size(), plain * 1000 / rounds, gen / plain);
  return 0;
}
