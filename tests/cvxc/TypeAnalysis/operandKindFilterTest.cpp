// The candidate filter by instance type read from the tables of operand kinds must keep exactly
// what unifying each candidate's type with the expected one keeps: uses of an arithmetic operator
// and of a comparison (with its generic row) under expected places of every kind, each filtered
// twice (the second time from the kept answers) and compared with the filter candidate by
// candidate.
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eClauseRegions.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "typeAnalysisTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

namespace tc = typeConstraint;
using M = eTypeMetaVariableInfo::literalSubtype;
using BK = eTypeMetaVariableInfo::boundKind;
using bound = eTypeMetaVariableInfo::bound;

class operandKindFilterTest : public typeAnalysisTest {
protected:
  // A candidate whose type is its declaration's own.
  const memberAndTypeInstance* declared(const eTypeExpression* type) {
    ePredicateInfo* info = ePredicateInfo::_new(w().fx.at(20), 2, u"op", &w().fx.scope(), type);
    const eMemberDeclaration* d = mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(u"op")),
                                                                 eMemberKind::classmember, mkTerm::noterm());
    return mk_memberAndTypeInstance(d, type, {}, typeSubstitution::null());
  }
  // The rows of an arithmetic operator: each integral family's six, then the two real ones.
  tc::candidateList arithmetic() {
    tc::candidateList rows;
    for (auto [s, u] : {std::pair{u"integer", u"unsigned"},
                        {u"integer64", u"unsigned64"},
                        {u"integerNative", u"unsignedNative"}}) {
      const eTypeExpression *S = t(s), *U = t(u);
      for (auto [l, r, x] : {std::tuple{S, S, S}, {U, U, U}, {U, S, S}, {S, U, S}, {U, S, U}, {S, U, U}})
        rows.push_back(declared(procedure({l, r}, x)));
    }
    for (const char16_t* real : {u"real", u"real32"})
      rows.push_back(declared(procedure({t(real), t(real)}, t(real))));
    return rows;
  }
  // The rows of a comparison: one per type, then the generic one as instantiated for one use.
  tc::candidateList comparison() {
    const eTypeExpression* none = mkTypeExpression::notypeexpression();
    tc::candidateList rows;
    for (const char16_t* type :
         {u"integer", u"unsigned", u"integer64", u"real", u"char", u"string", u"symbol"})
      rows.push_back(declared(procedure({t(type), t(type)}, none)));
    const eTypeExpression* a = meta(u"A");
    rows.push_back(mk_memberAndTypeInstance(rows.front()->declaration, procedure({a, a}, none), {},
                                            typeSubstitution::null()));
    return rows;
  }
  const eTypeExpression* bounded(std::vector<bound> bounds) {
    const eTypeExpression* v = meta(u"A");
    std::vector<const bound*> lower, upper;
    for (const bound& b : bounds)
      (b.kind == BK::lower ? lower : upper).push_back(fileRegion().make<bound>(b));
    eUndoSource kept;
    info(v)->setBounds(kept, mkList<bound>(std::span<const bound* const>(lower)),
                       mkList<bound>(std::span<const bound* const>(upper)));
    return v;
  }
  bound lower(std::u16string_view type, M mark = M::normal) { return {mark, BK::lower, t(type), cursor{}}; }
  bound upper(std::u16string_view type, M mark = M::normal) { return {mark, BK::upper, t(type), cursor{}}; }

  // The filter candidate by candidate, as unification decides it.
  static tc::candidateList oneByOne(const eTypeExpression* expected, const tc::candidateList& candidates) {
    tc::candidateList kept;
    for (const memberAndTypeInstance* c : candidates)
      if (tc::isPossibleInstanceType(c->type, expected)) kept.push_back(c);
    if (kept.empty()) kept.push_back(candidates.front());
    return kept;
  }
  static std::string indices(const tc::candidateList& kept, const tc::candidateList& all) {
    std::string out;
    for (const memberAndTypeInstance* c : kept)
      out += " " + std::to_string(std::find(all.begin(), all.end(), c) - all.begin());
    return out;
  }
};

TEST_F(operandKindFilterTest, keepsWhatUnificationKeepsForEveryKindOfPlace) {
  using place = std::function<const eTypeExpression*()>;
  const place open = [&] { return meta(u"A"); };
  const place none = [&] { return mkTypeExpression::notypeexpression(); };
  struct kind {
    const char* name;
    place make;
    bool tabled; // the tables answer for it; otherwise the unification does
  };
  const std::vector<kind> kinds = {
      {"open", open, true},
      {"above integer", [&] { return bounded({lower(u"integer")}); }, true},
      {"above a literal", [&] { return bounded({lower(u"$integerUnsignedLiteral", M::literal)}); }, true},
      {"above unsigned64", [&] { return bounded({lower(u"unsigned64")}); }, true},
      {"below unsigned", [&] { return bounded({upper(u"unsigned")}); }, true},
      {"between small and integer",
       [&] {
         return bounded({lower(u"small"), upper(u"integer")});
       },
       true},
      {"above integer and real",
       [&] {
         return bounded({lower(u"integer"), lower(u"real")});
       },
       true},
      {"above a boxed integer",
       [&] {
         return bounded({{M::normal, BK::lower, box(t(u"integer")), cursor{}}});
       },
       true},
      {"above four types",
       [&] {
         return bounded({lower(u"small"), lower(u"int8"), upper(u"integer"), upper(u"integer64")});
       },
       true},
      {"integer", [&] { return t(u"integer"); }, true},
      {"real32", [&] { return t(u"real32"); }, true},
      {"a boxed unsigned", [&] { return box(t(u"unsigned")); }, true},
      {"a synonym of integer", [&] { return t(u"myInt"); }, true},
      {"bound to integer64",
       [&] {
         const eTypeExpression* v = meta(u"A");
         eUndoSource kept;
         info(v)->trySetType(kept, t(u"integer64"));
         return v;
       },
       true},
      {"no type", none, true},
      {"with a fact test",
       [&] {
         const eTypeExpression* v = meta(u"A");
         eTypeMetaVariableInfo::test fact{};
         fact.kind = eTypeMetaVariableInfo::test::Kind::facttype;
         info(v)->addTest(fact);
         return v;
       },
       false},
      {"a generic application", [&] { return w().application(u"point", {t(u"integer")}); }, false},
  };
  const tc::operandKindScope keeping;
  const tc::candidateList operators[] = {arithmetic(), comparison()};
  for (const tc::candidateList& candidates : operators)
    for (const kind& left : kinds)
      for (const kind& right : kinds)
        for (const place& result : {open, none, kinds[9].make, kinds[1].make}) {
          const eTypeExpression* expected = procedure({left.make(), right.make()}, result());
          const std::string use = std::string(left.name) + ", " + right.name;
          const tc::candidateList reference = oneByOne(expected, candidates);
          for (int time = 0; time < 2; ++time) {
            tc::candidateList tabled = candidates;
            EXPECT_EQ(tc::keepPossibleInstances_byOperandKinds(expected, tabled), left.tabled && right.tabled)
                << use;
            EXPECT_EQ(indices(tc::_removeImpossibleInstances_keepOne(expected, candidates), candidates),
                      indices(reference, candidates))
                << use << " (time " << time << ")";
          }
        }
}

// A list given with its origin (a numbered candidate list, less the items the flow filter dropped)
// has its answer kept by the origin and the expected places: a use with other places, or with
// other items of the same list, must get its own answer.
TEST_F(operandKindFilterTest, anAnswerFoundByTheListsOriginServesOnlyTheSameItemsAndPlaces) {
  const tc::candidateList all = arithmetic();
  const std::uint64_t everyItem = (std::uint64_t{1} << all.size()) - 1;
  const std::uint64_t lastTwo = std::uint64_t{3} << (all.size() - 2);
  const tc::candidateList reals(all.end() - 2, all.end());
  const eTypeExpression* integer = t(u"integer");
  const eTypeExpression* real = t(u"real");
  struct row {
    const char* name;
    const eTypeExpression* expected;
    std::uint64_t kept;
  };
  const row rows[] = {
      {"every item, integer places", procedure({integer, integer}, integer), everyItem},
      {"every item, real places", procedure({real, real}, real), everyItem},
      {"the two real items, integer places", procedure({integer, integer}, integer), lastTwo},
      {"the two real items, real places", procedure({real, real}, real), lastTwo},
  };
  const tc::operandKindScope keeping;
  for (int time = 0; time < 2; ++time)
    for (const row& r : rows) {
      const tc::candidateList candidates = r.kept == everyItem ? all : reals;
      tc::candidateList tabled = candidates;
      ASSERT_TRUE(tc::keepPossibleInstances_byOperandKinds(r.expected, tabled, {7, r.kept})) << r.name;
      tc::candidateList reference = oneByOne(r.expected, candidates);
      if (reference.size() == 1 && !tc::isPossibleInstanceType(reference[0]->type, r.expected))
        reference.clear();
      EXPECT_EQ(indices(tabled, all), indices(reference, all)) << r.name << " (time " << time << ")";
    }
}

TEST_F(operandKindFilterTest, aNarrowedOriginNamesTheItemsOfTheNumberedListThatAreLeft) {
  const tc::candidateList all = arithmetic();
  const auto items = [&](std::initializer_list<int> at) {
    tc::candidateList list;
    for (int k : at) list.push_back(all[k]);
    return list;
  };
  struct row {
    const char* name;
    std::uint64_t origin; // the mask of `from` in the numbered list
    tc::candidateList from, kept;
    std::uint64_t narrowed; // 0: not known
  };
  const row rows[] = {
      {"all kept", 0b111, items({0, 1, 2}), items({0, 1, 2}), 0b111},
      {"the middle one dropped", 0b111, items({0, 1, 2}), items({0, 2}), 0b101},
      {"from a part already narrowed", 0b11010, items({0, 1, 2}), items({1, 2}), 0b11000},
      {"only the first", 0b11010, items({0, 1, 2}), items({0}), 0b10},
      {"an item not in the list", 0b11, items({0, 1}), items({5}), 0},
      {"out of order", 0b111, items({0, 1, 2}), items({2, 0}), 0},
      {"a mask that does not fit the list", 0b1, items({0, 1}), items({1}), 0},
  };
  for (const row& r : rows) {
    const tc::candidateListOrigin narrowed = tc::narrowedOrigin({9, r.origin}, r.from, r.kept);
    EXPECT_EQ(narrowed.kept, r.narrowed) << r.name;
    EXPECT_EQ(narrowed.sharedList, r.narrowed ? 9u : 0u) << r.name;
  }
  EXPECT_EQ(tc::narrowedOrigin({}, items({0, 1}), items({1})).sharedList, 0u);
}

// A one-of refiltered with its origin finds the answer kept for that origin; the origin of what a
// filter kept must name those items, not the list they came from, whose answer for the same places
// keeps other positions.
TEST_F(operandKindFilterTest, aRefilteredOneofFindsOnlyTheAnswerOfItsOwnItems) {
  const tc::candidateList all = arithmetic();
  const tc::candidateListOrigin whole{7, (std::uint64_t{1} << all.size()) - 1};
  const eTypeExpression* real = t(u"real");
  const eTypeExpression* integer = t(u"integer");
  const eTypeExpression* unsignedType = t(u"unsigned");
  struct row {
    const char* name;
    std::vector<int> kept; // the items a first filter left, in order
    const eTypeExpression* expected;
  };
  const row rows[] = {
      {"an unsigned item and the real one, real places", {1, 18}, procedure({real, real}, meta(u"R"))},
      {"two integer items, unsigned places", {0, 4, 5}, procedure({unsignedType, unsignedType}, meta(u"R"))},
      {"integer items of two families, integer places",
       {3, 6, 12},
       procedure({t(u"integer64"), integer}, meta(u"R"))},
  };
  const tc::operandKindScope keeping;
  for (int time = 0; time < 2; ++time)
    for (const row& r : rows) {
      // The whole list under the same places first: its answer is kept for the whole list's origin.
      tc::candidateList first = all;
      tc::removeImpossibleInstances_keepOne_inPlace(r.expected, first, whole);
      tc::candidateList part;
      for (int k : r.kept) part.push_back(all[k]);
      typeConstraintIsle::oneof o{eNamedTermInfo::_new(cursor{}),      nullptr, nullptr, r.expected, part,
                                  tc::narrowedOrigin(whole, all, part)};
      tc::candidateList again;
      tc::refilterOneof_keepOne_into(o, again);
      EXPECT_EQ(indices(again, all), indices(oneByOne(r.expected, part), all))
          << r.name << " (time " << time << ")";
    }
}

TEST_F(operandKindFilterTest, anArityOrShapeTheTablesDoNotKnowGoesToUnification) {
  const tc::candidateList candidates = arithmetic();
  struct row {
    const char* name;
    const eTypeExpression* expected;
    bool tabled;
    const char* kept;
  };
  const eTypeExpression* integer = t(u"integer");
  const row rows[] = {
      {"one place fewer", procedure({integer}, integer), true, " 0"}, // none fits: the first stays
      {"one place more", procedure({integer, integer, integer}, integer), true, " 0"},
      {"not an arrow", integer, false, " 0"},
      {"an open meta-variable", meta(u"A"), false, ""},
  };
  for (const row& r : rows) {
    tc::candidateList tabled = candidates;
    EXPECT_EQ(tc::keepPossibleInstances_byOperandKinds(r.expected, tabled), r.tabled) << r.name;
    const tc::candidateList kept = tc::_removeImpossibleInstances_keepOne(r.expected, candidates);
    EXPECT_EQ(indices(kept, candidates), indices(oneByOne(r.expected, candidates), candidates)) << r.name;
    if (*r.kept) {
      EXPECT_EQ(indices(kept, candidates), r.kept) << r.name;
    }
  }
}

TEST_F(operandKindFilterTest, declaredTypesOfAClausesRegionAreNotKeptPastIt) {
  // A predicate declared in a clauses region goes with it, and one made later in a new clauses
  // region may take its type's address: the tables keep nothing of such a type, or the second
  // use below would read the first predicate's answers.
  const tc::operandKindScope keeping;
  const int implementation = 0;
  const eTypeExpression* expected = procedure({t(u"integer"), t(u"integer")}, meta(u"R"));
  for (const char16_t* type : {u"integer", u"real", u"unsigned"}) {
    const regionGuard inClauses(makeClausesRegion(&implementation));
    const tc::candidateList candidates = {declared(procedure({t(u"real32"), t(u"real32")}, t(u"real32"))),
                                          declared(procedure({t(type), t(type)}, t(type)))};
    EXPECT_EQ(indices(tc::_removeImpossibleInstances_keepOne(expected, candidates), candidates),
              indices(oneByOne(expected, candidates), candidates));
    releaseAllClausesRegions();
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
