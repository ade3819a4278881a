// The resolution of isles: the reduction of subtype constraints and forced unifications, the
// search over overloaded names and bounded variables with undo on backtracking, the one report
// per isle (c504 with see-also lines, c520, c996), the conflict record's rules and the budget.
#include "cvxc/TypeAnalysis/settledRuns.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "typeAnalysisTestSupport.h"

#include <cstring>
#include <span>

namespace cvx::compiler::eTree::testing {
namespace {

namespace tc = typeConstraint;
namespace tci = typeConstraintIsle;
namespace tcs = typeConstraintSupport;
using M = eTypeMetaVariableInfo::literalSubtype;
using BK = eTypeMetaVariableInfo::boundKind;
using bound = eTypeMetaVariableInfo::bound;
using K = tcs::conflictDescriptor::Kind;

class searchTest : public solverTest {
protected:
  // A declaration of the name at the line, of the given type.
  const eMemberDeclaration* declaration(std::u16string_view name, std::uint32_t line,
                                        const eTypeExpression* type) {
    ePredicateInfo* info =
        ePredicateInfo::_new(w().fx.at(line), 0, fileRegion().copyText(name), &w().fx.scope(), type);
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), eMemberKind::classmember,
                                          mkTerm::noterm());
  }
  // A one-of over the declarations, each a candidate with its declared type; the named term
  // knows all of them and has the given type.
  tci::oneof oneof(std::uint32_t line, const eTypeExpression* expected, const eTypeExpression* termType,
                   std::vector<const eMemberDeclaration*> declarations) {
    eNamedTermInfo* named = eNamedTermInfo::_new(w().fx.at(line));
    if (termType) named->setType(termType);
    std::vector<const declSubst*> known;
    tci::oneof o{named, mkTerm::noterm(), runtime::InsertSymbol(u"p"), expected, {}};
    for (const eMemberDeclaration* d : declarations) {
      known.push_back(mk_declSubst(d, typeSubstitution::null()));
      o.candidates.push_back(mk_memberAndTypeInstance(d, d->info->_getType(), {}, typeSubstitution::null()));
    }
    named->declSubstList(mkList<declSubst>(std::span<const declSubst* const>(known.data(), known.size())));
    return o;
  }
  // The line of the declaration the one-of's name was given; 0 for none.
  static std::uint32_t chosenLine(const tci::oneof& o) {
    const eMemberDeclaration* chosen = o.namedTerm->_tryGetMemberDeclaration();
    return chosen ? chosen->info->_getCursor().start >> 12 : 0u;
  }
  void addUpper(const eTypeExpression* v, const eTypeExpression* type, std::uint32_t line) {
    eUndoSource kept;
    tci::_addBound(kept, info(v), bound{M::normal, BK::upper, type, w().fx.at(line)},
                   tci::isle::working({}, {}, {}));
  }
  // `count` one-ofs of two candidates (of types `first` and `second`) that each fit, beside a
  // variable that no candidate can satisfy: its upper bounds are the object types of the
  // fixture's scope and of `other`. The isle reduced, ready for the search.
  tci::isle oneofsBesideAnUnsatisfiableVariable(fixtureScope& other, std::uint32_t count,
                                                const char16_t* first, const char16_t* second) {
    const eTypeExpression* x = meta(u"X");
    addUpper(x, mkTypeExpression::objecttype(&w().fx.scope(), {}), 41);
    addUpper(x, mkTypeExpression::objecttype(&other, {}), 42);
    std::vector<tci::oneof> oneofs;
    eTypeMetaVariableInfoSet::set variables{info(x)};
    for (std::uint32_t k = 0; k < count; ++k) {
      const eTypeExpression* y = meta(u"Y");
      variables.push_back(info(y));
      oneofs.push_back(
          oneof(50 + k, y, y, {declaration(u"p", 20, t(first)), declaration(u"p", 21, t(second))}));
    }
    return tc::_reduceIsle(tci::isle::working(oneofs, variables, {}));
  }
  // The type of a procedure of one argument, declared at the line.
  const eTypeExpression* procedureOf(const eTypeExpression* argument, std::uint32_t line) {
    return eTools::_mk_arrowType(w().fx.at(line), mkList<eTypeExpression>({argument}),
                                 mkTypeExpression::notypeexpression(),
                                 basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave);
  }
  // Forty variables (or the count given) and twenty open one-ofs over the even ones of the first
  // forty (on lines 100 to 119), reduced until their settled blocks are runs.
  struct settledIsle {
    std::vector<const eTypeExpression*> variables;
    tci::isle isle;
  };
  settledIsle settledFortyAndTwenty() { return settledIsleOf(40); }
  settledIsle settledIsleOf(std::size_t variables) {
    settledIsle f;
    std::vector<tci::oneof> oneofs;
    for (std::size_t k = 0; k < variables; ++k) f.variables.push_back(meta(u"V"));
    for (std::uint32_t k = 0; k < 20; ++k)
      oneofs.push_back(oneof(100 + k, procedureOf(f.variables[2 * k], 100 + k), nullptr,
                             {declaration(u"p", 20, procedureOf(t(u"integer"), 20)),
                              declaration(u"p", 21, procedureOf(t(u"string"), 21))}));
    std::vector<eTypeMetaVariableInfo*> infos;
    for (const eTypeExpression* v : f.variables) infos.push_back(info(v));
    f.isle = tc::_reduceIsle(tc::_reduceIsle(tci::isle::working(oneofs, infos, {})));
    return f;
  }
  // The lists of the isle as numbers: variables by their place in the fixture, one-ofs by line.
  static std::string shape(const settledIsle& f, const tci::isle& i) {
    std::string out = i.isConflict() ? "conflict" : "";
    for (const tci::oneof& o : i.oneofs) out += " o" + std::to_string(o.namedTerm->_getCursor().start >> 12);
    return out + placesOf(f.variables, i.variables);
  }
};

TEST_F(searchTest, subtypeReductionRules) {
  const eMemberDeclaration* list = domain(u"list", mkTypeExpression::notypeexpression());
  struct row {
    const char* name;
    std::function<tci::isle(searchTest&, const eTypeExpression* v, const eTypeExpression* u)> reduce;
    std::function<bool(searchTest&, const tci::isle&, const eTypeExpression* v, const eTypeExpression* u)>
        check;
  };
  const auto at = [this](std::uint32_t line) { return w().fx.at(line); };
  const tci::isle empty = tci::isle::working({}, {}, {});
  const row rows[] = {
      {"an equality type binds the variable",
       [&](searchTest& x, auto v, auto) {
         return tc::_reduceIsle_subType(M::normal, at(1), v, x.application(list, {x.t(u"integer")}), empty);
       },
       [](searchTest&, const tci::isle& i, auto v, auto) {
         return !i.isConflict() && binding(v) != nullptr;
       }},
      {"two variables are related, no bound",
       [&](searchTest&, auto v, auto u) { return tc::_reduceIsle_subType(M::normal, at(1), v, u, empty); },
       [](searchTest&, const tci::isle& i, auto v, auto) {
         return !i.isConflict() && tci::_getUpperBounds(info(v)).empty() &&
                tci::_tryGetRelatedVariableCursor(tci::isle::working({}, {info(v)}, {}));
       }},
      {"a variable below a type gets an upper bound",
       [&](searchTest& x, auto v, auto) {
         return tc::_reduceIsle_subType(M::normal, at(1), v, x.t(u"real"), empty);
       },
       [](searchTest&, const tci::isle& i, auto v, auto) {
         return !i.isConflict() && tci::_getUpperBounds(info(v)).size() == 1 && !binding(v);
       }},
      {"box(V) below a single-functor domain: the box comes off, V gets the upper bound",
       [&](searchTest& x, auto v, auto) {
         return tc::_reduceIsle_subType(M::normal, at(1), x.box(v), x.t(u"point"), empty);
       },
       [](searchTest&, const tci::isle& i, auto v, auto) {
         return !i.isConflict() && tci::_getUpperBounds(info(v)).size() == 1;
       }},
      {"integer below real holds",
       [&](searchTest& x, auto, auto) {
         return tc::_reduceIsle_subType(M::normal, at(1), x.t(u"integer"), x.t(u"real"), empty);
       },
       [](searchTest&, const tci::isle& i, auto, auto) { return tci::isEmpty_isle(i); }},
      {"string below integer is a mismatch at the cursor, sub type first",
       [&](searchTest& x, auto, auto) {
         return tc::_reduceIsle_subType(M::normal, at(7), x.t(u"string"), x.t(u"integer"), empty);
       },
       [](searchTest&, const tci::isle& i, auto, auto) {
         return i.isConflict() && i.conflict->position.start >> 12 == 7 &&
                text(i.conflict->first) == "string";
       }},
      {"a failed forced unification is a mismatch with the types in their order",
       [&](searchTest& x, auto, auto) {
         eUndoSource undo;
         return tc::_mustUnify_isle(undo, at(8), x.t(u"integer"), x.t(u"string"), empty);
       },
       [](searchTest&, const tci::isle& i, auto, auto) {
         return i.isConflict() && text(i.conflict->first) == "integer" &&
                text(i.conflict->second) == "string";
       }},
      {"a forced unification after which a selected member has no declaration is an incompatible type there",
       [&](searchTest& x, auto v, auto u) {
         eUndoSource undo;
         const eSelector* selector = mk_eSelector(eNamedTermInfo::_new(at(35)), mkName(u"missing"));
         return tc::_mustUnify_isle(
             undo, at(9), v, mkTypeExpression::objecttype(&x.w().fx.scope(), {}),
             tci::isle::working({}, {}, {tci::objSel{mkTerm::noterm(), v, selector, u}}));
       },
       [](searchTest&, const tci::isle& i, auto v, auto) {
         return i.isConflict() && i.conflict->kind == K::incompatibletypecd &&
                i.conflict->position.start >> 12 == 9 && i.conflict->first == v;
       }},
  };
  for (const row& r : rows) {
    const eTypeExpression* v = meta(u"V");
    const eTypeExpression* u = meta(u"U");
    EXPECT_TRUE(r.check(*this, r.reduce(*this, v, u), v, u)) << r.name;
  }
}

TEST_F(searchTest, variablesPinnedByEqualBoundsAndBoundsHandedOn) {
  eUndoSource undo;
  const eTypeExpression* v = meta(u"V");
  tci::isle i = tci::_addBound(undo, info(v), bound{M::normal, BK::lower, t(u"integer"), w().fx.at(3)},
                               tci::isle::working({}, {}, {}));
  i = tci::_addBound(undo, info(v), bound{M::normal, BK::upper, t(u"integer"), w().fx.at(4)}, i);
  i = tc::_reduceIsle(i);
  EXPECT_EQ(text(binding(v)), "integer");
  EXPECT_TRUE(tci::isEmpty_isle(i));
  // With the upper bound literal the variable stays open.
  const eTypeExpression* l = meta(u"L");
  tci::isle open = tci::_addBound(undo, info(l), bound{M::normal, BK::lower, t(u"integer"), w().fx.at(3)},
                                  tci::isle::working({}, {}, {}));
  open = tci::_addBound(undo, info(l), bound{M::literal, BK::upper, t(u"integer"), w().fx.at(4)}, open);
  open = tc::_reduceIsle(open);
  EXPECT_EQ(binding(l), nullptr);
  EXPECT_EQ(open.variables, (eTypeMetaVariableInfoSet::set{info(l)}));
  // A variable bound to another open one hands its bounds over and leaves the isle.
  const eTypeExpression* a = meta(u"A");
  const eTypeExpression* b = meta(u"B");
  tci::isle moved = tci::_addBound(undo, info(a), bound{M::normal, BK::upper, t(u"real"), w().fx.at(5)},
                                   tci::isle::working({}, {}, {}));
  ASSERT_TRUE(typeUnification::tryUnify(a, b));
  moved = tc::_reduceIsle(moved);
  EXPECT_EQ(moved.variables, (eTypeMetaVariableInfoSet::set{info(b)}));
  EXPECT_EQ(tci::_getUpperBounds(info(b)).size(), 1u);
}

// The search scenarios: which candidate wins, and the one report of an isle that fails.
TEST_F(searchTest, searchScenarios) {
  struct row {
    const char* name;
    std::vector<const char*> candidateTypes; // declared at lines 20, 21, ...
    const char* upperBoundOfX;               // on the expected type X; "" for none
    const char* chosen;                      // the chosen candidate's type; "" when none
    std::vector<std::string> report;
  };
  const row rows[] = {
      {"the second candidate fits", {"string", "integer"}, "integer64", "integer", {}},
      {"both fit: the first", {"integer", "unsigned"}, "real", "integer", {}},
      {"neither fits: the first conflict",
       {"string", "symbol"},
       "integer64",
       "",
       {"c504 @40 The expression has type '::string', which is incompatible with the type '::integer64'"}},
  };
  // The named term has a type of its own, or gets one from the candidate tried: a rejected
  // candidate's type and context type must not stay behind for the next one.
  for (const bool typed : {true, false})
    for (const row& r : rows) {
      SCOPED_TRACE(typed ? "named term typed" : "named term untyped");
      messageMgr::reset();
      const eTypeExpression* x = meta(u"X");
      if (*r.upperBoundOfX)
        addUpper(x, t(std::u16string(r.upperBoundOfX, r.upperBoundOfX + std::strlen(r.upperBoundOfX))), 40);
      std::vector<const eMemberDeclaration*> declarations;
      std::uint32_t line = 20;
      for (const char* name : r.candidateTypes)
        declarations.push_back(declaration(u"p", line++, t(std::u16string(name, name + std::strlen(name)))));
      const tci::oneof o = oneof(30, x, typed ? x : nullptr, declarations);
      tc::resolveIsle(tci::isle::working({o}, {info(x)}, {}));
      const eMemberDeclaration* chosen = o.namedTerm->_tryGetMemberDeclaration();
      EXPECT_EQ(chosen ? text(chosen->info->_getType()) : "", r.chosen) << r.name;
      EXPECT_EQ(diagnostics(), r.report) << r.name;
      if (typed) continue;
      // Untyped, the term keeps the chosen candidate's type and the expected context, and
      // nothing of a search that failed.
      const eTypeExpression* type = o.namedTerm->_tryGetType();
      EXPECT_EQ(type ? text(type) : "", r.chosen) << r.name;
      EXPECT_EQ(o.namedTerm->_tryGetContextType(), *r.chosen ? x : nullptr) << r.name;
    }
}

TEST_F(searchTest, aCandidateTriedAfterAFailedOneMeetsTheIsleAsItWas) {
  // P, Q and R name lists of X. The search tries P first (fewest candidates, the last among
  // equals): its list of integers binds X, which leaves Q one candidate and R none, so the path
  // fails after it took Q and R out of the isle. The next candidate must meet Q, R and the
  // bounded variable W again, and the search ends with every name and W decided. A small isle is
  // put back whole after a failed step, a large one from what the step changed: beside them, a
  // large isle has names of four candidates each that every type fits, tried after P, Q and R.
  const eMemberDeclaration* list = domain(u"list", mkTypeExpression::notypeexpression());
  const auto listOf = [&](const char16_t* element) { return application(list, {t(element)}); };
  for (const std::uint32_t padding : {0u, 70u}) {
    SCOPED_TRACE(padding);
    const eTypeExpression* x = meta(u"X");
    const eTypeExpression* listOfX = application(list, {x});
    std::vector<tci::oneof> oneofs;
    eTypeMetaVariableInfoSet::set variables{info(x)};
    for (std::uint32_t k = 0; k < padding; ++k) {
      const eTypeExpression* z = meta(u"Z");
      variables.push_back(info(z));
      oneofs.push_back(oneof(100 + k, z, z,
                             {declaration(u"s", 60, t(u"integer")), declaration(u"s", 61, t(u"integer")),
                              declaration(u"s", 62, t(u"integer")), declaration(u"s", 63, t(u"integer"))}));
    }
    const tci::oneof r =
        oneof(32, listOfX, meta(u"R"),
              {declaration(u"r", 25, listOf(u"string")), declaration(u"r", 26, listOf(u"symbol"))});
    const tci::oneof q =
        oneof(31, listOfX, meta(u"Q"),
              {declaration(u"q", 22, listOf(u"integer")), declaration(u"q", 23, listOf(u"string")),
               declaration(u"q", 24, listOf(u"symbol"))});
    const tci::oneof p =
        oneof(30, listOfX, meta(u"P"),
              {declaration(u"p", 20, listOf(u"integer")), declaration(u"p", 21, listOf(u"string"))});
    oneofs.insert(oneofs.end(), {r, q, p});
    const eTypeExpression* bounded = meta(u"W");
    eUndoSource kept;
    const tci::isle withBound =
        tci::_addBound(kept, info(bounded), bound{M::normal, BK::lower, t(u"integer"), w().fx.at(40)},
                       tci::isle::working(oneofs, variables, {}));
    tc::resolveIsle(withBound);
    EXPECT_EQ(diagnostics(), std::vector<std::string>{});
    EXPECT_EQ(chosenLine(p), 21u);
    EXPECT_EQ(chosenLine(q), 23u);
    EXPECT_EQ(chosenLine(r), 25u);
    EXPECT_EQ(text(binding(bounded)), "integer");
    for (const tci::oneof& o : std::span(oneofs).first(padding)) EXPECT_EQ(chosenLine(o), 60u);
  }
}

TEST_F(searchTest, aStepThatMovesTheVariablesOfALargeIsleAndFailsLeavesTheNextCandidateEveryVariable) {
  // P's first candidate makes Z and X (at most string) one variable, and R then finds no
  // candidate; the second binds Z to integer and leaves X alone. The step of the first took the
  // bound one of the two out of the isle's variables, which moved those beside it. The isle is
  // large, so the step works in the isle's own array of variables: the second candidate must meet
  // every variable again as it was. X and each W (at least integer) are decided only while the
  // isle holds them. X stands at the places of the table among the Ws.
  constexpr std::uint32_t count = 80;
  const eMemberDeclaration* list = domain(u"list", mkTypeExpression::notypeexpression());
  const auto listOf = [&](const eTypeExpression* element) { return application(list, {element}); };
  for (const std::uint32_t place : {0u, 1u, 40u, count - 1, count}) {
    SCOPED_TRACE(place);
    eUndoSource kept;
    const auto bounded = [&](const eTypeExpression* v, BK kind, const char16_t* type) {
      tci::_addBound(kept, info(v), bound{M::normal, kind, t(type), w().fx.at(40)},
                     tci::isle::working({}, {}, {}));
    };
    const eTypeExpression* x = meta(u"X");
    const eTypeExpression* z = meta(u"Z");
    bounded(x, BK::upper, u"string");
    std::vector<const eTypeExpression*> ws;
    const eTypeExpression* v = meta(u"V");
    std::vector<eTypeMetaVariableInfo*> variables{info(v)};
    for (std::uint32_t k = 0; k <= count; ++k) {
      if (k == place) variables.push_back(info(x));
      if (k == count) break;
      ws.push_back(meta(u"W"));
      bounded(ws.back(), BK::lower, u"integer");
      variables.push_back(info(ws.back()));
    }
    variables.push_back(info(z));
    const tci::oneof r =
        oneof(32, listOf(z), nullptr,
              {declaration(u"r", 24, listOf(t(u"integer"))), declaration(u"r", 25, listOf(t(u"integer")))});
    const tci::oneof p =
        oneof(30, listOf(z), nullptr,
              {declaration(u"p", 20, listOf(x)), declaration(u"p", 21, listOf(t(u"integer")))});
    const tci::oneof q =
        oneof(31, listOf(v), nullptr,
              {declaration(u"q", 22, listOf(t(u"integer"))), declaration(u"q", 23, listOf(t(u"integer")))});
    tc::resolveIsle(
        tc::_reduceIsle(tci::isle::working({r, p, q}, eTypeMetaVariableInfoSet::set(variables), {})));
    EXPECT_EQ(diagnostics(), std::vector<std::string>{});
    EXPECT_EQ(chosenLine(p), 21u);
    EXPECT_EQ(chosenLine(r), 24u);
    EXPECT_EQ(text(binding(z)), "integer");
    EXPECT_EQ(text(binding(x)), "string");
    std::string undecided;
    for (std::size_t k = 0; k < ws.size(); ++k)
      if (!binding(ws[k])) undecided += " W" + std::to_string(k);
    EXPECT_EQ(undecided, "");
    messageMgr::reset();
  }
}

TEST_F(searchTest, aSingleLeftCandidateReportsTheOtherDeclarationsAsSeeAlso) {
  // Expected: a predicate over integer; both candidates are predicates over texts, so pruning
  // keeps the first alone and applies it.
  const eTypeExpression* expected = eTools::_mk_arrowType(
      w().fx.at(2), mkList<eTypeExpression>({t(u"integer")}), mkTypeExpression::notypeexpression(),
      basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave);
  const auto predicateOver = [&](const char16_t* type, std::uint32_t line) {
    return declaration(u"p", line,
                       eTools::_mk_arrowType(w().fx.at(line), mkList<eTypeExpression>({t(type)}),
                                             mkTypeExpression::notypeexpression(),
                                             basicTypes::predicateMode::pm_procedure,
                                             eCallingConvention::cc_ravave));
  };
  const tci::oneof o =
      oneof(30, expected, nullptr, {predicateOver(u"string", 21), predicateOver(u"symbol", 22)});
  tc::resolveIsle(tci::isle::working({o}, {}, {}));
  ASSERT_EQ(diagnostics().size(), 1u);
  EXPECT_EQ(diagnostics()[0].substr(0, 8), "c504 @30");
  EXPECT_NE(diagnostics()[0].find(" see @22"), std::string::npos) << diagnostics()[0];
  EXPECT_EQ(diagnostics()[0].find(" see @21"), std::string::npos) << diagnostics()[0];
}

TEST_F(searchTest, aReductionFiltersAgainWhatChangedSinceAndKeepsTheRestInPlace) {
  // Three open one-ofs over predicates of one argument each; a later bound on the middle one's
  // argument leaves it a single candidate, which the next reduction applies, while the untouched
  // one-ofs and variables keep their order. The argument reaches its meta-variable directly,
  // through a box or through a generic slot: each way the filter reads it, so each way a change
  // to it makes the one-of count as changed.
  const eMemberDeclaration* list = domain(u"list", mkTypeExpression::notypeexpression());
  struct row {
    const char* name;
    std::function<const eTypeExpression*(searchTest&, const eTypeExpression*)> argument;
  };
  const row rows[] = {
      {"the variable itself", [](searchTest&, const eTypeExpression* v) { return v; }},
      {"a box around it", [](searchTest& x, const eTypeExpression* v) { return x.box(v); }},
      {"a generic slot holding it",
       [list](searchTest& x, const eTypeExpression* v) { return x.application(list, {v}); }},
  };
  const auto predicateType = [&](const eTypeExpression* argument, std::uint32_t line) {
    return eTools::_mk_arrowType(w().fx.at(line), mkList<eTypeExpression>({argument}),
                                 mkTypeExpression::notypeexpression(),
                                 basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave);
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto overloaded = [&](std::uint32_t line, const eTypeExpression* variable) {
      return oneof(line, predicateType(r.argument(*this, variable), line), nullptr,
                   {declaration(u"p", 20, predicateType(r.argument(*this, t(u"integer")), 20)),
                    declaration(u"p", 21, predicateType(r.argument(*this, t(u"string")), 21))});
    };
    const eTypeExpression* a = meta(u"A");
    const eTypeExpression* b = meta(u"B");
    const eTypeExpression* c = meta(u"C");
    const tci::oneof first = overloaded(30, a);
    const tci::oneof middle = overloaded(31, b);
    const tci::oneof last = overloaded(32, c);
    // Filtered for the first time, then with nothing changed: the same isle, in its order.
    const auto expectUnchanged = [&](const tci::isle& i) {
      ASSERT_EQ(i.oneofs.size(), 3u);
      EXPECT_EQ(i.oneofs[0].namedTerm, first.namedTerm);
      EXPECT_EQ(i.oneofs[1].namedTerm, middle.namedTerm);
      EXPECT_EQ(i.oneofs[2].namedTerm, last.namedTerm);
      EXPECT_EQ(i.variables, (eTypeMetaVariableInfoSet::set{info(a), info(b), info(c)}));
    };
    tci::isle open =
        tc::_reduceIsle(tci::isle::working({first, middle, last}, {info(a), info(b), info(c)}, {}));
    expectUnchanged(open);
    open = tc::_reduceIsle(std::move(open));
    expectUnchanged(open);
    addUpper(b, t(u"string"), 40);
    const tci::isle reduced = tc::_reduceIsle(open);
    ASSERT_FALSE(reduced.isConflict());
    ASSERT_EQ(reduced.oneofs.size(), 2u);
    EXPECT_EQ(reduced.oneofs[0].namedTerm, first.namedTerm);
    EXPECT_EQ(reduced.oneofs[1].namedTerm, last.namedTerm);
    const eMemberDeclaration* chosen = middle.namedTerm->_tryGetMemberDeclaration();
    EXPECT_EQ(chosen ? chosen->info->_getCursor().start >> 12 : 0u, 21u);
    EXPECT_EQ(reduced.variables, (eTypeMetaVariableInfoSet::set{info(a), info(c)})); // B took the type
  }
}

TEST_F(searchTest, aCandidateOfAnOpenTypeIsFilteredAgainOnceItIsBound) {
  // Declarations (C) and (integer) with C open, expected (A) with A bounded above by integer:
  // both fit while C is open, and a reduction keeps both. Once C is bound to string only the
  // second fits, though A did not change: the next reduction must see that and apply it.
  const auto predicateType = [&](const eTypeExpression* argument, std::uint32_t line) {
    return eTools::_mk_arrowType(w().fx.at(line), mkList<eTypeExpression>({argument}),
                                 mkTypeExpression::notypeexpression(),
                                 basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave);
  };
  const eTypeExpression* a = meta(u"A");
  const eTypeExpression* c = meta(u"C");
  addUpper(a, t(u"integer"), 40);
  const tci::oneof o = oneof(
      30, predicateType(a, 30), nullptr,
      {declaration(u"p", 20, predicateType(c, 20)), declaration(u"p", 21, predicateType(t(u"integer"), 21))});
  tci::isle open = tc::_reduceIsle(tci::isle::working({o}, {info(a)}, {}));
  ASSERT_EQ(open.oneofs.size(), 1u);
  ASSERT_EQ(open.oneofs[0].candidates.size(), 2u);
  open = tc::_reduceIsle(std::move(open)); // nothing changed: kept as it is
  ASSERT_EQ(open.oneofs.size(), 1u);
  ASSERT_TRUE(typeUnification::tryUnify(c, t(u"string")));
  const tci::isle reduced = tc::_reduceIsle(open);
  ASSERT_FALSE(reduced.isConflict());
  EXPECT_TRUE(reduced.oneofs.empty());
  const eMemberDeclaration* chosen = o.namedTerm->_tryGetMemberDeclaration();
  EXPECT_EQ(chosen ? chosen->info->_getCursor().start >> 12 : 0u, 21u);
}

TEST_F(searchTest, aSettledRunIsKeptWholeOnlyWhileNothingInItChanged) {
  // The fixture's isle; then a change, and one more reduction. The same isle built a second time
  // with its runs dropped is reduced piece by piece: both give the same lists.
  using fixture = settledIsle;
  const auto build = [&] { return settledFortyAndTwenty(); };
  struct row {
    const char* name;
    std::function<void(fixture&)> change;
  };
  const row rows[] = {
      {"nothing changed", [](fixture&) {}},
      {"a bound on a variable of a run", [this](fixture& f) { addUpper(f.variables[21], t(u"string"), 40); }},
      {"a variable of a run bound to another of a run",
       [](fixture& f) { ASSERT_TRUE(typeUnification::tryUnify(f.variables[21], f.variables[31])); }},
      {"a bound read by a one-of of a run",
       [this](fixture& f) { addUpper(f.variables[10], t(u"string"), 40); }},
      {"a new last variable bound to a variable of a run",
       [this](fixture& f) {
         // Reduced before the run, it brings that variable in front of it: the run's copy goes.
         const eTypeExpression* w = meta(u"W");
         eUndoSource kept;
         ASSERT_TRUE(info(w)->trySetType(kept, f.variables[11]));
         f.variables.push_back(w);
         f.isle.variables.push_back(info(w));
         settledRuns::appended(f.isle.variableRuns, 1);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fixture withRuns = build();
    fixture reference = build();
    ASSERT_FALSE(withRuns.isle.variableRuns.empty());
    ASSERT_FALSE(withRuns.isle.oneofRuns.empty());
    r.change(withRuns);
    r.change(reference);
    reference.isle.variableRuns.clear();
    reference.isle.oneofRuns.clear();
    const std::string kept = shape(withRuns, tc::_reduceIsle(withRuns.isle));
    EXPECT_EQ(kept, shape(reference, tc::_reduceIsle(reference.isle)));
    if (std::strcmp(r.name, "nothing changed") == 0) {
      EXPECT_EQ(kept, shape(withRuns, withRuns.isle));
    }
  }
}

TEST_F(searchTest, anIsleWithRunsTakesInAVariableOnlyWhenItHoldsItNot) {
  // The fixture's variables stand in runs and between them; a variable is added to the isle
  // (put in front) only when the isle does not hold it, whichever runs hold. Each row changes the
  // isle first; every variable of the fixture is then added in turn, and a new one.
  struct row {
    const char* name;
    std::function<void(settledIsle&)> change;
  };
  const row rows[] = {
      {"every run holds", [](settledIsle&) {}},
      {"a bound on a variable of a run ends it",
       [this](settledIsle& f) { addUpper(f.variables[21], t(u"string"), 40); }},
      {"a variable of a run joins another run, which ends the first",
       [](settledIsle& f) {
         const std::uint64_t other = eTypeMetaVariableInfo::newRun();
         info(f.variables[21])->joinMemberRun(other);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // More variables than an isle whose list is read whole.
    settledIsle f = settledIsleOf(300);
    ASSERT_FALSE(f.isle.variableRuns.empty());
    r.change(f);
    const auto variablesAfterAdding = [&](const eTypeExpression* v) {
      return placesOf(f.variables, tci::_addVariableConstraints_isle(info(v), tci::isle(f.isle)).variables);
    };
    const std::string before = placesOf(f.variables, f.isle.variables);
    for (std::size_t k = 0; k < f.variables.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(variablesAfterAdding(f.variables[k]), before);
    }
    const eTypeExpression* added = meta(u"N");
    f.variables.push_back(added);
    EXPECT_EQ(variablesAfterAdding(added), " v" + std::to_string(f.variables.size() - 1) + before);
  }
}

TEST_F(searchTest, anIsleJustMergedTakesInAVariableOnlyWhenItHoldsItNot) {
  // An isle just merged has merge runs and no runs of settled variables: a variable is added (put
  // in front) only when the isle does not hold it, whichever merge runs hold. Each row changes the
  // merged isle first; every variable of it is then added in turn, and a new one.
  struct row {
    const char* name;
    std::function<void(std::vector<const eTypeExpression*>&)> change;
  };
  const row rows[] = {
      {"every run holds", [](std::vector<const eTypeExpression*>&) {}},
      {"a variable of a run joins another merge run, which ends the first",
       [](std::vector<const eTypeExpression*>& variables) {
         info(variables[21])->joinMergeRun(eTypeMetaVariableInfo::newRun());
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // More variables than an isle whose list is read whole.
    std::vector<const eTypeExpression*> variables;
    std::vector<eTypeMetaVariableInfo*> infos;
    for (int k = 0; k < 300; ++k) {
      variables.push_back(meta(u"V"));
      infos.push_back(info(variables.back()));
    }
    const tci::isle merged =
        tci::_mergeIsle(tci::isle::working({}, infos, {}), tci::isle::working({}, {}, {}));
    ASSERT_FALSE(merged.mergeRuns.empty());
    ASSERT_TRUE(merged.variableRuns.empty());
    r.change(variables);
    const auto variablesAfterAdding = [&](const eTypeExpression* v) {
      return placesOf(variables, tci::_addVariableConstraints_isle(info(v), tci::isle(merged)).variables);
    };
    const std::string before = placesOf(variables, merged.variables);
    for (std::size_t k = 0; k < variables.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(variablesAfterAdding(variables[k]), before);
    }
    variables.push_back(meta(u"N"));
    EXPECT_EQ(variablesAfterAdding(variables.back()), " v" + std::to_string(variables.size() - 1) + before);
  }
}

TEST_F(searchTest, aBlockThatComesBackUnchangedKeepsItsOrderAndTheIsleItWasTakenFrom) {
  // The fixture's isle changed at its ends, then reduced as a search step reduces it: from a copy
  // whose one-ofs read the isle's array. The untouched pieces between the changes come back as a
  // block, in their order, with the new pieces around it; the isle read stays as it was.
  struct row {
    const char* name;
    std::function<void(settledIsle&)> change;
    std::string after; // as shape() gives it
  };
  // " o100 o101 ... o119" for ('o', 100, 119).
  const auto series = [](char kind, int first, int last) {
    std::string out;
    for (int k = first; k <= last; ++k) out += std::string(" ") + kind + std::to_string(k);
    return out;
  };
  const std::string oneofs = series('o', 100, 119);
  // A new last variable of the isle, bound to the type.
  const auto lastBoundTo = [this](settledIsle& f, const eTypeExpression* type) {
    const eTypeExpression* w = meta(u"W");
    eUndoSource kept;
    ASSERT_TRUE(info(w)->trySetType(kept, type));
    f.variables.push_back(w);
    f.isle.variables.push_back(info(w));
    settledRuns::appended(f.isle.variableRuns, 1);
  };
  const row rows[] = {
      {"nothing changed", [](settledIsle&) {}, oneofs + series('v', 0, 39)},
      {"a new last variable bound to a new one",
       [&](settledIsle& f) {
         f.variables.push_back(meta(u"U"));
         lastBoundTo(f, f.variables.back());
       },
       oneofs + series('v', 0, 40)},
      {"a bound on the first variable and a new last one bound to a new one",
       [&](settledIsle& f) {
         addUpper(f.variables[0], t(u"string"), 40);
         f.variables.push_back(meta(u"U"));
         lastBoundTo(f, f.variables.back());
       },
       series('o', 101, 119) + series('v', 1, 40)},
      {"a new last variable bound to one of the block",
       [&](settledIsle& f) { lastBoundTo(f, f.variables[11]); },
       oneofs + series('v', 0, 10) + series('v', 12, 39) + " v11"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    settledIsle f = settledFortyAndTwenty();
    r.change(f);
    const std::string before = shape(f, f.isle);
    tci::isle step{f.isle.conflict,     tci::oneofList::sharing(f.isle.oneofs),
                   f.isle.variables,    f.isle.objectSelectors,
                   f.isle.variableRuns, f.isle.oneofRuns,
                   f.isle.mergeRuns};
    EXPECT_EQ(shape(f, tc::_reduceIsle(std::move(step))), r.after);
    EXPECT_EQ(shape(f, f.isle), before);
  }
}

TEST_F(searchTest, relationsOnlyAndNothingDecidable) {
  // Two variables related and nothing else: the type cannot be determined (c520).
  const eTypeExpression* a = meta(u"A");
  const eTypeExpression* b = meta(u"B");
  tci::isle related =
      tc::_reduceIsle_subType(M::normal, w().fx.at(12), a, b, tci::isle::working({}, {info(a), info(b)}, {}));
  tc::resolveIsle(related);
  EXPECT_EQ(diagnostics(),
            (std::vector<std::string>{"c520 @12 Impossible to determine the type of the term"}));

  // Upper bounds of which neither is below the other, and a one-of whose candidates both apply:
  // every path fails without a conflict, c996 at the one-of's name.
  messageMgr::reset();
  fixtureScope other(u"t", false);
  const eTypeExpression* x = meta(u"X");
  addUpper(x, mkTypeExpression::objecttype(&w().fx.scope(), {}), 41);
  addUpper(x, mkTypeExpression::objecttype(&other, {}), 42);
  ASSERT_EQ(tci::_getUpperBounds(info(x)).size(), 2u);
  const eTypeExpression* y = meta(u"Y");
  const tci::oneof o =
      oneof(33, y, y, {declaration(u"p", 20, t(u"integer")), declaration(u"p", 21, t(u"string"))});
  tc::resolveIsle(tci::isle::working({o}, {info(x), info(y)}, {}));
  EXPECT_EQ(diagnostics(),
            (std::vector<std::string>{
                "c996 @33 Error in type analysis: Impossible to fully determine the types of all terms"}));
  // A member selected from an object whose type never became known: c520 at the selector.
  messageMgr::reset();
  const eSelector* selector = mk_eSelector(eNamedTermInfo::_new(w().fx.at(35)), mkName(u"m"));
  tc::resolveIsle(
      tci::isle::working({}, {}, {tci::objSel{mkTerm::noterm(), meta(u"O"), selector, meta(u"R")}}));
  EXPECT_EQ(diagnostics(),
            (std::vector<std::string>{"c520 @35 Impossible to determine the type of the term"}));
  // Only the variables without bounds: resolved, nothing reported.
  messageMgr::reset();
  tc::resolveIsle(tci::isle::working({}, {info(meta(u"Z"))}, {}));
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(searchTest, theConflictRecord) {
  const auto mismatch = tcs::_mk_typeMismatchCD(w().fx.at(1), t(u"string"), t(u"integer"));
  const auto underdetermined = tcs::conflictDescriptor::of(K::underdeterminedtypecd, w().fx.at(2));
  const auto later = tcs::_mk_typeMismatchCD(w().fx.at(3), t(u"symbol"), t(u"integer"));
  struct row {
    const char* name;
    std::vector<tcs::conflictDescriptor> met;
    std::uint32_t recordedLine;
  };
  const row rows[] = {
      {"the first conflict wins", {mismatch, later}, 1},
      {"a mismatch after an underdetermined type wins", {underdetermined, later}, 3},
      {"an underdetermined type after a mismatch gives way", {mismatch, underdetermined}, 1},
      {"a later underdetermined type replaces an earlier one", {underdetermined, underdetermined, later}, 3},
  };
  for (const row& r : rows) {
    tc::clearConflictDB();
    for (const auto& d : r.met) tc::maybeSetConflict_cd(d);
    ASSERT_TRUE(tc::recordedConflict()) << r.name;
    EXPECT_EQ(tc::recordedConflict()->position.start >> 12, r.recordedLine) << r.name;
  }
  // A name without any declaration is never recorded.
  tc::clearConflictDB();
  auto nameless = tcs::conflictDescriptor::of(K::namecd, w().fx.at(4));
  nameless.namedTerm = eNamedTermInfo::_new(w().fx.at(4));
  tc::maybeSetConflict_cd(nameless);
  EXPECT_FALSE(tc::recordedConflict());
  // Messages of a mismatch with no value on one side.
  EXPECT_EQ(tc::getConflictMessage(
                tcs::_mk_typeMismatchCD(w().fx.at(1), mkTypeExpression::notypeexpression(), t(u"integer")))
                .text.kind,
            message::messageKind::formulainsteadofexpr);
  EXPECT_EQ(tc::getConflictMessage(
                tcs::_mk_typeMismatchCD(w().fx.at(1), t(u"integer"), mkTypeExpression::notypeexpression()))
                .text.kind,
            message::messageKind::exprinsteadofformula);
}

TEST_F(searchTest, theWorkOfAnItemEndsItOnlyPastTheBudget) {
  // The typing of an item ends (c750 at its head, from the driver) at the first unit past the
  // budget, not at the budget itself; a new item starts from zero.
  tc::resetReductionWork();
  EXPECT_NO_THROW(tc::countReductionWork(tc::reductionBudget));
  EXPECT_EQ(tc::reductionWork(), tc::reductionBudget);
  EXPECT_THROW(tc::countReductionWork(tc::settledPieceWork), tc::reductionBudgetExceeded);
  tc::resetReductionWork();
  EXPECT_EQ(tc::reductionWork(), 0u);
}

TEST_F(searchTest, anExhaustedBudgetEndsTheSearch) {
  // Ten one-ofs of two candidates that each fit, and a variable that no candidate can satisfy:
  // 2^10 paths; a budget of 50 steps ends the search with c996 instead.
  fixtureScope other(u"t", false);
  const tci::isle i = oneofsBesideAnUnsatisfiableVariable(other, 10, u"integer", u"real");
  const tci::isle result = tc::_resolveIsle2(i, 50);
  EXPECT_FALSE(tci::isEmpty_isle(result));
  EXPECT_FALSE(result.isConflict());
  EXPECT_EQ(tc::lastSearchSteps(), 51u);
  // Within its budget the search walks every path.
  tc::_resolveIsle2(i, tc::searchBudget);
  EXPECT_GT(tc::lastSearchSteps(), 1024u);
}

TEST_F(searchTest, aPartThatFailedFailsAtOnceWhenMetAgain) {
  // Two one-ofs whose candidates all fit, and a variable that no candidate can satisfy. Each
  // choice leaves the same isle of what is still open, which the search tries once: a step for
  // the whole isle, one for the rest after the first one-of, one for the variable alone; the
  // second candidates meet those rests again (seven steps when each is searched again).
  fixtureScope other(u"t", false);
  const tci::isle i = oneofsBesideAnUnsatisfiableVariable(other, 2, u"integer", u"integer");
  const tci::isle result = tc::_resolveIsle2(i, tc::searchBudget);
  EXPECT_FALSE(tci::isEmpty_isle(result));
  EXPECT_EQ(tc::lastSearchSteps(), 3u);
}

TEST_F(searchTest, aFailedIsleIsRememberedAsItCameNotWithTheRelationsItsSearchAdded) {
  // As above, but one candidate has an open type C: trying it relates C and Y1, and the relation
  // stays on Y1 when the path is undone. The rest of the isle that failed is met again holding
  // the relation: it is not the isle that failed, and is searched again (five steps; remembered
  // with the relation its search added, it would fail at once, in four).
  fixtureScope other(u"t", false);
  const eTypeExpression* x = meta(u"X");
  addUpper(x, mkTypeExpression::objecttype(&w().fx.scope(), {}), 41);
  addUpper(x, mkTypeExpression::objecttype(&other, {}), 42);
  const eTypeExpression* y1 = meta(u"Y");
  const eTypeExpression* y2 = meta(u"Y");
  const tci::oneof o1 =
      oneof(50, y1, y1, {declaration(u"p", 20, meta(u"C")), declaration(u"p", 21, t(u"integer"))});
  const tci::oneof o2 =
      oneof(51, y2, y2, {declaration(u"p", 22, t(u"integer")), declaration(u"p", 23, t(u"integer"))});
  const tci::isle i = tc::_reduceIsle(tci::isle::working({o1, o2}, {info(x), info(y1), info(y2)}, {}));
  const tci::isle result = tc::_resolveIsle2(i, tc::searchBudget);
  EXPECT_FALSE(tci::isEmpty_isle(result));
  EXPECT_EQ(tc::lastSearchSteps(), 5u);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
