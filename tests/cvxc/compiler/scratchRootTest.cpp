// The scratch root outlives the copies of its process: the cases of a case server and the death
// tests' children of the fast style are forks that share it, and one that ends through exit()
// must not take the folder from the others still working there.
#include "scratchRun.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace cvx::compiler {
namespace {

namespace fs = std::filesystem;

TEST(ScratchRoot, AForkedCopyThatExitsLeavesTheFolderToItsMaker) {
  const fs::path root = theScratchRoot.path();
  ASSERT_TRUE(fs::is_directory(root));
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
  EXPECT_TRUE(fs::is_directory(root));
}

} // namespace
} // namespace cvx::compiler
