// Isles: records and merging, the choice of the next one-of, the bound-list rule (drop, replace
// in place, kind conflict, append), propagation along relations, the candidate order from
// bounds, and the occurs check of an equality-type bound.
#include "cvxc/TypeAnalysis/reductionStamps.h"
#include "cvxc/TypeAnalysis/settledRuns.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/TypeAnalysis/typeConstraintIsle.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "typeAnalysisTestSupport.h"

namespace cvx::compiler::eTree::testing {
namespace {

namespace tci = typeConstraintIsle;
namespace tcs = typeConstraintSupport;
using M = eTypeMetaVariableInfo::literalSubtype;
using BK = eTypeMetaVariableInfo::boundKind;
using bound = eTypeMetaVariableInfo::bound;

class isleTest : public typeAnalysisTest {
protected:
  bound lower(const eTypeExpression* type, std::uint32_t line, M mark = M::normal) {
    return bound{mark, BK::lower, type, w().fx.at(line)};
  }
  bound upper(const eTypeExpression* type, std::uint32_t line, M mark = M::normal) {
    return bound{mark, BK::upper, type, w().fx.at(line)};
  }
  static std::string names(const tci::boundList& bounds) {
    std::string out;
    for (const bound& b : bounds) out += (out.empty() ? "" : ", ") + text(b.type);
    return out;
  }
  std::string candidates(const std::function<void(eYield<const eTypeExpression*>)>& run) {
    std::string out;
    run([&](const eTypeExpression* type) {
      out += (out.empty() ? "" : ", ") + text(type);
      return true;
    });
    return out;
  }
  tci::oneof oneofWith(std::vector<const eTypeExpression*> returnTypes) {
    tci::oneof o{eNamedTermInfo::_new(cursor{}), nullptr, nullptr, meta(), {}};
    for (const eTypeExpression* r : returnTypes)
      o.candidates.push_back(mk_memberAndTypeInstance(nullptr, procedure({}, r), {}, nullptr));
    return o;
  }
};

TEST_F(isleTest, theBoundListRule) {
  eUndoSource undo;
  struct row {
    const char* name;
    std::vector<bound> present;
    bound added;
    const char* expected; // the list afterwards; "-" when the bound adds nothing; "!" a conflict
  };
  const row rows[] = {
      {"equal bound adds nothing", {upper(t(u"integer"), 1)}, upper(t(u"integer"), 2), "-"},
      {"looser upper bound adds nothing", {upper(t(u"integer"), 1)}, upper(t(u"integer64"), 2), "-"},
      {"tighter upper bound replaces the first looser one in place",
       {upper(t(u"real"), 1), upper(t(u"integer64"), 2)},
       upper(t(u"integer"), 4),
       "integer, integer64"},
      {"tighter lower bound replaces", {lower(t(u"integer"), 1)}, lower(t(u"integer64"), 2), "integer64"},
      {"literal and normal bounds never replace each other",
       {upper(t(u"integer64"), 1, M::literal)},
       upper(t(u"integer"), 2),
       "integer64, integer"},
      {"integer and unsigned lower bounds coexist",
       {lower(t(u"integer"), 1)},
       lower(t(u"unsigned"), 2),
       "integer, unsigned"},
      {"integer and unsigned upper bounds conflict",
       {upper(t(u"integer"), 1)},
       upper(t(u"unsigned"), 2),
       "!"},
      {"an unsigned literal lower bound meets an integer64 one",
       {lower(t(u"integer64"), 1)},
       lower(t(u"unsigned"), 2, M::literal),
       "integer64, unsigned"},
      {"an integer64 lower bound meets an unsigned literal one",
       {lower(t(u"unsigned"), 1, M::literal)},
       lower(t(u"integer64"), 2),
       "unsigned, integer64"},
      {"unsigned and integer64 lower bounds that are no literals conflict",
       {lower(t(u"integer64"), 1)},
       lower(t(u"unsigned"), 2),
       "!"},
      {"an unsigned literal upper bound and an integer64 one conflict",
       {upper(t(u"integer64"), 1)},
       upper(t(u"unsigned"), 2, M::literal),
       "!"},
      {"string and integer conflict", {lower(t(u"integer"), 1)}, lower(t(u"string"), 2), "!"},
      {"an empty list takes the bound", {}, upper(t(u"real"), 2), "real"},
  };
  for (const row& r : rows) {
    const auto inserted = tci::_mustAddBoundToBoundsList(undo, r.added, r.present);
    const std::string got = !inserted ? "-" : inserted->conflict ? "!" : names(inserted->list);
    EXPECT_EQ(got, r.expected) << r.name;
  }
  // The kind conflict names the present type first for an upper bound, the new one for a lower.
  const auto upperConflict =
      tci::_mustAddBoundToBoundsList(undo, upper(t(u"unsigned"), 7), {upper(t(u"integer"), 1)});
  ASSERT_TRUE(upperConflict && upperConflict->conflict);
  EXPECT_EQ(text(upperConflict->conflict->first), "integer");
  EXPECT_EQ(upperConflict->conflict->position.start >> 12, 7u);
  const auto lowerConflict =
      tci::_mustAddBoundToBoundsList(undo, lower(t(u"string"), 8), {lower(t(u"integer"), 1)});
  ASSERT_TRUE(lowerConflict && lowerConflict->conflict);
  EXPECT_EQ(text(lowerConflict->conflict->first), "string");
}

// Bounds added to a variable: the list of the bound's kind changes (in place, or appended), the
// other kind's list keeps its bounds, and the undo brings back the lists of before.
TEST_F(isleTest, aVariableKeepsItsBoundListsThroughAdditionsAndUndo) {
  eUndoSource undo;
  const eTypeExpression* v = meta(u"B");
  tci::isle i = tci::isle::working({}, {info(v)}, {});
  const auto lines = [](const tci::boundList& bounds) {
    std::string out;
    for (const bound& b : bounds) out += (out.empty() ? "" : ", ") + std::to_string(b.position.start >> 12);
    return out;
  };
  struct row {
    const char* name;
    bound added;
    const char* upperAfter;
    const char* lowerAfter;
    const char* upperLines;
  };
  const row rows[] = {
      {"first upper bound", upper(t(u"integer64"), 1), "integer64", "", "1"},
      {"a lower bound leaves the upper list", lower(t(u"integer"), 2), "integer64", "integer", "1"},
      {"a tighter upper bound replaces in place", upper(t(u"integer"), 3), "integer", "integer", "3"},
      {"a literal upper bound is appended", upper(t(u"real"), 4, M::literal), "integer, real", "integer",
       "3, 4"},
      {"a looser upper bound adds nothing", upper(t(u"integer64"), 5), "integer, real", "integer", "3, 4"},
  };
  for (const row& r : rows) {
    i = tci::_addBound(undo, info(v), r.added, i);
    ASSERT_FALSE(i.isConflict()) << r.name;
    EXPECT_EQ(names(tci::_getUpperBounds(info(v))), r.upperAfter) << r.name;
    EXPECT_EQ(names(tci::_getLowerBounds(info(v))), r.lowerAfter) << r.name;
    EXPECT_EQ(lines(tci::_getUpperBounds(info(v))), r.upperLines) << r.name;
  }
  undo.sendAction();
  EXPECT_EQ(names(tci::_getUpperBounds(info(v))), "");
  EXPECT_EQ(names(tci::_getLowerBounds(info(v))), "");
}

TEST_F(isleTest, candidateOrder) {
  EXPECT_EQ(candidates([&](auto y) { tci::_getLowerSuperType_multi(t(u"$integerUnsignedLiteral"), y); }),
            "unsigned, integer, unsigned64, integer64, real, real32");
  EXPECT_EQ(candidates([&](auto y) { tci::_getLowerSuperType_multi(t(u"$integerUnsigned64Literal"), y); }),
            "unsigned64, integer64, real");
  EXPECT_EQ(candidates([&](auto y) { tci::_getLowerSuperType_multi(t(u"$symbolStringLiteral"), y); }),
            "string, symbol");
  for (M mark : {M::literal, M::normal})
    EXPECT_EQ(candidates([&](auto y) {
                tci::_getSuperTypeOrUpperBound_multi(mark, t(u"$integerUnsignedLiteral"), {}, y);
              }),
              "unsigned, integer, unsigned64, integer64, real, real32");
  // One upper bound: the literal flag offers it alone, the normal one the literal type first.
  EXPECT_EQ(candidates([&](auto y) {
              tci::_getSuperTypeOrUpperBound_multi(M::literal, t(u"$integerUnsignedLiteral"),
                                                   tci::boundList{upper(t(u"integer64"), 1)}, y);
            }),
            "integer64");
  EXPECT_EQ(candidates([&](auto y) {
              tci::_getSuperTypeOrUpperBound_multi(M::normal, t(u"$integerUnsignedLiteral"),
                                                   tci::boundList{upper(t(u"integer64"), 1)}, y);
            }),
            "$integerUnsignedLiteral, integer64");
  // An upper bound that unifies with the lower bound's type is not offered again.
  EXPECT_EQ(candidates([&](auto y) {
              tci::_getSuperTypeOrUpperBound_multi(
                  M::normal, t(u"integer"), tci::boundList{upper(t(u"integer"), 1), upper(t(u"real"), 2)}, y);
            }),
            "integer, real");
}

TEST_F(isleTest, solutionsOfBounds) {
  const auto solutions = [&](const eTypeExpression* v, const tci::boundList& lo, const tci::boundList& up) {
    return candidates([&](auto y) { tci::_tryGetBoundsConstraintsSolution_nd(info(v), lo, up, y); });
  };
  EXPECT_EQ(solutions(meta(), {lower(t(u"$integerUnsignedLiteral"), 1, M::literal)}, {}),
            "$integerUnsignedLiteral");
  EXPECT_EQ(solutions(meta(), {lower(t(u"$symbolStringLiteral"), 1, M::literal)}, {}), "string, symbol");
  EXPECT_EQ(solutions(meta(), {}, {upper(t(u"integer"), 1)}), "");
  // Two lower bounds: the candidates of the first that the second accepts too.
  EXPECT_EQ(
      solutions(meta(), {lower(t(u"$integerUnsignedLiteral"), 1, M::literal), lower(t(u"integer"), 2)}, {}),
      "integer, integer64, real, real32");
  EXPECT_EQ(
      solutions(meta(), {lower(t(u"$integerUnsignedLiteral"), 1, M::literal)}, {upper(t(u"string"), 2)}), "");
}

TEST_F(isleTest, boundsTravelAlongRelationsAndComeBackOnUndo) {
  eUndoSource undo;
  const eTypeExpression* sub = meta(u"S");
  const eTypeExpression* super = meta(u"P");
  tci::isle i = tci::isle::working({}, {info(sub), info(super)}, {});
  i = tci::_addVariableSubtype(undo, M::normal, tcs::boxedVariable::nobox, info(sub),
                               tcs::boxedVariable::nobox, info(super), w().fx.at(3), i);
  ASSERT_FALSE(i.isConflict());
  // More sub types of the super type than a variable usually has: every relation carries a bound.
  std::vector<const eTypeExpression*> others;
  for (int k = 0; k < 10; ++k) {
    others.push_back(meta(u"Q"));
    i.variables.push_back(info(others.back()));
    i = tci::_addVariableSubtype(undo, M::normal, tcs::boxedVariable::nobox, info(others.back()),
                                 tcs::boxedVariable::nobox, info(super), w().fx.at(3), i);
  }
  ASSERT_FALSE(i.isConflict());
  // An upper bound of the super type reaches the sub type; a lower bound of the sub type the
  // super type.
  i = tci::_addBound(undo, info(super), upper(t(u"integer64"), 4), i);
  EXPECT_EQ(names(tci::_getUpperBounds(info(sub))), "integer64");
  for (const eTypeExpression* other : others)
    EXPECT_EQ(names(tci::_getUpperBounds(info(other))), "integer64");
  i = tci::_addBound(undo, info(sub), lower(t(u"integer"), 5), i);
  EXPECT_EQ(names(tci::_getLowerBounds(info(super))), "integer");
  ASSERT_FALSE(i.isConflict());
  EXPECT_EQ(tci::_tryGetRelatedVariableCursor(i)->start >> 12, 3u);
  // A lower bound the upper one cannot take is a conflict at the bound it violates.
  tci::isle failed = tci::_addBound(undo, info(sub), lower(t(u"real"), 6), i);
  ASSERT_TRUE(failed.isConflict());
  EXPECT_EQ(failed.conflict->position.start >> 12, 4u);
  EXPECT_EQ(text(failed.conflict->first), "real");
  undo.sendAction();
  EXPECT_EQ(names(tci::_getUpperBounds(info(sub))), "");
  EXPECT_EQ(names(tci::_getLowerBounds(info(super))), "");
  for (const eTypeExpression* other : others) EXPECT_EQ(names(tci::_getUpperBounds(info(other))), "");
}

TEST_F(isleTest, anEqualityBoundBindsAndTheOccursCheckIsAConflict) {
  const eMemberDeclaration* list = domain(u"list", mkTypeExpression::notypeexpression());
  eUndoSource undo;
  const eTypeExpression* v = meta(u"V");
  tci::isle i = tci::_addBound(undo, info(v), upper(application(list, {t(u"string")}), 2),
                               tci::isle::working({}, {}, {}));
  EXPECT_FALSE(i.isConflict());
  EXPECT_TRUE(tci::_getUpperBounds(info(v)).empty());
  EXPECT_EQ(text(binding(v)), text(application(list, {t(u"string")})));
  // A bound that contains the variable can never hold.
  const eTypeExpression* u = meta(u"U");
  tci::isle cyclic =
      tci::_addBound(undo, info(u), lower(application(list, {u}), 9), tci::isle::working({}, {}, {}));
  ASSERT_TRUE(cyclic.isConflict());
  EXPECT_EQ(cyclic.conflict->kind, tcs::conflictDescriptor::Kind::typemismatchcd);
  EXPECT_EQ(cyclic.conflict->position.start >> 12, 9u);
  EXPECT_EQ(binding(u), nullptr);
}

TEST_F(isleTest, aRunFollowsTheOneofsTakenOutOfItsList) {
  // Thirty settled one-ofs, a run over places 4 to 23; one one-of is taken out. The run keeps the
  // longer part it still holds (the pieces it names), or goes.
  struct row {
    std::size_t erased;
    std::size_t first, last; // the places the kept run covers in the list before, or 0, 0 for none
  };
  const row rows[] = {
      {2, 4, 23}, {27, 4, 23}, {4, 5, 23}, {23, 4, 22}, {6, 7, 23}, {20, 4, 19},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.erased);
    std::vector<tci::oneof> list;
    for (int k = 0; k < 30; ++k) list.push_back(oneofWith({t(u"integer")}));
    for (tci::oneof& o : list) reductionStamps::noteFilteredOneof(o);
    tci::runList runs;
    settledRuns::formOneofRuns(list, 4, 20, runs);
    ASSERT_EQ(runs.size(), 1u);
    runs[0].fromBack = 6;
    ASSERT_TRUE(settledRuns::holds(runs[0], list));
    const eNamedTermInfo* first = list[r.first].namedTerm;
    const eNamedTermInfo* last = list[r.last].namedTerm;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(r.erased));
    settledRuns::oneofErased(runs, r.erased, 30, list);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(settledRuns::holds(runs[0], list));
    const std::size_t begin = settledRuns::beginOf(runs[0], list.size());
    EXPECT_EQ(list[begin].namedTerm, first);
    EXPECT_EQ(list[begin + runs[0].size - 1].namedTerm, last);
  }
}

TEST_F(isleTest, aMergeMovesARunWholeOnlyWhileItsVariablesEndTheirChains) {
  // Forty variables merged once, so that they stand in merge runs; then a change and a second
  // merge. The same isle with its runs dropped is merged piece by piece: both give the same list.
  struct fixture {
    std::vector<const eTypeExpression*> variables; // 40 in the isle, then 2 outside it
    tci::isle isle;
  };
  const auto build = [&] {
    fixture f;
    std::vector<eTypeMetaVariableInfo*> infos;
    for (int k = 0; k < 42; ++k) f.variables.push_back(meta(u"V"));
    for (int k = 0; k < 40; ++k) infos.push_back(info(f.variables[k]));
    f.isle = tci::_mergeIsle(tci::isle::working({}, infos, {}), tci::isle::working({}, {}, {}));
    return f;
  };
  const auto shape = [](const fixture& f, const tci::isle& i) { return placesOf(f.variables, i.variables); };
  struct row {
    const char* name;
    std::function<void(fixture&)> change;
    std::vector<int> second; // the variables of the isle merged in
  };
  const auto bind = [](fixture& f, int from, int to) {
    ASSERT_TRUE(typeUnification::tryUnify(f.variables[from], f.variables[to]));
  };
  const row rows[] = {
      {"nothing changed", [](fixture&) {}, {40}},
      {"the second holds a variable of a run", [](fixture&) {}, {20, 40}},
      {"a variable of a run bound to another of a run", [&](fixture& f) { bind(f, 21, 31); }, {40}},
      {"a variable of a run bound to one the second holds", [&](fixture& f) { bind(f, 21, 41); }, {41}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fixture withRuns = build();
    fixture reference = build();
    ASSERT_FALSE(withRuns.isle.mergeRuns.empty());
    r.change(withRuns);
    r.change(reference);
    reference.isle.mergeRuns.clear();
    const auto second = [&](fixture& f) {
      std::vector<eTypeMetaVariableInfo*> infos;
      for (int k : r.second) infos.push_back(info(f.variables[k]));
      return tci::isle::working({}, infos, {});
    };
    std::uint64_t work = 0;
    const tci::isle merged = tci::_mergeIsle(withRuns.isle, second(withRuns), work);
    // Unchanged, the forty variables stand in a run that moves whole: a few pieces of work.
    if (std::string(r.name) == "nothing changed") {
      EXPECT_LT(work, 10u);
    }
    const tci::isle mergedByPieces = tci::_mergeIsle(reference.isle, second(reference));
    EXPECT_EQ(shape(withRuns, merged), shape(reference, mergedByPieces));
    // The merged isle's runs stand where they say, and carry it through the next merge.
    for (const tci::settledRun& run : merged.mergeRuns)
      EXPECT_TRUE(settledRuns::holds(run, merged.variables));
    const auto third = [&](fixture& f) { return tci::isle::working({}, {info(f.variables[5])}, {}); };
    EXPECT_EQ(shape(withRuns, tci::_mergeIsle(merged, third(withRuns))),
              shape(reference, tci::_mergeIsle(mergedByPieces, third(reference))));
  }
}

TEST_F(isleTest, theBestOneofOfAnIsleWithRunsIsTheOneItsPiecesGive) {
  // 150 settled one-ofs in runs of 64, 64 and 22 (from the back); the counts of candidates and the
  // spoiled ones vary by row. The choice read through the runs must be the one-of by one choice:
  // at first, again (from what the runs kept), after the best one-of was taken out (a run
  // shortened under its number) and after a candidate's open type changed (a run that no longer
  // holds).
  struct row {
    const char* name;
    std::function<std::size_t(std::size_t)> candidates; // of the one-of at the place
    std::vector<std::size_t> spoiled;                   // places with a spoiled one-of
    std::size_t best;
  };
  const row rows[] = {
      {"fewest inside the first run, the last of equals",
       [](std::size_t k) { return k == 10 || k == 40 ? 1 : 3; },
       {},
       40},
      {"fewest inside the last run", [](std::size_t k) { return k == 140 ? 1 : 2; }, {}, 140},
      {"fewest spoiled: the fewest unspoiled",
       [](std::size_t k) { return k == 100  ? 2
                                  : k == 70 ? 3
                                            : 4; },
       {100},
       70},
      {"all equal: the last", [](std::size_t) { return 2; }, {}, 149},
      {"the next fewest has the open candidate",
       [](std::size_t k) { return k == 40 || k == 60 ? 1 : 3; },
       {},
       40},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<tci::oneof> list;
    for (std::size_t k = 0; k < 150; ++k) {
      const bool spoiled = std::find(r.spoiled.begin(), r.spoiled.end(), k) != r.spoiled.end();
      std::vector<const eTypeExpression*> returns(r.candidates(k), t(u"integer"));
      if (spoiled) returns.back() = t(u"string");
      list.push_back(oneofWith(returns));
    }
    // The one-of at 60 has a candidate of an open type that ends up returning a string.
    const eTypeExpression* later = meta(u"L");
    list[60].candidates.push_back(mk_memberAndTypeInstance(nullptr, later, {}, nullptr));
    for (tci::oneof& o : list) reductionStamps::noteFilteredOneof(o);
    tci::isle withRuns = tci::isle::working(list, {}, {});
    settledRuns::formOneofRuns(withRuns.oneofs, 0, 150, withRuns.oneofRuns);
    ASSERT_EQ(withRuns.oneofRuns.size(), 3u);
    const auto expectSameChoice = [&](const char* when) {
      SCOPED_TRACE(when);
      tci::isle reference = withRuns;
      reference.oneofRuns.clear();
      const std::optional<std::size_t> expected = tci::_tryGetBestOneofIndex(reference);
      EXPECT_EQ(tci::_tryGetBestOneofIndex(withRuns), expected);
      return expected.value_or(0);
    };
    EXPECT_EQ(expectSameChoice("first"), r.best);
    expectSameChoice("again");
    const std::size_t taken = expectSameChoice("before taking it out");
    withRuns.oneofs.erase(withRuns.oneofs.begin() + static_cast<std::ptrdiff_t>(taken));
    settledRuns::oneofErased(withRuns.oneofRuns, taken, 150, withRuns.oneofs);
    expectSameChoice("taken out");
    eUndoSource undo;
    ASSERT_TRUE(typeUnification::tryUnify(undo, later, procedure({}, t(u"string"))));
    expectSameChoice("an open type bound");
    undo.sendAction();
  }
}

TEST_F(isleTest, aOneofFilteredAgainTestsOnlyThePlacesThatChanged) {
  // An overloaded `+` over integer, real and string, expected as (A, B) -> R with every place
  // open when last filtered. After each change the filter again must leave what the whole
  // filter leaves: a place that changed is tested again, one that did not holds.
  const eMemberDeclaration* list = domain(u"list", mkTypeExpression::notypeexpression());
  struct row {
    const char* change;
    std::function<void(eUndoSource&, const eTypeExpression* a, const eTypeExpression* b,
                       const eTypeExpression* r)>
        apply;
    const char* left; // the return types of the candidates left
  };
  const row rows[] = {
      {"nothing", [](eUndoSource&, auto, auto, auto) {}, "integer, real, string"},
      {"A bounded above by integer",
       [&](eUndoSource& undo, auto a, auto, auto) {
         tci::_addBound(undo, info(a), upper(t(u"integer"), 3), tci::isle::working({}, {}, {}));
       },
       "integer"},
      {"R bound to real",
       [&](eUndoSource& undo, auto, auto, auto r) { typeUnification::tryUnify(undo, r, t(u"real")); },
       "real"},
      {"B bounded below by a string literal",
       [&](eUndoSource& undo, auto, auto b, auto) {
         tci::_addBound(undo, info(b), lower(t(u"$symbolStringLiteral"), 3), tci::isle::working({}, {}, {}));
       },
       "string"},
      {"R bound to a list of an open type, which none fits: the first stays",
       [&](eUndoSource& undo, auto, auto, auto r) {
         typeUnification::tryUnify(undo, r, application(list, {meta(u"E")}));
       },
       "integer"},
      {"R bound to a list of integers, which none fits, A and B held: the first stays",
       [&](eUndoSource& undo, auto, auto, auto r) {
         typeUnification::tryUnify(undo, r, application(list, {t(u"integer")}));
       },
       "integer"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.change);
    const eTypeExpression* a = meta(u"A");
    const eTypeExpression* b = meta(u"B");
    const eTypeExpression* result = meta(u"R");
    tci::oneof o{eNamedTermInfo::_new(cursor{}), nullptr, nullptr, procedure({a, b}, result), {}};
    for (const char16_t* name : {u"integer", u"real", u"string"})
      o.candidates.push_back(
          mk_memberAndTypeInstance(nullptr, procedure({t(name), t(name)}, t(name)), {}, nullptr));
    reductionStamps::noteFilteredOneof(o); // every candidate fits open places
    ASSERT_NE(o.placesOpenAt, 0u);
    eUndoSource undo;
    r.apply(undo, a, b, result);
    const typeConstraint::candidateList whole =
        typeConstraint::_removeImpossibleInstances_keepOne(o.type, o.candidates);
    const typeConstraint::candidateList again = typeConstraint::_refilterOneof_keepOne(o);
    EXPECT_EQ(again, whole);
    std::string left;
    for (const memberAndTypeInstance* c : again)
      left += (left.empty() ? "" : ", ") + text(as<eTypeExpression::arrowtype>(c->type).returnType);
    EXPECT_EQ(left, r.left);
    undo.sendAction();
  }
}

TEST_F(isleTest, aPlaceThatHeldIsTestedAgainWhenAnotherPlaceCanBindIt) {
  // Expected (B, A) -> R, all open when filtered; then B is bound to () -> A. Testing the
  // candidate's first argument, () -> string, against it binds A to string for the rest of the
  // candidate's test, so A, unchanged, must still be tested: integer is not string. (Arrow types
  // inside the candidates keep the filter from noting its reads, so here nothing is passed over.)
  const eTypeExpression* a = meta(u"A");
  const eTypeExpression* b = meta(u"B");
  tci::oneof o{eNamedTermInfo::_new(cursor{}), nullptr, nullptr, procedure({b, a}, meta(u"R")), {}};
  for (const char16_t* second : {u"integer", u"string"})
    o.candidates.push_back(mk_memberAndTypeInstance(
        nullptr, procedure({procedure({}, t(u"string")), t(second)}, t(u"integer")), {}, nullptr));
  reductionStamps::noteFilteredOneof(o);
  eUndoSource undo;
  ASSERT_TRUE(typeUnification::tryUnify(undo, b, procedure({}, a)));
  const typeConstraint::candidateList again = typeConstraint::_refilterOneof_keepOne(o);
  EXPECT_EQ(again, typeConstraint::_removeImpossibleInstances_keepOne(o.type, o.candidates));
  EXPECT_EQ(again, (typeConstraint::candidateList{o.candidates[1]}));
  undo.sendAction();
}

TEST_F(isleTest, aPlaceThatHeldIsTestedAgainWhenACandidateTypeChanged) {
  // Expected (A) -> R with A bounded above by integer; the first candidate, (C) -> integer, fits
  // while C is open. Once C is bound to string it no longer does, though A did not change.
  const eTypeExpression* a = meta(u"A");
  const eTypeExpression* c = meta(u"C");
  eUndoSource kept;
  tci::_addBound(kept, info(a), upper(t(u"integer"), 3), tci::isle::working({}, {}, {}));
  tci::oneof o{eNamedTermInfo::_new(cursor{}), nullptr, nullptr, procedure({a}, meta(u"R")), {}};
  o.candidates.push_back(mk_memberAndTypeInstance(nullptr, procedure({c}, t(u"integer")), {}, nullptr));
  o.candidates.push_back(
      mk_memberAndTypeInstance(nullptr, procedure({t(u"integer")}, t(u"integer")), {}, nullptr));
  ASSERT_EQ(typeConstraint::_removeImpossibleInstances_keepOne(o.type, o.candidates).size(), 2u);
  reductionStamps::noteFilteredOneof(o);
  ASSERT_NE(o.placesOpenAt, 0u);
  eUndoSource undo;
  ASSERT_TRUE(typeUnification::tryUnify(undo, c, t(u"string")));
  const typeConstraint::candidateList again = typeConstraint::_refilterOneof_keepOne(o);
  EXPECT_EQ(again, typeConstraint::_removeImpossibleInstances_keepOne(o.type, o.candidates));
  EXPECT_EQ(again, (typeConstraint::candidateList{o.candidates[1]}));
  undo.sendAction();
}

TEST_F(isleTest, aPlaceWhoseTestReadsMoreThanItsVariableIsNeverPassedOver) {
  // A test on a place reads the named term it names, which changes without the variable: after
  // a filter the place does not count as one that holds while unchanged.
  const eTypeExpression* a = meta(u"A");
  tci::oneof o{eNamedTermInfo::_new(cursor{}), nullptr, nullptr, procedure({a}, meta(u"R")), {}};
  for (const char16_t* name : {u"integer", u"string"})
    o.candidates.push_back(
        mk_memberAndTypeInstance(nullptr, procedure({t(name)}, t(u"integer")), {}, nullptr));
  reductionStamps::noteFilteredOneof(o);
  EXPECT_NE(o.placesOpenAt, 0u); // open places without tests
  eTypeMetaVariableInfo::test fact{};
  fact.kind = eTypeMetaVariableInfo::test::Kind::facttype;
  fact.namedTerm = eNamedTermInfo::_new(cursor{});
  info(a)->addTest(fact);
  reductionStamps::noteFilteredOneof(o);
  EXPECT_EQ(o.placesOpenAt, 0u);
}

TEST_F(isleTest, aFactTestIsAConflictForItsVariableUntilItIsRemoved) {
  // A fact test refuses a type that is not a fact type, for its own variable only, alone or with
  // the bounds; once the variable's fact tests are removed it refuses nothing.
  const eTypeExpression* a = meta(u"A");
  const eTypeExpression* b = meta(u"B");
  const eTypeExpression* integer = t(u"integer");
  EXPECT_FALSE(tci::_tryGetConflict_test_type(info(a), integer));
  eTypeMetaVariableInfo::test fact{};
  fact.kind = eTypeMetaVariableInfo::test::Kind::facttype;
  fact.position = w().fx.at(3);
  info(a)->addTest(fact);
  const auto conflict = tci::_tryGetConflict_test_type(info(a), integer);
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->kind, tcs::conflictDescriptor::Kind::factcd);
  EXPECT_EQ(conflict->position.start >> 12, 3u);
  EXPECT_TRUE(tci::_tryGetConflict_variableConstraints(info(a), integer, {}, {}));
  EXPECT_FALSE(tci::_tryGetConflict_test_type(info(b), integer));
  info(a)->removeFactTypeTestsAll();
  EXPECT_FALSE(tci::_tryGetConflict_test_type(info(a), integer));
}

TEST_F(isleTest, recordsMergingAndOneofChoice) {
  const eTypeExpression* a = meta(u"A");
  const eTypeExpression* b = meta(u"B");
  const eTypeExpression* c = meta(u"C");
  ASSERT_TRUE(typeUnification::tryUnify(a, c));
  const tci::isle first = tci::isle::working({oneofWith({t(u"integer")})}, {info(a), info(b)}, {});
  const tci::isle second = tci::isle::working({oneofWith({t(u"string")})}, {info(c)}, {});
  const tci::isle merged = tci::_mergeIsle(first, second);
  EXPECT_EQ(merged.oneofs.size(), 2u);
  EXPECT_EQ(merged.variables, (eTypeMetaVariableInfoSet::set{info(b), info(c)}));
  const tci::isle conflictA = tci::isle::failed(tcs::_mk_typeMismatchCD(w().fx.at(1), a, b));
  const tci::isle conflictB = tci::isle::failed(tcs::_mk_typeMismatchCD(w().fx.at(2), a, b));
  EXPECT_EQ(tci::_mergeIsle(conflictA, conflictB).conflict->position.start >> 12, 1u);
  EXPECT_EQ(tci::_mergeIsle(first, conflictB).conflict->position.start >> 12, 2u);
  EXPECT_FALSE(tci::isEmpty_isle(conflictA));
  EXPECT_TRUE(tci::isEmpty_isle(tci::isle::working({}, {}, {})));
  EXPECT_FALSE(tci::_trySelectBestOneof(conflictA));

  // 3, 2 and 2 candidates: the second of the two with two.
  const tci::oneof three = oneofWith({t(u"integer"), t(u"integer"), t(u"integer")});
  const tci::oneof twoA = oneofWith({t(u"integer"), t(u"integer")});
  const tci::oneof twoB = oneofWith({t(u"string"), t(u"string")});
  const auto chosen = tci::_trySelectBestOneof(tci::isle::working({three, twoA, twoB}, {}, {}));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->second.namedTerm, twoB.namedTerm);
  ASSERT_EQ(chosen->first.oneofs.size(), 2u);
  EXPECT_EQ(chosen->first.oneofs[0].namedTerm, three.namedTerm);
  EXPECT_EQ(chosen->first.oneofs[1].namedTerm, twoA.namedTerm);
  // A spoiled one-of is chosen only when all are spoiled.
  const tci::oneof spoiled = oneofWith({t(u"integer"), t(u"string")});
  EXPECT_TRUE(tci::isSpoiled(spoiled.candidates));
  EXPECT_FALSE(tci::isSpoiled(oneofWith({t(u"integer")}).candidates));
  EXPECT_EQ(tci::_trySelectBestOneof(tci::isle::working({three, spoiled}, {}, {}))->second.namedTerm,
            three.namedTerm);
  // Once an unspoiled one-of is the choice, a spoiled one before it with fewer candidates is not.
  const tci::oneof spoiledToo = oneofWith({t(u"string"), t(u"integer")});
  EXPECT_EQ(
      tci::_trySelectBestOneof(tci::isle::working({spoiledToo, three, spoiled}, {}, {}))->second.namedTerm,
      three.namedTerm);
  // The answer kept on a settled one-of follows a binding of a candidate's open type: while
  // open it is no predicate and spoils nothing; bound to one returning a string it does.
  const eTypeExpression* later = meta(u"R");
  tci::oneof open = oneofWith({t(u"integer")});
  open.candidates.push_back(mk_memberAndTypeInstance(nullptr, later, {}, nullptr));
  reductionStamps::noteFilteredOneof(open);
  ASSERT_TRUE(reductionStamps::isSettledOneof(open));
  EXPECT_FALSE(tci::isSpoiledOneof(open));
  EXPECT_FALSE(tci::isSpoiledOneof(open));
  ASSERT_TRUE(typeUnification::tryUnify(later, procedure({}, t(u"string"))));
  EXPECT_TRUE(tci::isSpoiledOneof(open));

  // Only variables with bounds are offered.
  eUndoSource undo;
  const eTypeExpression* bounded = meta(u"D");
  EXPECT_FALSE(tci::tryGetBoundsConstraints(tci::isle::working({}, {info(b)}, {})));
  tci::isle withBound =
      tci::_addBound(undo, info(bounded), upper(t(u"integer"), 3), tci::isle::working({}, {info(b)}, {}));
  const auto offered = tci::tryGetBoundsConstraints(withBound);
  ASSERT_TRUE(offered);
  EXPECT_EQ(offered->variable, info(bounded));
  EXPECT_EQ(offered->rest.variables, (eTypeMetaVariableInfoSet::set{info(b)}));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
