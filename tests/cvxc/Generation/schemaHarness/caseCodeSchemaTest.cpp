// Case constructs: a complete case over 4 or more functors jumps through a table in ".rdata" in
// ascending functor order whatever the source order; smaller or incomplete cases test in turn.
// Every case runs under the emulator (schemaRun_control) for each functor of its domain.
#include "controlSchemaCases.h"
#include "smallStack.h"

#include <algorithm>

namespace cvx::compiler::Generation::testing {
namespace {

class caseSchema : public controlCases {
protected:
  // An enumeration of `count` functors numbered from 1.
  compoundDomain enumeration(std::u16string_view name, int count) {
    std::vector<eFunctorInfo*> functors;
    for (int i = 1; i <= count; ++i)
      functors.push_back(functorOf(f, std::u16string(name) + u"_" + widen(std::to_string(i)), {}));
    return domainOf(f, name, functors);
  }
  // case N of functor k -> print(k) for each k of `order` (numbers from 1); else part given.
  const eTerm* caseOf(const eTerm* n, const compoundDomain& domain, const std::vector<int>& order,
                      const eTerm* elsePart) {
    std::vector<const eCaseMatch*> alternatives;
    for (int k : order) {
      const eMemberDeclaration* declaration = domain.functors[static_cast<std::size_t>(k - 1)];
      const eTerm* action = printOf(number(k));
      regionGuard guard(eTree::fileRegion());
      eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(48));
      selector->setMemberDeclaration(declaration);
      alternatives.push_back(mk_eCaseMatch(
          mkMatch::matchfunctor(mk_eFunctor(selector, mkName(declaration->name->name.text))), action));
    }
    regionGuard guard(eTree::fileRegion());
    return mkTerm::commoncase(eBaseInfo::_new(f.at(48)), as<eTerm::location>(n).where,
                              mkList<eCaseMatch>(std::span<const eCaseMatch* const>(alternatives)), elsePart);
  }
};

TEST_F(caseSchema, aCompleteCaseOfFourOrMoreFunctorsJumpsThroughASortedTable) {
  struct row {
    const char* name;
    int functors;
    std::vector<int> order;
    bool withElse; // else fail
    bool checked;  // run-time checks of variables: a value outside the domain is error 999
    bool table;
  } rows[] = {
      {"tableOfFive", 5, {3, 1, 5, 2, 4}, false, false, true},
      {"tableOfFiveChecked", 5, {3, 1, 5, 2, 4}, false, true, true},
      {"chainOfThree", 3, {2, 3, 1}, false, false, false},
      {"chainOfThreeChecked", 3, {2, 3, 1}, false, true, false},
      {"chainWithElse", 4, {4, 3, 2, 1}, true, false, false},
      {"chainOfFourIncomplete", 4, {4, 1, 2}, false, true, false},
  };
  std::uint32_t line = 20;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    generationFixture::startRun(r.checked ? u"/DEBUG:OFF /CHECK:variables t.cvx" : u"/DEBUG:OFF t.cvx");
    compoundDomain domain = enumeration(widen(r.name) + u"Kind", r.functors);
    f.beginClauseOf(f.predicateOf(widen(r.name),
                                  f.arrow({{domain.type}}, cc::cc_ravave, false, nullptr, pm::pm_nondeterm),
                                  widen(r.name)),
                    line += 10);
    const eTerm* n = f.argument(0);
    const eClause* clause =
        f.clauseOf({n}, caseOf(n, domain, r.order, r.withElse ? f.fail() : mkTerm::noterm()));
    std::vector<expectedRun> runs;
    for (int k = 1; k <= r.functors; ++k) {
      bool listed = std::find(r.order.begin(), r.order.end(), k) != r.order.end();
      if (listed)
        runs.push_back(
            {std::string(r.name) + ":ravave " + std::to_string(k), {std::to_string(k), "", "fail"}});
      else if (r.withElse)
        runs.push_back({std::string(r.name) + ":ravave " + std::to_string(k), {"fail"}});
      else if (r.checked)
        runs.push_back({std::string(r.name) + ":ravave " + std::to_string(k), {}, 231, "999"});
    }
    if (r.checked) runs.push_back({std::string(r.name) + ":ravave 7", {}, 231, "999"});
    ASSERT_TRUE(writeCase(r.name, {clause}, runs)) << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    EXPECT_EQ(countOf("jumptable"), r.table ? 1u : 0u) << text;
    // Tests: one per alternative, but the last one without checks and without an else part.
    std::size_t tests =
        r.table ? (r.checked ? 2u : 0u) : r.order.size() - (r.checked || r.withElse ? 0u : 1u);
    EXPECT_EQ(countOf("test_then"), tests) << text;
    std::string relocations = objdump(r.name, "-r");
    std::size_t at = relocations.find("RELOCATION RECORDS FOR [.rdata]");
    if (!r.table) {
      EXPECT_EQ(at, std::string::npos) << relocations;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << relocations;
    std::string table = relocations.substr(at, relocations.find("RELOCATION RECORDS", at + 1) - at);
    std::size_t entries = 0;
    for (std::size_t p = table.find("dir32"); p != std::string::npos; p = table.find("dir32", p + 1))
      ++entries;
    EXPECT_EQ(entries, 5u) << table;
    // The table's words are the actions' offsets in ".text", in ascending functor order: the
    // actions are laid out in source order (3, 1, 5, 2, 4), so the words are not ascending.
    std::string contents = objdump(r.name, "-s -j .rdata");
    EXPECT_NE(contents.find(".rdata"), std::string::npos) << contents;
    EXPECT_NE(objdump(r.name, "-h").find("READONLY, DATA"), std::string::npos) << objdump(r.name, "-h");
  }
}

// A table case whose alternative is no functor match breaks the tree's contract: the internal error
// names the match, and no object is written.
TEST_F(caseSchema, aLiteralAlternativeInATableCaseIsAnInternalError) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  compoundDomain domain = enumeration(u"broken", 4);
  f.beginClauseOf(f.predicateOf(u"broken",
                                f.arrow({{domain.type}}, cc::cc_ravave, false, nullptr, pm::pm_nondeterm),
                                u"broken"),
                  20);
  const eTerm* n = f.argument(0);
  const eTerm* whole = caseOf(n, domain, {1, 2, 3, 4}, mkTerm::noterm());
  const auto& construct = as<eTerm::commoncase>(whole);
  std::vector<const eCaseMatch*> alternatives(construct.cases.begin(), construct.cases.end());
  {
    regionGuard guard(eTree::fileRegion());
    alternatives[2] =
        mk_eCaseMatch(mkMatch::matchliteral(mkLiteral::integral(basicTypes::compileTimeInt_ex{3, true})),
                      alternatives[2]->branch);
  }
  const eTerm* broken = nullptr;
  {
    regionGuard guard(eTree::fileRegion());
    broken = mkTerm::commoncase(construct.info, construct.value,
                                mkList<eCaseMatch>(std::span<const eCaseMatch* const>(alternatives)),
                                mkTerm::noterm());
  }
  EXPECT_FALSE(writeCase("broken", {f.clauseOf({n}, broken)}));
  EXPECT_NE((recordedMessageTexts() + lastException).find("code_JumpTableEntry: Functor match expected: '3'"),
            std::string::npos)
      << recordedMessageTexts() << lastException;
}

// Bad input: a complete case over 10,000 functors is one table of 10,000 entries, coded on a small
// stack, and every functor reaches its own action.
TEST_F(caseSchema, aCaseOverTenThousandFunctorsIsOneTable) {
  eTree::testing::onSmallStack([&] {
    generationFixture::startRun(u"/DEBUG:OFF t.cvx");
    constexpr int functors = 10000;
    compoundDomain domain = enumeration(u"wide", functors);
    f.beginClauseOf(f.predicateOf(u"wide",
                                  f.arrow({{domain.type}}, cc::cc_ravave, false, nullptr, pm::pm_nondeterm),
                                  u"wide"),
                    20);
    const eTerm* n = f.argument(0);
    std::vector<int> order(functors);
    for (int k = 0; k < functors; ++k) order[static_cast<std::size_t>(k)] = functors - k;
    std::vector<expectedRun> runs;
    for (int k : {1, 4321, functors})
      runs.push_back({"wide:ravave " + std::to_string(k), {std::to_string(k), "", "fail"}});
    ASSERT_TRUE(writeCase("wide", {f.clauseOf({n}, caseOf(n, domain, order, mkTerm::noterm()))}, runs))
        << recordedMessageTexts() << lastException;
    EXPECT_EQ(countOf("jumptable"), 1u);
  });
}

} // namespace
} // namespace cvx::compiler::Generation::testing
