// The members phase 4 generates, through the built compiler: each source of
// tests/programs/semantics/members gives its golden listing (NAME.listing) and the unit of the
// implementations run as the log after phase 4 prints it (NAME.p04). Generated sources check the
// spreading of large fact initialisations over assistant predicates. CVX_UPDATE_GOLDEN=1
// rewrites the goldens; review the difference before committing it.
#ifdef CVXC_PROGRAM
#include "goldenRun.h"

#include <fstream>
#include <regex>

namespace cvx::compiler::testing {
namespace {

TEST(GeneratedMembersRun, EachProgramGivesItsGoldenListingAndUnit) {
  const std::vector<fs::path> sources = sourcesIn(CVX_MEMBER_PROGRAMS);
  ASSERT_FALSE(sources.empty());
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.filename().string());
    const compilerRun run = compileInCopy(source, "/L:STAT- /DIAG:LOG");
    goldenFiles(source).check(".listing", run.listing);
    EXPECT_EQ(run.exitCode, statedExitCode(run.listing));
    const std::vector<std::string> analyses = sections(run.log, "P04: Semantic Analysis");
    ASSERT_EQ(analyses.size(), 2u);
    goldenFiles(source).check(".p04", analyses.back());
  }
}

// The implementations run's unit of a class whose implementation holds `count` clauses of one
// class fact.
std::string unitWithFactClauses(int count) {
  const fs::path directory = fs::temp_directory_path() / ("cvxc-facts-" + std::to_string(getpid()));
  fs::create_directories(directory);
  const fs::path source = directory / "many.cvx";
  {
    std::ofstream out(source);
    out << "class many\nend class many\n\nimplement many\n  class facts\n    item : (integer).\n  clauses\n";
    for (int i = 0; i < count; ++i) out << "    item(" << i << ").\n";
    out << "end implement many\n";
  }
  const compilerRun run = compileInCopy(source, "/L:STAT- /DIAG:LOG");
  fs::remove_all(directory);
  EXPECT_EQ(run.exitCode, 0) << run.listing;
  const std::vector<std::string> analyses = sections(run.log, "P04: Semantic Analysis");
  return analyses.empty() ? std::string() : analyses.back();
}

// The body of the one clause of the named predicate, as printed.
std::string clauseBody(const std::string& unit, const std::string& name) {
  const std::string head = "        " + name + "() :-\n";
  const std::size_t at = unit.find(head);
  if (at == std::string::npos) return {};
  const std::size_t end = unit.find(".\n", at);
  return unit.substr(at + head.size(), end - at - head.size());
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(GeneratedMembersRun, FactInitialisationIsSpreadOverAssistantsOf128Operations) {
  struct {
    int clauses;
    std::vector<std::size_t> assistantOperations; // empty: the initialiser holds them itself
  } rows[] = {{128, {}}, {129, {128, 1}}, {300, {128, 128, 44}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.clauses);
    const std::string unit = unitWithFactClauses(row.clauses);
    const std::string initializer = clauseBody(unit, "_class_facts_initializer");
    if (row.assistantOperations.empty()) {
      EXPECT_EQ(occurrences(initializer, "assertionZ(item("), 128u);
      EXPECT_EQ(unit.find("_class_facts_initializer$_"), std::string::npos);
      continue;
    }
    std::string calls;
    for (std::size_t n = 1; n <= row.assistantOperations.size(); ++n) {
      const std::string assistant = "_class_facts_initializer$_" + std::to_string(n);
      calls += (n > 1 ? ",\n" : "") + std::string("            ") + assistant + "()";
      EXPECT_EQ(occurrences(clauseBody(unit, assistant), "assertionZ(item("), row.assistantOperations[n - 1]);
    }
    EXPECT_EQ(initializer, calls);
    // The first operation stays first, the last stays last.
    EXPECT_NE(clauseBody(unit, "_class_facts_initializer$_1").find("item(0)"), std::string::npos);
  }
}

} // namespace
} // namespace cvx::compiler::testing
#endif
