// How phases 1-3 and the diagnostic log grow with inputs that once took time or log text in
// proportion to the square of their size: conditional blocks that cannot be decided before blocks
// that can, erroneous clause families marked while rewriting, many scopes or entries of one kind,
// and nested chains printed into the log. Each row prints the processor time (and the log's
// characters) per block, entry or source byte, and its ratio to the first size's: flat (1.0) when
// the work grows linearly. Pass a row name ("conditions", "families", "scopes", "log") to run
// only that group.
// Not a test: it reports, it does not judge.
#include "benchCompilerInputs.h"
#include "cvxc/PrettyPrint/unitPrint.h"
#include "cvxc/PrettyPrint/yTreePP.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTreeParse.h"
#include "freshRun.h"
#include "processorTime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace cvx;
using namespace cvx::compiler;

using bench::processorSeconds;

// The runs below read messageMgr's error count as an absolute number, with no baseline taken
// beforehand, so they rely on the reset here to keep one run's errors out of the next row.
void startFreshRun() {
  bench::startFreshRun();
  messageMgr::reset();
}

// Copies each char into one char16_t without decoding anything, so it suits ASCII text only, which
// is all the generators below produce.
std::u16string wide(const std::string& text) {
  return {text.begin(), text.end()};
}

// Joins n copies of the pattern, with each '#' in it replaced by the copy's index counted from 0.
// The separator goes between copies and not after the last one: numbered("p#", 3, ", ") gives "p0,
// p1, p2", and n = 0 gives an empty string.
std::string numbered(const std::string& pattern, int n, const char* separator = "") {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += separator;
    for (char c : pattern) {
      if (c == '#')
        out += std::to_string(i);
      else
        out += c;
    }
  }
  return out;
}

// The figures of one run. logCharacters is filled by logOf alone and stays 0 for plain
// translations.
struct measured {
  double seconds = 0;
  std::size_t logCharacters = 0;
  std::size_t sourceBytes = 0;
  std::uint32_t errors = 0;
};

// Phases 1-3 on the source, the condition passes included; `after` runs on the unit and is timed
// with the rest.
measured translateOnce(const std::string& source,
                       const std::function<void(eTree::eCompilationUnit&)>& after) {
  // Each run starts from empty regions and a zeroed message state, so repeated runs of one source
  // do the same work. The reset stays outside the clock.
  startFreshRun();
  measured m;
  m.sourceBytes = source.size();
  bench::benchSourceFile file;
  compilerOptions options;
  // Building the source text is not timed, but its conversion by wide() is, as it happens inside
  // the parse call.
  const double start = processorSeconds();
  const yTree::ySyntaxTree* tree = yTree::_parseSourceText(&file, wide(source));
  // A failed parse leaves the unit null; the run then still returns its time and error count, and
  // `after` is not called.
  eTree::eCompilationUnit* unit = tree ? y2eTranslator::_y2e_CreateAndTranslate(tree, options) : nullptr;
  if (unit) {
    // One call is one step, so it is repeated until it returns false. The loop stands inside the
    // timed interval because the cost of these repeated passes is what the conditions group
    // measures.
    while (conditionalBlocksStorage::y2eTranslateOneBlock_det(unit)) {
    }
    if (after) after(*unit);
  }
  m.seconds = processorSeconds() - start;
  // Read before the closing startFreshRun, which resets the message state. The clock has already
  // stopped, so freeing the unit and the regions is not part of the figure.
  m.errors = messageMgr::_getErrorCount();
  delete unit;
  startFreshRun();
  return m;
}

// The best of `runs` translations by processor time.
measured translate(const std::string& source, const std::function<void(eTree::eCompilationUnit&)>& after = {},
                   int runs = 3) {
  // The first run happens whatever `runs` says. The whole record of the fastest run is kept, so
  // its error count and its time belong together. `after` is called in every run that yields a
  // unit, not just in the one returned.
  measured best = translateOnce(source, after);
  for (int run = 1; run < runs; ++run) {
    const measured m = translateOnce(source, after);
    if (m.seconds < best.seconds) best = m;
  }
  return best;
}

// The log of the source: the syntax tree, then the unit, then the unit with its types.
measured logOf(const std::string& source) {
  // Unlike translateOnce, this does not run the conditional block passes, and its clock covers the
  // printing as well as the parse and the translation.
  startFreshRun();
  measured m;
  m.sourceBytes = source.size();
  bench::benchSourceFile file;
  compilerOptions options;
  // One counter receives all three prints, so logCharacters is their sum. The output only counts,
  // which keeps the cost of writing to a file or terminal out of the time.
  bench::countingOutput out;
  const double start = processorSeconds();
  const yTree::ySyntaxTree* tree = yTree::_parseSourceText(&file, wide(source));
  if (tree) {
    PrettyPrint::yTreePP(out).pp_ySyntaxTree(tree);
    if (eTree::eCompilationUnit* unit = y2eTranslator::_y2e_CreateAndTranslate(tree, options)) {
      // Moves the implementations into the unit before it is printed; the chains being measured
      // sit in an implementation, so they have to be there for the dump to contain them.
      unit->actualizeImplementationsTable();
      PrettyPrint::printUnit(*unit, UnitPrint::full, out);
      PrettyPrint::printUnit(*unit, UnitPrint::withTypes, out);
      // The unit is freed before the clock stops, so here its destruction is part of the measured
      // time.
      delete unit;
    }
  }
  m.seconds = processorSeconds() - start;
  m.logCharacters = out.characters;
  m.errors = messageMgr::_getErrorCount();
  startFreshRun();
  return m;
}

// perUnit is in seconds and is printed in microseconds. firstPerUnit must not be zero; callers
// pass the first size's own value on the first row, which therefore shows 1.00.
void printRow(const char* what, int n, const measured& m, double perUnit, double firstPerUnit,
              const char* unit) {
  std::printf("  %-34s %7d: %8.3f s, %8.2f us per %s (%.2f of the first size's)%s\n", what, n, m.seconds,
              1e6 * perUnit, unit, perUnit / firstPerUnit, m.errors ? " (with errors)" : "");
}

// --- Conditions ------------------------------------------------------------------------------------

void conditions() {
  std::printf("conditional blocks: n undecidable before n decidable\n");
  double first = 0, firstSeconds = 0;
  for (int n : {1000, 4000, 16000}) {
    const std::string source = numbered("#if u#::k = 1 #then #error \"u\" #endif\n", n) +
                               numbered("#if # = # #then class d# end class d# #endif\n", n);
    const measured m = translate(source);
    const double per = m.seconds / (2 * n);
    if (first == 0) first = per, firstSeconds = m.seconds;
    printRow("blocks", 2 * n, m, per, first, "block");
    // Compares total times, not times per block: at n = 16000 linear growth gives about 16, while
    // quadratic growth would give about 256.
    std::printf("  %-34s %7d: %.1f times the time of 1,000 before 1,000 (linear: %d)\n", "", 2 * n,
                m.seconds / firstSeconds, n / 1000);
  }
}

// --- Erroneous families ----------------------------------------------------------------------------

void families() {
  // All the p#(1) clauses come before all the p#(2) clauses, so the two clauses of a family are
  // separated by n - 1 others: with n = 1000, 999 clauses stand between p0(1) and p0(2).
  std::printf("rewriteClauseFamily: n families, each of two apart, every rewrite reports an error\n");
  double first = 0, firstSeconds = 0;
  for (int n : {1000, 10000}) {
    const std::string source = "class c\nend class c\nimplement c\nclauses\n" + numbered("  p#(1).\n", n) +
                               numbered("  p#(2).\n", n) + "end implement c\n";
    // Set from inside the callback, which translate runs three times, so it ends as the best
    // rewriting time by itself. That may come from another run than the one translate returns.
    double rewriting = 1e100;
    const measured m = translate(source, [&](eTree::eCompilationUnit& unit) {
      unit.actualizeImplementationsTable();
      const double start = processorSeconds();
      // The callback hands the family back unchanged, so what is timed is the walk over the
      // families, the reporting and the handling of the reported errors, not a real rewrite.
      unit.rewriteClauseFamily(
          [](void*, eTree::eClauseFamily family) {
            messageMgr::errorAndContinue(family[0]->info->_getCursor(), message::internalerror(u"bench"));
            return family;
          },
          nullptr);
      rewriting = std::min(rewriting, processorSeconds() - start);
    });
    // m.seconds covers the parse and translation too, so the row is printed from a copy that holds
    // the rewriting time alone.
    measured r = m;
    r.seconds = rewriting;
    const double per = rewriting / n;
    if (first == 0) first = per, firstSeconds = rewriting;
    printRow("marking", n, r, per, first, "family");
    std::printf("  %-34s %7d: %.1f times the time of 1,000 (linear: %d)\n", "", n, rewriting / firstSeconds,
                n / 1000);
  }
}

// --- Many scopes -----------------------------------------------------------------------------------

struct scopeKind {
  const char* name;
  // Builds the complete program text for a given n. logs() uses the same type, with n as the
  // length of the chain.
  std::function<std::string(int)> source;
};

void scopes() {
  const std::vector<scopeKind> kinds = {
      {"classes", [](int n) { return numbered("class c#\nend class c#\n", n); }},
      {"interfaces", [](int n) { return numbered("interface i#\nend interface i#\n", n); }},
      {"implementations",
       [](int n) { return numbered("class c#\nend class c#\nimplement c#\nend implement c#\n", n); }},
      {"facts - name sections",
       [](int n) {
         // Each copy opens a new named section holding a single fact, so the number of sections
         // grows, not the size of one section.
         return "class c\nend class c\nimplement c\n" + numbered("facts - db#\n  f# : (integer).\n", n) +
                "end implement c\n";
       }},
      {"namespaces", [](int n) { return numbered("namespace n#\n", n); }},
      {"resolve entries",
       [](int n) {
         return "class c\nend class c\nimplement c\nresolve\n" + numbered("  p#/1 externally", n, ",\n") +
                "\nend implement c\n";
       }},
      {"open entries",
       [](int n) { return "class c\n  open " + numbered("o#", n, ", ") + "\nend class c\n"; }},
      {"supports entries",
       [](int n) { return "interface i supports " + numbered("s#", n, ", ") + "\nend interface i\n"; }},
      {"#export entries", [](int n) { return "#export " + numbered("e#", n, ", ") + "\n"; }},
      {"predicates from entries",
       [](int n) {
         return "interface i\n  predicates from x\n    " + numbered("p#", n, ", ") + "\nend interface i\n";
       }},
      {"predicates from arities of one name",
       [](int n) {
         // The index is the arity here, giving p/0, p/1, p/2 and so on: one name shared by all the
         // entries, where the kind above has a different name for each.
         return "interface i\n  predicates from x\n    " + numbered("p/#", n, ", ") + "\nend interface i\n";
       }},
  };
  std::printf("many scopes or entries of one kind: phases 1-3\n");
  for (const scopeKind& kind : kinds) {
    double first = 0;
    for (int n : {25000, 50000, 100000}) {
      // A single run without a callback, so these rows are noisier than those of the groups that
      // keep the best of three.
      const measured m = translate(kind.source(n), {}, 1);
      const double per = m.seconds / n;
      // `first` starts again at 0 for each kind, so ratios compare sizes of the same kind and
      // never one kind with another.
      if (first == 0) first = per;
      printRow(kind.name, n, m, per, first, "entry");
    }
  }
}

// --- The log of nested chains ------------------------------------------------------------------------

void logs(const std::vector<int>& sizes, int runs) {
  const std::vector<scopeKind> chains = {
      {"alternatives a(); a(); ...",
       [](int n) {
         return "implement c\nclauses\n  p() :- " + numbered("a()", n, "; ") + ".\nend implement c\n";
       }},
      {"nested if ... then",
       [](int n) {
         std::string body;
         // For n = 2 the body is "if a() then if a() then b() end if end if", so the depth of
         // nesting equals n.
         for (int i = 0; i < n; ++i) body += "if a() then ";
         body += "b()";
         for (int i = 0; i < n; ++i) body += " end if";
         return "implement c\nclauses\n  p() :- " + body + ".\nend implement c\n";
       }},
      {"sum 1 + 1 + ...",
       [](int n) {
         return "implement c\nclauses\n  p() = " + numbered("1", n, " + ") + ".\nend implement c\n";
       }},
  };
  std::printf("the log (syntax tree, unit, unit with types) of nested chains\n");
  for (const scopeKind& chain : chains) {
    double first = 0, firstCharacters = 0;
    for (int n : sizes) {
      measured m = logOf(chain.source(n));
      for (int run = 1; run < runs; ++run) {
        const measured again = logOf(chain.source(n));
        if (again.seconds < m.seconds) m = again;
      }
      // Dividing by source bytes instead of n makes the chains comparable, since a link takes a
      // different number of bytes in each.
      const double per = m.seconds / double(m.sourceBytes);
      // Log text that grows with the square of the depth, such as indentation repeated on every
      // nested line, shows up in this ratio even when the time is too noisy to tell.
      const double characters = double(m.logCharacters) / double(m.sourceBytes);
      if (first == 0) first = per, firstCharacters = characters;
      std::printf("  %-34s %7d: %8.3f s, %8.3f us and %7.1f log characters per source byte (%.2f and %.2f "
                  "of the first size's)\n",
                  chain.name, n, m.seconds, 1e6 * per, characters, per / first, characters / firstCharacters);
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  // Has to outlive every group, because the services are in force only while this object exists.
  const cvx::bench::benchTreeServices treeServices;
  // A name that matches no group runs nothing, and the program still returns 0.
  const std::string only = argc > 1 ? argv[1] : "";
  // After "log", chain lengths of one's own (the best of three runs each), to tell growth that
  // comes from the work from growth that comes from memory caches at the larger sizes.
  std::vector<int> logSizes;
  for (int i = 2; i < argc; ++i) logSizes.push_back(std::atoi(argv[i]));
  const bool ownSizes = !logSizes.empty();
  if (!ownSizes) logSizes = {1000, 4000, 16000};
  const auto wanted = [&](const char* group) { return only.empty() || only == group; };
  if (wanted("conditions")) conditions();
  if (wanted("families")) families();
  if (wanted("scopes")) scopes();
  // The default sizes get one run each.
  if (wanted("log")) logs(logSizes, ownSizes ? 3 : 1);
  std::fflush(stdout);
  return 0;
}
