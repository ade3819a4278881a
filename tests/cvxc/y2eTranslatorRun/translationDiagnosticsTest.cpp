// Phase 3 end to end: small sources through the built compiler, each with the exact diagnostics
// and exit code it must give: directives, includes, conditional units, scope units and their
// name clashes, the goal, and the qualification sections of scope bodies.
#include "cvxcRun.h"

#include <gtest/gtest.h>

namespace cvx::compiler::testing {
namespace {

TEST(TranslationDiagnostics, Directives) {
  // A row holds the case's name, its files as name and text with t.cvx first, the compiler
  // options, the exact listing and the exit code. The code is 1 where the listing has an error
  // line and 0 where it has only warnings, information or nothing. Long listings are split over
  // adjacent literals, sometimes inside a run of spaces, so the spaces at a split count, as do the
  // eight before a "See also" line.
  runCases({
      {"error", {{"t.cvx", "#error \"boom\"\n"}}, "", "t.cvx(1,8) : error c080: #error \"boom\"\n", 1},
      {"message listed",
       {{"t.cvx", "#message \"hi\"\n"}},
       "-L:NO,ME",
       "t.cvx(1,10) : information c062: #message \"hi\"\n",
       0},
      {"message not listed", {{"t.cvx", "#message \"hi\"\n"}}, "-L:NO,I", "", 0},
      {"requires listed",
       {{"t.cvx", "#requires \"a\" #orrequires \"b\"\n"}},
       "-L:NO,R",
       "t.cvx(1,11) : information c060: #requires \"a\"\nt.cvx(1,27) : information c061: #orrequires \"b\"\n",
       0},
      {"requires not listed", {{"t.cvx", "#requires \"a\" #orrequires \"b\"\n"}}, "-L:NO,I", "", 0},
      {"export twice",
       {{"t.cvx", "#export c, c\nclass c\nend class c\n"}},
       "",
       "t.cvx(1,12) : warning c214: Duplicated name 'c' in the list of scope names\n        t.cvx(1,9) : See "
       "also\n",
       0},
      {"externally twice",
       {{"t.cvx", "#externally c\n#externally c\nclass c\nend class c\n"}},
       "",
       "t.cvx(2,13) : warning c214: Duplicated name 'c' in the list of scope names\n        t.cvx(1,13) : "
       "See also\n",
       0},
      {"include in a scope body",
       {{"t.cvx", "class x\n#include \"q.cvh\"\nend class x\n"}, {"q.cvh", "#error \"read\"\n"}},
       "",
       "t.cvx(2,1) : error c150: Syntax error\n",
       1},
      {"error in a scope body",
       {{"t.cvx", "class x\n#error \"inside\"\nend class x\n"}},
       "",
       "t.cvx(2,8) : error c080: #error \"inside\"\n",
       1},
  });
}

TEST(TranslationDiagnostics, Includes) {
  // In the case with b.cvh and c.cvh, t.cvx names b, c and b again, and the two includes name each
  // other. Only the first mention of a file gives c175, so t.cvx(3,10) and the includes inside b
  // and c give none. Going into b.cvh at once would list c.cvh from b.cvh(1,10) instead of
  // t.cvx(2,10), and would put the error of b before the second information line.
  runCases({
      {"missing",
       {{"t.cvx", "#include \"nofile.cvx\"\n"}},
       "",
       "t.cvx(1,10) : error c100: The file 'nofile.cvx' is not found\n",
       1},
      {"listed once per file, each translated once",
       {{"t.cvx", "#include \"b.cvh\"\n#include \"c.cvh\"\n#include \"b.cvh\"\n"},
        {"b.cvh", "#include \"c.cvh\"\n#error \"b\"\n"},
        {"c.cvh", "#include \"b.cvh\"\n#error \"c\"\n"}},
       "-L:NO,I",
       "t.cvx(1,10) : information c175: Include the file '<dir>\\b.cvh'\n"
       "t.cvx(2,10) : information c175: Include the file '<dir>\\c.cvh'\n"
       "b.cvh(2,8) : error c080: #error \"b\"\n"
       "c.cvh(2,8) : error c080: #error \"c\"\n",
       1},
      {"options ignored in an include",
       {{"t.cvx", "#include \"b.cvh\"\n"}, {"b.cvh", "#options \"/w:nothing\"\n"}},
       "",
       "b.cvh(1,1) : warning c156: The 'directive #options' is ignored here\n",
       0},
      {"a second goal in an include",
       {{"t.cvx", "#include \"b.cvh\"\ngoal\n    succeed.\n"}, {"b.cvh", "goal\n    fail.\n"}},
       "",
       "b.cvh(1,1) : error c151: More than one Goal section\n        t.cvx(2,1) : See also\n",
       1},
      {"an include back to the main file ends like a cycle",
       {{"t.cvx", "#include \"b.cvh\"\ngoal\n    succeed.\n"},
        {"b.cvh", "#include \"t.cvx\"\nclass b\nend class b\n"}},
       "",
       "",
       0},
  });
}

// A condition on #export may depend on text further down, so a conditional unit waits until the
// rest of the file is known, and then only the chosen branch gives diagnostics. The text after the
// unit has been read by then in the namespace in force before it. A branch that ends in another
// namespace is therefore accepted only if what follows declares that namespace, or if no scope
// follows at all.
TEST(TranslationDiagnostics, ConditionalUnits) {
  const char* ifExport = "#if #export c #then #error \"yes\" #else #error \"no\" #endif\n";
  // Two cases fix the order of waiting units. A unit nested in a chosen branch goes ahead of those
  // already waiting, so "inner" at (2,28) comes before "outer second" at (4,28); adding it at the
  // back would swap them. A file included by a chosen branch is likewise translated before the
  // next waiting unit, so the error of b.cvh precedes t.cvx(4,28). In the namespace cases,
  // 'namespace \' returns to the root, which lets class c stay where #export c looks for it.
  runCases({
      {"export written later holds",
       {{"t.cvx", std::string(ifExport) + "#export c\n"}},
       "",
       "t.cvx(1,28) : error c080: #error \"yes\"\n",
       1},
      {"another export does not",
       {{"t.cvx", std::string(ifExport) + "#export d\n"}},
       "",
       "t.cvx(1,47) : error c080: #error \"no\"\n",
       1},
      {"two units, each decided in its own pass",
       {{"t.cvx",
         "#if #export c #then #error \"first\" #endif\n#if #export d #then #error \"second\" #endif\n"
         "#export c, d\n"}},
       "",
       "t.cvx(1,28) : error c080: #error \"first\"\nt.cvx(2,28) : error c080: #error \"second\"\n",
       1},
      {"blocks stored by a chosen branch go before older waiting ones",
       {{"t.cvx", "#if #export c #then\n#if #export c #then #error \"inner\" #endif\n#endif\n"
                  "#if #export c #then #error \"outer second\" #endif\n#export c\n"}},
       "",
       "t.cvx(2,28) : error c080: #error \"inner\"\nt.cvx(4,28) : error c080: #error \"outer second\"\n",
       1},
      {"a branch that ends in another namespace",
       {{"t.cvx", "#export c\n#if #export c #then\nnamespace a\n#endif\nclass c\nend class c\n"}},
       "",
       "t.cvx(5,1) : error c200: Namespace 'a' declaration is expected\n",
       1},
      {"a branch whose namespace is declared next",
       {{"t.cvx",
         "#export c\n#if #export c #then\nnamespace a\n#endif\nnamespace a\nclass c\nend class c\n"}},
       "",
       // The directive is read from the root namespace, where there is no class c (only a\c).
       "t.cvx(1,9) : error c218: Unknown class 'c'\n",
       1},
      {"a branch that returns to its namespace",
       {{"t.cvx",
         "#export c\n#if #export c #then\nnamespace a\nnamespace \\\n#endif\nclass c\nend class c\n"}},
       "",
       "",
       0},
      {"the last unit needs no declaration after it",
       {{"t.cvx", "#export c\n#if #export c #then\nnamespace a\n#endif\n#error \"after\"\n"}},
       "",
       "t.cvx(5,8) : error c080: #error \"after\"\n",
       1},
      {"options in a branch of the main file",
       {{"t.cvx", "#if #export c #then\n#options \"/w:nothing\"\n#endif\n#export c\nclass c\nend class c\n"}},
       "",
       "t.cvx(2,1) : warning c156: The 'directive #options' is ignored here\n",
       0},
      {"a chosen branch includes a file",
       {{"t.cvx", "#if #export c #then\n#include \"b.cvh\"\n#endif\n#if #export c #then #error \"later\" "
                  "#endif\n#export c\n"},
        {"b.cvh", "#error \"included\"\n"}},
       "",
       "b.cvh(1,8) : error c080: #error \"included\"\nt.cvx(4,28) : error c080: #error \"later\"\n",
       1},
  });
}

// Classes, interfaces and namespaces share one set of full names, so x and a\x can stand together
// while two of the same full name give c221 at the later one. Implementations are compared among
// themselves: class x with one implement x is fine, and a second implement x clashes with the
// first, not with the class. The one pair allowed is a class that constructs the interface of its
// own name, as in 'class x : x'.
TEST(TranslationDiagnostics, ScopeUnits) {
  // Of the three built-in names only 'interface integer' is refused: string{@T} has a parameter
  // and real is a class, and neither gives a line. In the namespace case, class x inside namespace
  // a has the full name a\x, which 'namespace a\x' already took, and "See also" points to the last
  // part of that name, column 13. In the last case the body's error at (4,8) precedes the clash at
  // (3,7), because the clash is found only after the body has been read.
  runCases({
      {"interface named like a built-in domain",
       {{"t.cvx", "interface integer\nend interface integer\ninterface string{@T}\nend interface "
                  "string\nclass real\nend class real\n"}},
       "",
       "t.cvx(1,11) : error c299: The built-in domain 'integer' cannot be used as an interface name\n",
       1},
      {"two classes of one name",
       {{"t.cvx", "class x\nend class x\nclass x\nend class x\n"}},
       "",
       "t.cvx(3,7) : error c221: Several classes, interfaces and/or namespaces have the same name 'x'\n      "
       "  t.cvx(1,7) : See also\n",
       1},
      {"one name in two namespaces",
       {{"t.cvx", "class x\nend class x\nnamespace a\nclass x\nend class x\n"}},
       "",
       "",
       0},
      {"an interface after a class of its name",
       {{"t.cvx", "class x\nend class x\ninterface x\nend interface x\n"}},
       "",
       "t.cvx(3,11) : error c221: Several classes, interfaces and/or namespaces have the same name 'x'\n     "
       "   t.cvx(1,7) : See also\n",
       1},
      {"a class after an interface of its name",
       {{"t.cvx", "interface x\nend interface x\nclass x\nend class x\n"}},
       "",
       "t.cvx(3,7) : error c221: Several classes, interfaces and/or namespaces have the same name 'x'\n      "
       "  t.cvx(1,11) : See also\n",
       1},
      {"a class constructing the interface of its name",
       {{"t.cvx", "interface x\nend interface x\nclass x : x\nend class x\n"}},
       "",
       "",
       0},
      {"a class and a namespace continuing its own",
       {{"t.cvx", "namespace a\\x\nnamespace a\nclass x\nend class x\n"}},
       "",
       "t.cvx(3,7) : error c221: Several classes, interfaces and/or namespaces have the same name 'a\\x'\n   "
       "     t.cvx(1,13) : See also\n",
       1},
      {"two implementations of one name",
       {{"t.cvx", "class x\nend class x\nimplement x\nend implement x\nimplement x\nend implement x\n"}},
       "",
       "t.cvx(5,11) : error c221: Several classes, interfaces and/or namespaces have the same name 'x'\n     "
       "   t.cvx(3,11) : See also\n",
       1},
      {"a dropped scope still reports its body, not its attributes",
       {{"t.cvx", "class x\nend class x\nclass x\n#error \"body\"\nend class x\n"}},
       "",
       "t.cvx(4,8) : error c080: #error \"body\"\n"
       "t.cvx(3,7) : error c221: Several classes, interfaces and/or namespaces have the same name 'x'\n      "
       "  t.cvx(1,7) : See also\n",
       1},
  });
}

// Severity decides how far a case runs. Where phase 3 gives only warnings, phase 4 follows and its
// c218, c219 or c277 lines belong to the listing; where phase 3 gives an error, the listing ends
// there, so unknown names such as s or x go unreported. Turning one of these warnings into an
// error, or the reverse, therefore changes the rest of that case's listing too.
TEST(TranslationDiagnostics, QualificationSections) {
  // An entry without an arity against one with an arity is the error c259, as with q/2 and then q;
  // equal or overlapping entries mostly give the warning c228, as with p/2... and then p/3.
  // Entries of different kinds do not clash: s/2 with s/2->, or predicates with properties. An
  // entry warned about as a duplicate is dropped, so p/3 and q/2... get no c277 later. Inside one
  // 'predicates from' list the earlier entry is reported against a later one: p/2 at (3,5) names
  // (3,10). Across sections the later entry points back.
  runCases({
      {"supports, open: the scope itself and repeated names",
       {{"t.cvx",
         "interface a\n  supports b, c, b\nend interface a\ninterface d\n  supports d\n  open e\n  open e\n"
         "  supports d{integer}\nend interface d\n"}},
       "",
       "t.cvx(2,18) : warning c214: Duplicated name 'b' in the list of scope names\n        t.cvx(2,12) : "
       "See also\n"
       "t.cvx(5,12) : warning c213: The name 'd' in supports/predicates from/opens/inherits/resolve equals "
       "to the scope name\n"
       "t.cvx(7,8) : warning c214: Duplicated name 'e' in the list of scope names\n        t.cvx(6,8) : See "
       "also\n"
       // Phase 4 then finds that b, c and e name nothing and that d takes no arguments.
       "t.cvx(2,12) : error c218: Unknown interface 'b'\nt.cvx(2,15) : error c218: Unknown interface 'c'\n"
       "t.cvx(6,8) : error c218: Unknown class/interface/namespace 'e'\n"
       "t.cvx(8,12) : error c219: The interface 'd' takes 0 argument(s)\n        t.cvx(4,11) : See also\n",
       1},
      {"resolve and delegate",
       {{"t.cvx",
         "class c\nend class c\nimplement c\n  inherits c\n  resolve p externally\n  resolve p externally\n"
         "  resolve q/2 from s\n  resolve q externally\n  resolve i from s\n  resolve i from s2\n"
         "  delegate interface i to a\n  delegate interface i to b\n"
         "  delegate r/1 to a\n  delegate r to b\n  delegate t/1 to a\n  delegate t/1 to b\nend implement "
         "c\n"}},
       "",
       "t.cvx(4,12) : warning c213: The name 'c' in supports/predicates from/opens/inherits/resolve equals "
       "to the scope name\n"
       "t.cvx(6,11) : warning c228: A duplicated resolution or delegation for: 'p'\n        t.cvx(5,11) : "
       "See also\n"
       "t.cvx(8,11) : error c259: Resolution or delegation of the predicate or interface 'q' is overridden\n "
       "       t.cvx(7,11) : See also\n"
       "t.cvx(10,11) : warning c228: A duplicated resolution or delegation for: 'i'\n        t.cvx(9,11) : "
       "See also\n"
       "t.cvx(12,12) : error c228: A duplicated resolution or delegation for: 'i'\n        t.cvx(11,12) : "
       "See also\n"
       "t.cvx(14,12) : error c259: Resolution or delegation of the predicate or interface 'r' is "
       "overridden\n        t.cvx(13,12) : See also\n",
       1},
      {"arities, ellipses and kinds of resolutions",
       {{"t.cvx", "class c\nend class c\nimplement c\n  resolve p/2... externally\n  resolve p/3 externally\n"
                  "  resolve q/3... externally\n  resolve q/2... externally\n  resolve r/2... externally\n"
                  "  resolve r/3... externally\n  resolve s/2 externally\n  resolve s/2-> externally\nend "
                  "implement c\n"}},
       "",
       "t.cvx(5,11) : warning c228: A duplicated resolution or delegation for: 'p'\n        t.cvx(4,11) : "
       "See also\n"
       "t.cvx(7,11) : warning c228: A duplicated resolution or delegation for: 'q'\n        t.cvx(6,11) : "
       "See also\n"
       // Phase 4 then finds that c declares none of the resolved predicates.
       "t.cvx(4,11) : error c277: The predicate or property 'p/2...' that is specified in predicates "
       "from/resolve/delegate section is not found in the class or interface 'c'\n"
       "t.cvx(6,11) : error c277: The predicate or property 'q/3...' that is specified in predicates "
       "from/resolve/delegate section is not found in the class or interface 'c'\n"
       "t.cvx(8,11) : error c277: The predicate or property 'r/2...' that is specified in predicates "
       "from/resolve/delegate section is not found in the class or interface 'c'\n"
       "t.cvx(9,11) : error c277: The predicate or property 'r/3...' that is specified in predicates "
       "from/resolve/delegate section is not found in the class or interface 'c'\n"
       "t.cvx(10,11) : error c277: The predicate or property 's/2' that is specified in predicates "
       "from/resolve/delegate section is not found in the class or interface 'c'\n"
       "t.cvx(11,11) : error c277: The predicate or property 's/2->' that is specified in predicates "
       "from/resolve/delegate section is not found in the class or interface 'c'\n",
       1},
      {"predicates from",
       {{"t.cvx", "interface i\n  predicates from x\n    p, q, p/2\n  predicates from x\n    q\n  properties "
                  "from x\n    q\n"
                  "  predicates from i\n    r\nend interface i\n"}},
       "",
       "t.cvx(3,5) : error c259: Resolution or delegation of the predicate or interface 'p' is overridden\n  "
       "      t.cvx(3,11) : See also\n"
       "t.cvx(5,5) : warning c228: A duplicated resolution or delegation for: 'q'\n        t.cvx(3,8) : See "
       "also\n"
       "t.cvx(8,19) : warning c213: The name 'i' in supports/predicates from/opens/inherits/resolve equals "
       "to the scope name\n",
       1},
      {"predicates from: each clash names the first entry it clashes with, in source order",
       {{"t.cvx", "interface i\n  predicates from x\n    p/2, p/1..., p/2, p, q/1, q/1->, q/1\n"
                  "  predicates from x\n    q/1->, r, p/3\nend interface i\n"}},
       "",
       "t.cvx(3,5) : warning c228: A duplicated resolution or delegation for: 'p'\n        t.cvx(3,10) : "
       "See also\n"
       "t.cvx(3,10) : warning c228: A duplicated resolution or delegation for: 'p'\n        t.cvx(3,18) : "
       "See also\n"
       "t.cvx(3,18) : error c259: Resolution or delegation of the predicate or interface 'p' is overridden\n "
       "       t.cvx(3,23) : See also\n"
       "t.cvx(3,26) : warning c228: A duplicated resolution or delegation for: 'q'\n        t.cvx(3,38) : "
       "See also\n"
       "t.cvx(5,5) : warning c228: A duplicated resolution or delegation for: 'q'\n        t.cvx(3,31) : "
       "See also\n"
       "t.cvx(5,15) : error c259: Resolution or delegation of the predicate or interface 'p' is overridden\n "
       "       t.cvx(3,23) : See also\n",
       1},
  });
}

} // namespace
} // namespace cvx::compiler::testing
