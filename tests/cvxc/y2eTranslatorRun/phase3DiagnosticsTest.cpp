// The diagnostics of phase 3, one small source per row with its whole listing and exit code:
// literal values, terms in the wrong place, clause grouping and heads, declarations (calling
// conventions, flow patterns, constructors, facts, alignment), monitor entry guards, attributes
// with the syntax checks of their terms, types in term position, binary file inclusion, and the
// limit of the nesting of anonymous predicates.
#include "cvxcRun.h"

#include <gtest/gtest.h>

namespace cvx::compiler::testing {
namespace {

// The body of "implement c" as one clause of p, on line 3; the class declaring p follows.
std::string clause(const std::string& body) {
  return "implement c\nclauses\n  p() :- " + body +
         ".\nend implement c\nclass c\npredicates\n  p : ().\nend class c\n";
}

// The rows stand on both sides of a limit: 18446744073709551615 is 2^64 - 1 and passes, and the
// next number up gives c302. Sixteen significant digits pass, while seventeen give a warning and
// still exit code 0. In 0.00000000000000001 only the final 1 counts as significant, so the long
// run of zeros brings no c300.
TEST(Phase3Diagnostics, Literals) {
  // A row holds its description, the source files, extra options, the expected listing and the
  // exit code; errors give code 1, warnings alone 0. The listing is not sorted by column: c300 at
  // column 14 comes before c651 at column 10. A byte value has two limits: 256 fits in 32 bits and
  // gets the range error c224, while 2147483648 (2^31) already overflows and gets c302 instead.
  runCases({
      {"c302: beyond 64 bits unsigned",
       {{"t.cvx", clause("X = 18446744073709551616")}},
       "",
       "t.cvx(3,14) : error c302: Numeric overflow for the value '18446744073709551616'\n",
       1},
      {"the largest unsigned 64-bit value",
       {{"t.cvx", clause("_ = 18446744073709551615")}},
       "",
       "t.cvx(3,10) : warning c651: Unreachable or excessive code (removed by the optimization)\n",
       0},
      {"c300: seventeen significant digits",
       {{"t.cvx", clause("_ = 1.2345678901234567")}},
       "",
       "t.cvx(3,14) : warning c300: Too many significant digits (17). It is truncated to maximal supported "
       "(16)\n"
       "t.cvx(3,10) : warning c651: Unreachable or excessive code (removed by the optimization)\n",
       0},
      {"sixteen significant digits",
       {{"t.cvx", clause("_ = 1.234567890123456")}},
       "",
       "t.cvx(3,10) : warning c651: Unreachable or excessive code (removed by the optimization)\n",
       0},
      {"leading zeros are not significant",
       {{"t.cvx", clause("_ = 0.00000000000000001")}},
       "",
       "t.cvx(3,10) : warning c651: Unreachable or excessive code (removed by the optimization)\n",
       0},
      {"c224: a byte above 255",
       {{"t.cvx", clause("X = $[1, 256]")}},
       "",
       "t.cvx(3,19) : error c224: The value 256 is out of the range [ 0 .. 255 ] for the domain '$byte'\n",
       1},
      {"c302: a byte beyond 32 bits",
       {{"t.cvx", clause("X = $[0, 2147483648]")}},
       "",
       "t.cvx(3,19) : error c302: Numeric overflow for the value '2147483648'\n",
       1},
  });
}

// Joins the copies with nothing between them, so a separator has to be part of the text. A count
// of zero or less gives the empty string.
std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// `times` anonymous functions, each the value of the one around it.
std::string nestedFunctions(int times) {
  // For 2 this gives "{ = { = 1 } }", and for 0 just "1". Each opening is four characters long, so
  // the brace of level n stands 4 * (n - 1) columns after the first one; the position expected for
  // c750 is worked out from that.
  return repeat("{ = ", times) + "1" + repeat(" }", times);
}

// Anonymous predicates nest at most 1,000 deep: the one past the limit gets c750 at its position;
// the limit bounds the nesting, not how many a clause holds.
TEST(Phase3Diagnostics, NestingOfAnonymousPredicates) {
  // The outermost brace is at column 14, so the brace of level 1001 is at 14 + 4 * 1000 = 4014,
  // still below the 4095 cap and therefore shown exactly. In the second row one nesting is 6 *
  // 1000 + 1 = 6001 characters long, so whatever follows the first one lies past the cap; that is
  // why two different places give two identical lines.
  runCases({
      {"c750: one past the limit",
       {{"t.cvx", clause("X = " + nestedFunctions(1001) + ", _ = X")}},
       "",
       "t.cvx(3,4014) : error c750: The total number of anonymous predicates nested in one another (1001) "
       "exceeds the limit 1000\n",
       1},
      {"two nestings at the limit side by side",
       {{"t.cvx",
         clause("X = " + nestedFunctions(1000) + ", Y = " + nestedFunctions(1000) + ", _ = X, _ = Y")}},
       "",
       // Columns past 4095 are given as 4095.
       "t.cvx(3,4095) : warning c651: Unreachable or excessive code (removed by the optimization)\n"
       "t.cvx(3,4095) : warning c651: Unreachable or excessive code (removed by the optimization)\n",
       0},
  });
}

// The reported position is that of the offending part, which is not always the start of the whole
// term. For the try term in the fact's initial value it is column 22, the 1 after "try", and for
// the catch filter it is column 24, the 1 that stands where a variable must. The assignment is
// reported at its left side, V at column 10.
TEST(Phase3Diagnostics, TermsInTheWrongPlace) {
  // In the last row the errors point at the argument names, Y at column 27 and N at column 52, the
  // second one inside a nested type. The third type, list{string}, has no named argument and adds
  // no line, which shows that a type in term position is accepted by itself.
  runCases({
      {"c279: anonymous predicates in constants, the empty one too",
       {{"t.cvx", "class c\nconstants\n  k : integer = { :- q }.\n  m : integer = { }.\nend class c\n"}},
       "",
       "t.cvx(3,17) : error c279: Illegal usage of anonymous predicate\n"
       "t.cvx(4,17) : error c279: Illegal usage of anonymous predicate\n",
       1},
      {"c150: a try term in a fact's initial value",
       {{"t.cvx", "implement c\nfacts\n  f : integer := try 1 catch E do 2 end try.\nend implement c\n"}},
       "",
       "t.cvx(3,22) : error c150: Syntax error\n",
       1},
      {"c161: a catch filter that is no variable",
       {{"t.cvx", clause("try q() catch 1 do r() end try")}},
       "",
       "t.cvx(3,24) : error c161: Syntax error: 'named or anonymous variable' is expected\n",
       1},
      {"c161: an assignment to a variable",
       {{"t.cvx", clause("V := 5")}},
       "",
       "t.cvx(3,10) : error c161: Syntax error: 'fact variable or property name' is expected\n",
       1},
      {"c150: named arguments of types in term position",
       {{"t.cvx", clause("X = list{integer Y}, Z = list{list{string N}}, W = list{string}")}},
       "",
       "t.cvx(3,27) : error c150: Syntax error\nt.cvx(3,52) : error c150: Syntax error\n",
       1},
  });
}

// A predicate's clauses count as apart when another predicate's clause stands between them, as
// q(1) does here, and also when a new clauses section begins, even with nothing between. The error
// is placed at the clause that resumes the family, and "See also" leads back to its first clause.
TEST(Phase3Diagnostics, ClausesOfAPredicateStandTogether) {
  // The family is shown as name and arity, with "->" added for a function: p/1 against f/1->.
  // These sources declare neither the predicates nor a class c, and c248 is the only diagnostic
  // expected, so a further message about missing declarations would make both rows fail.
  runCases({
      {"c248: clauses of a predicate apart",
       {{"t.cvx", "implement c\nclauses\n  p(1).\n  q(1).\n  p(2).\nend implement c\n"}},
       "",
       "t.cvx(5,3) : error c248: The clauses of the predicate 'p/1' are not grouped together\n"
       "        t.cvx(3,3) : See also\n",
       1},
      {"c248: across clauses sections, for a function",
       {{"t.cvx", "implement c\nclauses\n  f(X) = X.\nclauses\n  f(Y) = Y + 1.\nend implement c\n"}},
       "",
       "t.cvx(5,3) : error c248: The clauses of the predicate 'f/1->' are not grouped together\n"
       "        t.cvx(3,3) : See also\n",
       1},
  });
}

// Every phase-3 diagnostic that names something of the source shows the name as written, in its
// own letter case: names are compared by symbol, but shown as the source spells them.
TEST(Phase3Diagnostics, NamesAreShownAsWritten) {
  // The names mix upper and lower case on purpose, so a message that printed a folded form would
  // fail. When two resolutions or delegations clash, the later one is named, in its own form:
  // otherOne/1 followed by otherOne is reported as 'otherOne'. An exact repeat is only warning
  // c228, while a differing arity or ellipsis is error c259. A condition that names something
  // unknown does not take its branch, so none of the #error texts appear in the listing.
  runCases({
      {"c248: a clause family",
       {{"t.cvx", "class c\nend class c\nimplement c\nclauses\n  areaOf(S) = S * S.\n  helperPred(1).\n"
                  "  areaOf(2) = 4.\nend implement c\n"}},
       "",
       "t.cvx(7,3) : error c248: The clauses of the predicate 'areaOf/1->' are not grouped together\n"
       "        t.cvx(5,3) : See also\n",
       1},
      {"c228 and c259: resolutions",
       {{"t.cvx", "implement c\n  resolve\n    myPred externally,\n    myPred externally,\n"
                  "    otherOne/1 externally,\n    otherOne externally\nend implement c\n"}},
       "",
       "t.cvx(4,5) : warning c228: A duplicated resolution or delegation for: 'myPred'\n"
       "        t.cvx(3,5) : See also\n"
       "t.cvx(6,5) : error c259: Resolution or delegation of the predicate or interface 'otherOne' is "
       "overridden\n"
       "        t.cvx(5,5) : See also\n",
       1},
      // The text of a delegation: the name, "/" and the arity when written, "->" for a function,
      // then "..." for an ellipsis.
      {"c259: delegations with an ellipsis, with and without arity and result",
       {{"t.cvx", "implement c\n  delegate\n    drawIt to a,\n    drawIt/... to b,\n    fitAll to a,\n"
                  "    fitAll/1...-> to b,\n    myPred/2 to a,\n    myPred to b\nend implement c\n"}},
       "",
       "t.cvx(4,5) : error c259: Resolution or delegation of the predicate or interface 'drawIt/...' is "
       "overridden\n"
       "        t.cvx(3,5) : See also\n"
       "t.cvx(6,5) : error c259: Resolution or delegation of the predicate or interface 'fitAll/1->...' is "
       "overridden\n"
       "        t.cvx(5,5) : See also\n"
       "t.cvx(8,5) : error c259: Resolution or delegation of the predicate or interface 'myPred' is "
       "overridden\n"
       "        t.cvx(7,5) : See also\n",
       1},
      {"c229 and c218: names in conditions",
       {{"t.cvx", "#if myConst = 1 #then #error \"one\" #endif\n"
                  "#if noSuch::kValue = 1 #then #error \"two\" #endif\n"
                  "class hasIt\nconstants\n  kValue = 2.\nend class hasIt\n"
                  "#if hasIt::kValueTypo = 2 #then #error \"three\" #endif\n"}},
       "",
       "t.cvx(1,5) : error c229: Undeclared identifier 'myConst/0->'\n"
       "t.cvx(2,5) : error c218: Unknown class/interface 'noSuch'\n"
       "t.cvx(7,5) : error c229: Undeclared identifier 'kValueTypo/0->'\n",
       1},
      {"c214, c221, c299 and c213: scopes and lists of scopes",
       {{"t.cvx",
         "class myClass\n  open myScope, myScope\nend class myClass\nclass myClass\nend class myClass\n"
         "interface unSigned\nend interface unSigned\nimplement myImpl\n  inherits myImpl\n"
         "end implement myImpl\nimplement myImpl\nend implement myImpl\n#export myClass, myClass\n"}},
       "",
       "t.cvx(2,17) : warning c214: Duplicated name 'myScope' in the list of scope names\n"
       "        t.cvx(2,8) : See also\n"
       "t.cvx(4,7) : error c221: Several classes, interfaces and/or namespaces have the same name 'myClass'\n"
       "        t.cvx(1,7) : See also\n"
       "t.cvx(6,11) : error c299: The built-in domain 'unSigned' cannot be used as an interface name\n"
       "t.cvx(9,12) : warning c213: The name 'myImpl' in supports/predicates from/opens/inherits/resolve "
       "equals to the scope name\n"
       "t.cvx(11,11) : error c221: Several classes, interfaces and/or namespaces have the same name "
       "'myImpl'\n"
       "        t.cvx(8,11) : See also\n"
       "t.cvx(13,18) : warning c214: Duplicated name 'myClass' in the list of scope names\n"
       "        t.cvx(13,9) : See also\n",
       1},
      {"c239, c162, c288 and c180: members, conventions and guards",
       {{"t.cvx", "class myC : iFace\nconstructors\n  newOne : (integer) -> myC.\npredicates\n"
                  "  modeConv : (integer) failure language NoneSuch.\nend class myC\n"
                  "interface iFace\nend interface iFace\nimplement myImpl\nfacts\n  myFact : () single.\n"
                  "clauses\n  myGuard guard ready.\nend implement myImpl\n"}},
       "",
       "t.cvx(3,3) : error c239: The constructor 'myC::newOne/1' cannot be declared as a function, since it "
       "already returns an object\n"
       "t.cvx(5,32) : error c162: Unknown calling convention: 'NoneSuch'\n"
       "t.cvx(11,3) : warning c288: The single fact 'myFact' does not have arguments\n"
       "t.cvx(13,3) : error c180: Unexpected guard declaration 'myGuard' (it should be placed immediately "
       "before the monitor entry clause(s))\n",
       1},
  });
}

// A guard has to be followed directly by the clauses of the same name in the same section. In the
// first source, e is followed by e(1) and gives no diagnostic, f has a variable as its guard, and
// g has no clause after it.
TEST(Phase3Diagnostics, MonitorEntryGuards) {
  // This tail ends with the line end, so a text that finishes with it is a complete listing line.
  const std::string unexpected = " (it should be placed immediately before the monitor entry clause(s))\n";
  const std::string inOneSection =
      "t.cvx(5,11) : error c181: Illegal monitor entry guard definition (it should "
      "be a lower case identifier or a nullary anonymous predicate)\n"
      "t.cvx(7,3) : error c180: Unexpected guard declaration 'g'" +
      unexpected;
  const std::string leftAtTheEnd = "t.cvx(4,3) : error c180: Unexpected guard declaration 'e'" + unexpected;
  // The second source uses the name e in both sections on purpose: with different names, a guard
  // that wrongly lived on into the next section could go unnoticed.
  runCases({
      {"c181, and c180 for a guard that ends its section",
       {{"t.cvx", "implement c\nclauses\n  e guard ready.\n  e(1).\n  f guard X.\n  f(1).\n  g guard ready.\n"
                  "end implement c\n"}},
       "",
       inOneSection,
       1},
      // The guard reported at the end of its section is gone: the next section's first family
      // does not take it, and the next guard does not report it again.
      {"a guard left at the end of a section is reported once",
       {{"t.cvx", "implement c\nclauses\n  f(1).\n  e guard ready.\nclauses\n  e guard again.\n  e(1).\n"
                  "end implement c\n"}},
       "",
       leftAtTheEnd,
       1},
  });
}

// The two flow errors differ in position: an unknown flow is reported at its letter, column 28,
// and a wrong number of flows at the opening parenthesis, column 27. The constructor c::new/1
// counts just its one argument, not the result it was written with.
TEST(Phase3Diagnostics, Declarations) {
  // Some rows hold an accepted neighbour beside the refused declaration: the determ fact g also
  // lacks arguments but gets no c288, and domain e has the same alignment with one functor and
  // gets no c226. The single fact f gets a second line, c309, because nothing initializes it, and
  // that error is what makes the exit code 1.
  runCases({
      {"c243: an unknown flow",
       {{"t.cvx", "class c\npredicates\n  p : (integer) procedure (x).\nend class c\n"}},
       "",
       "t.cvx(3,28) : error c243: Illegal flow pattern 'x'\n",
       1},
      {"c257: a flow pattern of another arity",
       {{"t.cvx", "class c\npredicates\n  p : (integer) procedure (i,o).\nend class c\n"}},
       "",
       "t.cvx(3,27) : error c257: The flow pattern '(i,o)' has a wrong number of arguments\n",
       1},
      {"c239: a constructor written as a function",
       {{"t.cvx", "class c : i\nconstructors\n  new : (integer) -> c.\nend class c\n"
                  "interface i\nend interface i\n"}},
       "",
       "t.cvx(3,3) : error c239: The constructor 'c::new/1' cannot be declared as a function, "
       "since it already returns an object\n",
       1},
      {"c288: a single fact without arguments",
       {{"t.cvx", "implement c\nclass facts\n  f : () single.\n  g : () determ.\nend implement c\nclass "
                  "c\nend class c\n"}},
       "",
       "t.cvx(3,3) : warning c288: The single fact 'f' does not have arguments\n"
       "t.cvx(3,3) : error c309: Cannot find initialization of the single fact (fact variable) 'c::f/0'\n",
       1},
      {"c226: an alignment on a domain of two functors",
       {{"t.cvx", "class c\ndomains\n  d = align 4 a(); b().\n  e = align 4 a().\nend class c\n"}},
       "",
       "t.cvx(3,13) : warning c226: Unsupported alignment for not-functorless type is ignored\n",
       0},
  });
}

// For a repeated attribute the second one is reported and "See also" points at the first. For a
// flow attribute that contradicts the pattern, "See also" points at the flow in the pattern: out
// at column 17 against i at column 34. These are warnings, so the exit code stays 0.
TEST(Phase3Diagnostics, Attributes) {
  // In the last row the first two errors point at the argument, 1.5 at column 24 and X at column
  // 37, while a::b is refused as a whole and reported at its start, column 41. The attributes used
  // and deprecated("old") add no line, so one refused term does not spoil the rest of the list.
  runCases({
      {"c192: a repeated attribute, c191: flow attributes against the flow pattern",
       {{"t.cvx", "class c\npredicates\n  p : (integer [in, in]).\n  q : (integer [out]) procedure (i).\n"
                  "  r : () [used, used].\nend class c\n"}},
       "",
       "t.cvx(3,21) : warning c192: Attribute duplication or conflict is ignored: 'in'\n"
       "        t.cvx(3,17) : See also\n"
       "t.cvx(4,17) : warning c191: Unsupported or unexpected attribute: 'out'\n"
       "        t.cvx(4,34) : See also\n"
       "t.cvx(5,17) : warning c192: Attribute duplication or conflict is ignored: 'used'\n"
       "        t.cvx(5,11) : See also\n",
       0},
      {"c191: an argument's attribute on a predicate",
       {{"t.cvx", "class c\npredicates\n  s : () [in].\nend class c\n"}},
       "",
       "t.cvx(3,11) : warning c191: Unsupported or unexpected attribute: 'in'\n",
       0},
      // Each refused term is reported once and left out; the others go on to the attribute
      // checks.
      {"c150: attribute terms the syntax check refuses",
       {{"t.cvx", "class c\npredicates\n  p : () [formatstring(1.5), inline(X), a::b, used, "
                  "deprecated(\"old\")].\nend class c\n"}},
       "",
       "t.cvx(3,24) : error c150: Syntax error\nt.cvx(3,37) : error c150: Syntax error\n"
       "t.cvx(3,41) : error c150: Syntax error\n",
       1},
  });
}

// Errors are placed at the file name, column 26, not at the directive, which starts at column 14.
// The file sub/x is there to make sub an existing directory, so that row differs from the plainly
// missing file although the message is the same.
TEST(Phase3Diagnostics, BinaryInclusion) {
  // The last row turns on the information messages so that the lookup can be seen in the listing.
  // The second file name stands at column 55, and no c175 is expected there; the two c651
  // warnings, at columns 10 and 39, show that both uses were still processed.
  runCases({
      {"c100: a missing file",
       {{"t.cvx", clause("X = #bininclude(\"nofile.bin\")")}},
       "",
       "t.cvx(3,26) : error c100: The file 'nofile.bin' is not found\n",
       1},
      {"a directory is no file",
       {{"t.cvx", clause("X = #bininclude(\"sub\")")}, {"sub/x", ""}},
       "",
       "t.cvx(3,26) : error c100: The file 'sub' is not found\n",
       1},
      // Found once: the second use takes the first one's result without looking again.
      {"a present file, used twice",
       {{"t.cvx", clause("_ = #bininclude(\"data.bin\"), _ = #bininclude(\"data.bin\")")},
        {"data.bin", "ab"}},
       "-L:NO,I",
       "t.cvx(3,26) : information c175: Include the file '<dir>\\data.bin'\n"
       "t.cvx(3,10) : warning c651: Unreachable or excessive code (removed by the optimization)\n"
       "t.cvx(3,39) : warning c651: Unreachable or excessive code (removed by the optimization)\n",
       0},
  });
}

} // namespace
} // namespace cvx::compiler::testing
