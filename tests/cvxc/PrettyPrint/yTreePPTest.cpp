// The syntax-tree printer over small parsed sources and a few hand-made trees: each expected
// text is worked out from the printing rules (blanks, line feeds and separators included), and
// trees nested tens of thousands of levels deep print whole.
#include "cvxc/PrettyPrint/yTreePP.h"

#include "platform/textOutput.h"
#include "treeMaker.h"

#include <gtest/gtest.h>
#include <memory_resource>

namespace cvx::compiler::PrettyPrint {
namespace {

using namespace yTree;
using yTree::testing::narrow;
using yTree::testing::parsedText;
using yTree::testing::repeat;

// Appends each write to one string, so the expected texts do not depend on how the printer splits
// its output into writes.
struct stringOutput final : platform::textOutput {
  std::u16string text;
  void write(std::u16string_view t) override { text += t; }
};

// Uses a new output and a new printer for each call, so no text or indentation level carries over
// from one tree to the next. A null tree is a permitted argument and gives the empty string.
std::string printed(const ySyntaxTree* tree) {
  stringOutput out;
  yTreePP printer(out);
  printer.pp_ySyntaxTree(tree);
  // A level left raised after the last line would not show in the text, so the balance is checked
  // apart from it. EXPECT is needed here because gtest's ASSERT macros return without a value and
  // this function returns a string.
  EXPECT_EQ(printer._getIndentSize(), 0u);
  return narrow(out.text);
}

// `source` and `expected` are whole files, compared character by character: a blank before a line
// feed or an empty line at the end is part of the expectation. `what` only labels failures.
struct printCase {
  const char* what;
  std::string source;
  std::string expected;
};

// Takes one row from source to printed text: parse, require a tree and no messages, then print and
// compare. The return type must stay void for the ASSERT macros to compile.
void expectPrinted(const printCase& c) {
  // Adds the row's name to failures reported until this function returns, including one from the
  // indentation check inside printed().
  SCOPED_TRACE(c.what);
  // Has to come before the parse: the recorded messages are compared with an empty list below, and
  // a reset after the parse would defeat that check.
  messageMgr::reset();
  parsedText parsed(c.source);
  // A failed ASSERT returns from this function only, so the caller's loop still goes on to its
  // next row.
  ASSERT_NE(parsed.tree, nullptr);
  // Stops a row whose source draws a message before its text is compared, so a mistyped source
  // shows up as a parse message and not as a puzzling difference in the output.
  ASSERT_EQ(yTree::testing::recordedLines(), std::vector<std::string>{}) << c.source;
  EXPECT_EQ(printed(parsed.tree), c.expected) << c.source;
}

TEST(SyntaxTreePrinter, UnitsAndScopes) {
  // The printed text is a normal form, not an echo of the source. `#requires` comes back as
  // `#require`, a missing `#else` is printed with an empty branch, and an absent end name leaves
  // the blank that would precede it. In the row for `app\`, the two names `app` and `\` each get a
  // separator, which gives three backslashes in a row.
  const printCase cases[] = {
      {"empty file", "", ""},
      {"interface without end name", "interface i\nend interface\n", "interface i\nend interface \n\n"},
      {"class with construction and end name", "class c : i\nend class c\n", "class c : i\nend class c\n\n"},
      {"monitor class", "monitor class c\nend class c\n", "monitor class c\nend class c\n\n"},
      {"monitor interface", "monitor interface m\nend interface m\n",
       "monitor interface m\nend interface m\n\n"},
      {"scope attributes", "class p : pc [noDefault]\nend class p\n",
       "class p : pc  [noDefault] \nend class p\n\n"},
      {"generic interface", "interface s{T}\nend interface s\n", "interface s{T}\nend interface s\n\n"},
      {"goal", "goal\n    p().\n", "goal \n    p().\n"},
      {"namespace", "namespace app\\gui\n", "namespace app\\gui\\\n"},
      // The root and a trailing backslash are names made of the backslash, each followed by the
      // separator; a global qualification is a scope named "::" followed by the "::" of the term.
      {"namespace: the root", "namespace \\\n", "namespace \\\\\n"},
      {"namespace: a trailing backslash", "namespace app\\\n", "namespace app\\\\\\\n"},
      {"externally from a global name", "#externally last #from ::libName\n",
       "#externally last #from ::::libName\n"},
      {"include at file level", "#include \"x\"\n", "#include \"x\"\n"},
      {"directive inside a scope", "class c\n#message \"x\"\nend class c\n", "class c\nend class c\n\n"},
      {"requires", "#requires \"a\" #orrequires \"b\" #orrequires \"c\"\n",
       "#require \"a\"\n#orrequire \"b\"\n#orrequire \"c\"\n"},
      {"options, message, error", "#options \"/w\"\n#message \"hi\"\n#error \"stop\"\n",
       "#options \"/w\"\n#message \"hi\"\n#error \"stop\"\n"},
      {"export", "#export main, app\\list\n", "#export main, app\\list\n"},
      {"externally", "#externally main, helper #from \"h.dll\"\n",
       "#externally main, helper #from \"h.dll\"\n"},
      {"conditional unit, empty else", "#if 1 #then\nclass c\nend class c\n#endif\n",
       "#if 1 #then\nclass c\nend class c\n\n#else\n\n#endif\n"},
      {"conditional unit on a directive",
       "#if #export m #then\n#message \"y\"\n#else\n#message \"n\"\n#endif\n",
       "#if #export m\n #then\n#message \"y\"\n#else\n#message \"n\"\n\n#endif\n"},
      {"conditional block in a scope",
       "implement c\n#if d #then\nclauses\n    p().\n#else\nconstants\n    l = 3.\n#endif\nend implement c\n",
       "implement c\n#if d #then\nclauses\n    p().\n#else\nconstants\n    l = 3.\n\n#endif\nend implement "
       "c\n\n"},
      {"conditional block in a scope, empty else",
       "implement c\n#if d #then\nclauses\n    p().\n#endif\nend implement c\n",
       "implement c\n#if d #then\nclauses\n    p().\n#else\n\n#endif\nend implement c\n\n"},
  };
  for (const printCase& c : cases) expectPrinted(c);
}

TEST(SyntaxTreePrinter, QualifierSections) {
  // Layout and some words differ from the source: `inherits` moves to its own line, while the
  // resolve and delegate entries are joined on one line by commas. The word `interface` is
  // dropped, and `externally` is printed only when no library follows: `erase externally` keeps
  // it, `move/2 externally from "s.dll"` becomes `move /2 from "s.dll"`.
  const printCase cases[] = {
      {"supports, inherits, open", "implement c inherits b\nsupports d, e\nopen core\nend implement c\n",
       "implement c\ninherits b\nsupports d, e\nopen core\nend implement c\n\n"},
      {"predicates from, properties from",
       "interface s\npredicates from d\n    draw, move/2, area/0->, format/1...->\nproperties from q\n    "
       "caption\n"
       "end interface s\n",
       "interface s\npredicates from d\n    draw , move /2, area /0->, format /1...->\n\n"
       "properties from q\n    caption \n\nend interface s\n\n"},
      {"resolve",
       "implement c\nresolve\n    interface d from e,\n    a/0-> from g,\n    draw from canvas::paint,\n"
       "    erase externally,\n    move/2 externally from \"s.dll\"\nend implement c\n",
       "implement c\nresolve d from e, a /0-> from g, draw  from canvas paint, erase  externally, "
       "move /2 from \"s.dll\"\nend implement c\n\n"},
      {"delegate",
       "implement c\ndelegate\n    interface p to printer,\n    caption/0-> to label\nend implement c\n",
       "implement c\ndelegate p to printer, caption /0-> to label\nend implement c\n\n"},
  };
  for (const printCase& c : cases) expectPrinted(c);
}

// One section inside `class c`, and its expected text between the scope's lines.
printCase inClass(const char* what, const std::string& section, const std::string& expected) {
  // The source ends in one line feed and the expected text in two, because the printer leaves an
  // empty line after a scope. Adding both here lets a row state just its section.
  return {what, "class c\n" + section + "end class c\n", "class c\n" + expected + "end class c\n\n"};
}

TEST(SyntaxTreePrinter, SectionsAndDeclarations) {
  // Several forms are rewritten. A postfix list type becomes a prefix one, so `tree{T}*` prints as
  // `*{tree{T}}`. A flow list without a tail still gets its bar: `[]` prints as `[|]` and
  // `[i,o|[i]]` as `[i,o|[i|]]`. Separate attribute brackets are merged into one, a functor
  // without arguments gains `()`, and the number of `align 1` comes after the alternatives.
  const printCase cases[] = {
      inClass("predicate with argument name and flow", "predicates\n    p : (integer X) determ (i).\n",
              "predicates\n    p : (integer X) determ (i) .\n"),
      inClass("class predicates", "class predicates\n    p : ().\n", "class predicates\n    p : ().\n"),
      inClass("predicate with return value and link name",
              "predicates\n    f : (string) -> integer procedure (i) language stdcall as \"F\".\n",
              "predicates\n    f : (string) -> integer procedure (i) stdcall as \"F\".\n"),
      inClass("predicate attributes", "predicates\n    a : () [deprecated(\"x\")] [inline].\n",
              "predicates\n    a : () [deprecated(\"x\"), inline].\n"),
      inClass("anyflow and flows",
              "predicates\n    n : (integer*, t) nondeterm ([i|o], tuple(i,o)) ([], f([i,o|[i]])).\n"
              "    any : (integer) anyflow.\n",
              "predicates\n    n : (*{integer}, t) nondeterm ([i|o],tuple(i,o)) ([|],f([i,o|[i|]])) .\n"
              "    any : (integer)  anyflow .\n"),
      inClass("predicate from a domain", "predicates\n    h : handler.\n", "predicates\n    h : handler.\n"),
      inClass("constructors", "constructors\n    new : (integer X, integer Y).\n",
              "constructors\n    new : (integer X, integer Y).\n"),
      inClass("constants with and without type", "constants\n    c : integer = 5.\n    d = 5.\n",
              "constants\n    c : integer = 5.\n    d = 5.\n"),
      inClass("properties", "properties\n    total : integer.\n    ro : integer (o).\n",
              "properties\n    total : integer.\n    ro : integer (o).\n"),
      inClass("domains: functors and alignment",
              "domains\n    color = red; green.\n    figure = circle(real Radius [inline]); dot.\n"
              "    packed = align 1 bytes(unsigned8).\n",
              "domains\n    color = red(); green().\n    figure = circle(real [inline] Radius); dot().\n"
              "    packed = bytes(unsigned8)1.\n"),
      inClass("domains: numeric properties",
              "domains\n    byte = unsigned bitsize 8.\n    exact = real digits 15.\n    small = integer "
              "[-128 .. 127].\n",
              "domains\n    byte = unsigned bitsize 8 .\n    exact = real digits 15 .\n"
              "    small = integer bitsize  [-128..127].\n"),
      inClass("domains: lists, arrows, generics, variables",
              "domains\n    l = integer*.\n    h = (string M) procedure (i).\n    g{T} = tree{T}*.\n"
              "    v = @E.\n    q = core::tuple{integer, string}.\n",
              "domains\n    l = *{integer}.\n    h = (string M)  procedure (i) .\n    g{T} = *{tree{T}}.\n"
              "    v = @E.\n    q = core::tuple{integer, string}.\n"),
  };
  for (const printCase& c : cases) expectPrinted(c);
}

// A clauses section inside `implement c`.
printCase inImplementation(const char* what, const std::string& body, const std::string& expected) {
  // Same pairing as inClass, with the extra line feed after the scope, for sections that are
  // tested in an implementation.
  return {what, "implement c\n" + body + "end implement c\n",
          "implement c\n" + expected + "end implement c\n\n"};
}

TEST(SyntaxTreePrinter, FactsAndClauses) {
  // A fact's mode moves behind a colon, and a fact without one keeps the colon, as in `g(integer)
  // : .`. The section name `store` and the word `class` are not printed. A clause body starts on a
  // new line after `:- `, whereas a clause without a body stays on one line.
  const printCase cases[] = {
      inImplementation("facts", "facts - store\n    f : (point, string) nondeterm.\n    g : (integer).\n",
                       "facts\n    f(point, string) : nondeterm.\n    g(integer) : .\n"),
      inImplementation("fact variables", "class facts\n    count : integer := 0.\n",
                       "facts\n    count : integer := 0.\n"),
      inImplementation("clause with body", "clauses\n    p(X) :- q(X).\n",
                       "clauses\n    p(X) :- \n    q(X).\n"),
      inImplementation("fact and function clauses",
                       "clauses\n    p(1).\n    f(X) = X.\n    g() = 1 :- h().\n",
                       "clauses\n    p(1).\n    f(X) = X.\n    g() = 1 :- \n    h().\n"),
      inImplementation("guard declaration", "clauses\n    entry guard isReady.\n",
                       "clauses\n    entry guard isReady.\n"),
  };
  for (const printCase& c : cases) expectPrinted(c);
}

TEST(SyntaxTreePrinter, TermsInAGoal) {
  // Both members hold just the term; the loop below adds the goal line, the indentation and the
  // full stop.
  struct termCase {
    const char* source;
    const char* expected;
  };
  // The text does not show how operators were grouped: `(a + b) * c` and `a + b * c` both print as
  // `a+b*c`. Lists print cell by cell, so `[1, 2]` is 1 with the tail `[2|[]]` and gives
  // `[1|[2|[]]]`. An `if` without `else` prints an empty `else` part.
  const termCase cases[] = {
      {"f()", "f()"},
      {"!", "!"},
      {"X = [a|T]", "X=[a|T]"},
      {"X = [1, 2]", "X=[1|[2|[]]]"},
      {"X = -Y", "X=-Y"},
      {"X = (a + b) * c", "X=a+b*c"},
      {"X = a + b * c", "X=a+b*c"},
      {"X = _", "X=_"},
      {"X = 0x1f + 1.5e3", "X=0x1f+1.5e3"},
      {"X = \"a\\\"b\\n\"", "X=\"a\\\"b\\n\""},
      {"X = 'c'", "X='c'"},
      {"X = '\\t'", "X='\\t'"},
      {"X = $[1, 2]", "X=$[1, 2]"},
      {"X = app\\s{integer}::c", "X=app\\s{integer}::c"},
      {"X = O:m(1, 2)", "X=O:m(1, 2)"},
      {"X = #bininclude(\"f\")", "X=#bininclude(\"f\")"},
      {"p(), q(), r()", "p(),\n    q(),\n    r()"},
      {"p(); q()", "p();q()"},
      {"if c() then p() end if", "if c()then\n    p()\n    else\n    endif"},
      {"if c() then p() else q() end if", "if c()then\n    p()\n    else\n    q()\n    endif"},
      {"foreach g() do b() end foreach", "foreach g()do\n    b()\nend foreach"},
      {"try b() catch E do h() end try", "try\n    b()\ncatch E do\n    h()\nend try\n"},
      {"try b() finally h() end try", "try\n    b()\nfinally\n    h()\nend try\n"},
      {"try b() catch E do h() finally f() end try",
       "try\n    b()\ncatch E do\n    h()\nfinally\n    f()\nend try\n"},
      {"X = { = 1 }", "X=\n    { = 1\n    }"},
      {"X = {(A) = A}", "X=\n    {(A) = A\n    }"},
      {"X = { :- p() }", "X=\n    { :-\n        p()\n    }"},
  };
  // The term's source doubles as the row's label. A goal's term starts at level one, hence the
  // four blanks in front of it.
  for (const termCase& c : cases)
    expectPrinted({c.source, std::string("goal\n    ") + c.source + ".\n",
                   std::string("goal \n    ") + c.expected + ".\n"});
}

// Hand-made trees for the forms the parser does not write.
struct handMade {
  // Nodes refer to each other inside the tree space, names to their own units.
  ChunkArena memory{64 << 10};

  // Copies the node into the arena, so that pointers to it outlast the local variable it was
  // filled in from. The result is usable only while this handMade exists.
  template <class Node> Node* place(const Node& node) {
    return ::new (memory.allocate(sizeof(Node), alignof(Node))) Node(node);
  }
  const yTerm* name(std::u16string_view text) {
    const runtime::Symbol symbol = runtime::InsertSymbol(text);
    const yNameUnits* own = nullptr;
    // Units of its own are stored only if the symbol's text cannot stand for this spelling;
    // otherwise `own` stays null.
    if (!yName::sharesSymbolText(symbol, text))
      own = yNameUnits::construct(memory.allocate(yNameUnits::bytesFor(text.size()), alignof(yNameUnits)),
                                  text);
    void* at = memory.allocate(sizeof(yTerm::namedterm), treeSpace::unit);
    // Built directly in its final place, unlike the nodes that place() copies from a local.
    return ::new (at) yTerm::namedterm{{yTerm::Kind::namedterm},
                                       yInlineName(basicTypes::_createPredefinedCursor(), symbol, text, own)};
  }
  // Chains one cell per argument in the order given; an empty list makes an application without
  // arguments, such as `f()`.
  const yTerm* apply(const yTerm* functor, std::initializer_list<const yTerm*> arguments) {
    yListChain chain;
    for (const yTerm* a : arguments) chain.append(place(yListCell{a, nullptr}));
    // The empty braces value-initialize the node, so a field not assigned below does not hold an
    // indeterminate value.
    yTerm::termapplication t{};
    t.kind = yTerm::Kind::termapplication;
    t.cursor = basicTypes::_createPredefinedCursor();
    t.functor = functor;
    t.arguments = yList<yTerm>(chain.first());
    return place(t);
  }
  // A goal unit around `term`, ended by a full stop or by nothing.
  std::string printGoal(const yTerm* term, bool withDot) {
    yEndClause::dot dot{};
    dot.kind = yEndClause::Kind::dot;
    yEndClause::unknown unknown{};
    unknown.kind = yEndClause::Kind::unknown;
    yUnit::ravavegoal goal{};
    goal.kind = yUnit::Kind::ravavegoal;
    goal.goal = term;
    // The two branches yield pointers to different node types; casting the first to the base type
    // gives the conditional a common type. Only the chosen end is copied into the arena.
    goal.end = withDot ? static_cast<const yEndClause*>(place(dot)) : place(unknown);
    const ySyntaxTree* tree = place(ySyntaxTree{basicTypes::_createPredefinedCursor(),
                                                yList<yUnit>(place(yListCell{place(goal), nullptr}))});
    return printed(tree);
  }
};

TEST(SyntaxTreePrinter, ApplicationsByTheirFunctor) {
  handMade m;
  struct applicationCase {
    const char* what;
    const yTerm* term;
    const char* expected;
  };
  // The shape of the functor's name and the number of arguments decide the form. An identifier
  // prints as a call, while `1a` with two arguments goes between them: `x`, `1a`, `y` give `x1ay`.
  // For `-`, one argument gives the prefix form `-X` and three give the call form `-(a, b, c)`; a
  // single argument of `+` is put in parentheses.
  const applicationCase cases[] = {
      {"name without arguments", m.apply(m.name(u"f"), {}), "f()"},
      {"operator without arguments", m.apply(m.name(u"+"), {}), "+"},
      {"unary plus", m.apply(m.name(u"+"), {m.name(u"X")}), "+(X)"},
      {"unary minus", m.apply(m.name(u"-"), {m.name(u"X")}), "-X"},
      {"minus of three", m.apply(m.name(u"-"), {m.name(u"a"), m.name(u"b"), m.name(u"c")}), "-(a, b, c)"},
      {"list cell", m.apply(m.name(u"|"), {m.name(u"a"), m.name(u"t")}), "[a|t]"},
      {"identifier with digits and underscore", m.apply(m.name(u"_a1"), {m.name(u"x"), m.name(u"y")}),
       "_a1(x, y)"},
      {"name starting with a digit is an operator", m.apply(m.name(u"1a"), {m.name(u"x"), m.name(u"y")}),
       "x1ay"},
      {"non-name functor", m.apply(m.apply(m.name(u"f"), {}), {m.name(u"x"), m.name(u"y")}), "f()(x, y)"},
  };
  for (const applicationCase& c : cases)
    EXPECT_EQ(m.printGoal(c.term, true), std::string("goal \n    ") + c.expected + ".\n") << c.what;
  // With the unknown end the output stops right after the term, so the line feed is missing along
  // with the full stop.
  EXPECT_EQ(m.printGoal(m.name(u"p"), false), "goal \n    p") << "an unknown end prints nothing";
  EXPECT_EQ(printed(nullptr), "") << "a null tree prints nothing";
}

TEST(SyntaxTreePrinter, DeepTreesPrintWhole) {
  // Deep enough that parsing or printing with a sizeable stack frame per level could exhaust the
  // stack, which would end the whole test program and not just fail a row.
  constexpr int levels = 20000;
  // Expected texts are built by repetition. With two levels, `[[1]]` would give `[[1|[]]|[]]`: two
  // opening brackets, the 1, then `|[]]` twice. Likewise `integer**` would give `*{*{integer}}`.
  // The conjunction chain keeps four blanks on each line however long it gets, so its indentation
  // must not grow with depth.
  const printCase cases[] = {
      {"unary minus", "goal X = " + repeat("-", levels) + "Y.\n",
       "goal \n    X=" + repeat("-", levels) + "Y.\n"},
      {"sum chain", "goal X = 1" + repeat(" + 1", levels) + ".\n",
       "goal \n    X=1" + repeat("+1", levels) + ".\n"},
      {"nested lists", "goal X = " + repeat("[", levels) + "1" + repeat("]", levels) + ".\n",
       "goal \n    X=" + repeat("[", levels) + "1" + repeat("|[]]", levels) + ".\n"},
      {"conjunction chain", "goal " + repeat("p(), ", levels) + "p().\n",
       "goal \n    " + repeat("p(),\n    ", levels) + "p().\n"},
      {"nested list types", "class c\ndomains\n    d = integer" + repeat("*", levels) + ".\nend class c\n",
       "class c\ndomains\n    d = " + repeat("*{", levels) + "integer" + repeat("}", levels) +
           ".\nend class c\n\n"},
  };
  for (const printCase& c : cases) expectPrinted(c);
}

} // namespace
} // namespace cvx::compiler::PrettyPrint
