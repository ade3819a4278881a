// A bounded, deterministic mutation run through every phase: small valid programs (modes, type
// analysis, late passes and programs that run) with lines dropped, repeated or swapped and words
// cut go through the compiler in-process. Every run must end with exit code 0 or 1 and without an
// internal error (c098).
#include "scratchRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace cvx::compiler {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> corpus() {
  std::vector<fs::path> paths;
  const fs::path modes = CVX_MODE_PROGRAMS;
  for (const fs::path& folder :
       {modes, modes.parent_path() / "analysis", modes.parent_path() / "late", modes.parent_path() / "run"})
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".cvx") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> texts;
  for (const fs::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    texts.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  texts.push_back(
      "interface counter\npredicates\n    p : (integer A).\n    q : (integer A).\nend interface counter\n\n"
      "class tally : counter\nend class tally\n\n"
      "implement tally\nclauses\n    p(A) :- q(A).\n    q(_).\nend implement tally\n");
  texts.push_back(
      "class main\npredicates\n    p : (A X).\n    run : (integer64 V).\n    f : (integer X) -> integer.\n"
      "end class main\n\nimplement main\nclauses\n    p(_).\n    f(X) = X + 1.\n"
      "    run(V) :- p(V), p(f(1)), foreach p(3) do p(V) end foreach.\nend implement main\n");
  return texts;
}

std::string mutate(const std::string& original, std::mt19937& random) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = original.find('\n', from)) != std::string::npos; from = at + 1)
    lines.push_back(original.substr(from, at - from));
  const int edits = 1 + static_cast<int>(random() % 3);
  for (int e = 0; e < edits && !lines.empty(); ++e) {
    const std::size_t line = random() % lines.size();
    switch (random() % 4) {
    case 0:
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(random() % lines.size()), lines[line]);
      break;
    case 1:
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line));
      break;
    case 2:
      std::swap(lines[line], lines[random() % lines.size()]);
      break;
    default:
      if (!lines[line].empty()) lines[line].erase(random() % lines[line].size(), 1 + random() % 6);
      break;
    }
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// The 240 mutated programs come from one generator in one order; a slice of them is a case, which
// draws the programs before its own to reach the same ones.
constexpr int mutatedPrograms = 240;
constexpr int slices = 8;

class NormalForm2Fuzz : public ::testing::TestWithParam<int> {};

TEST_P(NormalForm2Fuzz, MutatedProgramsEndInDiagnostics) {
  const std::vector<std::string> texts = corpus();
  std::mt19937 random(20261214);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int first = GetParam() * mutatedPrograms / slices, end = (GetParam() + 1) * mutatedPrograms / slices;
  for (int run = 0; run < end; ++run) {
    const std::string source = mutate(texts[random() % texts.size()], random);
    if (run < first) continue;
    SCOPED_TRACE(source);
    EXPECT_EXIT(
        {
          scratchRun r;
          std::ofstream("t.cvx") << source;
          const std::uint32_t code = r.run(u"/L:STAT- /LISTINGFILE:out.lst t.cvx");
          const std::string listing = scratchRun::read("out.lst");
          const bool internal = listing.find("c098") != std::string::npos;
          if (internal || code > 1) std::fprintf(stderr, "exit %u\n%s", code, listing.c_str());
          std::_Exit(internal || code > 1 ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

INSTANTIATE_TEST_SUITE_P(slices, NormalForm2Fuzz, ::testing::Range(0, slices));

} // namespace
} // namespace cvx::compiler
