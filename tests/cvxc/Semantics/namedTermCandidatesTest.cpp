// The candidates a name in a clause keeps once phase 4 has linked it: a property read as a value
// keeps only its variant that can be read, at its first use (searched) and at every later one
// (answered from the look-ups kept while clause terms are linked), a fact variable of the
// implementation hides the homonymous property of its class at every use, and a qualified name
// keeps the members of its own qualifier, asked as a qualified name, at every use.
#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTermWalkers/eTermRewriterSupport.h"
#include "phase4SourceUnit.h"
#include "runtimeCore/packedCursor.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

// What a use records of one candidate.
using describer = std::string (*)(const declSubst* candidate);

// A property's access variant, or "other".
std::string accessVariantOf(const declSubst* candidate) {
  const auto* property = dynamic_cast<const ePropertyInfo*>(candidate->declaration->info);
  return !property ? "other " : property->isReadOnly() ? "read " : "write ";
}

// The source line of the candidate's declaration.
std::string declarationLineOf(const declSubst* candidate) {
  const auto at = runtime::unpackCursor(candidate->declaration->info->_getCursor().start);
  return "line " + std::to_string(at.line) + " ";
}

// Records, for every use of one name, what it keeps of each candidate.
class candidateRecorder final : public eTermRewriterSupport {
public:
  candidateRecorder(std::u16string_view name, describer describe) : name_(name), describe_(describe) {}
  std::vector<std::string> uses;
  const eTerm* _visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                const eSelector* selector) override {
    if (selector->name.text == name_) {
      std::string kinds;
      for (const declSubst* candidate : selector->info->declSubstList()) kinds += describe_(candidate);
      uses.push_back(kinds);
    }
    return eTermRewriterSupport::_visit_namedTerm(info, scope, selector);
  }

private:
  std::u16string_view name_;
  describer describe_;
};

// Translates and analyses the source in both runs of phase 4, in the region current at the call
// (the ownership checks of the driver's regions are off); the uses of the name afterwards, once the
// errors reported are as many as expected.
std::vector<std::string> usesAfterPhase4(std::u16string source, std::u16string_view name,
                                         describer describe = accessVariantOf, std::size_t errors = 0) {
  phase4TreeServices services;
  phase4TestSource file;
  eCompilationUnit* unit = translatedForPhase4(file, std::move(source));
  EXPECT_NE(unit, nullptr);
  if (!unit) return {};
  semanticsAnalysis::semanticAnalyser(unit, false);
  unit->actualizeImplementationsTable();
  semanticsAnalysis::semanticAnalyser(unit, true);
  EXPECT_EQ(messageMgr::_getErrorCount(), errors);
  candidateRecorder recorder(name, describe);
  unit->getClause_nd([&](eClassImplementation*, const eClause* clause) {
    recorder._visit_eTerm(clause->body);
    return true;
  });
  delete unit;
  return recorder.uses;
}

TEST(NamedTermCandidates, APropertyReadAsAValueKeepsOnlyItsReadVariantAtEveryUse) {
  const std::u16string source = u"class c\n"
                                u"  predicates\n"
                                u"    run : ().\n"
                                u"  properties\n"
                                u"    level : integer.\n"
                                u"end class c\n"
                                u"implement c\n"
                                u"  class facts\n"
                                u"    stored : integer := 0.\n"
                                u"  clauses\n"
                                u"    run() :- X = level, Y = level, Y = X.\n"
                                u"  clauses\n"
                                u"    level() = stored.\n"
                                u"    level(V) :- stored := V.\n"
                                u"end implement c\n";
  EXPECT_EQ(usesAfterPhase4(source, u"level"), (std::vector<std::string>{"read ", "read "}));
}

TEST(NamedTermCandidates, AFactVariableOfTheImplementationHidesThePropertyOfItsClassAtEveryUse) {
  const std::u16string source = u"class c\n"
                                u"  predicates\n"
                                u"    run : ().\n"
                                u"  properties\n"
                                u"    mode : integer.\n"
                                u"end class c\n"
                                u"implement c\n"
                                u"  class facts\n"
                                u"    mode : integer := 2.\n"
                                u"  clauses\n"
                                u"    run() :- X = mode, Y = mode, Y = X.\n"
                                u"end implement c\n";
  EXPECT_EQ(usesAfterPhase4(source, u"mode"), (std::vector<std::string>(4, "other ")));
}

// Qualified uses of one name, asked in turn from clauses of one implementation: each keeps what
// its own qualifier's search finds, though an earlier use asked the same name elsewhere.
TEST(NamedTermCandidates, AQualifiedNameKeepsWhatItsOwnQualifierFindsAtEveryUse) {
  const std::u16string classes = u"class alpha\n"
                                 u"  predicates\n"
                                 u"    show : (integer) -> integer.\n" // line 3
                                 u"end class alpha\n"
                                 u"implement alpha\n"
                                 u"  clauses\n"
                                 u"    show(X) = X.\n"
                                 u"end implement alpha\n"
                                 u"class beta\n"
                                 u"  predicates\n"
                                 u"    show : (integer) -> integer.\n" // line 11
                                 u"end class beta\n"
                                 u"implement beta\n"
                                 u"  clauses\n"
                                 u"    show(X) = X + 1.\n"
                                 u"end implement beta\n"
                                 u"class c\n"
                                 u"  predicates\n"
                                 u"    run : ().\n"
                                 u"end class c\n";
  const struct {
    const char* what;
    std::u16string implementation;
    std::vector<std::string> uses;
    std::size_t errors;
  } rows[] = {
      {"two qualifiers of one member name",
       u"implement c\n"
       u"  clauses\n"
       u"    run() :- A = alpha::show(1), B = beta::show(A), C = alpha::show(B), _ = beta::show(C).\n"
       u"end implement c\n",
       {"line 3 ", "line 11 ", "line 3 ", "line 11 "},
       0},
      {"the current scope asked plainly, then as the qualifier",
       u"implement c\n"
       u"  open alpha\n"
       u"  clauses\n"
       u"    run() :- A = show(1), _ = c::show(A).\n"
       u"end implement c\n",
       {"line 3 ", ""},
       1},
      {"an object member of a class that the implementation of an object member does not inherit",
       u"interface shower\n"
       u"  predicates\n"
       u"    show : (integer) -> integer.\n"
       u"end interface shower\n"
       u"class showing : shower\n"
       u"  constructors\n"
       u"    new : ().\n"
       u"end class showing\n"
       u"implement showing\n"
       u"  clauses\n"
       u"    new().\n"
       u"    show(X) = X.\n"
       u"end implement showing\n"
       u"interface runner\n"
       u"  predicates\n"
       u"    go : ().\n"
       u"end interface runner\n"
       u"class running : runner\n"
       u"  constructors\n"
       u"    new : ().\n"
       u"end class running\n"
       u"implement running\n"
       u"  clauses\n"
       u"    new().\n"
       u"    go() :- A = showing::show(1), _ = showing::show(A).\n"
       u"end implement running\n"
       u"implement c\n"
       u"  clauses\n"
       u"    run().\n"
       u"end implement c\n",
       {"", ""},
       2},
  };
  for (const auto& row : rows)
    EXPECT_EQ(usesAfterPhase4(classes + row.implementation, u"show", declarationLineOf, row.errors), row.uses)
        << row.what;
}

} // namespace
} // namespace cvx::compiler::eTree::testing
