// The walk over conjunctions (or disjunctions) nested either way, on trees written as text:
// "(x,y)" is a conjunction, "[x;y]" a disjunction, a name is a part. The walk's trace shows the
// order of parts ("a"), joins ("+") and early stops ("/"); its result rebuilds the tree it saw.
// A part whose name holds "!" stops the walk: no right part of a link whose left part holds it is
// walked.
#include "cvxc/eTree/eTools/nestedLinkWalk.h"

#include "eTreeTestSupport.h"
#include "entityFixture.h"

#include <map>
#include <string>
#include <string_view>

namespace cvx::compiler::eTree::testing {
namespace {

class nestedLinkWalkTest : public entityTest {
protected:
  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};

  // The tree written in `text`, its parts named in `names`.
  const eTerm* tree(std::string_view text) {
    std::size_t at = 0;
    return parse(text, at);
  }

  // Walks `root` over links of type `Link` with the early stop, or without it.
  template <class Link> std::string walk(const eTerm* root, bool stopping) {
    trace.clear();
    const auto part = [&](const eTerm* term) {
      const std::string name = seen(term);
      note(name);
      return name;
    };
    const auto join = [&](const Link& link, std::string left, std::string right) {
      EXPECT_EQ(left, seen(link.left));
      note("+");
      return open<Link>() + left + separator<Link>() + right + close<Link>();
    };
    if (!stopping) return eTools::walkNestedLinks<Link>(root, part, join);
    return eTools::walkNestedLinks<Link>(
        root, part, [](const Link&, const std::string& left) { return left.find('!') == std::string::npos; },
        [&](const Link&, std::string left) {
          note("/");
          return left + "/";
        },
        join);
  }

  std::string trace;

  // The text of a part, or of a tree taken as a whole.
  std::string seen(const eTerm* term) {
    if (names.count(term)) return names.at(term);
    const bool conjunction = is<eTerm::andterm>(term);
    const eTerm* left = conjunction ? as<eTerm::andterm>(term).left : as<eTerm::orterm>(term).left;
    const eTerm* right = conjunction ? as<eTerm::andterm>(term).right : as<eTerm::orterm>(term).right;
    return (conjunction ? "(" : "[") + seen(left) + (conjunction ? "," : ";") + seen(right) +
           (conjunction ? ")" : "]");
  }

private:
  template <class Link> static const char* open() { return Link::tag == eTerm::Kind::andterm ? "(" : "["; }
  template <class Link> static const char* separator() {
    return Link::tag == eTerm::Kind::andterm ? "," : ";";
  }
  template <class Link> static const char* close() { return Link::tag == eTerm::Kind::andterm ? ")" : "]"; }

  void note(const std::string& event) { trace += (trace.empty() ? "" : " ") + event; }

  const eTerm* parse(std::string_view text, std::size_t& at) {
    const char first = text[at];
    if (first == '(' || first == '[') {
      ++at;
      const eTerm* left = parse(text, at);
      ++at; // the separator
      const eTerm* right = parse(text, at);
      ++at; // the closing bracket
      return first == '(' ? fx.conj(left, right) : mkTerm::orterm(eFormulaInfo::_new(fx.at(1)), left, right);
    }
    const std::size_t end = text.find_first_of(",;)]", at);
    const eTerm* part = fx.integer(static_cast<std::int64_t>(names.size()));
    names[part] = std::string(text.substr(at, end - at));
    at = end;
    return part;
  }

  std::map<const eTerm*, std::string> names;
};

TEST_F(nestedLinkWalkTest, partsInSourceOrderAndEachLinkJoinedOnceBothPartsAreDone) {
  struct row {
    const char* tree;
    const char* trace;
  };
  const row rows[] = {
      {"a", "a"},
      {"(a,b)", "a b +"},
      {"(((a,b),c),d)", "a b + c + d +"},
      {"(a,(b,(c,d)))", "a b c d + + +"},
      {"((a,(b,c)),(d,e))", "a b c + + d e + +"},
      {"(a,((b,c),d))", "a b c + d + +"},
      // A disjunction inside a conjunction is one part of it.
      {"((a,[b;c]),d)", "a [b;c] + d +"},
  };
  for (const row& r : rows) {
    const eTerm* root = tree(r.tree);
    EXPECT_EQ(walk<eTerm::andterm>(root, false), r.tree);
    EXPECT_EQ(trace, r.trace) << r.tree;
    EXPECT_EQ(walk<eTerm::andterm>(root, true), r.tree);
    EXPECT_EQ(trace, r.trace) << r.tree << " (no part stops)";
  }
}

TEST_F(nestedLinkWalkTest, disjunctionsAreWalkedTheSameWay) {
  const eTerm* root = tree("[[a;(b,c)];[d;e]]");
  EXPECT_EQ(walk<eTerm::orterm>(root, false), "[[a;(b,c)];[d;e]]");
  EXPECT_EQ(trace, "a (b,c) + d e + +");
}

TEST_F(nestedLinkWalkTest, aStoppingPartEndsEveryLinkWhoseLeftPartHoldsIt) {
  struct row {
    const char* tree;
    const char* trace;
    const char* result;
  };
  const row rows[] = {
      {"(x!,a)", "x! /", "x!/"},
      {"(((a,x!),b),c)", "a x! + / /", "(a,x!)//"},
      {"(((x!,a),b),c)", "x! / / /", "x!///"},
      {"(a,(x!,(b,c)))", "a x! / +", "(a,x!/)"},
      {"(a,(b,x!))", "a b x! + +", "(a,(b,x!))"},
      {"((a,(x!,b)),c)", "a x! / + /", "(a,x!/)/"},
      {"((a,b),(c,(x!,d)))", "a b + c x! / + +", "((a,b),(c,x!/))"},
      {"(((a,x!),(b,c)),d)", "a x! + / /", "(a,x!)//"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(walk<eTerm::andterm>(tree(r.tree), true), r.result) << r.tree;
    EXPECT_EQ(trace, r.trace) << r.tree;
  }
  // Without the early stop every part is walked.
  EXPECT_EQ(walk<eTerm::andterm>(tree("(((a,x!),b),c)"), false), "(((a,x!),b),c)");
  EXPECT_EQ(trace, "a x! + b + c +");
}

// Trees far deeper than the machine stack allows frames for, nested either way.
TEST_F(nestedLinkWalkTest, deepTreesCostNoMachineFrames) {
  constexpr int depth = 300000;
  const eTerm* part = fx.integer(0);
  const eTerm* left = part;
  const eTerm* right = part;
  for (int k = 1; k <= depth; ++k) {
    left = fx.conj(left, part);
    right = fx.conj(part, right);
  }
  for (const eTerm* root : {left, right}) {
    int parts = 0;
    int joins = 0;
    eTools::walkNestedLinks<eTerm::andterm>(
        root,
        [&](const eTerm*) {
          ++parts;
          return 0;
        },
        [&](const eTerm::andterm&, int, int) {
          ++joins;
          return 0;
        });
    EXPECT_EQ(parts, depth + 1);
    EXPECT_EQ(joins, depth);
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
