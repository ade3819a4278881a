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
  const eTerm* floatConstant(double value) {
    return mkTerm::constant(eTermInfo::_new(fx.at(9)), mkLiteral::float_(value));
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

TEST_F(normalFormTest, aFunctionClauseBindsItsArgumentAndResultLocations) {
  const eMemberDeclaration* dbl = predicate(u"dbl", "i", true);
  const std::string text = normalised({clause(
      dbl, 3, [&] { return std::vector<const eTerm*>{fx.var(u"X")}; },
      [&] { return mkTerm::succeedterm(eSucceedTermInfo::_new(fx.at(3))); },
      [&] {
        // Typed, as type analysis leaves every term.
        const eTerm* sum = fx.call(u"add", {fx.var(u"X"), fx.var(u"X")});
        as<eTerm::termapplication>(sum).info->setTypeAndContextType(fx.typeVariable(u"R"));
        return sum;
      })});
  // The call that computes the result runs first, into a variable of its own.
  EXPECT_EQ(text,
            "\ndbl(@1) = @@ :-\n    location bind X to @1,\n    bind A#0 to add(X, X),\n    bind @@ to A#0.");
  EXPECT_TRUE(messages().empty());
  // X shares the place of the argument it was bound to.
  const eLocation* placeOfX = nullptr;
  result->info->_getVariableInfo_nd([&](variableInfo* v) {
    if (std::u16string_view(v->name()) == u"X") placeOfX = v->_tryGetSameAsLocation();
    return true;
  });
  ASSERT_NE(placeOfX, nullptr);
  EXPECT_TRUE(is<eLocation::argument>(placeOfX));
}

TEST_F(normalFormTest, theClausesOfAFamilyShareACaseTreeOverTheirLiteralArguments) {
  const eMemberDeclaration* p = predicate(u"p", "i");
  const eClause* a = clause(
      p, 3, [&] { return std::vector<const eTerm*>{fx.string(u"a")}; }, [&] { return fx.call(u"q", {}); });
  const eClause* b = clause(
      p, 4, [&] { return std::vector<const eTerm*>{fx.string(u"b")}; }, [&] { return fx.call(u"r", {}); });
  const eClause* c = clause(
      p, 5, [&] { return std::vector<const eTerm*>{fx.var(u"S")}; },
      [&] { return fx.call(u"s", {fx.var(u"S")}); });
  const eClauseInfo* first = a->info;
  EXPECT_EQ(normalised({a, b, c}), "\np(@1) :-\n"
                                   "    case @1 of\n"
                                   "        \"a\" -->>\n"
                                   "                q()\n"
                                   "            or\n"
                                   "                termReference( >>> 1 <<< )\n"
                                   "        \"b\" -->>\n"
                                   "                r()\n"
                                   "            or\n"
                                   "                termReference( >>> 1 <<< )\n"
                                   "        _ -->>\n"
                                   "            termReference( >>> 1 <<< )\n"
                                   "    end case\n"
                                   "termReference( <<< 1 >>> ) :- \t% use: 3\n"
                                   "(\n"
                                   "    location bind S to @1,\n"
                                   "    s(S)\n"
                                   ").");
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

// X = Y for every pair of free and bound sides: a free side is bound to the other, two bound
// sides are compared.
TEST_F(normalFormTest, aUnificationOfTwoVariablesFollowsTheirBindingStates) {
  struct row {
    bool xBound, yBound;
    const char* expected;
  };
  const row rows[] = {
      {false, false, "bind X to Y"},
      {false, true, "bind X to Y"},
      {true, false, "bind Y to X"},
      {true, true, "unify X with Y"},
  };
  fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  const eTypeExpression* integer = fx.typeName(u"integer");
  fx.beginClause(3);
  for (const row& r : rows)
    EXPECT_EQ(unified(occurrence(u"X", r.xBound, integer), occurrence(u"Y", r.yBound, integer)), r.expected)
        << r.xBound << r.yBound;
  EXPECT_TRUE(messages().empty());
}

// `_ = 5` written in the source does nothing (c651); made by the compiler it is dropped silently;
// `_` against a call is bound, so that the call still runs.
TEST_F(normalFormTest, theAnonymousVariableAgainstAValueDoesNothing) {
  fx.beginClause(3);
  auto anonymous = [&] {
    return mkTerm::location(eTermInfo::_new(fx.at(7)),
                            eTools::_mk_anonymousVariable(fx.at(7), *fx.clauseInfo()));
  };
  normalize n(&fx.scope(), fx.clauseInfo());
  EXPECT_TRUE(is<eTerm::succeedterm>(n._norm_Unify(fx.unify(anonymous(), fx.integer(5)))));
  EXPECT_EQ(messages(),
            std::vector<std::string>{"c651 Unreachable or excessive code (removed by the optimization)"});
  messageMgr::reset();
  EXPECT_TRUE(is<eTerm::succeedterm>(
      n._norm_Unify(mkTerm::unify(eUnifyTermInfo::_new(fx.at(11), false), anonymous(), fx.integer(5)))));
  EXPECT_TRUE(messages().empty());
  EXPECT_TRUE(is<eTerm::bind>(n._norm_Unify(fx.unify(anonymous(), fx.call(u"next", {})))));
  EXPECT_TRUE(messages().empty());
}

TEST_F(normalFormTest, aLiteralAgainstABoundLocationIsAMatch) {
  fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  const eTypeExpression* integer = fx.typeName(u"integer");
  struct row {
    const char* name;
    std::function<const eTerm*()> value;
    bool mustUnify;
    const char* expected;
    std::vector<std::string> reported;
  };
  const row rows[] = {
      {"an integer", [&] { return fx.integer(5); }, false, "match X to 5", {}},
      {"a string", [&] { return fx.string(u"a"); }, false, "match X to \"a\"", {}},
      {"a whole float is an integral match", [&] { return floatConstant(3.0); }, false, "match X to 3", {}},
      {"a negative whole float", [&] { return floatConstant(-2.0); }, false, "match X to -2", {}},
      {"a fraction always fails",
       [&] { return floatConstant(2.5); },
       false,
       "fail",
       {"c800 comparison will always fail"}},
      {"a fraction in a must-unify",
       [&] { return floatConstant(2.5); },
       true,
       "fail",
       {"c540 The term 'X' cannot be matched with the term '2.5'"}},
      // A whole number beyond 32 bits is compared as one; the domain's range decides (the range
      // check is the literal checker's, and this fixture's domain declares no range).
      {"a whole float beyond 32 bits",
       [&] { return floatConstant(3.0e9); },
       false,
       "match X to 3000000000",
       {}},
      {"a whole float beyond every integer",
       [&] { return floatConstant(1.0e30); },
       false,
       "fail",
       {"c800 comparison will always fail"}},
  };
  for (const row& r : rows) {
    messageMgr::reset();
    fx.beginClause(3);
    EXPECT_EQ(unified(occurrence(u"X", true, integer), r.value(), r.mustUnify), r.expected) << r.name;
    EXPECT_EQ(messages(), r.reported) << r.name;
  }
}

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

// Alternatives that test one location against literals: one case per distinct value, in the order
// of first appearance, each holding its alternatives in order. Values that are told apart share no
// case even where their kind gives them one hash (floats), and equal values of every kind share one.
TEST_F(normalFormTest, literalKeysOfOneValueShareACaseAndOtherValuesDoNot) {
  using integral = basicTypes::compileTimeInt_ex;
  struct row {
    const char* what;
    std::vector<const eLiteral*> keys; // alternative k is `match X to keys[k], c<k>()`
    const char* cases;                 // each case's key and the alternatives it reaches
  };
  const std::vector<row> rows = {
      {"integers",
       {mkLiteral::integral(integral{1, true}), mkLiteral::integral(integral{2, true}),
        mkLiteral::integral(integral{1, true})},
       "1:0,2 2:1 _:"},
      {"floats",
       {mkLiteral::float_(1.5), mkLiteral::float_(2.5), mkLiteral::float_(1.5), mkLiteral::float_(3.5)},
       "1.5:0,2 2.5:1 3.5:3 _:"},
      {"a float zero of either sign", {mkLiteral::float_(0.0), mkLiteral::float_(-0.0)}, "0:0,1 _:"},
      {"strings",
       {mkLiteral::string(u"b"), mkLiteral::string(u"a"), mkLiteral::string(u"b")},
       "\"b\":0,2 \"a\":1 _:"},
      {"characters",
       {mkLiteral::character(u'x'), mkLiteral::character(u'y'), mkLiteral::character(u'x')},
       "'x':0,2 'y':1 _:"},
  };
  for (const row& r : rows) {
    fx.beginClause(3);
    const eLocation* at = as<eTerm::location>(occurrence(u"X", true)).where;
    std::vector<const eTerm*> alternatives;
    for (std::size_t k = 0; k < r.keys.size(); ++k)
      alternatives.push_back(
          fx.conj(mkTerm::literalmatch(eUnifyTermInfo::_new(fx.at(21), false), at, r.keys[k]),
                  fx.call(u"c" + std::u16string(1, char16_t(u'0' + k)), {})));
    const eTerm* joined = alternatives.back();
    for (std::size_t k = alternatives.size() - 1; k-- > 0;)
      joined = mkTerm::orterm(eFormulaInfo::_new(fx.at(22)), alternatives[k], joined);
    normalize n(&fx.scope(), fx.clauseInfo());
    // "key:alternatives" per case, from the printed tree.
    std::string cases;
    const std::string printed = printedTerm(n._pattern(joined));
    std::size_t from = 0;
    for (std::size_t end; (end = printed.find('\n', from)) != std::string::npos || from < printed.size();
         from = end + 1) {
      if (end == std::string::npos) end = printed.size();
      const std::string line = printed.substr(from, end - from);
      if (const std::size_t arrow = line.find(" -->>"); arrow != std::string::npos) {
        const std::size_t first = line.find_first_not_of(' ');
        cases += (cases.empty() ? "" : " ") + line.substr(first, arrow - first) + ":";
      } else if (const std::size_t call = line.find('c');
                 call != std::string::npos && line.find("()") == call + 2) {
        cases += (cases.back() == ':' ? "" : ",") + line.substr(call + 1, 1);
      }
    }
    EXPECT_EQ(cases, r.cases) << r.what << ":\n" << printed;
  }
}

// A domain with the functors f/1 and f/2: the branches of each go to the case of their own arity.
TEST_F(normalFormTest, functorsOfOneNameAndTwoAritiesGetCasesOfTheirOwn) {
  fx.beginClause(3);
  auto functor = [&](std::int32_t arity) {
    return mkMemberDeclaration::functor(
        eFunctorInfo::_new(fx.at(20), arity, u"f", &fx.scope(), fx.typeName(u"d")),
        mk_eMemberName(mkName(u"f")));
  };
  const eMemberDeclaration* f1 = functor(1);
  const eMemberDeclaration* f2 = functor(2);
  const eTerm* x = occurrence(u"X", true);
  const eLocation* at = as<eTerm::location>(x).where;
  auto matchOf = [&](const eMemberDeclaration* declaration) {
    eNamedTermInfo* info = eNamedTermInfo::_new(fx.at(21));
    info->setMemberDeclaration(declaration);
    return mkTerm::functormatch(eUnifyTermInfo::_new(fx.at(21), false), at, mk_eFunctor(info, mkName(u"f")));
  };
  auto alternative = [&](const eMemberDeclaration* declaration, std::u16string_view call) {
    return fx.conj(matchOf(declaration), fx.call(call, {}));
  };
  const eTerm* joined = mkTerm::orterm(
      eFormulaInfo::_new(fx.at(22)), alternative(f2, u"two"),
      mkTerm::orterm(eFormulaInfo::_new(fx.at(22)), alternative(f1, u"one"), alternative(f2, u"twoAgain")));
  normalize n(&fx.scope(), fx.clauseInfo());
  EXPECT_EQ(printedTerm(n._pattern(joined)), "case X of\n"
                                             "    f/2 -->>\n"
                                             "            two()\n"
                                             "        or\n"
                                             "            twoAgain()\n"
                                             "    f/1 -->>\n"
                                             "        one()\n"
                                             "    _ -->>\n"
                                             "        fail\n"
                                             "end case");
}

TEST_F(normalFormTest, matchesAreTakenOnlyBeforeTheFirstSideEffect) {
  fx.beginClause(3);
  const eTerm* x = occurrence(u"X", true);
  const eLocation* at = as<eTerm::location>(x).where;
  const eTerm* joined =
      mkTerm::orterm(eFormulaInfo::_new(fx.at(22)), fx.conj(integerMatch(at, 1), fx.call(u"one", {})),
                     fx.conj(fx.call(u"write", {}), fx.conj(integerMatch(at, 2), fx.call(u"two", {}))));
  normalize n(&fx.scope(), fx.clauseInfo());
  // The second alternative's match follows a call, so it stays in the body, which every case
  // shares.
  EXPECT_EQ(printedTerm(n._pattern(joined)), "case X of\n"
                                             "    1 -->>\n"
                                             "            one()\n"
                                             "        or\n"
                                             "            termReference( >>> 1 <<< )\n"
                                             "    _ -->>\n"
                                             "        termReference( >>> 1 <<< )\n"
                                             "end case");
  const eTerm* shared = as<eTerm::commoncase>(n._pattern(joined)).otherwise;
  ASSERT_TRUE(is<eTerm::termreference>(shared));
  EXPECT_EQ(printedTerm(as<eTerm::termreference>(shared).info->term()), "write(),\nmatch X to 2,\ntwo()");
}

// Alternatives nested to the left give their matches in source order: the first location matched
// decides first. The part that stops the scan and everything after it stay in the body, without
// the matches taken before it.
TEST_F(normalFormTest, matchesOfLeftNestedAlternativesAreTakenInSourceOrder) {
  fx.beginClause(3);
  const eLocation* x = as<eTerm::location>(occurrence(u"X", true)).where;
  const eLocation* y = as<eTerm::location>(occurrence(u"Y", true)).where;
  const eTerm* joined =
      mkTerm::orterm(eFormulaInfo::_new(fx.at(22)),
                     fx.conj(fx.conj(fx.conj(integerMatch(x, 1), integerMatch(y, 2)), fx.call(u"one", {})),
                             fx.call(u"more", {})),
                     fx.conj(fx.conj(integerMatch(x, 3), integerMatch(y, 4)), fx.call(u"two", {})));
  normalize n(&fx.scope(), fx.clauseInfo());
  EXPECT_EQ(printedTerm(n._pattern(joined)), "case X of\n"
                                             "    1 -->>\n"
                                             "        case Y of\n"
                                             "            2 -->>\n"
                                             "                one(),\n"
                                             "                more()\n"
                                             "            _ -->>\n"
                                             "                fail\n"
                                             "        end case\n"
                                             "    3 -->>\n"
                                             "        case Y of\n"
                                             "            4 -->>\n"
                                             "                two()\n"
                                             "            _ -->>\n"
                                             "                fail\n"
                                             "        end case\n"
                                             "    _ -->>\n"
                                             "        fail\n"
                                             "end case");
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

// A named constant becomes its value wherever the unification pass reaches it, also deep inside
// the parts around it that the pass keeps as they are.
TEST_F(normalFormTest, theUnifyPassPutsInNamedConstantsInsideThePartsItKeeps) {
  fx.beginClause(3);
  fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  const eTypeExpression* integer = fx.typeName(u"integer");
  const eMemberDeclaration* limit = mkMemberDeclaration::constant(
      eConstantInfo::_new(fx.at(2), u"limit", &fx.scope(), integer, fx.integer(57)),
      mk_eMemberName(mkName(u"limit")));
  auto named = [&] {
    const eTerm* term = fx.name(u"limit");
    as<eTerm::namedterm>(term).info->setTypeAndContextType(integer);
    eNamedTermInfo* selected = as<eTerm::namedterm>(term).selector->info;
    selected->setTypeAndContextType(integer);
    selected->resetMemberDeclaration(limit);
    return term;
  };
  const eLocation* y = as<eTerm::location>(occurrence(u"Y", false)).where;
  struct row {
    const char* where;
    std::function<const eTerm*()> term;
  };
  const std::vector<row> rows = {
      {"last argument of a call",
       [&] {
         return fx.call(u"p", {fx.integer(1), named()});
       }},
      {"argument of a call inside a call",
       [&] {
         return fx.call(u"p", {fx.call(u"q", {named()}), fx.integer(1)});
       }},
      {"value of a bind", [&] { return mkTerm::bind(eBaseInfo::_new(fx.at(23)), y, named()); }},
      {"conjunct after the first",
       [&] { return fx.conj(fx.call(u"a", {}), fx.conj(fx.call(u"b", {}), fx.call(u"p", {named()}))); }},
      {"second alternative",
       [&] {
         return mkTerm::orterm(eFormulaInfo::_new(fx.at(22)), fx.call(u"a", {}), fx.call(u"p", {named()}));
       }},
  };
  normalize n(&fx.scope(), fx.clauseInfo());
  for (const row& r : rows) {
    const std::string printed = printedTerm(n._norm_Unify(r.term()));
    EXPECT_NE(printed.find("57"), std::string::npos) << r.where << ":\n" << printed;
    EXPECT_EQ(printed.find("limit"), std::string::npos) << r.where << ":\n" << printed;
  }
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

// A call of a fact finds the fact through a fresh fact variable; its written arguments are
// unified with the components of that variable: a free variable is bound, a literal matched.
TEST_F(normalFormTest, aFactCallFindsItsFactThroughAFactVariable) {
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
  EXPECT_EQ(printedTerm(n._norm_Unify(call)), "FactLoc#0 = factCall(limit(_, _),  (\n"
                                              "    bind X to FactLoc#0.'limit/?'#1,\n"
                                              "    match FactLoc#0.'limit/?'#2 to 5\n"
                                              "))");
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
