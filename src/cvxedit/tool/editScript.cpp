// Reading and checking edit scripts.
#include "cvxedit/tool/editScript.h"

#include "platform/textEncoding.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>

namespace cvx::edit::script {

namespace {

// Each command's arguments: n 32-bit number (what the editor's settings and rows take), p position
// (any number of up to 18 digits), s string, w word; a trailing "?" marks an optional one.
const std::map<std::string, std::string>& signatures() {
  // Built on the first call and then shared. Optional arguments must come last, because
  // checkCommand matches by position and merely counts the required ones: "n s p?" takes two or
  // three. A command added here also needs a branch in ScriptRunner::runOne, which otherwise does
  // nothing for it and prints nothing. "repeat" is absent because readScript handles it before the
  // lookup.
  static const std::map<std::string, std::string> table = {
      {"new", "w s?"},
      {"load", "s"},
      {"char", "s"},
      {"enter", ""},
      {"del", ""},
      {"backspace", ""},
      {"delleftword", ""},
      {"delrightword", ""},
      {"deltostart", ""},
      {"deltoend", ""},
      {"deleteline", ""},
      {"upper", ""},
      {"lower", ""},
      {"reverse", ""},
      {"undo", ""},
      {"redo", ""},
      {"clearundo", ""},
      {"left", ""},
      {"right", ""},
      {"up", ""},
      {"down", ""},
      {"home", ""},
      {"end", ""},
      {"wordleft", ""},
      {"wordright", ""},
      {"filehome", ""},
      {"fileend", ""},
      {"goto", "n n"},
      {"select", "p p"},
      {"pastestr", "p s"},
      {"append", "s n?"},
      {"expandtabs", ""},
      {"trim", ""},
      {"tab", ""},
      {"shifttab", ""},
      {"hyper", "s"},
      {"insert", "n"},
      {"indent", "n"},
      {"readonly", "n"},
      {"tabsize", "n"},
      {"indentsize", "n"},
      {"tabmode", "n"},
      {"searchopts", "n n n n"},
      {"search", "s"},
      {"replaceall", "s s"},
      {"text", ""},
      {"gettext", "p p"},
      {"line", "n"},
      {"lines", ""},
      {"caret", ""},
      {"sel", ""},
      {"pos", "n n"},
      {"coord", "p"},
      {"lineoffset", "n"},
      {"undoable", ""},
      {"modified", ""},
      {"gettabsize", ""},
      {"tokens", "n s p?"},
      {"pagedown", ""},
      {"pageup", ""},
      {"clearmodified", ""},
      {"selectword", ""},
  };
  return table;
}

// Returns -1 for anything that is not a hexadecimal digit, which no real digit can yield, so
// callers test for a negative value.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits one line into arguments; an error message on malformed input.
std::optional<std::string> splitLine(std::string_view line, std::vector<Argument>& out) {
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // The one successful way out. Blanks were skipped just before, so trailing blanks or a
    // carriage return from a CRLF file do not produce an empty argument.
    if (i >= line.size()) return std::nullopt;
    Argument a;
    if (line[i] == '"') {
      a.isString = true;
      // Raw bytes gather here between escapes and are converted a run at a time, since a single
      // byte may be just part of a character.
      std::string utf8;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          utf8.push_back(c);
          continue;
        }
        if (i >= line.size()) return "unterminated escape";
        char e = line[i++];
        // The pending bytes must be appended before the escape's unit or the order would be lost.
        // The check also refuses a character whose bytes are split by an escape.
        if (!utf8.empty()) {
          if (!platform::isWellFormedUtf8(utf8)) return "malformed UTF-8 in a string";
          a.text += platform::utf8ToUtf16(utf8);
          utf8.clear();
        }
        switch (e) {
        case 'n':
          a.text.push_back(u'\n');
          break;
        case 'r':
          a.text.push_back(u'\r');
          break;
        case 't':
          a.text.push_back(u'\t');
          break;
        case 'f':
          a.text.push_back(u'\f');
          break;
        case '\\':
          a.text.push_back(u'\\');
          break;
        case '"':
          a.text.push_back(u'"');
          break;
        case 'u': {
          // Here i stands on the first digit, so all four must still fit in the line before any is
          // read.
          if (i + 4 > line.size()) return "\\u needs four hexadecimal digits";
          int value = 0;
          for (int k = 0; k < 4; ++k) {
            int h = hexValue(line[i + k]);
            if (h < 0) return "\\u needs four hexadecimal digits";
            value = value * 16 + h;
          }
          i += 4;
          // The unit is stored directly, without the UTF-8 check. A surrogate pair is therefore
          // written as two escapes, and a lone half is accepted.
          a.text.push_back(static_cast<char16_t>(value));
          break;
        }
        default:
          return std::string("unknown escape \\") + e;
        }
      }
      // Strings cannot span lines: readScript has already cut the source at line feeds, so a
      // missing quote shows up here.
      if (!closed) return "unterminated string";
      if (!platform::isWellFormedUtf8(utf8)) return "malformed UTF-8 in a string";
      a.text += platform::utf8ToUtf16(utf8);
    } else {
      // A quote also ends a bare word, so append"x" splits into a word and a string. The first
      // character is neither blank nor quote, so at least one is taken and the outer loop moves
      // on.
      std::size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' && line[j] != '"') ++j;
      a.word = std::string(line.substr(i, j - i));
      i = j;
    }
    out.push_back(std::move(a));
  }
}

std::optional<long long> parseNumber(const std::string& word) {
  // The limit counts the sign too. Eighteen nines fit in a long long, so the sum below cannot
  // overflow.
  if (word.empty() || word.size() > 18) return std::nullopt;
  std::size_t k = word[0] == '-' ? 1 : 0;
  // A lone minus sign has no digits and is not a number.
  if (k == word.size()) return std::nullopt;
  long long v = 0;
  for (; k < word.size(); ++k) {
    if (word[k] < '0' || word[k] > '9') return std::nullopt;
    v = v * 10 + (word[k] - '0');
  }
  return word[0] == '-' ? -v : v;
}

// Checks a command's arguments against its signature.
std::optional<std::string> checkCommand(Command& c) {
  auto it = signatures().find(c.name);
  if (it == signatures().end()) return "unknown command '" + c.name + "'";
  std::vector<std::string> kinds;
  for (std::size_t s = 0; s < it->second.size();) {
    std::size_t e = it->second.find(' ', s);
    if (e == std::string::npos) e = it->second.size();
    kinds.push_back(it->second.substr(s, e - s));
    // Steps over the blank. After the last kind s lies one past the end, which stops the loop; an
    // empty signature yields no kinds at all.
    s = e + 1;
  }
  std::size_t required = 0;
  for (const std::string& k : kinds)
    if (k.back() != '?') ++required;
  // For "s n?" one argument is required and two are allowed, giving "takes 1 to 2 arguments".
  // Passing this test also guarantees that kinds[k] exists in the loop below.
  if (c.arguments.size() < required || c.arguments.size() > kinds.size())
    return "'" + c.name + "' takes " + std::to_string(required) +
           (required == kinds.size() ? "" : " to " + std::to_string(kinds.size())) + " arguments";
  for (std::size_t k = 0; k < c.arguments.size(); ++k) {
    Argument& a = c.arguments[k];
    char kind = kinds[k][0];
    if (kind == 's' && !a.isString) return "argument " + std::to_string(k + 1) + " must be a string";
    if (kind == 'n' || kind == 'p') {
      // A quoted "5" stays a string and is refused as a number.
      auto number = a.isString ? std::nullopt : parseNumber(a.word);
      if (!number) return "argument " + std::to_string(k + 1) + " must be a number";
      // This range lets the runner narrow an n argument to int without loss. A p argument skips
      // the test and keeps its full size.
      if (kind == 'n' && (*number < std::numeric_limits<std::int32_t>::min() ||
                          *number > std::numeric_limits<std::int32_t>::max()))
        return "argument " + std::to_string(k + 1) + " must be a 32-bit number";
      // Stored back into the command, so the runner reads the number without parsing the word
      // again.
      a.number = *number;
    }
    if (kind == 'w' && a.isString) return "argument " + std::to_string(k + 1) + " must be a word";
  }
  return std::nullopt;
}

} // namespace

std::variant<std::vector<Command>, ScriptError> readScript(std::string_view source) {
  std::vector<Command> commands;
  int lineNumber = 0;
  std::size_t start = 0;
  // The equal sign gives an empty source one pass. For "a\n" the second pass starts at 2, the
  // size, sees an empty line and breaks.
  while (start <= source.size()) {
    std::size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(start, end - start);
    // Blank and comment lines count as well, so reported numbers match the file.
    ++lineNumber;
    start = end + 1;
    std::size_t first = line.find_first_not_of(" \t\r");
    // A "#" opens a comment just as the first non-blank character; further along it belongs to an
    // argument. Passing this test also means splitLine finds at least one argument, so words[0]
    // exists.
    if (first == std::string_view::npos || line[first] == '#') {
      if (end == source.size()) break;
      continue;
    }
    std::vector<Argument> words;
    if (auto error = splitLine(line, words)) return ScriptError{lineNumber, *error};
    Command c;
    c.line = lineNumber;
    std::size_t k = 0;
    if (!words[0].isString && words[0].word == "repeat") {
      if (words.size() < 3 || words[1].isString) return ScriptError{lineNumber, "repeat N COMMAND"};
      auto n = parseNumber(words[1].word);
      // A count of 0 is allowed: the command is still checked but does not run.
      if (!n || *n < 0 || *n > 1000000) return ScriptError{lineNumber, "repeat count must be 0 to 1000000"};
      c.repeat = static_cast<int>(*n);
      // In "repeat 3 goto 1 2" the name is then words[2] and the arguments start at words[3]. A
      // nested repeat ends as an unknown command.
      k = 2;
    }
    if (words[k].isString) return ScriptError{lineNumber, "a command starts with its name"};
    c.name = words[k].word;
    c.arguments.assign(words.begin() + static_cast<long>(k) + 1, words.end());
    if (auto error = checkCommand(c)) return ScriptError{lineNumber, *error};
    commands.push_back(std::move(c));
    if (end == source.size()) break;
  }
  return commands;
}

std::string quoteText(std::u16string_view text) {
  std::string out = "\"";
  // Ordinary units are collected and converted together, so both halves of a surrogate pair reach
  // the converter in one run.
  std::u16string plain;
  auto flush = [&] {
    out += platform::utf16ToUtf8(plain);
    plain.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    const char* escape = nullptr;
    switch (c) {
    case u'\n':
      escape = "\\n";
      break;
    case u'\r':
      escape = "\\r";
      break;
    case u'\t':
      escape = "\\t";
      break;
    case u'\f':
      escape = "\\f";
      break;
    case u'\\':
      escape = "\\\\";
      break;
    case u'"':
      escape = "\\\"";
      break;
    default:
      break;
    }
    bool lone = false;
    if (c >= 0xD800 && c <= 0xDBFF)
      lone = !(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF);
    if (c >= 0xDC00 && c <= 0xDFFF) lone = !(i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF);
    if (escape) {
      flush();
      out += escape;
    } else if (c < 32 || lone) {
      flush();
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
      out += buffer;
    } else {
      plain.push_back(c);
    }
  }
  flush();
  return out + "\"";
}

} // namespace cvx::edit::script
