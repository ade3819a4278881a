// The normal form end to end: through the compiler's own passes, the log's P08 section shows the
// joined clause of each family: head arguments as argument locations, the result location bound to
// the result (directly or through the variable a call was moved into), and the input literals of
// a family's heads arranged into a case tree with a default branch. With phase 11 on as well, its
// P11 section shows the hidden arguments, the hoisted calls, the foreach loop and the type libraries.
#include "scratchRun.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::compiler {
namespace {

// The log's text (UTF-16LE after a byte-order mark) as ASCII, without carriage returns; the
// programs here write ASCII only.
std::string logText(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    if (bytes[i] != '\r') text += bytes[i];
  return text;
}

// The text of the last section of the phase in the log ("P08: Normalize", "P11: Normalize2").
std::string lastSection(const std::string& log, const std::string& phase) {
  const std::string started = "==========   Started: " + phase + "\n";
  const std::size_t at = log.rfind(started);
  if (at == std::string::npos) return {};
  const std::size_t end = log.find("==========   Ended:   " + phase + "\n", at);
  return log.substr(at + started.size(),
                    end == std::string::npos ? std::string::npos : end - at - started.size());
}

TEST(NormalFormRun, EachProgramShowsItsNormalForm) {
  struct Case {
    const char* name;
    const char* source;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"a function: argument and result locations",
       "class main\npredicates\n    dbl : (integer X) -> integer.\nend class main\n\n"
       "implement main\nclauses\n    dbl(X) = X + X.\nend implement main\n",
       {"dbl(@1) = @@ :-", "location bind X to @1,", "+(X, X)", "bind @@ to "}},
      {"input literals of a family: a case tree with a default",
       "class main\npredicates\n    p : (string S) procedure (i).\n    q : () procedure ().\n"
       "    r : () procedure ().\n    s : (string S) procedure (i).\nend class main\n\n"
       "implement main\nclauses\n    p(\"a\") :- q().\n    p(\"b\") :- r().\n    p(S) :- s(S).\n"
       "    q().\n    r().\n    s(_).\nend implement main\n",
       {"case @1 of", "\"a\" -->>", "\"b\" -->>", "_ -->>"}},
      {"an interface property delegated to a fact: read and assigned through its predicates",
       "interface store\nproperties\n    level : integer.\nend interface store\n\n"
       "class shop : store\nend class shop\n\n"
       "implement shop\ndelegate\n    interface store to helper\n"
       "facts\n    helper : store := erroneous.\nend implement shop\n",
       {"level() = @@ :-", ":level(),", "level(@1) :-", "helper:level(#P)."}},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          scratchRun r;
          std::ofstream("t.cvx") << c.source;
          r.run(u"/L:STAT- /DIAG:LOG /LISTINGFILE:out.lst t.cvx");
          const std::string section = lastSection(logText(scratchRun::read("t.diaglog")), "P08: Normalize");
          bool all = true;
          for (const char* line : c.lines) all = all && section.find(line) != std::string::npos;
          if (!all) std::fprintf(stderr, "%s%s", scratchRun::read("out.lst").c_str(), section.c_str());
          std::_Exit(all ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// Phase 11 after them: hidden arguments, hoisted calls, the foreach loop, type libraries and boxes.
TEST(NormalFormRun, EachProgramShowsItsSecondNormalForm) {
  struct Case {
    const char* name;
    const char* source;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"a function returns through a last argument",
       "class main\npredicates\n    f : (integer X) -> integer.\nend class main\n\n"
       "implement main\nclauses\n    f(X) = X + 1.\nend implement main\n",
       {"f(@1, @2) :-", "location bind X to @1,"}},
      {"an object member takes THIS first and passes it on",
       "interface counter\npredicates\n    p : (integer A).\n    q : (integer A).\nend interface counter\n\n"
       "class tally : counter\nend class tally\n\n"
       "implement tally\nclauses\n    p(A) :- q(A).\n    q(_).\nend implement tally\n",
       {"p(@0, @1) :-", "bind This to @0,", "This:q(This, A)."}},
      {"nested function calls are bound to temporaries left to right",
       "class main\npredicates\n    p : (integer A, integer B).\n    f : (integer X) -> integer.\n"
       "    g : (integer X) -> integer.\n    run : (integer X, integer Y).\nend class main\n\n"
       "implement main\nclauses\n    run(X, Y) :- p(f(X), g(Y)).\n    p(_, _).\n    f(X) = X.\n    g(X) = "
       "X.\n"
       "end implement main\n",
       {"f(X, A#", "g(Y, A#", "p(A#"}},
      {"foreach becomes a fail-driven loop",
       "class main\npredicates\n    run : ().\n    gen : (integer I) nondeterm (o).\n    show : (integer "
       "I).\n"
       "end class main\n\nimplement main\nclauses\n    run() :- foreach gen(I) do show(I) end foreach.\n"
       "    gen(1).\n    gen(2).\n    show(_).\nend implement main\n",
       {"gen(I)", "show(I)", "fail", "succeed"}},
      {"a generic head takes its type library and a call passes it, a 64-bit value boxed",
       "class main\npredicates\n    p : (A X).\n    run : (integer64 V).\nend class main\n\n"
       "implement main\nclauses\n    p(_).\n    run(V) :- p(V + 1).\nend implement main\n",
       {"p(@0, @1) :-", "bind A#0 to unbox$(V),", "bind A#2 to box$(A#1),",
        "p(typeLib<::integer64{}>, A#2)"}},
      {"a literal in a generic argument passes its literal type's library (unsigned's at run time)",
       "class main\npredicates\n    p : (A X).\n    run : ().\nend class main\n\n"
       "implement main\nclauses\n    p(_).\n    run() :- p(5).\nend implement main\n",
       {"p(typeLib<::$integerUnsignedLiteral{}>, 5)"}},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          scratchRun r;
          std::ofstream("t.cvx") << c.source;
          r.run(u"/L:STAT- /DIAG:LOG /LISTINGFILE:out.lst t.cvx");
          const std::string section = lastSection(logText(scratchRun::read("t.diaglog")), "P11: Normalize2");
          bool all = !section.empty();
          for (const char* line : c.lines) all = all && section.find(line) != std::string::npos;
          if (!all) std::fprintf(stderr, "%s%s", scratchRun::read("out.lst").c_str(), section.c_str());
          std::_Exit(all ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// Phases 11 to 15 with the developer's self-check after each: constructors run on an object like
// object members (THIS first, object members used without complaint, object facts initialised by
// their declarations already set), and a call on an object typed by its class or interface name
// passes the check. Each program compiles without an error.
TEST(NormalFormRun, ObjectsAndConstructorsPassTheLatePassesAndTheSelfCheck) {
  struct Case {
    const char* name;
    const char* source;
    std::vector<const char*> lines; // in the P11 section
  };
  const char* counter = "interface counter\npredicates\n    get : () -> integer.\nend interface counter\n\n";
  const Case cases[] = {
      {"a constructor sets one object fact, the other is set by its declaration",
       "class tally : counter\nconstructors\n    new : ().\nend class tally\n\n"
       "implement tally\nfacts\n    total : integer := 0.\n    last : integer.\nclauses\n"
       "    new() :- last := 1.\n    get() = total + last.\nend implement tally\n",
       {"new(@0) :-", "bind This to @0,", "#ThisObject:new(#ThisObject)"}},
      {"a constructor calls an object predicate and reads an object fact after setting it",
       "class tally : counter\nconstructors\n    new : (integer Start).\nend class tally\n\n"
       "implement tally\nfacts\n    last : integer.\nclauses\n"
       "    new(S) :- last := S, _ = get().\n    get() = last.\nend implement tally\n",
       {"new(@0, @1) :-", "This:get(This, "}},
      {"a class predicate makes an object and calls it through a variable of its class's type",
       "class tally : counter\nconstructors\n    new : ().\npredicates\n    run : () -> integer.\n"
       "end class tally\n\n"
       "implement tally\nclauses\n    new().\n    get() = 1.\n    run() = T:get() :- T = new().\n"
       "end implement tally\n",
       {"new(@0) :-", ":get("}},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          setenv("CVXC_SELFCHECK", "1", 1);
          scratchRun r;
          std::ofstream("t.cvx") << counter << c.source;
          const std::uint32_t code = r.run(u"/L:STAT- /DIAG:LOG /LISTINGFILE:out.lst t.cvx");
          const std::string section = lastSection(logText(scratchRun::read("t.diaglog")), "P11: Normalize2");
          bool all = code == 0 && !section.empty();
          for (const char* line : c.lines) all = all && section.find(line) != std::string::npos;
          for (const std::string& line : scratchRun::diagnostics("out.lst"))
            all =
                all && line.find(" error ") == std::string::npos && line.find(" fatal ") == std::string::npos;
          if (!all) std::fprintf(stderr, "%s%s", scratchRun::read("out.lst").c_str(), section.c_str());
          std::_Exit(all ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

} // namespace
} // namespace cvx::compiler
