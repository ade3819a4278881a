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

class MemberProgram : public programCase {};

TEST_P(MemberProgram, GivesItsGoldenListingAndUnit) {
  const fs::path source = GetParam();
  const compilerRun run = compileInCopy(source, "/L:STAT- /DIAG:LOG");
  goldenFiles(source).check(".listing", run.listing);
  EXPECT_EQ(run.exitCode, statedExitCode(run.listing));
  const std::vector<std::string> analyses = sections(run.log, "P04: Semantic Analysis");
  ASSERT_EQ(analyses.size(), 2u);
  goldenFiles(source).check(".p04", analyses.back());
}

INSTANTIATE_TEST_SUITE_P(GeneratedMembersRun, MemberProgram, programsIn(CVX_MEMBER_PROGRAMS),
                         programCaseName);

// The implementations run's unit of a generated source (it must compile without errors).
std::string unitOf(const std::string& text) {
  const fs::path directory = fs::temp_directory_path() / ("cvxc-members-" + std::to_string(getpid()));
  fs::create_directories(directory);
  const fs::path source = directory / "generated.cvx";
  std::ofstream(source) << text;
  const compilerRun run = compileInCopy(source, "/L:STAT- /DIAG:LOG");
  fs::remove_all(directory);
  EXPECT_EQ(run.exitCode, 0) << run.listing;
  const std::vector<std::string> analyses = sections(run.log, "P04: Semantic Analysis");
  return analyses.empty() ? std::string() : analyses.back();
}

// The unit of a class whose implementation holds `count` clauses of one class fact.
std::string unitWithFactClauses(int count) {
  std::string text =
      "class many\nend class many\n\nimplement many\n  class facts\n    item : (integer).\n  clauses\n";
  for (int i = 0; i < count; ++i) text += "    item(" + std::to_string(i) + ").\n";
  return unitOf(text + "end implement many\n");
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

TEST(GeneratedMembersRun, ManyMonitorEntriesSharingGuardsGetOneControlFactPerGuard) {
  const int entries = 10000;
  std::string text = "monitor class hub\n  predicates\n";
  for (int i = 0; i < entries; ++i) text += "    e" + std::to_string(i) + " : ().\n";
  text += "end class hub\n\nimplement hub\n  class predicates\n    even : () determ.\n    odd : () determ.\n"
          "  clauses\n    even().\n    odd().\n";
  for (int i = 0; i < entries; ++i) {
    const std::string name = "e" + std::to_string(i);
    text += "    " + name + " guard " + (i % 2 == 0 ? "even" : "odd") + ".\n    " + name + "().\n";
  }
  const std::string unit = unitOf(text + "end implement hub\n");
  EXPECT_EQ(occurrences(unit, "class facts\n        _even_fact : ::handle"), 1u);
  EXPECT_EQ(occurrences(unit, "class facts\n        _odd_fact : ::handle"), 1u);
  EXPECT_EQ(clauseBody(unit, "_set_guard_events"),
            "            _set_signaled(_even_fact, toBoolean(even())),\n"
            "            _set_signaled(_odd_fact, toBoolean(odd()))");
}

// One declaration reached through a thousand supported interfaces is one member: its clause is
// linked once, not copied and not ambiguous.
TEST(GeneratedMembersRun, PredicateReachedThroughManySupportedInterfacesIsOneMember) {
  const int interfaces = 1000;
  std::string text = "interface root\n  predicates\n    p : ().\nend interface root\n\n";
  std::string supports;
  for (int i = 0; i < interfaces; ++i) {
    const std::string name = "i" + std::to_string(i);
    text += "interface " + name + " supports root\nend interface " + name + "\n\n";
    supports += (i > 0 ? ", " : "") + name;
  }
  text += "interface all supports " + supports +
          "\nend interface all\n\nclass c : all\nend class c\n\n"
          "implement c\n  clauses\n    p().\nend implement c\n";
  const std::string unit = unitOf(text);
  EXPECT_EQ(occurrences(unit, "        p() :-\n            succeed."), 1u);
}

} // namespace
} // namespace cvx::compiler::testing
#endif
