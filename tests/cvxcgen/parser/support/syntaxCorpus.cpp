// Reads the syntax corpus from the folder the build names in CVX_SYNTAX_CORPUS.
#include "syntaxCorpus.h"

#include "dumpBuilder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cvx::cgen::parsertest {

// Collects the .cvx paths directly inside the folder, without descending into subfolders, and
// returns their contents decoded by fromUtf8, one text per file.
std::vector<std::u16string> syntaxCorpusTexts() {
  namespace fs = std::filesystem;
  std::vector<fs::path> paths;
  for (const auto& e : fs::directory_iterator(CVX_SYNTAX_CORPUS))
    if (e.path().extension() == ".cvx") paths.push_back(e.path());
  // Directory iteration has no fixed order; sorting lets a seeded test draw the same texts by
  // index on each run.
  std::sort(paths.begin(), paths.end());
  std::vector<std::u16string> texts;
  for (const auto& p : paths) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    texts.push_back(fromUtf8(ss.str()));
  }
  return texts;
}

} // namespace cvx::cgen::parsertest
