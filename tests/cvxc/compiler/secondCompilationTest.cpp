// Two whole compilations in one process: the second starts from a clean run state and gives the
// same listing as the first.
#include "scratchRun.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace cvx::compiler {
namespace {

std::string compileOnce(const std::string& source) {
  scratchRun r;
  std::ofstream("t.cvx") << source;
  r.run(u"/L:STAT- /LISTINGFILE:out.lst t.cvx");
  return scratchRun::read("out.lst");
}

TEST(SecondCompilation, GivesTheSameListingAsTheFirst) {
  const std::string source = "interface shape\npredicates\n    area : () -> integer.\nend interface shape\n\n"
                             "class square : shape\nend class square\n\n"
                             "implement square\nclauses\n    area() = 4.\nend implement square\n";
  const std::string first = compileOnce(source);
  EXPECT_EQ(compileOnce(source), first);
}

} // namespace
} // namespace cvx::compiler
