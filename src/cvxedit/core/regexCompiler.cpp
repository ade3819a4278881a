// The pattern compiler: a recursive-descent parser builds a syntax tree, whose size is checked
// before it is emitted as a program for the matching machine.
#include "cvxedit/core/regexProgram.h"
#include "platform/charClass.h"

#include <optional>

namespace cvx::edit::regex {

namespace {

// A pattern passes through this tree on its way to a program: the Parser builds it while filling
// the program's sets and group count, sizeOf prices it, and the Emitter walks it to append
// instructions. Pricing comes before emission so that a short pattern with large counts is refused
// before its copies are written out. Nodes own their children by value and refer to sets by index,
// so a repeated subtree can be emitted many times while sharing one set. A new kind needs matching
// cases in both sizeOf and the Emitter.
struct Node {
  enum Kind { empty, unit, any, set, group, concat, alternate, repeat, assertion } kind = empty;
  char16_t c = 0;
  int setIndex = 0;
  int capture = -1; // group: its capture number, -1 for a plain group
  int min = 0;
  int max = 0; // repeat: -1 for no upper bound
  bool greedy = true;
  Op assertOp = Op::lineStart;
  std::vector<Node> children;
};

// Each grammar method starts at i_ and leaves it behind what it consumed; alternation calls
// sequence, which calls atom, which calls alternation again for a group. A parser serves one
// parse, since the cursor and the group count only move on. The pattern is a view and must outlive
// it.
class Parser {
public:
  Parser(std::u16string_view pattern, Program& program) : p_(pattern), program_(program) {}

  Node parse() {
    Node n = alternation();
    if (i_ < p_.size()) fail(u"unmatched )"); // only a ")" stops the top-level alternation early
    return n;
  }

private:
  [[noreturn]] void fail(std::u16string_view what) const {
    // The column comes from the cursor, which is why callers step back or restore i_ before
    // failing: it then names the offending unit.
    std::string text = "regular expression error at column " + std::to_string(i_ + 1) + ": ";
    // The narrowing loses nothing: the messages are ASCII, and the only pattern units put into
    // them are ASCII letters or digits.
    for (char16_t c : what) text.push_back(static_cast<char>(c));
    throw PatternError(text);
  }

  bool atEnd() const { return i_ >= p_.size(); }
  char16_t peek() const { return p_[i_]; }

  Node alternation() {
    // Every open group adds a level, so this bounds the recursion here and in the later walks over
    // the tree. Both returns below must undo it, or sibling groups would add up as if nested.
    if (++depth_ > maxNesting) fail(u"pattern is nested too deeply");
    Node first = sequence();
    if (atEnd() || peek() != u'|') {
      --depth_;
      return first;
    }
    Node alt;
    alt.kind = Node::alternate;
    alt.children.push_back(std::move(first));
    while (!atEnd() && peek() == u'|') {
      ++i_;
      // A branch may be empty: "a|" gets an empty concat as its second child, which matches the
      // empty text.
      alt.children.push_back(sequence());
    }
    --depth_;
    return alt;
  }

  Node sequence() {
    Node seq;
    seq.kind = Node::concat;
    while (!atEnd() && peek() != u'|' && peek() != u')') {
      Node atom = this->atom();
      // A further round after a quantifier serves to reject a second one: in "a**" the atom is
      // already a repeat when the second "*" is seen.
      while (!atEnd()) {
        int min = 0;
        int max = 0;
        std::size_t at = i_;
        char16_t q = peek();
        if (q == u'*') {
          min = 0, max = -1, ++i_;
        } else if (q == u'+') {
          min = 1, max = -1, ++i_;
        } else if (q == u'?') {
          min = 0, max = 1, ++i_;
        } else if (q != u'{' || !count(min, max)) {
          break;
        }
        if (atom.kind == Node::assertion || atom.kind == Node::repeat) {
          i_ = at;
          fail(u"nothing to repeat");
        }
        Node rep;
        rep.kind = Node::repeat;
        rep.min = min;
        rep.max = max;
        // Taken here, the "?" makes the repeat lazy; left for the next round, it would be refused
        // as a second quantifier.
        if (!atEnd() && peek() == u'?') {
          rep.greedy = false;
          ++i_;
        }
        rep.children.push_back(std::move(atom));
        atom = std::move(rep);
      }
      seq.children.push_back(std::move(atom));
    }
    return seq;
  }

  // "{n}", "{n,}" or "{n,m}" at the cursor; false (cursor unchanged) when it is no count.
  bool count(int& min, int& max) {
    std::size_t start = i_;
    ++i_;
    auto number = [&]() -> std::optional<int> {
      if (atEnd() || peek() < u'0' || peek() > u'9') return std::nullopt;
      long value = 0;
      while (!atEnd() && peek() >= u'0' && peek() <= u'9') {
        // The cap keeps long digit runs from overflowing while the cursor still passes over all
        // the digits.
        value = std::min<long>(value * 10 + (peek() - u'0'), 1000000);
        ++i_;
      }
      return static_cast<int>(value);
    };
    std::optional<int> low = number();
    // "{3}" keeps high equal to low, "{3,}" sets it to -1 and "{3,5}" reads it. "{,5}" has no low,
    // so it is no count.
    std::optional<int> high = low;
    if (low && !atEnd() && peek() == u',') {
      ++i_;
      high = number();
      if (!high) high = -1;
    }
    if (!low || atEnd() || peek() != u'}') {
      i_ = start;
      return false;
    }
    ++i_;
    // From here on the text has the form of a count, so bad numbers are errors rather than literal
    // text: "{5,2}" fails.
    if (*low > maxRepeatCount || *high > maxRepeatCount) fail(u"repetition count above 1000");
    if (*high != -1 && *high < *low) fail(u"repetition counts out of order");
    min = *low;
    max = *high;
    return true;
  }

  Node atom() {
    Node n;
    // Callers must make sure that a unit is left; sequence tests for the end first.
    char16_t c = peek();
    ++i_;
    switch (c) {
    case u'(': {
      if (p_.substr(i_, 2) == u"?:") {
        i_ += 2;
      } else if (!atEnd() && peek() == u'?') {
        fail(u"unknown group kind");
      } else {
        // Numbered before the inside is parsed, so groups count by their opening parenthesis: in
        // "((a)b)" the outer one is 1 and the inner one 2.
        n.capture = ++program_.groupCount;
      }
      n.kind = Node::group;
      n.children.push_back(alternation());
      // The inner alternation stops only at the end or at a ")", so past this test the cursor is
      // on the ")".
      if (atEnd()) fail(u"missing )");
      ++i_;
      return n;
    }
    case u'*':
    case u'+':
    case u'?':
      --i_;
      fail(u"nothing to repeat");
    case u'[':
      n.kind = Node::set;
      n.setIndex = bracket();
      return n;
    case u'.':
      n.kind = Node::any;
      return n;
    case u'^':
      n.kind = Node::assertion;
      n.assertOp = Op::lineStart;
      return n;
    case u'$':
      n.kind = Node::assertion;
      n.assertOp = Op::lineEnd;
      return n;
    case u'\\':
      return escape();
    default:
      n.kind = Node::unit;
      n.c = c;
      return n;
    }
  }

  // The unit of "\t", "\xHH", "\uHHHH" or an escaped punctuation unit; nullopt for others.
  std::optional<char16_t> escapedUnit(char16_t c) {
    // The cursor is already behind c here. Hexadecimal escapes take exactly 2 or 4 digits: "\x41"
    // gives 4 * 16 + 1 = 65, the letter A.
    switch (c) {
    case u't':
      return u'\t';
    case u'n':
      return u'\n';
    case u'r':
      return u'\r';
    case u'f':
      return u'\f';
    case u'v':
      return u'\v';
    case u'x':
    case u'u': {
      int digits = c == u'x' ? 2 : 4;
      unsigned value = 0;
      for (int k = 0; k < digits; ++k) {
        if (atEnd()) fail(u"incomplete hexadecimal escape");
        char16_t h = peek();
        // 16 is no digit value, so it marks a unit that is not hexadecimal; the cursor stays on it
        // for the error column.
        unsigned d = h >= u'0' && h <= u'9'   ? h - u'0'
                     : h >= u'a' && h <= u'f' ? h - u'a' + 10
                     : h >= u'A' && h <= u'F' ? h - u'A' + 10
                                              : 16;
        if (d == 16) fail(u"incomplete hexadecimal escape");
        value = value * 16 + d;
        ++i_;
      }
      return static_cast<char16_t>(value);
    }
    default:
      // ASCII letters and digits without a meaning are refused, not taken literally; other units,
      // also those beyond ASCII, stand for themselves.
      if (c < 128 && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
        return std::nullopt;
      return c;
    }
  }

  // 0 means that c names no class, which lets callers test and use the result in one condition.
  static unsigned classOf(char16_t c) {
    switch (c) {
    case u'd':
      return classDigit;
    case u'w':
      return classWord;
    case u's':
      return classSpace;
    case u'D':
      return classNotDigit;
    case u'W':
      return classNotWord;
    case u'S':
      return classNotSpace;
    default:
      return 0;
    }
  }

  Node escape() {
    if (atEnd()) fail(u"trailing backslash");
    char16_t c = peek();
    ++i_;
    Node n;
    // Assertions and classes are tested before escapedUnit, which would refuse their letters as
    // unknown.
    if (c == u'b' || c == u'B') {
      n.kind = Node::assertion;
      n.assertOp = c == u'b' ? Op::wordBoundary : Op::notWordBoundary;
      return n;
    }
    if (unsigned cls = classOf(c)) {
      UnitSet set;
      set.classes = cls;
      n.kind = Node::set;
      n.setIndex = addSet(std::move(set));
      return n;
    }
    if (c >= u'1' && c <= u'9') {
      --i_;
      fail(u"back-references are not supported");
    }
    std::optional<char16_t> unit = escapedUnit(c);
    if (!unit) {
      --i_;
      fail(u"unknown escape \\" + std::u16string(1, c));
    }
    n.kind = Node::unit;
    n.c = *unit;
    return n;
  }

  int addSet(UnitSet set) {
    // The index stays valid because sets are only appended; a pointer could dangle when the vector
    // grows.
    program_.sets.push_back(std::move(set));
    return static_cast<int>(program_.sets.size()) - 1;
  }

  // After "[": the set up to its "]".
  int bracket() {
    UnitSet set;
    if (!atEnd() && peek() == u'^') {
      set.negated = true;
      ++i_;
    }
    bool first = true;
    while (true) {
      if (atEnd()) fail(u"missing ]");
      char16_t c = peek();
      // A "]" in first place is a member: "[]a]" holds "]" and "a", and "[^]]" refuses just "]".
      if (c == u']' && !first) break;
      first = false;
      ++i_;
      char16_t low = c;
      if (c == u'\\') {
        if (atEnd()) fail(u"missing ]");
        char16_t e = peek();
        ++i_;
        if (unsigned cls = classOf(e)) {
          set.classes |= cls;
          // A class cannot start a range, so in "[\d-z]" the "-" is read next as a plain member.
          continue;
        }
        // Inside brackets "\b" is a backspace, since a word boundary has no meaning for a single
        // unit.
        std::optional<char16_t> unit = e == u'b' ? std::optional<char16_t>(u'\b') : escapedUnit(e);
        if (!unit) {
          --i_;
          fail(u"unknown escape \\" + std::u16string(1, e));
        }
        low = *unit;
      }
      char16_t high = low;
      // A "-" in front of the closing "]" is a member: "[a-]" holds "a" and "-".
      if (i_ + 1 < p_.size() && peek() == u'-' && p_[i_ + 1] != u']') {
        ++i_;
        high = peek();
        ++i_;
        if (high == u'\\') {
          if (atEnd()) fail(u"missing ]");
          char16_t e = peek();
          ++i_;
          std::optional<char16_t> unit = escapedUnit(e);
          if (!unit) {
            --i_;
            fail(u"bad end of range");
          }
          high = *unit;
        }
        if (high < low) fail(u"range out of order");
      }
      // A single unit is stored as a range with equal ends, so matching needs no separate case.
      set.ranges.emplace_back(low, high);
    }
    ++i_;
    return addSet(std::move(set));
  }

  std::u16string_view p_;
  std::size_t i_ = 0;
  int depth_ = 0;
  Program& program_;
};

// The number of instructions a node emits, saturated just above the limit.
long long sizeOf(const Node& n) {
  // Capping at every level keeps nested counts such as "((a{1000}){1000}){1000}" from multiplying
  // past the range of long long.
  auto cap = [](long long v) { return std::min<long long>(v, maxProgramSize + 1LL); };
  switch (n.kind) {
  case Node::empty:
    return 0;
  case Node::unit:
  case Node::any:
  case Node::set:
  case Node::assertion:
    return 1;
  case Node::group:
    return cap(sizeOf(n.children[0]) + (n.capture >= 0 ? 2 : 0));
  case Node::concat:
  case Node::alternate: {
    // Every branch but the last costs a split and a jump: "a|b|c" takes 2 * 2 + 3 = 7.
    long long total = n.kind == Node::alternate ? 2LL * (static_cast<long long>(n.children.size()) - 1) : 0;
    for (const Node& c : n.children) total = cap(total + sizeOf(c));
    return total;
  }
  case Node::repeat: {
    long long s = sizeOf(n.children[0]);
    // This must agree with emitRepeat: "a+" takes 1 + 3 = 4 (a, split, a, jump), and "a{2,4}"
    // takes 2 + 2 * 2 = 6, as each optional copy brings its own split.
    long long total = s * n.min + (n.max < 0 ? s + 2 : (s + 1) * (n.max - n.min));
    return cap(total);
  }
  }
  return 0;
}

// Branch targets are absolute indexes into the program's code, so emission can start behind
// instructions already there. Instructions are addressed by index because push_back may move them.
// ignoreCase is copied on construction and must be set before.
class Emitter {
public:
  explicit Emitter(Program& program) : code_(program.code), ignoreCase_(program.ignoreCase) {}

  void emit(const Node& n) {
    switch (n.kind) {
    case Node::empty:
      return;
    case Node::unit: {
      // Both forms go into the instruction: "a" ignoring case becomes a and A. A unit without
      // case, or a case-sensitive one, is stored twice.
      char16_t other = n.c;
      if (ignoreCase_) {
        if (platform::isCharUpper(n.c))
          other = platform::charLower(n.c);
        else if (platform::isCharLower(n.c))
          other = platform::charUpper(n.c);
      }
      code_.push_back({Op::unit, n.c, other});
      return;
    }
    case Node::any:
      code_.push_back({Op::any});
      return;
    case Node::set:
      code_.push_back({Op::set, 0, 0, n.setIndex});
      return;
    case Node::assertion:
      code_.push_back({n.assertOp});
      return;
    case Node::group:
      // Each group has a pair of slots: group 2 saves its start in 4 and its end in 5. Copies made
      // by a repeat write the same pair, so the last pass wins.
      if (n.capture >= 0) code_.push_back({Op::save, 0, 0, 2 * n.capture});
      emit(n.children[0]);
      if (n.capture >= 0) code_.push_back({Op::save, 0, 0, 2 * n.capture + 1});
      return;
    case Node::concat:
      for (const Node& c : n.children) emit(c);
      return;
    case Node::alternate: {
      // Jumps wait here until the end is known. From index 0, "a|b" gives split(1, 3), a, jump 4,
      // b; x is the branch the machine follows first, so earlier alternatives are preferred.
      std::vector<int> jumps;
      for (std::size_t k = 0; k < n.children.size(); ++k) {
        int split = -1;
        if (k + 1 < n.children.size()) {
          split = here();
          code_.push_back({Op::split});
          code_[split].x = here();
        }
        emit(n.children[k]);
        if (k + 1 < n.children.size()) {
          jumps.push_back(here());
          code_.push_back({Op::jump});
          code_[split].y = here();
        }
      }
      for (int j : jumps) code_[j].x = here();
      return;
    }
    case Node::repeat:
      emitRepeat(n);
      return;
    }
  }

private:
  int here() const { return static_cast<int>(code_.size()); }

  // A split whose preferred branch is the next instruction (greedy) or `other` (lazy).
  void setSplit(int at, int next, int other, bool greedy) {
    // The machine explores x before y, so swapping the two is all that makes a repeat lazy.
    code_[at].x = greedy ? next : other;
    code_[at].y = greedy ? other : next;
  }

  void emitRepeat(const Node& n) {
    const Node& child = n.children[0];
    for (int k = 0; k < n.min; ++k) emit(child);
    if (n.max < 0) {
      // From index 0, "a*" gives split(1, 3), a, jump 0. The split is filled in after the jump is
      // pushed, when here() is the exit.
      int loop = here();
      code_.push_back({Op::split});
      emit(child);
      code_.push_back({Op::jump, 0, 0, loop});
      setSplit(loop, loop + 1, here(), n.greedy);
      return;
    }
    // Each optional copy has its own split, and all leave to the common end: "a{0,2}" gives
    // split(1, 4), a, split(3, 4), a. With equal bounds no split is emitted.
    std::vector<int> splits;
    for (int k = n.min; k < n.max; ++k) {
      splits.push_back(here());
      code_.push_back({Op::split});
      emit(child);
    }
    for (int s : splits) setSplit(s, s + 1, here(), n.greedy);
  }

  std::vector<Instruction>& code_;
  bool ignoreCase_;
};

} // namespace

bool isWordUnit(char16_t c) {
  return c == u'_' || platform::isCharAlphaNumeric(c);
}

bool unitInSet(const UnitSet& set, char16_t c, bool ignoreCase) {
  auto plain = [&](char16_t u) {
    for (auto [low, high] : set.ranges)
      if (u >= low && u <= high) return true;
    return false;
  };
  // Ignoring case, the unit's forms are tried rather than the ranges widened: "[a-z]" accepts Q
  // through q.
  bool in = plain(c) || (ignoreCase && (plain(platform::charUpper(c)) || plain(platform::charLower(c))));
  if (!in && set.classes != 0) {
    bool digit = platform::isCharDigit(c);
    bool word = isWordUnit(c);
    bool space = platform::isCharSpace(c);
    in = ((set.classes & classDigit) && digit) || ((set.classes & classNotDigit) && !digit) ||
         ((set.classes & classWord) && word) || ((set.classes & classNotWord) && !word) ||
         ((set.classes & classSpace) && space) || ((set.classes & classNotSpace) && !space);
  }
  // Negation comes last, over ranges, case forms and classes together; so "[^a]" ignoring case
  // also refuses A.
  return in != set.negated;
}

Program compilePattern(std::u16string_view pattern, bool ignoreCase) {
  Program program;
  program.ignoreCase = ignoreCase;
  Node root = Parser(pattern, program).parse();
  // The 3 stands for the two outer saves and the match added below. Testing here keeps an
  // oversized program from being built at all.
  if (sizeOf(root) + 3 > maxProgramSize) throw PatternError("regular expression error: pattern is too large");
  // Slots 0 and 1 hold the bounds of the whole match, which is why groups are numbered from 1.
  program.code.push_back({Op::save, 0, 0, 0});
  Emitter(program).emit(root);
  program.code.push_back({Op::save, 0, 0, 1});
  program.code.push_back({Op::match});
  return program;
}

} // namespace cvx::edit::regex
