// Conditions that are formulas, end to end through the built compiler: conditional units and
// conditional sections are decided by the compile-time evaluator after the file is translated,
// names of constants declared later count, look-up errors wait for a pass that decides nothing,
// and a condition that is an error or no formula leaves both branches out.
#include "cvxcRun.h"

#include <gtest/gtest.h>

namespace cvx::compiler::testing {
namespace {

// `#if C #then #error "yes" #else #error "no" #endif` on one line: exactly the c080 of the
// branch the condition chooses.
translationCase oneLine(const char* condition, bool holds) {
  const std::string text =
      std::string("#if ") + condition + " #then #error \"yes\" #else #error \"no\" #endif\n";
  // The quotation marks are part of the search text. As the first match counts, a condition must
  // not itself contain "yes" or "no" in quotes, or the expected column would point into the
  // condition.
  const std::string chosen = holds ? "\"yes\"" : "\"no\"";
  // A diagnostic points at the string after #error, with columns counted from 1, while find counts
  // from 0. For not(1 = 2), the four characters of "#if ", ten of the condition and fourteen of "
  // #then #error " put "yes" at offset 28, so column 29. For the equally long not(1 = 1), which is
  // false, "no" is at offset 47, so column 48.
  const std::string column = std::to_string(text.find(chosen) + 1);
  // The condition doubles as the case name that a failure shows; the case keeps just the pointer,
  // so callers pass literals. The exit code is 1 whichever branch is chosen, since both hold an
  // #error. What tells the branches apart is the exact text and column, and a second c080 would
  // also fail the comparison.
  return {
      condition, {{"t.cvx", text}}, "", "t.cvx(1," + column + ") : error c080: #error " + chosen + "\n", 1};
}

// Rows expected to be false matter as much as the true ones: they show that #else is really taken,
// and that a condition is not merely accepted.
TEST(ConditionFormulas, OneLineConditionsChooseTheirBranch) {
  // Many rows sit where a narrower or rounded calculation would give another answer. div and mod
  // round down (7 = -2 * -4 - 1), whereas quot and rem cut towards zero (7 = -2 * -3 + 1).
  // -2147483648 div -1 does not fit 32 signed bits. 9007199254740993 is 2^53 + 1, which a double
  // would round to its neighbour, and 18446744073709551615 has the same 64 bits as -1 but must not
  // equal it.
  runCases({
      oneLine("2 ^ 10 = 1024", true),
      oneLine("7 div -2 = -4 and 7 mod -2 = -1 and 7 quot -2 = -3 and 7 rem -2 = 1", true),
      oneLine("not(1 = 2)", true),
      oneLine("not(1 = 1)", false),
      oneLine("2 ^ 63 = 9223372036854775808", true),
      oneLine("sizeofdomain(pointer) = 4", true),
      oneLine("sizebitsof(char) = 16", true),
      oneLine("-2147483648 div -1 = 2147483648", true),
      oneLine("-7 div 4294967295 = -1", true),
      oneLine("[1,3] < [2,1]", true),
      oneLine("-(-3 + 8) > 0", false),
      oneLine("-(-3 + 8) = -5", true),
      oneLine("9007199254740993 = 9007199254740992", false),
      oneLine("18446744073709551615 = -1", false),
      oneLine("18446744073709551615 + (-1) = 18446744073709551614", true),
      oneLine("7 / 2 = 3.5", true),
      oneLine("\"abc\" < \"abd\" and \"b\" > \"abc\"", true),
      oneLine("sizeof(\"abc\") = 8", true),
      oneLine("compare(1, 2) = less", true),
      oneLine("toboolean(2 > 1) = true", true),
      oneLine("1 = 2 or 2 = 2", true),
      oneLine("1 = 2 or 2 = 3", false),
      oneLine("1 <> 1 and 2 = 2", false),
      oneLine("convert(unsigned, 5) = 5", true),
      // Reserved names and the domains they take are told apart whatever the case of the name.
      oneLine("sizeOfDomain(integerNative) = 4 and sizebitsof(unsignedNative) = 32", true),
      // Bounds that the built-in domains leave out come from their bit sizes.
      oneLine("lowerbound(integer) = -2147483648 and upperbound(integer) = 2147483647", true),
      oneLine("lowerbound(unsigned) = 0 and upperbound(unsigned) = 4294967295", true),
      oneLine("upperbound(unsigned64) = 18446744073709551615", true),
      oneLine("lowerbound(integer64) = -9223372036854775808", true),
  });
}

// Each condition stands before the class it asks about, so none can be decided from the text read
// so far.
TEST(ConditionFormulas, ConstantsOfClasses) {
  runCases({
      {"a forward reference is decided in a later pass",
       {{"t.cvx", "#if c::v = 2 #then\n#error \"two\"\n#elseif c::v = 3 #then\n#error \"three\"\n#else\n"
                  "#error \"other\"\n#endif\nclass c constants v = 3. end class c\n"}},
       "",
       "t.cvx(4,8) : error c080: #error \"three\"\n",
       1},
      {"a constant's own names are looked up in its class",
       {{"t.cvx", "#if c::w = 6 #then #error \"six\" #endif\n"
                  "class c\nconstants\n  w = v * 2.\n  v = 3.\nend class c\n"}},
       "",
       "t.cvx(1,27) : error c080: #error \"six\"\n",
       1},
      {"a class declared in a chosen branch decides a later condition",
       {{"t.cvx", "#if b::w = 2 #then #error \"chained\" #endif\n"
                  "#if 1 = 1 #then class b constants w = 2. end class b #endif\n"}},
       "",
       "t.cvx(1,27) : error c080: #error \"chained\"\n",
       1},
  });
}

// The expected listings are complete, so a c080 for "a" or "b" from a condition that could not be
// decided would fail its case.
TEST(ConditionFormulas, ConditionsThatAreErrorsOrUndecidable) {
  runCases({
      {"an unknown class is reported when nothing more can be decided",
       {{"t.cvx", "#if zz::v = 1 #then #error \"a\" #endif\n"}},
       "",
       "t.cvx(1,5) : error c218: Unknown class/interface 'zz'\n",
       1},
      {"a value is no formula",
       {{"t.cvx", "#if 1 + 2 #then #error \"a\" #else #error \"b\" #endif\n"}},
       "",
       "t.cvx(1,5) : error c503: Expression is used where a formula is expected\n",
       1},
      {"a zero divisor",
       {{"t.cvx", "#if 7 div 0 = 1 #then #error \"a\" #else #error \"b\" #endif\n"}},
       "",
       "t.cvx(1,5) : error c225: Division by zero\n"
       "t.cvx(1,5) : error c514: The operator 'div' cannot be applied to '7' and '0'\n",
       1},
      {"a division of 64-bit values is left to run time, which a condition never reaches",
       {{"t.cvx", "#if 4294967296 div 2 = 2147483648 #then #error \"a\" #else #error \"b\" #endif\n"}},
       "",
       "t.cvx(1,5) : error c204: Not a constant expression\n",
       1},
      {"not of a value",
       {{"t.cvx", "#if not(3) #then #error \"a\" #else #error \"b\" #endif\n"}},
       "",
       "t.cvx(1,9) : error c204: Not a constant expression\n",
       1},
      {"a variable applied",
       {{"t.cvx", "#if Not(1 = 2) #then #error \"a\" #else #error \"b\" #endif\n"}},
       "",
       "t.cvx(1,5) : error c204: Not a constant expression\n",
       1},
      {"an unknown domain of a reserved name is reported once",
       {{"t.cvx", "#if sizeofdomain(nothing) = 4 #then #error \"a\" #else #error \"b\" #endif\n"}},
       "",
       "t.cvx(1,18) : error c229: Undeclared identifier 'nothing/0->'\n",
       1},
      {"look-up errors wait for the pass that decides nothing, and come once",
       {{"t.cvx", "#if zz::v = 1 #then #error \"a\" #endif\n#if 1 = 1 #then #error \"b\" #endif\n"
                  "#if nothere = 1 #then #error \"c\" #endif\n#if 2 = 2 #then #error \"d\" #endif\n"}},
       "",
       "t.cvx(2,24) : error c080: #error \"b\"\nt.cvx(4,24) : error c080: #error \"d\"\n"
       "t.cvx(1,5) : error c218: Unknown class/interface 'zz'\n"
       "t.cvx(3,5) : error c229: Undeclared identifier 'nothere/0->'\n",
       1},
      {"an unknown class in a constant that two conditions use is reported once",
       {{"t.cvx", "#if c::v = 1 #then #error \"a\" #endif\n#if c::v = 2 #then #error \"b\" #endif\n"
                  "class c constants v = zz::w. end class c\n"}},
       "",
       "t.cvx(3,23) : error c218: Unknown class/interface 'zz'\n",
       1},
      {"a constant that refers to itself",
       {{"t.cvx", "#if c::v = 1 #then #error \"a\" #else #error \"b\" #endif\n"
                  "class c constants v = v + 1. end class c\n"}},
       "",
       "t.cvx(2,23) : error c211: Recursive declaration 'v'\n",
       1},
  });
}

// Inside the class the constants are named without a qualifier, as v rather than c::v, so these
// conditions depend on look-up in the enclosing scope.
TEST(ConditionFormulas, ConditionalSections) {
  // In the third case v exists only because the section under 1 = 1 was chosen; the later section
  // can be decided only after those items have joined the class.
  runCases({
      {"a constant of the scope decides its section",
       {{"t.cvx", "class c\nconstants\n  v = 3.\n#if v > 2 #then\n#error \"big\"\n#else\n#error \"small\"\n"
                  "#endif\nend class c\n"}},
       "",
       "t.cvx(5,8) : error c080: #error \"big\"\n",
       1},
      {"an elseif section sees a constant declared after it",
       {{"t.cvx", "class c\n#if v = 1 #then\n#error \"one\"\n#elseif v = 2 #then\n#error \"two\"\n#endif\n"
                  "constants\n  v = 2.\nend class c\n"}},
       "",
       "t.cvx(5,8) : error c080: #error \"two\"\n",
       1},
      {"a section's chosen items become members its own later sections use",
       {{"t.cvx", "class c\n#if 1 = 1 #then\nconstants\n  v = 5.\n#endif\n#if v = 5 #then\n#error \"five\"\n"
                  "#endif\nend class c\n"}},
       "",
       "t.cvx(7,8) : error c080: #error \"five\"\n",
       1},
      {"the name of the scope",
       {{"t.cvx", "class c\n#if class_name() = \"c\" #then\n#error \"named\"\n#endif\nend class c\n"}},
       "",
       "t.cvx(3,8) : error c080: #error \"named\"\n",
       1},
  });
}

// The two kinds of condition are nested both ways round. c is named by an #export and d is not, so
// the first case takes the #then branch and the second falls to #else.
TEST(ConditionFormulas, ExportTestsMixedWithFormulas) {
  runCases({
      {"a formula inside an export test's branch",
       {{"t.cvx", "#export c\n#if #export c #then\n#if c::v = 1 #then #error \"both\" #endif\n#endif\n"
                  "class c constants v = 1. end class c\n"}},
       "",
       "t.cvx(3,27) : error c080: #error \"both\"\n",
       1},
      {"an export test inside a formula's branch",
       {{"t.cvx", "#if 2 > 1 #then\n#if #export d #then #error \"exported\" #else #error \"not\" #endif\n"
                  "#endif\n"}},
       "",
       "t.cvx(2,52) : error c080: #error \"not\"\n",
       1},
  });
}

// Files reached through #include are written to the scratch directory but not named on the command
// line.
TEST(ConditionFormulas, ConditionsOverIncludedAndTakenOverFiles) {
  // runCases puts the options before the first file, so naming a.cvx as the option gives the
  // command line "a.cvx b.cvx": a.cvx is compiled first although b.cvx heads the list. The unknown
  // class in a.cvx must not keep b.cvx from being compiled and its condition decided.
  runCases({
      // The second source file takes the compiled header over; its condition still finds the class,
      // and what the first file left undecided is reported with the first file.
      {"a later source file decides its condition with a header taken over",
       {{"b.cvx", "#include \"h.cvh\"\n#if c::v = 2 #then #error \"b two\" #endif\n"},
        {"a.cvx",
         "#include \"h.cvh\"\n#if c::v = 2 #then #error \"a two\" #endif\n#if zz::q = 1 #then #endif\n"},
        {"h.cvh", "class c constants v = 2. end class c\n"}},
       "a.cvx",
       "a.cvx(2,27) : error c080: #error \"a two\"\na.cvx(3,5) : error c218: Unknown class/interface 'zz'\n"
       "b.cvx(2,27) : error c080: #error \"b two\"\n",
       1},
      {"the included class decides a condition that waited",
       {{"t.cvx", "#if b::w = 2 #then #error \"two\" #else #error \"other\" #endif\n"
                  "#if 1 = 1 #then\n#include \"b.cvh\"\n#endif\n"},
        {"b.cvh", "class b constants w = 2. end class b\n"}},
       "",
       "t.cvx(1,27) : error c080: #error \"two\"\n",
       1},
  });
}

} // namespace
} // namespace cvx::compiler::testing
