// Compiles 100 and then 1,000 sources, each set in one run, and prints how much the run region grew
// in each: what a source file leaves in the region that lives for the run. Every source declares its
// own interfaces and an object class with constructors, constants, an inline functor argument and
// a predicates-from section, all of which go with the file; the bytes per source come from the
// difference of the two runs (the built-in scopes, made once, drop out).
#include "cvxc/eTree/eRegion.h"
#include "platform/process.h"
#include "sourcesRun.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string source(int i) {
  const std::string n = std::to_string(i);
  return "interface shape" + n + "\n  predicates\n    area : () -> real.\nend interface shape" + n +
         "\n\ninterface named" + n + "\n  predicates from shape" + n + "\n    area\nend interface named" + n +
         "\n\nclass box" + n + " : shape" + n +
         "\n  domains\n    label = label(string Text [inline(8)], integer Size).\n"
         "  constants\n    address = uncheckedConvert(pointer, 8).\n    limit = 3 + 4.\n"
         "  constructors\n    new : (real Side).\n    square : (real Side, real Other).\nend class box" +
         n + "\n\nimplement box" + n +
         "\n  facts\n    side : real := 0.\n  clauses\n    new(S) :- side := S.\n"
         "    square(S, _) :- side := S.\n    area() = side * side.\nend implement box" +
         n + "\n";
}

// The bytes a run over the first `sources` files adds to the run region.
std::size_t runRegionBytesOf(int sources) {
  const std::size_t before = cvx::compiler::eTree::runRegion().usedBytes();
  cvx::bench::compileSourcesInOneRun(sources);
  return cvx::compiler::eTree::runRegion().usedBytes() - before;
}

} // namespace

int main() {
  const int fewer = 100;
  const int more = 1000;
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() /
      ("cvx-bench-runregion-" + std::to_string(cvx::platform::getCurrentProcessId()));
  std::filesystem::create_directories(directory);
  for (int i = 0; i < more; ++i)
    std::ofstream(directory / ("s" + std::to_string(i) + ".cvx"), std::ios::binary) << source(i);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  const std::size_t ofFewer = runRegionBytesOf(fewer);
  const std::size_t ofMore = runRegionBytesOf(more);
  std::printf("run region grew by %zu bytes over %d sources\n", ofFewer, fewer);
  std::printf("run region grew by %zu bytes over %d sources\n", ofMore, more);
  std::printf("kept per source: %.0f bytes\n", double(ofMore - ofFewer) / (more - fewer));
  std::filesystem::current_path(before);
  std::filesystem::remove_all(directory);
  return 0;
}
