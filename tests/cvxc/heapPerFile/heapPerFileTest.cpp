// What a run over many source files keeps on the heap per file once each file is done: the
// run-wide tables that grow with every file (claims of output files, cached folder listings, time
// stamps and records of the files read) show here. The files declare the same names, so the
// process's symbol table, which holds what declarations name, does not grow with them. Nor does
// the arena of the syntax trees' texts: a file that includes nothing gives its texts back.
#include "../compiler/scratchRun.h"
#include "cvxc/yTree/yTreeMemory.h"
#include "liveHeap.h"

#include <gtest/gtest.h>
#include <string>

namespace cvx::compiler {
namespace {

constexpr const char* moduleSource = R"(class shapes
  domains
    shape = circle(integer Radius); rect(integer Width, integer Height).
  predicates
    area : (shape S) -> integer.
    store : (shape S).
end class shapes

implement shapes
  class facts
    item : (shape S).
  clauses
    area(circle(R)) = 3 * R * R.
    area(rect(W, H)) = W * H.
    store(S) :- assert(item(S)).
end implement shapes
)";

// The run of `files` such files (each its own object file).
std::uint32_t runOver(scratchRun& run, int files) {
  std::u16string commandLine = u"/L:STAT- /LISTINGFILE:out.lst";
  for (int k = 0; k < files; ++k) {
    const std::string name = "module" + std::to_string(k) + ".cvx";
    std::ofstream(name) << moduleSource;
    commandLine += u" " + std::u16string(name.begin(), name.end());
  }
  return run.run(commandLine);
}

// The heap the run of `files` such files holds when it ends, beyond what was held before it.
std::int64_t heapKeptByRun(int files) {
  scratchRun run;
  const std::int64_t before = liveHeapBytes();
  const std::uint32_t exitCode = runOver(run, files);
  const std::int64_t after = liveHeapBytes();
  EXPECT_EQ(exitCode, 0u) << scratchRun::read("out.lst");
  return after - before;
}

// The bytes of texts the run of `files` such files holds when it ends, beyond what was held before.
std::int64_t textsKeptByRun(int files) {
  scratchRun run;
  const auto before = static_cast<std::int64_t>(yTree::runWideTextBytes());
  const std::uint32_t exitCode = runOver(run, files);
  const auto after = static_cast<std::int64_t>(yTree::runWideTextBytes());
  EXPECT_EQ(exitCode, 0u) << scratchRun::read("out.lst");
  return after - before;
}

TEST(HeapPerFile, ARunOfManyFilesKeepsLittleHeapPerFile) {
  constexpr int fewFiles = 20, manyFiles = 220;
  heapKeptByRun(2); // what the first run of a process makes once
  const std::int64_t few = heapKeptByRun(fewFiles);
  const std::int64_t many = heapKeptByRun(manyFiles);
  const double keptPerFile = static_cast<double>(many - few) / (manyFiles - fewFiles);
  EXPECT_LT(keptPerFile, 205.0) << few << " bytes kept by the run of few files, " << many << " of many";
}

// Each file's literals and names written with capitals take some hundred bytes of texts; the run
// keeps only those of its first and last files.
TEST(HeapPerFile, ARunOfFilesThatIncludeNothingKeepsNoneOfTheirTexts) {
  constexpr int fewFiles = 5, manyFiles = 50;
  textsKeptByRun(2); // what the first run of a process makes once
  const std::int64_t few = textsKeptByRun(fewFiles);
  const std::int64_t many = textsKeptByRun(manyFiles);
  EXPECT_EQ(many, few) << "bytes of texts kept by the run of " << manyFiles << " files, and of " << fewFiles;
}

} // namespace
} // namespace cvx::compiler
