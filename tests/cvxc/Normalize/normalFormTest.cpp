// Phase 8 on hand-built clauses: phase 6 runs first and records the binding states, then the
// family is normalised and printed. Types are set by hand where a rule reads them.
#include "cvxc/BindAnalysis/bindAnalysis.h"
#include "cvxc/Normalize/normalize.h"
#include "cvxc/PrettyPrint/eTreePP.h"
#include "cvxc/PrettyPrint/stringOutput.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "messageTexts.h"
#include "smallStack.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

std::string utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

class normalFormTest : public entityTest {
protected:
  using printer = PrettyPrint::eTreePP;

  // Generated names start again at "#0" for each test, as they do for each source file.
  normalFormTest() { eTools::cleanup(); }

  // Goals of hand-built bodies: a call without arguments, a conjunction and a disjunction.
  // A match of the location against an integer.
  const eTerm* integerMatch(const eLocation* at, std::int64_t value) {
    return mkTerm::literalmatch(eUnifyTermInfo::_new(fx.at(21), false), at,
                                mkLiteral::integral(basicTypes::compileTimeInt_ex{value, true}));
  }
  const eTerm* goal(std::u16string_view name) { return fx.call(name, {}); }
  const eTerm* both(const eTerm* a, const eTerm* b) {
    return mkTerm::andterm(eFormulaInfo::_new(fx.at(23)), a, b);
  }
  const eTerm* either(const eTerm* a, const eTerm* b) {
    return mkTerm::orterm(eFormulaInfo::_new(fx.at(22)), a, b);
  }

  // A predicate whose arguments have the given flows ('i' input, 'o' output); with a result type
  // when it is a function.
  const eMemberDeclaration* predicate(std::u16string_view name, std::string_view flows,
                                      bool function = false) {
    std::vector<const eTypeExpression*> arguments;
    std::vector<const eFlow*> flowList;
    for (char f : flows) {
      arguments.push_back(fx.typeVariable(u"A"));
      eBaseInfo* info = eBaseInfo::_new(fx.at(4));
      flowList.push_back(f == 'i' ? mkFlow::input(info) : mkFlow::output(info));
    }
    eArrowTypeInfo* info = eArrowTypeInfo::_new(fx.at(4), basicTypes::predicateMode::pm_procedure,
                                                eCallingConvention::cc_ravave);
    info->originalArity(static_cast<std::uint32_t>(arguments.size()));
    const eTypeExpression* type = mkTypeExpression::arrowtype(
        info,
        eTypeExpressionList::_fixed(
            mkList<eTypeExpression>(std::span<const eTypeExpression* const>(arguments))),
        mkEllipsisType::noellipsis(), function ? fx.typeVariable(u"R") : mkTypeExpression::notypeexpression(),
        mkFlowPattern::flowpattern(mkList<eFlow>(std::span<const eFlow* const>(flowList))));
    return fx.predicate(name, type);
  }
  // A clause of the predicate at the line, its body built after its head so that both share the
  // clause's variables.
  const eClause* clause(const eMemberDeclaration* declared, std::uint32_t line,
                        const std::function<std::vector<const eTerm*>()>& head,
                        const std::function<const eTerm*()>& body,
                        const std::function<const eTerm*()>& result = {}) {
    fx.beginClause(line)->setMemberDeclaration(declared);
    const std::vector<const eTerm*> arguments = head();
    const eTerm* returned = result ? result() : mkTerm::noterm();
    return mk_eClause(fx.clauseInfo(),
                      mk_eClauseName(eBaseInfo::_new(fx.at(line)), mkName(eTools_name(declared))),
                      mkList<eTerm>(std::span<const eTerm* const>(arguments)), returned, body());
  }
  static std::u16string_view eTools_name(const eMemberDeclaration* declared) {
    return std::u16string_view(as<eMemberDeclaration::predicate>(declared).name->name.text);
  }
  // Phase 6, then phase 8, on the family; the normalised clause as printed.
  std::string normalised(std::initializer_list<const eClause*> clauses) {
    const eClauseFamily analysed = bindAnalysis::_bindAnalyze_eClauseFamily(mkList<eClause>(clauses));
    // Type analysis would have given every variable its type.
    if (!integerType) {
      fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
      integerType = fx.typeName(u"integer");
    }
    for (const eClause* c : analysed)
      c->info->_getVariableInfo_nd([&](variableInfo* v) {
        v->resetType(integerType);
        return true;
      });
    const eClauseFamily family = normalize::_norm_eClauseFamily(&fx.scope(), analysed);
    EXPECT_EQ(family.size(), 1u);
    result = family[0];
    PrettyPrint::stringOutput out;
    printer p(out, 0);
    p.pp_eClause(result);
    return utf8(out.take());
  }
  std::vector<std::string> messages() { return recordedMessageTexts(); }

  const eTerm* succeed(std::uint32_t line = 30) {
    return mkTerm::succeedterm(eSucceedTermInfo::_new(fx.at(line)));
  }
  std::string printedTerm(const eTerm* term) {
    PrettyPrint::stringOutput out;
    printer p(out, 0);
    p.pp_eTerm(term);
    return utf8(out.take());
  }
  // An occurrence of the clause variable with its binding states set by hand, as phase 6 leaves
  // them, and the given type.
  const eTerm* occurrence(std::u16string_view name, bool boundBefore, const eTypeExpression* type = nullptr) {
    const eTerm* term = fx.var(name);
    eVariableInfo* info = as<eTerm::location>(term).where->info;
    eBaseInfo* at = eBaseInfo::_new(fx.at(7));
    info->setBindingStateBefore(boundBefore ? mkBindingState::boundbs(at) : mkBindingState::freebs(at));
    info->setBindingStateAfter(mkBindingState::boundbs(at));
    if (type) info->_getVariableInfo()->resetType(type);
    return term;
  }
  // The normal form of one unification of the clause being built, through a normaliser of it.
  std::string unified(const eTerm* left, const eTerm* right, bool mustUnify = false) {
    normalize n(&fx.scope(), fx.clauseInfo());
    return printedTerm(n._norm_Unify(fx.unify(left, right, mustUnify)));
  }

  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};
  const eClause* result = nullptr;
  const eTypeExpression* integerType = nullptr;
};

// The case tree itself shows in the P08 golden of tests/programs/analysis/normalCaseTreeOverHeadLiterals;
// what no log shows is checked here.
TEST_F(normalFormTest, aJoinedFamilyCountsItsClausesAndEachVariableItsOwnClause) {
  const eMemberDeclaration* p = predicate(u"p", "i");
  const eClause* a = clause(
      p, 3, [&] { return std::vector<const eTerm*>{fx.string(u"a")}; }, [&] { return fx.call(u"q", {}); });
  const eClause* b = clause(
      p, 4, [&] { return std::vector<const eTerm*>{fx.string(u"b")}; }, [&] { return fx.call(u"r", {}); });
  const eClause* c = clause(
      p, 5, [&] { return std::vector<const eTerm*>{fx.var(u"S")}; },
      [&] { return fx.call(u"s", {fx.var(u"S")}); });
  const eClauseInfo* first = a->info;
  EXPECT_NE(normalised({a, b, c}).find("case @1 of"), std::string::npos);
  // The family has information of its own that spans the clauses and counts them; the variable
  // of the third clause remembers where it came from.
  EXPECT_NE(result->info, first);
  EXPECT_EQ(result->info->deb_TotalUserClauses(), 3u);
  std::uint32_t positionOfS = 0;
  result->info->_getVariableInfo_nd([&](variableInfo* v) {
    if (std::u16string_view(v->name()) == u"S") positionOfS = v->deb_ownUserClauseIndex;
    return true;
  });
  EXPECT_EQ(positionOfS, 3u);
}

// The head's argument location takes the term information of the argument written there (its
// types and cursor); it is not made anew.
TEST_F(normalFormTest, aHeadArgumentLocationKeepsTheInformationOfTheArgumentWrittenThere) {
  const eMemberDeclaration* p = predicate(u"p", "i");
  const eTerm* written = nullptr;
  const eClause* c = clause(
      p, 3,
      [&] {
        written = fx.var(u"S");
        return std::vector<const eTerm*>{written};
      },
      [&] { return fx.call(u"s", {fx.var(u"S")}); });
  normalised({c});
  ASSERT_EQ(result->arguments.size(), 1u);
  ASSERT_TRUE(is<eTerm::location>(result->arguments[0]));
  EXPECT_EQ(as<eTerm::location>(result->arguments[0]).info, as<eTerm::location>(written).info);
}

// X = Y with both sides free, which bind analysis lets no source reach: X is bound to Y. (The
// other pairs show in tests/programs/analysis/normalUnifyByBindingState.)
TEST_F(normalFormTest, aUnificationOfTwoFreeVariablesBindsTheLeftOne) {
  fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  const eTypeExpression* integer = fx.typeName(u"integer");
  fx.beginClause(3);
  EXPECT_EQ(unified(occurrence(u"X", false, integer), occurrence(u"Y", false, integer)), "bind X to Y");
  EXPECT_TRUE(messages().empty());
}

// `_ = 5` made by the compiler (no source unification) is dropped without the c651 that the
// written one gets (tests/programs/analysis/normalUnifyByBindingState).
TEST_F(normalFormTest, theAnonymousVariableAgainstAValueMadeByTheCompilerIsDroppedSilently) {
  fx.beginClause(3);
  const eTerm* anonymous =
      mkTerm::location(eTermInfo::_new(fx.at(7)), eTools::_mk_anonymousVariable(fx.at(7), *fx.clauseInfo()));
  normalize n(&fx.scope(), fx.clauseInfo());
  EXPECT_TRUE(is<eTerm::succeedterm>(
      n._norm_Unify(mkTerm::unify(eUnifyTermInfo::_new(fx.at(11), false), anonymous, fx.integer(5)))));
  EXPECT_TRUE(messages().empty());
}

// Phase 4 reports a source's call without a value first; this phase's own check stays for trees
// that reach it.
TEST_F(normalFormTest, aCallThatProducesNoValueIsReportedWhereAValueIsExpected) {
  const eMemberDeclaration* q = predicate(u"q", "i");
  const eMemberDeclaration* p = predicate(u"p", "i");
  const eClause* c = clause(
      p, 3, [&] { return std::vector<const eTerm*>{fx.var(u"X")}; },
      [&] {
        const eTerm* callee = fx.name(u"q");
        as<eTerm::namedterm>(callee).selector->info->setMemberDeclaration(q);
        return fx.unify(fx.var(u"X"), fx.apply(callee, {fx.var(u"Y")}));
      });
  normalised({c});
  EXPECT_EQ(messages(), (std::vector<std::string>{"c507 Unused variable: 'Y'",
                                                  "c502 The expression does not produce a value"}));
  EXPECT_TRUE(result->info->errorFlag());
}

// The pattern pass reaches a disjunction in every part it walks; the parts around it stay.
TEST_F(normalFormTest, thePatternPassReachesDisjunctionsInsideTheTermsItWalks) {
  fx.beginClause(3);
  const eTerm* x = occurrence(u"X", true);
  const eLocation* at = as<eTerm::location>(x).where;
  const eLocation* y = as<eTerm::location>(occurrence(u"Y", false)).where;
  auto disjunction = [&] {
    return mkTerm::orterm(eFormulaInfo::_new(fx.at(22)), fx.conj(integerMatch(at, 1), fx.call(u"one", {})),
                          fx.conj(integerMatch(at, 2), fx.call(u"two", {})));
  };
  struct row {
    const char* where;
    std::function<const eTerm*(const eTerm*)> around;
    const char* before; // the text in front of the case tree
  };
  const std::vector<row> rows = {
      {"second argument of a call",
       [&](const eTerm* d) {
         return fx.call(u"p", {fx.call(u"q", {}), d});
       },
       "p(q(), case X of"},
      {"value of a bind", [&](const eTerm* d) { return mkTerm::bind(eBaseInfo::_new(fx.at(23)), y, d); },
       "bind Y to case X of"},
      {"right of a unification",
       [&](const eTerm* d) {
         return mkTerm::unify(eUnifyTermInfo::_new(fx.at(24), false), fx.call(u"q", {}), d);
       },
       "unify q() with case X of"},
      {"conjunct after the first", [&](const eTerm* d) { return fx.conj(fx.call(u"a", {}), d); },
       "a(),\ncase X of"},
      {"value of a bind in a conjunction",
       [&](const eTerm* d) {
         return fx.conj(fx.call(u"a", {}), mkTerm::bind(eBaseInfo::_new(fx.at(23)), y, d));
       },
       "a(),\nbind Y to case X of"},
  };
  normalize n(&fx.scope(), fx.clauseInfo());
  for (const row& r : rows) {
    const std::string printed = printedTerm(n._pattern(r.around(disjunction())));
    EXPECT_EQ(printed.substr(0, std::string(r.before).size()), r.before) << r.where << ":\n" << printed;
    EXPECT_EQ(printed.find(" or"), std::string::npos) << r.where << ":\n" << printed;
  }
}

// The alternatives come out of the pattern pass with their conjunctions simplified, also where
// the pass reaches parts that the conjunction pass did not rebuild (the value of a bind).
TEST_F(normalFormTest, thePatternPassSimplifiesTheConjunctionsOfTheAlternatives) {
  fx.beginClause(3);
  const eLocation* y = as<eTerm::location>(occurrence(u"Y", false)).where;
  const eTerm* joined =
      mkTerm::orterm(eFormulaInfo::_new(fx.at(22)),
                     mkTerm::andterm(eFormulaInfo::_new(fx.at(23)), succeed(), fx.call(u"one", {})),
                     mkTerm::andterm(eFormulaInfo::_new(fx.at(24)), fx.call(u"two", {}), succeed()));
  normalize n(&fx.scope(), fx.clauseInfo());
  EXPECT_EQ(printedTerm(n._pattern(mkTerm::bind(eBaseInfo::_new(fx.at(25)), y, joined))), "bind Y to (\n"
                                                                                          "        one()\n"
                                                                                          "    or\n"
                                                                                          "        two()\n"
                                                                                          ")");
}

// The unification pass walks a tree of conjunctions or of disjunctions nested either way: its
// parts in source order (fact calls number their fact variables as they are met), keeping every
// link whose parts it does not change and rebuilding the others.
TEST_F(normalFormTest, theUnifyPassWalksConjunctionsAndDisjunctionsNestedEitherWay) {
  fx.beginClause(3);
  eFactInfo* info = eFactInfo::_new(fx.at(21), 2, u"limit", &fx.scope(), fx.predicateType({}),
                                    basicTypes::predicateMode::pm_nondeterm, eMemberKind::classmember);
  const eMemberDeclaration* fact =
      mkMemberDeclaration::fact(info, mk_eMemberName(mkName(u"limit")), eMemberKind::classmember);
  auto factCall = [&](std::int64_t key) {
    const eTerm* callee = fx.name(u"limit");
    as<eTerm::namedterm>(callee).selector->info->setMemberDeclaration(fact);
    return fx.apply(callee, {fx.integer(key)});
  };
  struct row {
    const char* name;
    std::function<const eTerm*()> term;
    const char* expected; // null: the term itself comes back
  };
  const std::vector<row> rows = {
      {"calls nested to the left", [&] { return both(both(goal(u"a"), goal(u"b")), goal(u"c")); }, nullptr},
      {"alternatives nested both ways",
       [&] {
         return either(either(goal(u"a"), both(goal(u"b"), goal(u"c"))), either(goal(u"d"), goal(u"e")));
       },
       nullptr},
      {"fact calls nested to the left",
       [&] { return both(both(factCall(1), goal(u"b")), both(factCall(2), factCall(3))); },
       "FactLoc#0 = factCall(limit(_),  match FactLoc#0.'limit/?'#1 to 1),\n"
       "b(),\n"
       "FactLoc#1 = factCall(limit(_),  match FactLoc#1.'limit/?'#1 to 2),\n"
       "FactLoc#2 = factCall(limit(_),  match FactLoc#2.'limit/?'#1 to 3)"},
      {"a fact call in the first of left-nested alternatives",
       [&] { return either(either(factCall(1), goal(u"b")), goal(u"c")); },
       "FactLoc#0 = factCall(limit(_),  match FactLoc#0.'limit/?'#1 to 1)\n"
       "    or\n"
       "        b()\n"
       "or\n"
       "    c()"},
  };
  for (const row& r : rows) {
    eTools::cleanup();
    normalize n(&fx.scope(), fx.clauseInfo());
    const eTerm* term = r.term();
    const eTerm* normal = n._norm_Unify(term);
    if (!r.expected) {
      EXPECT_EQ(normal, term) << r.name;
      continue;
    }
    EXPECT_EQ(printedTerm(normal), r.expected) << r.name;
  }
}

TEST_F(normalFormTest, disjunctionsAreNestedToTheRightInTheirOrder) {
  fx.beginClause(3);
  normalize n(&fx.scope(), fx.clauseInfo());
  const eTerm* left = either(either(either(goal(u"a"), goal(u"b")), goal(u"c")), goal(u"d"));
  const eTerm* normal = n._norm_AndOr(left);
  ASSERT_TRUE(is<eTerm::orterm>(normal));
  EXPECT_EQ(printedTerm(as<eTerm::orterm>(normal).left), "a()");
  const eTerm* second = as<eTerm::orterm>(normal).right;
  ASSERT_TRUE(is<eTerm::orterm>(second));
  EXPECT_EQ(printedTerm(as<eTerm::orterm>(second).left), "b()");
  ASSERT_TRUE(is<eTerm::orterm>(as<eTerm::orterm>(second).right));
  EXPECT_EQ(printedTerm(as<eTerm::orterm>(as<eTerm::orterm>(second).right).left), "c()");
  EXPECT_EQ(printedTerm(as<eTerm::orterm>(as<eTerm::orterm>(second).right).right), "d()");
  // A failing alternative disappears.
  EXPECT_EQ(printedTerm(n._norm_AndOr(either(mkTerm::failterm(eBaseTermInfo::_new(fx.at(23))), goal(u"e")))),
            "e()");
}

// The conjunction pass keeps a conjunction in which it changes nothing, however it is nested, and
// rebuilds one with a part it changes, wherever in the nesting that part is.
TEST_F(normalFormTest, theConjunctionPassKeepsOnlyTheConjunctionsItDoesNotChange) {
  fx.beginClause(3);
  struct row {
    const char* name;
    std::function<const eTerm*()> term;
    std::function<const eTerm*()> expected; // null: the term itself comes back
  };
  const std::vector<row> rows = {
      {"calls nested to the left", [&] { return both(both(goal(u"a"), goal(u"b")), goal(u"c")); }, nullptr},
      {"calls nested to the right", [&] { return both(goal(u"a"), both(goal(u"b"), goal(u"c"))); }, nullptr},
      {"a succeed term inside the left part", [&] { return both(both(succeed(), goal(u"a")), goal(u"b")); },
       [&] { return both(goal(u"a"), goal(u"b")); }},
      {"a succeed term at the end of an inner conjunction",
       [&] { return both(goal(u"a"), both(both(goal(u"b"), succeed()), goal(u"c"))); },
       [&] { return both(goal(u"a"), both(goal(u"b"), goal(u"c"))); }},
      {"a disjunction in an argument of a call",
       [&] { return both(goal(u"a"), fx.call(u"p", {either(either(goal(u"b"), goal(u"c")), goal(u"d"))})); },
       [&] { return both(goal(u"a"), fx.call(u"p", {either(goal(u"b"), either(goal(u"c"), goal(u"d")))})); }},
  };
  normalize n(&fx.scope(), fx.clauseInfo());
  for (const row& r : rows) {
    const eTerm* term = r.term();
    const eTerm* normal = n._norm_AndOr(term);
    if (!r.expected) {
      EXPECT_EQ(normal, term) << r.name;
    } else {
      EXPECT_NE(normal, term) << r.name;
      EXPECT_EQ(printedTerm(normal), printedTerm(r.expected())) << r.name;
    }
  }
}

// Disjunctions inside the arguments of a call are nested to the right as well, also where the
// call around them stays as it is.
TEST_F(normalFormTest, disjunctionsInsideCallArgumentsAreNestedToTheRight) {
  fx.beginClause(3);
  auto leftNested = [&] { return either(either(goal(u"a"), goal(u"b")), goal(u"c")); };
  auto rightNested = [&] { return either(goal(u"a"), either(goal(u"b"), goal(u"c"))); };
  struct row {
    const char* where;
    std::function<const eTerm*(const eTerm*)> around;
  };
  const std::vector<row> rows = {
      {"second argument",
       [&](const eTerm* d) {
         return fx.call(u"p", {goal(u"q"), d});
       }},
      {"argument of an argument",
       [&](const eTerm* d) {
         return fx.call(u"p", {fx.call(u"q", {d}), goal(u"r")});
       }},
  };
  normalize n(&fx.scope(), fx.clauseInfo());
  for (const row& r : rows)
    EXPECT_EQ(printedTerm(n._norm_AndOr(r.around(leftNested()))), printedTerm(r.around(rightNested())))
        << r.where;
}

TEST_F(normalFormTest, clausesInErrorAreLeftOutOfTheFamily) {
  const eMemberDeclaration* p = predicate(u"p", "i");
  auto make = [&](std::uint32_t line, std::u16string_view key, std::u16string_view call) {
    return clause(
        p, line, [&] { return std::vector<const eTerm*>{fx.string(key)}; },
        [&] { return fx.call(call, {}); });
  };
  const eClause* a = make(3, u"a", u"one");
  const eClause* b = make(4, u"b", u"two");
  const eClause* c = make(5, u"c", u"three");
  b->info->errorFlag(true);
  const std::string text = normalised({a, b, c});
  EXPECT_NE(text.find("one()"), std::string::npos);
  EXPECT_EQ(text.find("two()"), std::string::npos);
  EXPECT_NE(text.find("three()"), std::string::npos);
  EXPECT_EQ(result->info->deb_TotalUserClauses(), 3u);
  // A family whose first clause is in error is that clause alone, unchanged.
  const eClause* d = make(6, u"d", u"four");
  const eClause* e = make(7, u"e", u"five");
  d->info->errorFlag(true);
  const eClauseFamily family = normalize::_norm_eClauseFamily(&fx.scope(), mkList<eClause>({d, e}));
  ASSERT_EQ(family.size(), 1u);
  EXPECT_EQ(family[0], d);
  EXPECT_EQ(caughtInternalError([&] { normalize::_norm_eClauseFamily(&fx.scope(), {}); }),
            u"norm_eClauseFamily: Empty clause family");
}

// A call of a fact finds the fact through a fresh fact variable (its normal form shows in
// tests/programs/analysis/normalFactCalls); the call's selector is marked as reading the fact's
// components without a functor test.
TEST_F(normalFormTest, aFactCallReadsItsFactsComponentsWithoutAFunctorTest) {
  fx.beginClause(3);
  eFactInfo* info = eFactInfo::_new(fx.at(21), 2, u"limit", &fx.scope(), fx.predicateType({}),
                                    basicTypes::predicateMode::pm_nondeterm, eMemberKind::classmember);
  const eMemberDeclaration* fact =
      mkMemberDeclaration::fact(info, mk_eMemberName(mkName(u"limit")), eMemberKind::classmember);
  const eTerm* callee = fx.name(u"limit");
  eNamedTermInfo* selector = as<eTerm::namedterm>(callee).selector->info;
  selector->setMemberDeclaration(fact);
  const eTerm* call = fx.apply(callee, {occurrence(u"X", false), fx.integer(5)});
  normalize n(&fx.scope(), fx.clauseInfo());
  EXPECT_TRUE(is<eTerm::factoperation>(n._norm_Unify(call)));
  EXPECT_TRUE(selector->isAccessToSubTermWithoutFunctor());
  // A fact operation that already has its fact variable is an internal error.
  const eTerm* located =
      mkTerm::factoperation(eTermInfo::_new(fx.at(24)), fx.apply(callee, {}),
                            mkFactLocation::location(as<eTerm::location>(occurrence(u"F", true)).where),
                            succeed(), eFactOperationKind::retraction);
  EXPECT_EQ(caughtInternalError([&] { n._norm_Unify(located); }).substr(0, 27),
            u"Unexpected arguments Fact: ");
}

TEST_F(normalFormTest, aLongConjunctionIsNormalisedWithoutDeepRecursion) {
  constexpr int goals = 100000;
  const eMemberDeclaration* p = predicate(u"p", "");
  std::string text = "not run";
  onSmallStack([&] {
    const eClause* c = clause(
        p, 3, [] { return std::vector<const eTerm*>{}; },
        [&] {
          const eTerm* body = fx.call(u"use", {fx.var(u"N")});
          for (int i = 1; i < goals; ++i) body = fx.conj(fx.call(u"use", {fx.var(u"N")}), body);
          return fx.conj(fx.call(u"get", {fx.var(u"N")}), body);
        });
    const eClauseFamily analysed = bindAnalysis::_bindAnalyze_eClauseFamily(mkList<eClause>({c}));
    const eClauseFamily family = normalize::_norm_eClauseFamily(&fx.scope(), analysed);
    text = family.size() == 1 ? "one clause" : "wrong";
  });
  EXPECT_EQ(text, "one clause");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
