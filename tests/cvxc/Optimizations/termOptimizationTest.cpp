// Term optimisation on hand-built clause bodies in normal form (binding transitions set by hand):
// the body printed after the passes and the c651 warnings, each case a row.
#include "cvxc/Optimizations/excessiveVariableVisitor.h"
#include "cvxc/Optimizations/knownChain.h"
#include "cvxc/Optimizations/optimization1.h"
#include "cvxc/Optimizations/optimizationMisc.h"
#include "cvxc/Optimizations/variableSets.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "factsFixture.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

class termOptimizationTest : public factsFixture {
protected:
  void SetUp() override {
    factsFixture::SetUp();
    implementation(false);
    f_ = functor(u"f", 1);
    q_ = function(u"q");
  }
  const eMemberDeclaration* functor(std::u16string_view name, std::int32_t arity) {
    eFunctorInfo* info = eFunctorInfo::_new(at(2, 1), arity, fileRegion().copyText(name), implementation_,
                                            fx().predicateType({}));
    return mkMemberDeclaration::functor(info, mk_eMemberName(mkName(name)));
  }
  const eMemberDeclaration* function(std::u16string_view name) {
    ePredicateInfo* info =
        ePredicateInfo::_new(at(2, 1), 1, fileRegion().copyText(name), implementation_,
                             fx().predicateType({fx().typeName(u"integer")}, fx().typeName(u"integer")));
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), eMemberKind::classmember,
                                          mkTerm::noterm());
  }

  // An occurrence of a clause variable at the line; `binding` when this occurrence binds it.
  const eLocation* occurrence(std::u16string_view name, std::uint32_t line, bool binding) {
    eVariableInfo* info = eVariableInfo::_new(at(line, 3));
    auto& shared = variables_[std::u16string(name)];
    if (!shared) shared = variableInfo::_newUserVariable(runtime::InsertSymbol(name), *fx().clauseInfo());
    info->setVariableInfo(shared);
    info->setBindingTransition(binding ? eVariableInfo::bindingTransition::beingbound
                                       : eVariableInfo::bindingTransition::boundtobound);
    return mkLocation::variablename(info, mkName(name));
  }
  const eTerm* use(std::u16string_view name, std::uint32_t line = 50) {
    return mkTerm::location(eTermInfo::_new(at(line, 3)), occurrence(name, line, false));
  }
  // The binding occurrence of a variable as a call's output argument.
  const eTerm* bind0(std::u16string_view name, std::uint32_t line = 50) {
    return mkTerm::location(eTermInfo::_new(at(line, 3)), occurrence(name, line, true));
  }
  const eTerm* bind(std::u16string_view name, const eTerm* value, std::uint32_t line) {
    return mkTerm::bind(eBaseInfo::_new(at(line, 1)), occurrence(name, line, true), value);
  }
  // A bind of the clause's output argument 1 (named `Out`).
  const eTerm* bindOutput(const eTerm* value, std::uint32_t line) {
    const eLocation* output = mkLocation::argument(eVariableInfo::_new(at(line, 3)), 1);
    eVariableInfo* info = as<eLocation::argument>(output).info;
    info->setVariableInfo(variableInfo::_newUserVariable(runtime::InsertSymbol(u"Out"), *fx().clauseInfo()));
    info->setBindingTransition(eVariableInfo::bindingTransition::beingbound);
    return mkTerm::bind(eBaseInfo::_new(at(line, 1)), output, value);
  }
  // The binding occurrence of the clause's result as a call's output argument.
  const eTerm* bindResult(std::uint32_t line) {
    eVariableInfo* info = eVariableInfo::_new(at(line, 3));
    const eLocation* result = fx().clauseInfo()->_mk_resultLocation(fx().typeName(u"integer"), info);
    info->setBindingTransition(eVariableInfo::bindingTransition::beingbound);
    return mkTerm::location(eTermInfo::_new(at(line, 3)), result);
  }
  // A name of the member whose term has the member's type, as type analysis leaves it.
  static const eTerm* typedRef(const eMemberDeclaration* member, std::uint32_t line) {
    const eTerm* name = ref(member, line);
    as<eTerm::namedterm>(name).info->setType(member->info->_getType());
    return name;
  }
  const eTerm* construct(const eMemberDeclaration* functor, std::initializer_list<const eTerm*> arguments) {
    return mkTerm::termapplication(eApplicationInfo::_new(at(40, 1)), typedRef(functor, 40),
                                   mkList<eTerm>(arguments));
  }
  // A call of a predicate that succeeds once (or, with another mode, as that mode says).
  const eTerm* call(std::u16string_view name, std::initializer_list<const eTerm*> arguments,
                    basicTypes::predicateMode mode = basicTypes::predicateMode::pm_procedure) {
    return call(name, std::span<const eTerm* const>(arguments.begin(), arguments.size()), mode);
  }
  const eTerm* call(std::u16string_view name, std::span<const eTerm* const> arguments,
                    basicTypes::predicateMode mode = basicTypes::predicateMode::pm_procedure) {
    eTermInfo* calleeInfo = eTermInfo::_new(at(40, 5));
    calleeInfo->setType(fx().predicateType({}, nullptr, mode));
    eNamedTermInfo* selector = eNamedTermInfo::_new(at(40, 5));
    selector->setMemberDeclaration(outsideMember(name, arguments.size()));
    const eTerm* callee =
        mkTerm::namedterm(calleeInfo, mkScopeExprOpt::noscope(), mk_eSelector(selector, mkName(name)));
    return mkTerm::termapplication(eApplicationInfo::_new(at(40, 1)), callee, mkList<eTerm>(arguments));
  }

  // The body built by `body`, optimised, as printed, with the diagnostics.
  std::pair<std::string, std::vector<std::string>> optimised(const std::function<const eTerm*()>& body) {
    variables_.clear();
    fx().beginClause(20);
    const eClause* clause = fx().clause(u"run", {}, nullptr, body());
    const eClause* rewritten = optimization1::_rewriter(clause);
    expectConsistent(mkList<eClause>({rewritten}));
    return {printed(rewritten), diagnostics()};
  }

  const eMemberDeclaration* f_ = nullptr;
  const eMemberDeclaration* q_ = nullptr;
  std::map<std::u16string, variableInfo*> variables_;
};

const std::string warning651 = "c651 Unreachable or excessive code (removed by the optimization)";

TEST_F(termOptimizationTest, unusedBindsAreRemovedFromTheRight) {
  struct row {
    const char* name;
    std::function<const eTerm*()> body;
    std::string printed;
    std::vector<std::string> diagnostics;
  };
  const std::vector<row> rows{
      {"a construction bound to an unused variable",
       [&] {
         return conj({bind(u"X", construct(f_, {use(u"A")}), 21), succeed(22)});
       },
       "\nrun() :-\n    succeed.",
       {"21 " + warning651}},
      {"a variable bound to another",
       [&] {
         return conj({bind(u"X", use(u"Y"), 21), succeed(22)});
       },
       "\nrun() :-\n    succeed.",
       {}},
      {"a constant",
       [&] {
         return conj({bind(u"X", fx().integer(5), 21), succeed(22)});
       },
       "\nrun() :-\n    succeed.",
       {"21 " + warning651}},
      {"a function call stays",
       [&] {
         return conj({bind(u"X",
                           mkTerm::termapplication(eApplicationInfo::_new(at(21, 1)), typedRef(q_, 21),
                                                   mkList<eTerm>({use(u"A")})),
                           21),
                      succeed(22)});
       },
       "\nrun() :-\n    bind X to q(A).",
       {}},
      {"a bind read later stays",
       [&] {
         return conj({bind(u"X", construct(f_, {use(u"A")}), 21), call(u"p", {use(u"X")})});
       },
       "\nrun() :-\n    bind X to f(A),\n    p(X).",
       {}},
      {"a bind read later only through a component of it stays",
       [&] {
         eNamedTermInfo* named = eNamedTermInfo::_new(at(22, 5));
         named->setMemberDeclaration(f_);
         const eLocation* component =
             mkLocation::functorcomponent(occurrence(u"X.f#1", 22, false)->info, occurrence(u"X", 22, false),
                                          mk_eFunctor(named, mkName(u"f")), 1);
         return conj({bind(u"X", construct(f_, {use(u"A")}), 21),
                      call(u"p", {mkTerm::location(eTermInfo::_new(at(22, 9)), component)})});
       },
       "\nrun() :-\n    bind X to f(A),\n    p(X.f/1#1).",
       {}},
      {"the then-part of a condition",
       [&] {
         return mkTerm::ifthenelseterm(eFormulaInfo::_new(at(21, 1)), call(u"c", {}),
                                       bind(u"X", fx().integer(1), 22), succeed(23));
       },
       "\nrun() :-\n    if c()\n    then\n        succeed\n    else\n        succeed\n    end if.",
       {"22 " + warning651}},
      {"unused binds are reported from the last",
       [&] {
         return conj({bind(u"X", fx().integer(1), 21), call(u"p", {use(u"A")}),
                      bind(u"Y", fx().integer(2), 23), succeed(24)});
       },
       "\nrun() :-\n    p(A).",
       {"23 " + warning651, "21 " + warning651}},
      // The then-part is taken before the condition, and a foreach body before its generator.
      {"a condition's bind read by the then-part stays",
       [&] {
         return mkTerm::ifthenelseterm(eFormulaInfo::_new(at(21, 1)),
                                       bind(u"X", construct(f_, {use(u"A")}), 21), call(u"p", {use(u"X")}),
                                       succeed(23));
       },
       "\nrun() :-\n    if bind X to f(A)\n    then\n        p(X)\n    else\n        succeed\n    end if.",
       {}},
      {"a generator's bind read by the foreach body stays",
       [&] {
         return mkTerm::foreachterm(eFormulaInfo::_new(at(21, 1)), bind(u"X", construct(f_, {use(u"A")}), 21),
                                    call(u"p", {use(u"X")}));
       },
       "\nrun() :-\n    foreachTerm(bind X to f(A)) {p(X)}.",
       {}},
      {"a bind read only inside a later if-then-else stays",
       [&] {
         return conj({bind(u"X", construct(f_, {use(u"A")}), 21),
                      mkTerm::ifthenelseterm(eFormulaInfo::_new(at(22, 1)), call(u"c", {}),
                                             call(u"p", {use(u"X")}), bind(u"Y", fx().integer(3), 23))});
       },
       "\nrun() :-\n    bind X to f(A),\n    if c()\n    then\n        p(X)\n    else\n        succeed\n    "
       "end "
       "if.",
       {"23 " + warning651}},
      {"a bind read only inside a later findall goal stays; one made there and unused goes",
       [&] {
         return conj({bind(u"X", construct(f_, {use(u"A")}), 21),
                      call(u"p", {mkTerm::findalloperation(eTermInfo::_new(at(22, 1)), use(u"Z"),
                                                           conj({bind(u"Y", fx().integer(4), 22),
                                                                 call(u"g", {use(u"X"), bind0(u"Z")})}))})});
       },
       "\nrun() :-\n    bind X to f(A),\n    p(findall(Z,g(X, Z))).",
       {"22 " + warning651}},
      {"one made inside a bound findall's goal and unused goes",
       [&] {
         return conj({bind(u"W",
                           mkTerm::findalloperation(
                               eTermInfo::_new(at(21, 1)), use(u"Z"),
                               conj({bind(u"Y", fx().integer(4), 22), call(u"g", {bind0(u"Z")})})),
                           21),
                      call(u"p", {use(u"W")})});
       },
       "\nrun() :-\n    bind W to findall(Z,g(Z)),\n    p(W).",
       {"22 " + warning651}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto [text, reports] = optimised(r.body);
    EXPECT_EQ(text, r.printed);
    EXPECT_EQ(reports, r.diagnostics);
  }
}

// What a case default binds is not known after it: a later equal construction is built again.
// (A second equal construction, a construction of a compound's components, and the binds inside a
// negation, a findall goal, a foreach or a condition show in tests/programs/late/equalConstructions;
// no source makes a case with a default of its own.)
TEST_F(termOptimizationTest, bindsInsideACaseDefaultAreNotKnownAfterIt) {
  const auto [text, reports] = optimised([&] {
    const eTerm* inner = conj({bind(u"X", construct(f_, {use(u"A")}), 21), call(u"p", {use(u"X")})});
    return conj({mkTerm::commoncase(eBaseInfo::_new(at(21, 1)), occurrence(u"S", 21, false), {}, inner),
                 bind(u"Y", construct(f_, {use(u"A")}), 22), call(u"p", {use(u"Y")})});
  });
  EXPECT_NE(text.find("bind Y to f(A)"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("p(Y).")) << text;
}

// Equal constructions in a case's branch are found there: the second is built from the first.
TEST_F(termOptimizationTest, equalConstructionsInACaseBranchAreBuiltOnce) {
  const auto [text, reports] = optimised([&] {
    const eTerm* branch =
        conj({bind(u"X", construct(f_, {use(u"A")}), 21), bind(u"Y", construct(f_, {use(u"A")}), 22),
              call(u"p", {use(u"X"), use(u"Y")})});
    const eCaseMatch* one = mk_eCaseMatch(mkMatch::matchliteral(mkLiteral::integral({1, true})), branch);
    return mkTerm::commoncase(eBaseInfo::_new(at(21, 1)), occurrence(u"S", 21, false),
                              mkList<eCaseMatch>({one}), mkTerm::failterm(eBaseTermInfo::_new(at(23, 1))));
  });
  EXPECT_EQ(text,
            "\nrun() :-\n    case S of\n        1 -->>\n            bind X to f(A),\n            p(X, X)\n"
            "        _ -->>\n            fail\n    end case.");
  EXPECT_TRUE(reports.empty());
}

// Equal constructions are found wherever a goal can hold them: the second is built from the first
// whatever encloses the pair, so the look that rules the pass out for a body enters every kind.
TEST_F(termOptimizationTest, equalConstructionsAreBuiltOnceWhateverEnclosesThem) {
  auto formula = [&](std::uint32_t line) { return eFormulaInfo::_new(at(line, 1)); };
  auto fail = [&] { return mkTerm::failterm(eBaseTermInfo::_new(at(23, 1))); };
  auto succeed = [&] { return mkTerm::succeedterm(eSucceedTermInfo::_new(at(23, 1))); };
  const struct {
    const char* enclosing;
    std::function<const eTerm*(const eTerm* pair)> around;
  } rows[] = {
      {"nothing", [&](const eTerm* pair) { return pair; }},
      {"a disjunction's second branch",
       [&](const eTerm* pair) { return mkTerm::orterm(formula(24), call(u"r", {}), pair); }},
      {"a negation", [&](const eTerm* pair) { return mkTerm::notterm(formula(24), pair); }},
      {"the condition of an if-then-else",
       [&](const eTerm* pair) { return mkTerm::ifthenelseterm(formula(24), pair, succeed(), fail()); }},
      {"the else part of an if-then-else",
       [&](const eTerm* pair) {
         return mkTerm::ifthenelseterm(formula(24), call(u"r", {}), succeed(), pair);
       }},
      {"a cut scope", [&](const eTerm* pair) { return mkTerm::cutscope(formula(24), pair); }},
      {"a case's otherwise",
       [&](const eTerm* pair) {
         return mkTerm::commoncase(eBaseInfo::_new(at(24, 1)), occurrence(u"S", 24, false), {}, pair);
       }},
      {"a conjunction after a call",
       [&](const eTerm* pair) {
         return conj({call(u"r", {}), pair});
       }},
  };
  for (const auto& row : rows) {
    const auto [text, reports] = optimised([&] {
      return row.around(
          conj({bind(u"X", construct(f_, {use(u"A")}), 21), bind(u"Y", construct(f_, {use(u"A")}), 22),
                call(u"p", {use(u"X"), use(u"Y")})}));
    });
    EXPECT_EQ(text.find("bind Y"), std::string::npos) << row.enclosing << text;
    EXPECT_NE(text.find("p(X, X)"), std::string::npos) << row.enclosing << text;
  }
}

// A shared term is counted and rewritten once, whatever label an earlier walk left on its
// reference: a walker that is gone may have sat at the address of a pass object.
TEST_F(termOptimizationTest, aSharedTermIsEnteredWhateverLabelItCarries) {
  variables_.clear();
  fx().beginClause(20);
  const eTerm* shared = eTermReferenceInfo::_mk_termReference(
      conj({bind(u"X", construct(f_, {use(u"A")}), 21), call(u"p", {use(u"X")})}));
  const eTerm* body = conj({shared, call(u"r", {}), shared});
  eTermReferenceInfo* reference = as<eTerm::termreference>(shared).info;

  optimization1::excessiveVariableVisitor counting;
  reference->visitLabel(&counting);
  const std::unique_ptr<phaseParameter> counts = counting._markNecessary(body);
  variableInfo* x = variables_[u"X"];
  EXPECT_EQ(counts->_getUseNumber(x), 2u);
  EXPECT_TRUE(counts->isVariableInfoBindedOnce(x));
  EXPECT_EQ(counting.sharedTerms(), std::vector<eTermReferenceInfo*>{reference});

  // The unused construction inside goes, and is reported once.
  const eTerm* unused = eTermReferenceInfo::_mk_termReference(
      conj({bind(u"Y", construct(f_, {use(u"A")}), 22), call(u"p", {use(u"A")})}));
  as<eTerm::termreference>(unused).info->visitLabel(&counting);
  const auto [text, reports] = optimised([&] { return conj({unused, call(u"r", {}), unused}); });
  EXPECT_EQ(text.find("bind Y"), std::string::npos) << text;
  EXPECT_EQ(reports, std::vector<std::string>{"22 " + warning651});
}

// The counts are those of the body as it came, also when a pass has already rewritten a shared
// term of it by the time a count is first asked for: here the unused bind in the shared term
// still counts as a use of P, so the construction is not carried over the last call.
TEST_F(termOptimizationTest, countsAreOfTheBodyBeforeSharedTermsAreRewritten) {
  const auto [text, reports] = optimised([&] {
    const eTerm* shared = eTermReferenceInfo::_mk_termReference(bind(u"W", use(u"P"), 21));
    return conj({shared, call(u"q", {use(u"X"), bind0(u"P")}), bindOutput(construct(f_, {use(u"P")}), 22)});
  });
  EXPECT_EQ(text, "\nrun() :-\n    q(X, P),\n    bind @1 to f(P).");
  EXPECT_TRUE(reports.empty());
}

TEST_F(termOptimizationTest, withTermOptimisationOffTheUnitIsLeftAlone) {
  options(u"/OPTIMIZE:TERMS-");
  variables_.clear();
  fx().beginClause(20);
  const eClause* clause =
      fx().clause(u"run", {}, nullptr, conj({bind(u"X", fx().integer(5), 21), succeed(22)}));
  implementation_->addClauseFamily(mkList<eClause>({clause}));
  eCompilationUnit* unit = eCompilationUnit::_new(at(1, 1));
  unit->addClassImplementation(implementation_);
  unit->actualizeImplementationsTable();
  optimization1::optimize(unit);
  EXPECT_EQ(clauseNamed(u"run"), clause);
  EXPECT_TRUE(diagnostics().empty());
  options(u"");
  optimization1::optimize(unit);
  EXPECT_NE(clauseNamed(u"run"), clause);
  EXPECT_EQ(diagnostics(), std::vector<std::string>{"21 " + warning651});
}

// Term optimisation can record an error only where the settings make its warning c651 one: the
// driver then keeps last-call marking out of its walk.
TEST_F(termOptimizationTest, itsWarningBecomesAnErrorOnlyBySettings) {
  const struct {
    const char16_t* options;
    bool mayRecordErrors;
  } rows[] = {{u"", false},
              {u"/W:651*", true},
              {u"/W:ASERROR", true},
              {u"/W:ASERROR /W:651+", false},
              {u"/W:657*", false}};
  // The compiler's settings, which read the options.
  messageMgr::messageSettings& fixtureSettings = messageMgr::getSettings();
  messageMgr::setSettings(compilerState::_messageSettings());
  for (const auto& row : rows) {
    options(row.options);
    EXPECT_EQ(optimization1::mayRecordErrors(), row.mayRecordErrors)
        << std::string(row.options, row.options + std::char_traits<char16_t>::length(row.options));
  }
  messageMgr::setSettings(fixtureSettings);
  options(u"");
}

// The clauses of a unit are rewritten one after the other by the same passes: a shared term met
// in an earlier clause is entered again in a later one, so what it binds is known there too.
TEST_F(termOptimizationTest, aSharedTermIsEnteredInEachClauseOfAUnit) {
  variables_.clear();
  const eTerm* shared = nullptr;
  for (std::u16string_view name : {u"first", u"second"}) {
    fx().beginClause(20);
    if (!shared) shared = eTermReferenceInfo::_mk_termReference(bind(u"X", construct(f_, {use(u"A")}), 21));
    const eTerm* body = conj({shared, bind(u"Y", construct(f_, {use(u"A")}), 22), call(u"p", {use(u"X")}),
                              call(u"p", {use(u"Y")})});
    implementation_->addClauseFamily(mkList<eClause>({fx().clause(name, {}, nullptr, body)}));
  }
  eCompilationUnit* unit = eCompilationUnit::_new(at(1, 1));
  unit->addClassImplementation(implementation_);
  unit->actualizeImplementationsTable();
  optimization1::optimize(unit);
  for (std::u16string_view name : {u"first", u"second"}) {
    const std::string text = printed(clauseNamed(name));
    EXPECT_NE(text.find("p(X),\n    p(X)."), std::string::npos) << text;
  }
}

// The places pass and the unused-bind pass keep nothing of one clause for the next: a shared term
// is entered again in each clause that holds it (what it binds keeps a construction that reads it
// after it, what it reads keeps its bind before it), a variable a findall collects in one clause
// may be bound where it moves in the next, a variable read in one clause may lose its unused bind
// in the next, and a conjunct binds and reads only its own variables, whatever the conjunct in its
// place in an earlier clause did. The clauses share their variables, as the clauses holding a
// shared term do.
TEST_F(termOptimizationTest, thePlacesOfOneClauseDoNotHoldInTheNext) {
  using mode = basicTypes::predicateMode;
  const eMemberDeclaration* a = functor(u"a", 0);
  struct row {
    const char* name;
    std::function<std::vector<const eTerm*>()> bodies;
    std::vector<std::string> printed;
    std::vector<std::string> diagnostics;
  };
  const std::vector<row> rows{
      {"a construction stays after the alternatives whose shared one binds what it reads",
       [&] {
         const eTerm* shared = eTermReferenceInfo::_mk_termReference(call(u"p", {bind0(u"X")}));
         const auto body = [&] {
           return conj({mkTerm::orterm(eFormulaInfo::_new(at(21, 1)), shared, call(u"r", {})),
                        bind(u"Y", construct(f_, {use(u"X")}), 22), call(u"q", {use(u"Y")})});
         };
         return std::vector<const eTerm*>{body(), body()};
       },
       {"\nc1() :-\n    (\n            termReference( >>> 1 <<< )\n        or\n            r()\n    ),\n    "
        "bind Y to "
        "f(X),\n    q(Y)\ntermReference( <<< 1 >>> ) :- \t% use: 1\np(X).",
        "\nc2() :-\n    (\n            termReference( >>> 1 <<< )\n        or\n            r()\n    ),\n    "
        "bind Y to "
        "f(X),\n    q(Y)\ntermReference( <<< 1 >>> ) :- \t% use: 1\np(X)."},
       {}},
      {"a construction of a variable collected by an earlier clause's findall is hoisted",
       [&] {
         const eTerm* collected =
             mkTerm::findalloperation(eTermInfo::_new(at(21, 1)), use(u"Y"), call(u"g", {bind0(u"Y")}));
         return std::vector<const eTerm*>{
             call(u"p", {collected}),
             conj({call(u"member", {bind0(u"X"), use(u"L")}, mode::pm_nondeterm),
                   bind(u"Y", construct(f_, {construct(a, {})}), 22), call(u"q", {use(u"X"), use(u"Y")})})};
       },
       {"\nc1() :-\n    p(findall(Y,g(Y))).",
        "\nc2() :-\n    bind Y to f(a()),\n    member(X, L),\n    q(X, Y)."},
       {}},
      {"a bind is dropped when only an earlier clause read its variable",
       [&] {
         return std::vector<const eTerm*>{
             call(u"p", {use(u"X")}),
             conj({bind(u"X", construct(f_, {use(u"A")}), 22), call(u"q", {use(u"A")})})};
       },
       {"\nc1() :-\n    p(X).", "\nc2() :-\n    q(A)."},
       {"22 " + warning651}},
      {"a bind stays before the shared term that reads its variable in each clause",
       [&] {
         const eTerm* shared = eTermReferenceInfo::_mk_termReference(call(u"p", {use(u"X")}));
         const auto body = [&] { return conj({bind(u"X", construct(f_, {use(u"A")}), 22), shared}); };
         return std::vector<const eTerm*>{body(), body()};
       },
       {"\nc1() :-\n    bind X to f(A),\n    p(X).", "\nc2() :-\n    bind X to f(A),\n    p(X)."},
       {}},
      {"a construction is hoisted over a goal whose place bound what it reads in an earlier clause",
       [&] {
         return std::vector<const eTerm*>{
             conj({call(u"member", {bind0(u"A"), use(u"L")}, mode::pm_nondeterm), call(u"r", {use(u"A")})}),
             conj({call(u"member", {bind0(u"X"), use(u"L")}, mode::pm_nondeterm),
                   bind(u"Y", construct(f_, {use(u"A")}), 22), call(u"q", {use(u"X"), use(u"Y")})})};
       },
       {"\nc1() :-\n    member(A, L),\n    r(A).",
        "\nc2() :-\n    bind Y to f(A),\n    member(X, L),\n    q(X, Y)."},
       {}},
      {"a construction moves after a test whose place read its variable in an earlier clause",
       [&] {
         return std::vector<const eTerm*>{
             conj({call(u"p", {}), call(u"s", {use(u"Y")})}),
             conj({bind(u"Y", construct(f_, {use(u"A")}), 21),
                   call(u"positive", {use(u"X")}, mode::pm_determ), call(u"q", {use(u"Y")})})};
       },
       {"\nc1() :-\n    p(),\n    s(Y).", "\nc2() :-\n    positive(X),\n    bind Y to f(A),\n    q(Y)."},
       {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    implementation(false);
    variables_.clear();
    fx().beginClause(20);
    const std::vector<const eTerm*> bodies = r.bodies();
    std::vector<std::u16string> names;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      if (i > 0) fx().beginClause(20);
      names.push_back(u"c" + std::u16string(1, static_cast<char16_t>(u'1' + i)));
      implementation_->addClauseFamily(mkList<eClause>({fx().clause(names.back(), {}, nullptr, bodies[i])}));
    }
    eCompilationUnit* unit = eCompilationUnit::_new(at(1, 1));
    unit->addClassImplementation(implementation_);
    unit->actualizeImplementationsTable();
    optimization1::optimize(unit);
    std::vector<std::string> texts;
    for (const std::u16string& name : names) texts.push_back(printed(clauseNamed(name)));
    EXPECT_EQ(texts, r.printed);
    EXPECT_EQ(diagnostics(), r.diagnostics);
  }
}

// --- Where terms are created --------------------------------------------------------------------

// Constructions move left over goals that may backtrack and right over tests that may fail;
// nothing moves over a call of another calling convention.
TEST_F(termOptimizationTest, constructionsMoveToWhereTheyAreBuiltLeastOften) {
  using mode = basicTypes::predicateMode;
  eArrowTypeInfo* cInfo = eArrowTypeInfo::_new(at(4, 1), mode::pm_determ, eCallingConvention::cc_c);
  const eTypeExpression* cType =
      mkTypeExpression::arrowtype(cInfo, eTypeExpressionList::_fixed({}), mkEllipsisType::noellipsis(),
                                  mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
  ePredicateInfo* cPredicate =
      ePredicateInfo::_new(at(2, 1), 0, fileRegion().copyText(u"ctest"), implementation_, cType);
  const eMemberDeclaration* ctest = mkMemberDeclaration::predicate(
      cPredicate, mk_eMemberName(mkName(u"ctest")), eMemberKind::classmember, mkTerm::noterm());
  const eMemberDeclaration* a = functor(u"a", 0);
  struct row {
    const char* name;
    std::function<const eTerm*()> body;
    std::string printed;
  };
  const std::vector<row> rows{
      {"hoisted over a goal with several solutions",
       [&] {
         return conj({call(u"member", {bind0(u"X"), use(u"L")}, mode::pm_nondeterm),
                      bind(u"Y", construct(f_, {construct(a, {})}), 22), call(u"q", {use(u"X"), use(u"Y")})});
       },
       "\nrun() :-\n    bind Y to f(a()),\n    member(X, L),\n    q(X, Y)."},
      // A cut after the goal removes its backtrack point: the construction may pass it then.
      {"moved over a goal with several solutions that a later cut makes single",
       [&] {
         return conj({bind(u"Y", construct(f_, {construct(a, {})}), 21),
                      call(u"member", {bind0(u"X"), use(u"L")}, mode::pm_nondeterm),
                      mkTerm::cutterm(eBaseTermInfo::_new(at(23, 1))), call(u"q", {use(u"X"), use(u"Y")})});
       },
       "\nrun() :-\n    member(X, L),\n    !,\n    bind Y to f(a()),\n    q(X, Y)."},
      // The goal's variables are more than a short list holds: the last one must still count.
      {"kept after a goal with several solutions that binds what it reads",
       [&] {
         std::vector<const eTerm*> outputs;
         for (char16_t c = u'A'; c <= u'T'; ++c) outputs.push_back(bind0(std::u16string(1, c)));
         return conj({call(u"many", outputs, mode::pm_nondeterm), bind(u"Y", construct(f_, {use(u"T")}), 22),
                      call(u"q", {use(u"Y")})});
       },
       "\nrun() :-\n    many(A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T),\n    bind Y to "
       "f(T),\n"
       "    q(Y)."},
      // The goal's output goes straight on into the clause's output: the goal writes it there,
      // so nothing moves over the goal (also not when the passing bind is the next conjunct).
      {"kept after a goal with several solutions whose output a later bind passes out",
       [&] {
         return conj({call(u"member", {bind0(u"X"), use(u"L")}, mode::pm_nondeterm),
                      bindOutput(construct(f_, {use(u"X")}), 21),
                      bind(u"Y", construct(f_, {construct(a, {})}), 22), call(u"q", {use(u"Y")})});
       },
       "\nrun() :-\n    member(X, L),\n    bind Y to f(a()),\n    bind @1 to f(X),\n    q(Y)."},
      {"moved after a test that can fail",
       [&] {
         return conj({bind(u"Y", construct(f_, {use(u"A")}), 21),
                      call(u"positive", {use(u"X")}, mode::pm_determ), call(u"q", {use(u"Y")})});
       },
       "\nrun() :-\n    positive(X),\n    bind Y to f(A),\n    q(Y)."},
      // The result is written where the test finds it: nothing moves over the test then.
      {"kept before a test that can fail when it binds the result",
       [&] {
         return conj({bind(u"Y", construct(f_, {use(u"A")}), 21),
                      call(u"positive", {use(u"X"), bindResult(22)}, mode::pm_determ),
                      call(u"q", {use(u"Y")})});
       },
       "\nrun() :-\n    bind Y to f(A),\n    positive(X, @@),\n    q(Y)."},
      {"kept before a call of another convention",
       [&] {
         const eTerm* callee = typedRef(ctest, 22);
         return conj({bind(u"Y", construct(f_, {use(u"A")}), 21),
                      mkTerm::termapplication(eApplicationInfo::_new(at(22, 1)), callee, {}),
                      call(u"q", {use(u"Y")})});
       },
       "\nrun() :-\n    bind Y to f(A),\n    ctest(),\n    q(Y)."},
      // A findall's template variable keeps its binds where they are, in the whole body.
      {"kept after a goal with several solutions when a findall collects its variable",
       [&] {
         return conj({call(u"member", {bind0(u"X"), use(u"L")}, mode::pm_nondeterm),
                      bind(u"Y", construct(f_, {construct(a, {})}), 22), call(u"q", {use(u"X"), use(u"Y")}),
                      call(u"p", {mkTerm::findalloperation(eTermInfo::_new(at(24, 1)), use(u"Y"),
                                                           call(u"g", {bind0(u"Y")}))})});
       },
       "\nrun() :-\n    member(X, L),\n    bind Y to f(a()),\n    q(X, Y),\n    p(findall(Y,g(Y)))."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto [text, reports] = optimised(r.body);
    EXPECT_EQ(text, r.printed);
    EXPECT_TRUE(reports.empty());
  }
}

// A chain that comes back as it came is the very term (no copy), whatever goals it holds; one that
// loses a succeed term making no code is joined again without it.
TEST_F(termOptimizationTest, aChainWhereNothingChangesIsKeptAsItIs) {
  auto formula = [&](std::uint32_t line) { return eFormulaInfo::_new(at(line, 1)); };
  const struct {
    const char* holding;
    std::function<const eTerm*()> goal;
  } rows[] = {
      {"a call", [&] { return call(u"q", {use(u"X")}); }},
      {"a cut", [&] { return mkTerm::cutterm(eBaseTermInfo::_new(at(23, 1))); }},
      {"a failure", [&] { return mkTerm::failterm(eBaseTermInfo::_new(at(23, 1))); }},
      {"a disjunction", [&] { return mkTerm::orterm(formula(23), call(u"q", {use(u"X")}), call(u"s", {})); }},
      {"a negation", [&] { return mkTerm::notterm(formula(23), call(u"q", {use(u"X")})); }},
      {"a case",
       [&] {
         const eCaseMatch* one =
             mk_eCaseMatch(mkMatch::matchliteral(mkLiteral::integral({1, true})), call(u"q", {use(u"X")}));
         return mkTerm::commoncase(eBaseInfo::_new(at(23, 1)), occurrence(u"S", 23, false),
                                   mkList<eCaseMatch>({one}), call(u"s", {}));
       }},
      {"a findall",
       [&] {
         return call(u"q", {mkTerm::findalloperation(eTermInfo::_new(at(23, 1)), use(u"Y"),
                                                     call(u"g", {bind0(u"Y")}))});
       }},
  };
  for (const auto& row : rows) {
    variables_.clear();
    fx().beginClause(20);
    const eTerm* body = conj({call(u"p", {use(u"X")}), row.goal(), call(u"r", {use(u"X")})});
    EXPECT_EQ(optimization1::_rewriter(fx().clause(u"run", {}, nullptr, body))->body, body) << row.holding;
  }
  const auto [text, reports] = optimised([&] {
    return conj({call(u"p", {use(u"X")}), succeed(21), call(u"q", {use(u"X")})});
  });
  EXPECT_EQ(text, "\nrun() :-\n    p(X),\n    q(X).");
  EXPECT_TRUE(reports.empty());
}

// Each construction moves left over the calls that cannot fail, up to the construction it reads.
TEST_F(termOptimizationTest, constructionsMoveLeftOverCallsThatCannotFail) {
  const auto [text, reports] = optimised([&] {
    return conj({bind(u"V1", construct(f_, {use(u"V0")}), 21), call(u"use", {use(u"V1")}),
                 bind(u"V2", construct(f_, {use(u"V1")}), 22), call(u"use", {use(u"V2")}),
                 bind(u"V3", construct(f_, {use(u"V2")}), 23), call(u"use", {use(u"V3")})});
  });
  EXPECT_EQ(text,
            "\nrun() :-\n    bind V1 to f(V0),\n    bind V2 to f(V1),\n    bind V3 to f(V2),\n    use(V1),\n"
            "    use(V2),\n    use(V3).");
  EXPECT_TRUE(reports.empty());
}

// With final-call optimisation the construction after the last call moves in front of it, and
// the call writes its output into the constructed term's component.
TEST_F(termOptimizationTest, aConstructionAfterTheLastCallMovesInFrontOfIt) {
  struct row {
    const char* name;
    std::function<const eTerm*()> body;
    std::string moved;
    std::string withoutFinalCalls;
  };
  const std::vector<row> rows{
      {"one construction",
       [&] {
         return conj({call(u"q", {use(u"X"), bind0(u"Z")}), bindOutput(construct(f_, {use(u"Z")}), 22)});
       },
       "\nrun() :-\n    bind @1 to f(_),\n    q(X, @1.f/1#1).",
       "\nrun() :-\n    q(X, Z),\n    bind @1 to f(Z)."},
      // Each is carried over the call as the one before left it, and they keep their order.
      {"two constructions, the second of the first",
       [&] {
         return conj({call(u"q", {use(u"X"), bind0(u"Z")}), bind(u"Y", construct(f_, {use(u"Z")}), 22),
                      bindOutput(construct(f_, {use(u"Y")}), 23)});
       },
       "\nrun() :-\n    bind Y to f(_),\n    bind @1 to f(Y),\n    q(X, Y.f/1#1).",
       "\nrun() :-\n    q(X, Z),\n    bind Y to f(Z),\n    bind @1 to f(Y)."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto [moved, reports] = optimised(r.body);
    EXPECT_EQ(moved, r.moved);
    EXPECT_TRUE(reports.empty());
    options(u"/OPTIMIZE:FINAL-");
    EXPECT_EQ(optimised(r.body).first, r.withoutFinalCalls);
    options(u"");
  }
}

// A map of a clause's variables finds each variable it was given, and no other, whether the list
// is searched in place or indexed, across the index's growth and after it was emptied. The map
// never reads a variable: addresses stand for them, also addresses a few bytes apart, which the
// index puts in one slot first.
TEST(variableMapTest, eachVariableIsFoundWithItsValueAndInItsOrder) {
  alignas(64) static char storage[64 * 300];
  const auto variable = [](std::size_t i, std::size_t step) {
    return reinterpret_cast<const variableInfo*>(&storage[i * step]);
  };
  struct row {
    const char* name;
    std::size_t count;
    std::size_t step; // bytes between the addresses
  };
  const std::vector<row> rows{{"searched in place", 3, 64},
                              {"as many as are searched in place", optimization1::mapInPlaceLimit, 64},
                              {"one past those", optimization1::mapInPlaceLimit + 1, 64},
                              {"the index grown", 200, 64},
                              {"addresses in one slot", 40, 2}};
  optimization1::variableMap<std::size_t> map; // one map for every row: cleared in between
  optimization1::variableSet set;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map.clear();
    set.clear();
    for (std::size_t i = 0; i < r.count; ++i) {
      map[variable(i, r.step)] = i + 1;
      EXPECT_TRUE(set.insert(variable(i, r.step))) << i;
    }
    for (std::size_t i = 0; i < r.count; ++i) {
      EXPECT_FALSE(set.insert(variable(i, r.step))) << i;
      EXPECT_EQ(map[variable(i, r.step)], i + 1) << i;
      ASSERT_NE(map.find(variable(i, r.step)), nullptr) << i;
    }
    EXPECT_FALSE(map.contains(variable(r.count, r.step)));
    EXPECT_FALSE(set.contains(variable(r.count, r.step)));
    ASSERT_EQ(map.size(), r.count);
    std::size_t position = 0;
    for (const auto& [key, value] : map) {
      EXPECT_EQ(key, variable(position, r.step));
      EXPECT_EQ(value, ++position);
    }
  }
}

// The persistent chains of known binds: a node is seen from a head exactly when it lies on the
// head's chain, also across the branches that copies for sub-terms make.
TEST(knownChainTest, aNodeIsOnTheChainsOfItsDescendantsOnly) {
  optimization1::knownChain<int> chain;
  using node = optimization1::knownNode<int>;
  std::vector<const node*> trunk{nullptr};
  for (int i = 1; i <= 100; ++i)
    trunk.push_back(chain.add(trunk.back(), i, {static_cast<std::size_t>(i % 7)}));
  std::vector<const node*> branch{trunk[50]};
  for (int i = 1; i <= 30; ++i)
    branch.push_back(chain.add(branch.back(), 1000 + i, {static_cast<std::size_t>(i % 7)}));
  for (int i = 1; i <= 100; ++i) {
    EXPECT_TRUE(optimization1::knownChain<int>::isOnChain(trunk[i], trunk[100])) << i;
    EXPECT_EQ(optimization1::knownChain<int>::isOnChain(trunk[i], branch[30]), i <= 50) << i;
  }
  for (int i = 1; i <= 30; ++i)
    EXPECT_FALSE(optimization1::knownChain<int>::isOnChain(branch[i], trunk[100])) << i;
  EXPECT_FALSE(optimization1::knownChain<int>::isOnChain(trunk[1], nullptr));
  // The newest match under a key that the head sees: the branch's own nodes hide the trunk's.
  const auto even = [](const node* n) { return n->value % 2 == 0; };
  EXPECT_EQ(chain.findNewest(trunk[100], 3, even)->value, 94);
  EXPECT_EQ(chain.findNewest(branch[30], 3, even)->value, 1024);
  EXPECT_EQ(chain.findNewest(trunk[40], 3, even)->value, 38);
}

// A pool of a few nodes is searched along the chain instead of through the index: the answers
// must be the same, and stay the same once the pool grows past the limit and gets its index.
TEST(knownChainTest, aSmallPoolFindsWhatTheIndexFinds) {
  optimization1::knownChain<int> chain;
  using node = optimization1::knownNode<int>;
  std::vector<const node*> trunk{nullptr};
  for (int i = 1; i <= 12; ++i)
    trunk.push_back(chain.add(trunk.back(), i, {static_cast<std::size_t>(i % 3), 100}));
  std::vector<const node*> branch{trunk[6]};
  for (int i = 1; i <= 4; ++i)
    branch.push_back(chain.add(branch.back(), 1000 + i, {static_cast<std::size_t>(i % 3)}));
  const auto even = [](const node* n) { return n->value % 2 == 0; };
  const auto any = [](const node*) { return true; };
  const auto check = [&] {
    EXPECT_EQ(chain.findNewest(trunk[12], 1, even)->value, 10);
    EXPECT_EQ(chain.findNewest(branch[4], 1, even)->value, 1004);
    EXPECT_EQ(chain.findNewest(branch[4], 2, even)->value, 1002);
    EXPECT_EQ(chain.findNewest(branch[4], 0, even)->value, 6); // the branch's 1003 is odd
    EXPECT_EQ(chain.findNewest(trunk[5], 0, even), nullptr);
    EXPECT_EQ(chain.findNewest(branch[4], 100, any)->value, 6); // second key, trunk nodes only
    EXPECT_EQ(chain.findNewest(trunk[12], 7, any), nullptr);
    EXPECT_EQ(chain.findNewest(nullptr, 1, any), nullptr);
  };
  check();
  for (int i = 0; i < 100; ++i) chain.add(nullptr, -i, {static_cast<std::size_t>(i % 3)});
  check();
}

TEST(termEqualityTest, simpleTermsAreEqualByKindAndValue) {
  EXPECT_TRUE(
      optimization1::misc::isEqualLiterals(mkLiteral::integral({1, true}), mkLiteral::integral({1, true})));
  EXPECT_FALSE(optimization1::misc::isEqualLiterals(mkLiteral::integral({1, true}), mkLiteral::float_(1.0)));
  EXPECT_FALSE(
      optimization1::misc::isEqualLiterals(mkLiteral::integral({1, true}), mkLiteral::integral({1, false})));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
