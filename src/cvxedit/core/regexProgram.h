// The editor's regular expressions, compiled into a small program for the matching machine
// (regexMachine.h).
//
// Syntax: literal units; "." any unit but a line feed; "[...]" and "[^...]" sets with ranges
// and the classes below; "\d \w \s" and "\D \W \S" (digits, word units - letters, digits and
// "_" - and blanks); "^" and "$" at a line's start and end; "\b" and "\B" at and off a word
// boundary; "(...)" capturing and "(?:...)" plain groups; "|" alternatives; the quantifiers
// "* + ? {n} {n,} {n,m}" (n, m at most 1000), each followed by "?" to take as little as
// possible; "\t \n \r \f \v", "\xHH" and "\uHHHH" units; a backslash before any other
// punctuation makes it literal. A "{" that does not start a count is literal.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::edit::regex {

enum class Op : std::uint8_t {
  unit,      // one unit equal to `a` (or, ignoring case, to `b`, its other case)
  any,       // any unit but a line feed
  set,       // a unit in sets[x]
  split,     // go on at x first, then at y
  jump,      // go on at x
  save,      // record the position in capture slot x
  lineStart, // at the text's start or after a line feed
  lineEnd,   // at the text's end or before a line feed
  wordBoundary,
  notWordBoundary,
  match,
};

struct Instruction {
  Op op;
  char16_t a = 0;
  char16_t b = 0;
  int x = 0;
  int y = 0;
};

enum UnitClass : unsigned {
  classDigit = 1,
  classWord = 2,
  classSpace = 4,
  classNotDigit = 8,
  classNotWord = 16,
  classNotSpace = 32
};

struct UnitSet {
  std::vector<std::pair<char16_t, char16_t>> ranges;
  unsigned classes = 0;
  bool negated = false;
};

struct Program {
  std::vector<Instruction> code;
  std::vector<UnitSet> sets;
  int groupCount = 0; // capturing groups, not counting the whole match
  bool ignoreCase = false;
  int slotCount() const { return 2 * (groupCount + 1); }
};

// A pattern the compiler refuses; what() says why, with the 1-based column where it noticed.
class PatternError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

inline constexpr int maxRepeatCount = 1000;
inline constexpr int maxProgramSize = 20000;
inline constexpr int maxNesting = 200;

// Throws PatternError for a malformed or oversized pattern.
Program compilePattern(std::u16string_view pattern, bool ignoreCase);

bool isWordUnit(char16_t c);
bool unitInSet(const UnitSet& set, char16_t c, bool ignoreCase);

} // namespace cvx::edit::regex
