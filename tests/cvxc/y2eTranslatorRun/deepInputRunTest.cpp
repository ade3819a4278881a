// Deep input end to end: for each way a source can nest, a tree as deep as the parser accepts
// (chains that the parser reduces as it goes, which only the size of the text bounds, are made
// 100,000 deep) goes through the built compiler on a 1 MB stack. Every walk of phases 2 and 3
// must finish without a crash, an internal error or a parse overflow; declarations also go
// through the tree printers of the diagnostic log.
#include "cvxcRun.h"

#include <cctype>
#include <gtest/gtest.h>

namespace cvx::compiler::testing {
namespace {

std::string repeat(const std::string& text, int times) {
  std::string out;
  out.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string clause(const std::string& body) {
  return "implement c\nclauses\n  p() :- " + body + ".\nend implement c\n";
}

// A valid program that passes the value to a predicate, so that every phase up to the object
// walks it.
std::string passedToPredicate(const std::string& value) {
  return "class c\npredicates\n  len : (integer* L) -> integer N.\nend class c\n"
         "implement c\nclauses\n  len([]) = 0 :- !.\n  len([_ | T]) = len(T) + 1.\nend implement c\n"
         "goal\n  _ = c::len(" +
         value + ").\n";
}

std::string declarations(const std::string& section) {
  return "class c\n" + section + "\nend class c\n";
}

struct deepCase {
  const char* name;
  int depth;
  std::string (*source)(int);
  bool withLog;          // also print the trees into the diagnostic log
  bool compiles = false; // a valid program within the compiler's limits: it must compile
};

void PrintTo(const deepCase& c, std::ostream* out) {
  *out << c.name;
}

constexpr int chain = 100000;
// The deepest nesting of anonymous predicates the compiler accepts (c750 past it).
constexpr int anonymousPredicateNesting = 1000;

// Each nesting is a case of its own: a failure names it, and ctest can run the long ones side by side.
const deepCase deepCases[] = {
    // Chains the parser reduces as it reads.
    {"sum", chain, [](int n) { return clause("X = 1" + repeat("+1", n)); }, false},
    {"conjunction", chain, [](int n) { return clause("q()" + repeat(", q()", n)); }, false},
    {"selectors", chain, [](int n) { return clause("X = Y" + repeat(":m", n)); }, false},
    {"list type", chain, [](int n) { return declarations("domains\n  d = integer" + repeat("*", n) + "."); },
     true},
    {"constant value", chain,
     [](int n) { return declarations("constants\n  k = 1" + repeat("+1", n) + "."); }, true},
    {"range bound", chain,
     [](int n) { return declarations("domains\n  d = [1 .. 1" + repeat("+1", n) + "]."); }, true},
    {"goal", chain, [](int n) { return "goal\n  X = 1" + repeat("+1", n) + ".\n"; }, false},
    {"list value through every phase", chain,
     [](int n) { return passedToPredicate("[0" + repeat(",\n 0", n) + "]"); }, false},
    {"fact initial value", chain,
     [](int n) {
       return "implement c\nfacts\n  f : integer := 1" + repeat("+1", n) + ".\nend implement c\n";
     },
     false},
    // Nestings the parser keeps on its stack, just below its bound.
    {"applications", 49000, [](int n) { return clause("X = " + repeat("f(", n) + "1" + repeat(")", n)); },
     false},
    {"lists", 99000, [](int n) { return clause("X = " + repeat("[", n) + "1" + repeat("]", n)); }, false},
    {"list cells through every phase", 33000,
     [](int n) { return passedToPredicate(repeat("[0 | ", n) + "[]" + repeat("]", n)); }, false},
    {"negations", 99000, [](int n) { return clause("X = " + repeat("-", n) + "1"); }, false},
    {"conditionals", 33000,
     [](int n) { return clause(repeat("if a() then ", n) + "b()" + repeat(" end if", n)); }, false},
    {"else-if chain", 24000,
     [](int n) { return clause("if a() then b()" + repeat(" elseif a() then b()", n) + " end if"); }, false},
    {"loops", 33000,
     [](int n) { return clause(repeat("foreach a() do ", n) + "b()" + repeat(" end foreach", n)); }, false},
    {"try terms", 99000,
     [](int n) { return clause(repeat("try ", n) + "b()" + repeat(" catch E do c() end try", n)); }, false},
    // Anonymous predicates as deep as the parser allows (phase 3 stops at the compiler's limit of
    // their nesting with c750), and as deep as that limit through every phase.
    {"anonymous predicates", 24000,
     [](int n) { return clause("X = " + repeat("{ :- ", n) + "q()" + repeat(" }", n)); }, false},
    {"anonymous functions through every phase", anonymousPredicateNesting,
     [](int n) { return "goal\n  X = " + repeat("{ = ", n) + "1" + repeat(" }", n) + ",\n  _ = X.\n"; },
     false, true},
    {"types in term position", 49000,
     [](int n) { return clause("X = " + repeat("list{", n) + "integer" + repeat("}", n)); }, false},
    {"scope types in term position", 49000,
     [](int n) { return clause("X = " + repeat("s{", n) + "integer" + repeat("}", n) + "::k"); }, false},
    {"type applications", 49000,
     [](int n) {
       return declarations("domains\n  d = " + repeat("list{", n) + "integer" + repeat("}", n) + ".");
     },
     true},
    {"argument types", 49000,
     [](int n) {
       return declarations("predicates\n  p : (" + repeat("list{", n) + "integer" + repeat("}", n) + " X).");
     },
     true},
    {"list flows", 99000,
     [](int n) {
       return declarations("predicates\n  p : (integer) procedure (" + repeat("[", n) + "i" + repeat("]", n) +
                           ").");
     },
     true},
    {"attribute arguments", 49000,
     [](int n) {
       return declarations("predicates\n  p : () [q(" + repeat("f(", n) + "1" + repeat(")", n) + ")].");
     },
     true},
    // A namespace path declared twice, and a class whose name continues it: the unit's checks of
    // namespaces take time and memory in proportion to the path.
    {"namespace path", 49000,
     [](int n) {
       const std::string path = "a" + repeat("\\a", n);
       return "namespace " + path + "\nnamespace " + path + "\nnamespace a\nclass a\nend class a\n";
     },
     false},
    {"supported interfaces", 49000,
     [](int n) {
       return "interface c\n  supports " + repeat("d{", n) + "integer" + repeat("}", n) +
              "\nend interface c\n";
     },
     true},
};

class DeepInputRun : public ::testing::TestWithParam<deepCase> {};

TEST_P(DeepInputRun, NestingAsDeepAsTheParserAllows) {
  const deepCase& c = GetParam();
  const std::string options = c.withLog ? "-DIAG:LOG" : "";
  const cvxcResult result = runCvxc({{"d.cvx", c.source(c.depth)}}, options + " d.cvx", "ulimit -s 1024");
  EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 1) << result.exitCode;
  if (c.compiles) {
    EXPECT_EQ(result.exitCode, 0) << result.diagnostics.substr(0, 300);
  }
  EXPECT_EQ(result.diagnostics.find(" c098:"), std::string::npos) << result.diagnostics.substr(0, 300);
  EXPECT_EQ(result.diagnostics.find(" c158:"), std::string::npos) << "not accepted by the parser";
  if (c.withLog) {
    EXPECT_NE(result.log.find("Ended:   P03"), std::string::npos);
  }
}

std::string caseName(const ::testing::TestParamInfo<deepCase>& info) {
  std::string name;
  bool capital = false;
  for (const char* p = info.param.name; *p; ++p) {
    if (*p == ' ' || *p == '-') {
      capital = true;
    } else {
      name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
      capital = false;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(everyNesting, DeepInputRun, ::testing::ValuesIn(deepCases), caseName);

} // namespace
} // namespace cvx::compiler::testing
