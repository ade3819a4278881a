// The link names of the built-in predicates, read back by llvm's undecorator: each decorated name
// stands for the C++ signature of the kernel or run-time function that the golden file states, so
// a changed letter (a lost "const", another convention) fails here and not at a program's import.
#include "runtimeCore/builtinLinkNames.h"

#include "undecorate.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::runtime::linkNames {
namespace {

struct goldenSignature {
  std::string name;
  std::string signature;
};

std::vector<goldenSignature> readGolden() {
  std::ifstream in(CVX_GOLDEN_DIR "/builtinLinkNames.txt");
  std::vector<goldenSignature> result;
  std::string line;
  std::vector<std::string> block;
  auto flush = [&] {
    if (block.size() == 2) result.push_back({block[0], block[1]});
    EXPECT_TRUE(block.empty() || block.size() == 2) << "malformed block at " << block.front();
    block.clear();
  };
  while (std::getline(in, line)) {
    if (line.starts_with("#")) continue;
    if (line.empty())
      flush();
    else
      block.push_back(line);
  }
  flush();
  return result;
}

bool isDecorated(const char* name) {
  return name[0] == '?';
}

TEST(BuiltinLinkNames, EveryDecoratedNameHasItsGoldenSignatureInOrder) {
  const std::vector<goldenSignature> golden = readGolden();
  std::vector<std::string> decorated;
  for (const builtinLinkName& entry : allBuiltinLinkNames)
    if (isDecorated(entry.name)) decorated.push_back(entry.name);
  ASSERT_EQ(decorated.size(), 21u);
  ASSERT_EQ(golden.size(), decorated.size());
  const std::vector<std::string> signatures = testing::undecorate(decorated);
  ASSERT_EQ(signatures.size(), decorated.size());
  for (std::size_t i = 0; i < golden.size(); ++i) {
    EXPECT_EQ(decorated[i], golden[i].name) << "entry " << i;
    EXPECT_EQ(signatures[i], golden[i].signature) << decorated[i];
  }
}

// The library is the one that the decorated name's qualification names; the one C-style name is
// the system's.
TEST(BuiltinLinkNames, EveryNameBelongsToTheLibraryItsQualificationNames) {
  for (const builtinLinkName& entry : allBuiltinLinkNames) {
    const std::string name = entry.name;
    const std::string qualified = name.substr(0, name.find("@@"));
    library expected = library::system;
    if (qualified.ends_with("@Kernel@CVX")) expected = library::kernel;
    if (qualified.ends_with("@RunTime@CVX")) expected = library::runTime;
    EXPECT_EQ(entry.exporter, expected) << name;
  }
  EXPECT_STREQ(closeHandle, "_CloseHandle@4");
}

} // namespace
} // namespace cvx::runtime::linkNames
