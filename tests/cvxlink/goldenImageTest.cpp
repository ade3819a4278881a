// Golden outputs of one link (two objects, an import library of our own, -d and -M): the whole
// objdump reading of the image's headers, directories, imports, base relocations and section
// table, and the whole map file, with the time stamps masked. The fixtures and the expected texts
// are in golden/; a changed layout shows as a diff.
#include "linkerTestSupport.h"

#include <regex>

namespace cvx::link::test {
namespace {

using GoldenImageTest = LinkerTest;

std::string golden(const std::string& name) {
  auto bytes = readFile(std::string(CVX_LINKER_GOLDEN_DIR) + "/" + name);
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(GoldenImageTest, HeadersAndMapFile) {
  writeFile("k.def", "EXPORTS\n  alpha=_alpha@0\n  beta=_beta@4\n  unused=_unused@0\n");
  ASSERT_EQ(link({"-TP", "-DefToImportLib:k.dll", "-lk.lib", "k.def"}).exitCode, 0);
  assemble("a.obj", golden("goldenMain.s"));
  assemble("b.obj", golden("goldenData.s"));
  LinkRun r =
      link({"-TP", "-SCUI", "-d", "-E_start", "-Mgolden.map", "-Ogolden.exe", "a.obj", "b.obj", "k.lib"});
  ASSERT_EQ(r.exitCode, 0) << r.out;

  std::string headers = run(std::string(CVX_MINGW_OBJDUMP) + " -p -h golden.exe");
  headers = std::regex_replace(headers, std::regex("Time/Date\t\t[^\n]*"), "Time/Date\t\tMASKED");
  EXPECT_EQ(headers, golden("goldenHeaders.txt"));

  auto mapBytes = readFile("golden.map");
  std::string map(mapBytes.begin(), mapBytes.end());
  map = std::regex_replace(map, std::regex("Map\\. [^\r]*"), "Map. MASKED");
  EXPECT_EQ(map, golden("golden.map"));
}

} // namespace
} // namespace cvx::link::test
