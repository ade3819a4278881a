// Tests of the platform's text handling that the log and the diagnostics rely on: UTF-8 and
// Windows-1252 conversions, source-text decoding, text-file writing and its failures.
#include "platform/textFile.h"

#include "platform/textEncoding.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace cvx::platform {
namespace {

TEST(TextEncoding, Utf8RoundTrip) {
  const std::u16string text = u"a\u00e9\u20ac\U0001F600z";
  EXPECT_EQ(utf16ToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(utf8ToUtf16(utf16ToUtf8(text)), text);
}

TEST(TextEncoding, MalformedInputBecomesReplacement) {
  EXPECT_EQ(utf8ToUtf16("a\xFF"
                        "b"),
            u"a\uFFFDb");
  EXPECT_EQ(utf8ToUtf16("\xC3"), u"\uFFFD");                                           // cut short
  EXPECT_EQ(utf8ToUtf16("\xC0\x80"), u"\uFFFD");                                       // overlong
  EXPECT_EQ(utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD");                                   // encoded surrogate
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx"); // lone surrogate
}

TEST(TextEncoding, Windows1252) {
  EXPECT_EQ(ansiToUtf16("\x80\x9F\xE9\x81"), u"\u20ac\u0178\u00e9\u0081");
  EXPECT_EQ(utf16ToAnsi(u"\u20ac\u00e9x"), "\x80\xE9x");
  EXPECT_EQ(utf16ToAnsi(u"\u4e2d\U0001F600"), "??"); // outside the code page, a pair is one character
}

// Host names: well-formed UTF-8 gives its characters, every stray byte its own lone surrogate,
// and the bytes come back exactly.
TEST(TextEncoding, HostNamesMapReversibly) {
  auto stray = [](std::initializer_list<int> bytes) {
    std::u16string text;
    for (int b : bytes) text += char16_t(0xDC00 + b);
    return text;
  };
  struct Case {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"plain.cvx", u"plain.cvx"},
      {"b\xC3\xA9"
       "d",
       u"b\u00e9d"},
      {"b\xE8"
       "d",
       u"b" + stray({0xE8}) + u"d"},
      {"b\xE9"
       "d",
       u"b" + stray({0xE9}) + u"d"},
      {"\xC3", stray({0xC3})},                     // cut short
      {"\xC0\x80", stray({0xC0, 0x80})},           // overlong
      {"\xED\xA0\x80", stray({0xED, 0xA0, 0x80})}, // an encoded surrogate
      {"\xF0\x9F\x98\x80\xFF", u"\U0001F600" + stray({0xFF})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(hostBytesToUtf16(c.bytes), c.text);
    EXPECT_EQ(hostBytesFromUtf16(c.text), c.bytes);
  }
  // A lone surrogate outside the stray-byte range is no byte: it is written as UTF-8 would.
  EXPECT_EQ(hostBytesFromUtf16(std::u16string(1, char16_t(0xDC10))), "\xEF\xBF\xBD");
}

struct decodeCase {
  const char* name;
  std::string bytes;
  std::u16string text;
};

class DecodeText : public ::testing::TestWithParam<decodeCase> {};

TEST_P(DecodeText, Decodes) {
  const decodeCase& c = GetParam();
  EXPECT_EQ(decodeText(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end())), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeText,
    ::testing::Values(
        decodeCase{"empty", "", u""},
        decodeCase{"bomDropped",
                   std::string("\xFF\xFE"
                               "a\0b\0",
                               6),
                   u"ab"},
        decodeCase{"utf16WithoutBom", std::string("a\0b\0\r\0\n\0", 8), u"ab\n"},
        decodeCase{"oddLengthIsAnsi", std::string("abc"), u"abc"},
        decodeCase{"evenAsciiIsAnsi", std::string("ab\r\ncd"), u"ab\ncd"},
        decodeCase{"loneCrStays", std::string("a\rb"), u"a\rb"},
        decodeCase{"nulBeforeTextStays", std::string("ab\0cd", 5), std::u16string(u"ab\0cd", 5)},
        decodeCase{"trailingNulsDropped", std::string("ab\n\0\0", 5), u"ab\n"},
        decodeCase{"trailingUtf16NulDropped",
                   std::string("\xFF\xFE"
                               "a\0\0\0",
                               6),
                   u"a"},
        decodeCase{"ansiHighBytes", std::string("\x80\xE9"), u"\u20ac\u00e9"},
        decodeCase{"utf8WithoutMark", std::string("x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
                   u"x\u00e9\u20ac\U0001F600"},
        decodeCase{"utf8MarkDropped",
                   std::string("\xEF\xBB\xBF"
                               "a\r\n"),
                   u"a\n"},
        decodeCase{"utf8MarkOnly", std::string("\xEF\xBB\xBF"), u""},
        decodeCase{"overlongUtf8IsAnsi", std::string("\xC0\x80"), u"\u00c0\u20ac"},
        decodeCase{"cutUtf8IsAnsi", std::string("a\xC3"), u"a\u00c3"},
        decodeCase{"encodedSurrogateIsAnsi", std::string("\xED\xA0\x80"), u"\u00ed\u00a0\u20ac"},
        decodeCase{"utf16BigEndianMarkDropped", std::string("\xFE\xFF\0a\x20\xAC\0\r\0\n", 10), u"a\u20ac\n"},
        decodeCase{"oddBigEndianMarkIsNotUtf16",
                   std::string("\xFE\xFF"
                               "a"),
                   u"\u00fe\u00ffa"}),
    [](const auto& info) { return std::string(info.param.name); });

// Characters that break a run of ASCII, with their text; `ansi`: the whole text is then read as
// Windows-1252.
struct breaker {
  const char* name;
  std::string bytes;
  std::u16string text;
  bool ansi;
};
const breaker breakers[] = {
    {"two-byte UTF-8", "\xC3\xA9", u"\u00e9", false},
    {"three-byte UTF-8", "\xE2\x82\xAC", u"\u20ac", false},
    {"four-byte UTF-8", "\xF0\x9F\x98\x80", u"\U0001F600", false},
    {"CR LF", "\r\n", u"\n", false},
    {"lone CR", "\r", u"\r", false},
    {"NUL", std::string(1, '\0'), std::u16string(1, u'\0'), false},
    {"Windows-1252 letter", "\xE9", u"\u00e9", true},
    {"Windows-1252 punctuation", "\x80", u"\u20ac", true},
    {"cut UTF-8 sequence", "\xE2\x82", u"\u00e2\u201a", true},
};

// Decodes `before` ASCII letters, the breaker and `after` more, without and with a UTF-8 mark.
void expectBrokenRunDecoded(const breaker& b, std::size_t before, std::size_t after) {
  SCOPED_TRACE(std::string(b.name) + " after " + std::to_string(before));
  const std::string bytes = std::string(before, 'a') + b.bytes + std::string(after, 'b') + "\r\n";
  const std::u16string text = std::u16string(before, u'a') + b.text + std::u16string(after, u'b') + u"\n";
  EXPECT_EQ(decodeText(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), text);
  // After a UTF-8 mark the text is UTF-8 throughout: what is not well-formed becomes U+FFFD.
  if (b.ansi) return;
  const std::string marked = "\xEF\xBB\xBF" + bytes;
  EXPECT_EQ(decodeText(std::vector<std::uint8_t>(marked.begin(), marked.end())), text);
}

// Long ASCII runs are decoded sixteen bytes at a time: one character that is not plain ASCII at
// every offset modulo 16 and 32 (before, across and after a block's edge) must come out exactly,
// with the ASCII around it.
TEST(DecodeText, AsciiRunsBrokenByOneCharacterAtEveryOffset) {
  for (const breaker& b : breakers)
    for (std::size_t offset = 0; offset <= 33; ++offset) expectBrokenRunDecoded(b, offset, 47 - offset);
}

// Long texts are decoded in pieces of 16 KiB: a character across the edge of a piece, a CR LF split
// by it, and text that proves to be Windows-1252 only after the first piece must come out exactly.
TEST(DecodeText, CharactersAtTheEdgesOfPieces) {
  constexpr std::size_t piece = 16384;
  for (const breaker& b : breakers)
    for (std::size_t edge : {piece, 2 * piece})
      for (std::size_t before = edge - 4; before <= edge + 1; ++before) expectBrokenRunDecoded(b, before, 40);
}

// A text without a byte-order mark is read as UTF-16 when at least half of its units have a zero
// high byte and none is a NUL unit. Units are written here as two-byte strings, low byte first;
// the texts are long enough to be read four units at a time, some with a tail of fewer.
struct utf16Guess {
  const char* name;
  std::vector<std::string> units;
  bool utf16;
};

std::vector<std::string> repeated(const std::string& unit, std::size_t count) {
  return std::vector<std::string>(count, unit);
}

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::vector<std::string> withUnitAt(std::vector<std::string> units, std::size_t at, const std::string& unit) {
  units[at] = unit;
  return units;
}

// The text as UTF-16 or as 8-bit characters, trailing NULs dropped (no CR, no byte above 0x7F).
std::u16string expectedText(const std::string& bytes, bool utf16) {
  std::u16string text;
  if (utf16)
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
  else
    for (char c : bytes) text += static_cast<char16_t>(std::uint8_t(c));
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

TEST(DecodeText, GuessesUtf16WithoutMark) {
  const std::string latin("a\0", 2), wide("bc"), nul(2, '\0'), lowZero("\0d", 2);
  std::vector<utf16Guess> cases = {
      {"latin half, last", joined(repeated(wide, 12), repeated(latin, 12)), true},
      {"latin one short of half, last", joined(repeated(wide, 13), repeated(latin, 11)), false},
      {"odd count, latin half rounded up", joined(repeated(wide, 6), repeated(latin, 7)), true},
      {"odd count, latin half rounded down", joined(repeated(wide, 7), repeated(latin, 6)), false},
      {"zero low bytes are not latin", repeated(lowZero, 16), false},
      {"a zero high byte next to a zero low byte is no NUL unit",
       [&] {
         std::vector<std::string> units;
         for (int k = 0; k < 10; ++k) units.insert(units.end(), {latin, lowZero});
         return units;
       }(),
       true},
  };
  for (std::size_t at = 0; at < 9; ++at)
    cases.push_back({"NUL unit", withUnitAt(repeated(latin, 9), at, nul), false});
  for (const utf16Guess& c : cases) {
    std::string bytes;
    for (const std::string& unit : c.units) bytes += unit;
    SCOPED_TRACE(std::string(c.name) + " (" + std::to_string(c.units.size()) + " units)");
    EXPECT_EQ(decodeText(std::vector<std::uint8_t>(bytes.begin(), bytes.end())),
              expectedText(bytes, c.utf16));
  }
}

TEST(DecodeText, MalformedTextAfterUtf8MarkBecomesReplacement) {
  const std::string bytes = "\xEF\xBB\xBF" + std::string(20, 'a') + "\xE9\r\n" + std::string(20, 'b');
  EXPECT_EQ(decodeText(std::vector<std::uint8_t>(bytes.begin(), bytes.end())),
            std::u16string(20, u'a') + u"\ufffd\n" + std::u16string(20, u'b'));
}

class TextFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("cvxcText" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  std::string bytesOf(const std::string& p) const {
    const auto bytes = readWholeFile(p);
    return std::string(bytes.begin(), bytes.end());
  }
  std::filesystem::path dir_;
};

TEST_F(TextFileTest, Utf16CreateAndAppend) {
  {
    textFileWriter w(path("u.txt"), textFileEncoding::utf16);
    w.write(u"a\n");
    w.close();
  }
  {
    textFileWriter w(path("u.txt"), textFileEncoding::utf16, textFileOpening::append);
    w.write(u"\u20ac");
  }
  EXPECT_EQ(bytesOf(path("u.txt")), std::string("\xFF\xFE"
                                                "a\0\r\0\n\0\xAC\x20",
                                                10));
  textFileWriter again(path("u.txt"), textFileEncoding::utf16); // created anew: overwritten
  again.close();
  EXPECT_EQ(bytesOf(path("u.txt")), "\xFF\xFE");
}

TEST_F(TextFileTest, AnsiWithCrLf) {
  textFileWriter w(path("a.txt"), textFileEncoding::ansi);
  w.write(u"\u20ac\n\u4e2d");
  w.close();
  EXPECT_EQ(bytesOf(path("a.txt")), "\x80\r\n?");
}

// A text file is read whole and decoded as its bytes are, also past the first piece.
TEST_F(TextFileTest, ReadTextFileDecodesTheWholeFile) {
  const std::string bytes = "\xEF\xBB\xBF" + std::string(40000, 'x') + "\xE2\x82\xAC\r\nend";
  std::ofstream(path("t.cvx"), std::ios::binary) << bytes;
  EXPECT_EQ(readTextFile(path("t.cvx")), std::u16string(40000, u'x') + u"\u20ac\nend");
  std::ofstream(path("empty.cvx"), std::ios::binary).close();
  EXPECT_EQ(readTextFile(path("empty.cvx")), u"");
  EXPECT_THROW(readTextFile(path("missing.cvx")), fileError);

  // A file of several megabytes (its buffers committed in one request, across large pages): every
  // line comes out, in order, a multi-byte character and a CR LF in each.
  std::string large;
  std::u16string expected;
  for (int line = 0; large.size() < (std::size_t{3} << 20); ++line) {
    const std::string number = std::to_string(line);
    large += "line " + number + " \xC3\xA9\r\n";
    expected += u"line " + std::u16string(number.begin(), number.end()) + u" \u00e9\n";
  }
  std::ofstream(path("large.cvx"), std::ios::binary) << large;
  EXPECT_TRUE(readTextFile(path("large.cvx")) == expected);
}

TEST_F(TextFileTest, FailuresAreReported) {
  try {
    readWholeFile(path("missing.txt"));
    FAIL();
  } catch (const fileError& e) {
    EXPECT_EQ(e.operation(), u"Open");
    EXPECT_NE(e.fileName().find(u"missing.txt"), std::u16string::npos);
    EXPECT_FALSE(e.systemMessage().empty());
  }
  EXPECT_THROW(readWholeFile(dir_.string()), fileError); // a directory
  EXPECT_THROW(textFileWriter(path("no/such/dir.txt"), textFileEncoding::utf16), fileError);
  if (std::filesystem::exists("/dev/full")) {
    textFileWriter full("/dev/full", textFileEncoding::ansi);
    full.write(u"text that cannot be stored");
    EXPECT_THROW(full.close(), fileError);
  }
}

} // namespace
} // namespace cvx::platform
