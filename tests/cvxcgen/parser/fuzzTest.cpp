// A bounded, deterministic mutation run over the syntax corpus: every mutated text must give
// messages or a tree, never a crash or a hang. The mutations favour the characters that start
// comments, literals and directives, line ends and NUL.
#include "cvxcgen/parser/parser.h"
#include "dumpBuilder.h"
#include "syntaxCorpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace cvx::cgen::parsertest;

void parseOnce(std::u16string text) {
  TestSourceFile file;
  DumpBuilder builder;
  MessageRecorder messages;
  auto tree = cvx::cgen::syntax::ParseText(&file, text.data(), text.size(), &builder, &messages);
  // Either a tree, or at least one report that explains why there is none.
  if (!tree) {
    EXPECT_FALSE(messages.lines.empty());
  }
  // A token record used after it was recycled shows as an internal error.
  for (const std::string& m : messages.lines) EXPECT_EQ(m.find(" c98 "), std::string::npos) << m;
}

TEST(Fuzz, MutatedCorpusNeverCrashesOrHangs) {
  const std::u16string specials = u"\"'@#%/*\\\n\r{}()[]|.,:;=-_$^!`\u00a0\u00e9\u0416\u4e2d";
  std::mt19937 random(20261212);
  auto texts = syntaxCorpusTexts();
  ASSERT_FALSE(texts.empty());
  for (int round = 0; round < 3000; ++round) {
    std::u16string text = texts[random() % texts.size()];
    int edits = 1 + int(random() % 8);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      std::size_t at = random() % text.size();
      switch (random() % 5) {
      case 0:
        text.erase(at, 1 + random() % 20);
        break;
      case 1:
        text.insert(text.begin() + at, specials[random() % specials.size()]);
        break;
      case 2:
        text.insert(text.begin() + at, char16_t(random() % 0x10000));
        break;
      case 3: {
        std::size_t from = random() % text.size();
        std::size_t length = std::min<std::size_t>(1 + random() % 40, text.size() - from);
        text.insert(at, text.substr(from, length));
        break;
      }
      case 4:
        text[at] = char16_t(random() % 128);
        break;
      }
    }
    SCOPED_TRACE(round);
    parseOnce(text);
  }
}

TEST(Fuzz, RandomUnitsNeverCrashOrHang) {
  std::mt19937 random(7);
  for (int round = 0; round < 1000; ++round) {
    std::u16string text(random() % 300, u' ');
    for (char16_t& c : text) c = (random() % 4) ? char16_t(random() % 128) : char16_t(random() % 0x10000);
    parseOnce(text);
  }
}

} // namespace
