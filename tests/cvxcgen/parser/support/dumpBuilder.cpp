// The test-support builder, message recorder and parse helper of the parser tests.
#include "dumpBuilder.h"

#include "cvxcgen/parser/parser.h"

#include <cstdio>

namespace cvx::cgen::parsertest {

std::string toUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    // A high surrogate followed by a low one becomes a single code point, and the inner ++i
    // consumes the second unit: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string fromUtf8(std::string_view s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    // The high bits of the lead byte tell how many continuation bytes follow, each adding six
    // bits: E4 B8 AD gives 4, then 0x138, then 0x4E2D.
    unsigned char b = static_cast<unsigned char>(s[i]);
    std::uint32_t c;
    int extra;
    if (b < 0x80)
      c = b, extra = 0;
    else if ((b & 0xE0) == 0xC0)
      c = b & 0x1F, extra = 1;
    else if ((b & 0xF0) == 0xE0)
      c = b & 0x0F, extra = 2;
    else
      c = b & 0x07, extra = 3;
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i)
      c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    // The reverse of the pairing in toUtf8: 0x1F600 leaves 0xF600, which splits into D83D and
    // DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

static std::string position(cvx::runtime::PackedCursor p) {
  auto lc = cvx::runtime::unpackCursor(p);
  return std::to_string(lc.line) + ":" + std::to_string(lc.column);
}

// Cursors are kept in a deque because emplace_back there leaves existing elements in place, so
// pointers handed out earlier stay valid as long as the builder lives.
const DumpBuilder::cursor* DumpBuilder::mk_Cursor(const inputSourceFile* source, PackedCursor start,
                                                  PackedCursor end) {
  return &cursors_.emplace_back(cursor{source, start, end});
}

const DumpBuilder::cursor* DumpBuilder::mk_CursorStartEnd(const cursor& first, const cursor& last) {
  return &cursors_.emplace_back(cursor{first.file, first.start, last.end});
}

const DumpBuilder::cursor* DumpBuilder::mk_Cursor2(const inputSourceFile* source, PackedCursor p) {
  return &cursors_.emplace_back(cursor{source, p, p});
}

std::string DumpBuilder::at(const cursor& c) const {
  // The bare "@" is a marker that render drops, so callers pass the same parts whether or not
  // positions are shown.
  if (!showPositions_) return "@";
  return "@" + position(c.start) + "-" + position(c.end);
}

// Each part is already finished text, so a node's string holds its whole subtree. The parts "@",
// "a", "b" under AndTerm give "AndTerm(a, b)"; with no part left, the name stands without
// parentheses.
const std::string* DumpBuilder::render(const char* operation, std::initializer_list<std::string> parts) {
  std::string s = operation;
  bool first = true;
  for (const std::string& p : parts) {
    if (p == "@") continue;
    s += first ? "(" : ", ";
    s += p;
    first = false;
  }
  if (!first) s += ")";
  // The string is constructed in arena memory, so its pointer is also kept in nodes_, which the
  // builder's destructor walks to destroy each string.
  return nodes_.emplace_back(::new (memory_.allocate(sizeof(std::string), alignof(std::string)))
                                 std::string(std::move(s)));
}

void MessageRecorder::cNotExpectedCharacter(const cursor& c, std::uint32_t code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%04X", code);
  add(c, 117, std::string("Unexpected character with code ") + buffer);
}

void MessageRecorder::add(const cursor& c, int number, const std::string& text) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "c%03d", number);
  std::string where = position(c.start);
  // The end is printed only when it differs from the start, so a one-point cursor reads "1:3" and
  // a span "1:5-1:7".
  if (c.end != c.start) where += "-" + position(c.end);
  lines.push_back(where + ": " + buffer + " " + text);
}

// Whether the comma at `at` separates list elements (its innermost open bracket is "[").
static bool listLevel(std::string_view dump, std::size_t at) {
  // These count closing brackets passed on the way left that still await their opener; an opener
  // met at count zero therefore encloses the comma. In "[f(a, b), c]" the first comma meets "("
  // first and gives false, while the second skips the matched pair and reaches "[".
  int round = 0, square = 0;
  bool inString = false;
  for (std::size_t i = at; i-- > 0;) {
    char c = dump[i];
    if (c == '"') {
      // Count quotes to the left to know whether this one opens or closes a string.
      inString = !inString;
      continue;
    }
    if (inString) continue;
    if (c == ')') ++round;
    if (c == ']') ++square;
    if (c == '(') {
      if (round == 0) return false;
      --round;
    }
    if (c == '[') {
      if (square == 0) return true;
      --square;
    }
  }
  return false;
}

ParseOutcome parseForTest(std::string_view source, bool showPositions) {
  std::u16string text = fromUtf8(source);
  TestSourceFile file;
  DumpBuilder builder(showPositions);
  MessageRecorder messages;
  auto tree = cvx::cgen::syntax::ParseText(&file, text.data(), text.size(), &builder, &messages);
  ParseOutcome outcome;
  outcome.hasTree = tree != nullptr;
  // The text is copied out here because the node belongs to the local builder and is gone after
  // the return.
  outcome.tree = tree ? DumpBuilder::text(tree) : "no tree";
  outcome.messages = messages.lines;
  outcome.endPhaseCalls = messages.endPhaseCalls;
  return outcome;
}

std::string formatDump(std::string_view dump) {
  std::string out;
  int depth = 0;
  bool inString = false;
  // Indents by the current depth, so depth must be changed before the call: raised after "[",
  // lowered before "]".
  auto newline = [&] { out += "\n" + std::string(2 * depth, ' '); };
  for (std::size_t i = 0; i < dump.size(); ++i) {
    char c = dump[i];
    // Quoted text is copied unchanged, so brackets and commas inside it affect neither depth nor
    // line breaks.
    if (inString) {
      out += c;
      if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
      out += c;
    } else if (c == '[' && i + 1 < dump.size() && dump[i + 1] != ']') {
      out += c;
      // Empty lists stay "[]" on one line: both bracket branches check the neighbour, so depth is
      // neither raised nor lowered for them.
      ++depth;
      newline();
    } else if (c == ']' && i > 0 && dump[i - 1] != '[') {
      --depth;
      newline();
      out += c;
    } else if (c == ',' && depth > 0 && i + 1 < dump.size() && dump[i + 1] == ' ' && listLevel(dump, i)) {
      out += c;
      newline();
      // Skips the space after the comma, which the line break replaces.
      ++i;
    } else {
      out += c;
    }
  }
  return out + "\n";
}

} // namespace cvx::cgen::parsertest
