// A bounded, deterministic mutation run of the whole front end: texts of the syntax corpus with a
// few random edits go through the built compiler with the diagnostic log on, so phases 1 to 3,
// the conditional-block passes and the tree printers meet broken input. Every run must end with
// exit code 0 or 1, within its time, and without an internal error (c098).
#include "cvxcRun.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace cvx::compiler::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::u16string> corpusTexts() {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(CVX_SYNTAX_CORPUS))
    if (entry.path().extension() == ".cvx") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<std::u16string> texts;
  for (const fs::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    texts.push_back(platform::utf8ToUtf16(bytes));
  }
  return texts;
}

std::vector<std::u16string> linesOf(const std::u16string& text) {
  std::vector<std::u16string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(u'\n', from)) != std::u16string::npos; from = at + 1)
    lines.push_back(text.substr(from, at - from));
  lines.push_back(text.substr(from));
  return lines;
}

std::u16string joinedLines(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? u"\n" : u"") + lines[i];
  return text;
}

// One to four edits. Most of them keep the text parseable, so that phases 2 and 3 see broken
// programs (lines repeated, dropped or swapped; numbers made huge or long); the rest break it at
// a character (the characters that start comments, literals, directives and blocks, line ends,
// NUL, any 16-bit unit).
std::u16string mutate(const std::u16string& original, std::mt19937& random) {
  const std::u16string specials = u"\"'@#%/*\\\n\r{}()[]|.,:;=-_$^!`\u00a0\u00e9\u0416\u4e2d";
  const std::u16string numbers[] = {u"18446744073709551616",
                                    u"0.00000000000000001",
                                    u"1.2345678901234567",
                                    u"256",
                                    u"-1",
                                    u"0x",
                                    u"2147483648"};
  std::vector<std::u16string> lines = linesOf(original);
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits; ++e) {
    const std::size_t line = random() % lines.size();
    std::u16string& text = lines[line];
    switch (random() % 8) {
    case 0:
    case 1: // a line repeated elsewhere
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(random() % lines.size()), lines[line]);
      break;
    case 2: // a line dropped
      if (lines.size() > 1) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line));
      break;
    case 3: // two lines swapped
      std::swap(lines[line], lines[random() % lines.size()]);
      break;
    case 4: { // a digit replaced by a number out of range or too long
      const std::size_t digit = text.find_first_of(u"0123456789");
      if (digit != std::u16string::npos) text.replace(digit, 1, numbers[random() % std::size(numbers)]);
      break;
    }
    case 5:
      if (!text.empty()) text.insert(random() % text.size(), 1, specials[random() % specials.size()]);
      break;
    case 6:
      if (!text.empty()) text.insert(random() % text.size(), 1, static_cast<char16_t>(random() % 0x10000));
      break;
    case 7:
      if (!text.empty()) text.erase(random() % text.size(), 1 + random() % 10);
      break;
    }
  }
  return joinedLines(lines);
}

// UTF-16LE with its byte-order mark, so that any unit (a lone surrogate too) reaches the reader.
std::string utf16File(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST(MutatedSourceRun, BrokenSourcesEndInDiagnostics) {
  const std::vector<std::u16string> corpus = corpusTexts();
  ASSERT_FALSE(corpus.empty());
  std::mt19937 random(20261213);
  const int runs = 25, filesPerRun = 40;
  for (int run = 0; run < runs; ++run) {
    sourceFiles files;
    std::string names;
    for (int f = 0; f < filesPerRun; ++f) {
      const std::string name = "m" + std::to_string(f) + ".cvx";
      files.emplace_back(name, utf16File(mutate(corpus[random() % corpus.size()], random)));
      names += " " + name;
    }
    SCOPED_TRACE("run " + std::to_string(run));
    const cvxcResult result = runCvxc(files, "-DIAG:LOG" + names, "ulimit -t 120");
    EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 1) << result.exitCode;
    EXPECT_NE(result.log.find("Started: P03"), std::string::npos) << "no file reached phase 3:\n"
                                                                  << result.diagnostics.substr(0, 1500);
    const std::size_t internal = result.diagnostics.find(" c098:");
    EXPECT_EQ(internal, std::string::npos)
        << result.diagnostics.substr(internal == std::string::npos ? 0 : internal, 300);
  }
}

} // namespace
} // namespace cvx::compiler::testing
