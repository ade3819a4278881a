// The constructors check on hand-built class implementations with inherited classes: which
// calls of base and own constructors are reported (c657-c660, c663) and which default
// base-constructor calls are inserted at the start of a constructor body.
#include "cvxc/PreGenerationCheck/constructorsCheck.h"

#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "factsFixture.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

using preGenerationCheck::constructorsCheck;
constexpr auto objectMember = eMemberKind::objectmember;

class constructorsCheckTest : public factsFixture {
protected:
  // An inherited class named at `line`, with a constructor `new` of the given arity.
  struct base {
    eClassDeclarationScope* scope;
    const eMemberDeclaration* constructor;
  };
  base inherit(std::u16string_view name, std::uint32_t line, std::int32_t constructorArity) {
    eClassDeclarationScope* scope =
        eClassDeclarationScope::_new(scopeExpr(name, line), mkScopeExprOpt::noscope(), at(line, 40));
    ePredicateInfo* info = ePredicateInfo::_new(at(line, 20), constructorArity, fileRegion().copyText(u"new"),
                                                scope, fx().predicateType({}));
    info->isConstructor(true);
    const eMemberDeclaration* constructor =
        mkMemberDeclaration::constructor(info, mk_eMemberName(mkName(u"new")), mkTerm::noterm());
    scope->addMember_withCheck(constructor);
    const eScopeExpr* reference = scopeExpr(name, line);
    reference->info->setScope(scope);
    implementation_->addInheritedClass(reference);
    return {scope, constructor};
  }
  // The implementation's own constructor `make`, callable from another constructor.
  const eMemberDeclaration* ownConstructor(std::uint32_t line) {
    ePredicateInfo* info = ePredicateInfo::_new(at(line, 1), 0, fileRegion().copyText(u"make"),
                                                implementation_, fx().predicateType({}));
    info->isConstructor(true);
    return declare(mkMemberDeclaration::constructor(info, mk_eMemberName(mkName(u"make")), mkTerm::noterm()));
  }
  // `B::new(This)` (or `make(This)`) at the line.
  const eTerm* construct(const eMemberDeclaration* constructor, std::uint32_t line) {
    eNamedTermInfo* selector = eNamedTermInfo::_new(at(line, 5));
    selector->setMemberDeclaration(constructor);
    eTermInfo* calleeInfo = eTermInfo::_new(at(line, 5));
    calleeInfo->setType(fx().predicateType({}));
    const eTerm* callee = mkTerm::namedterm(calleeInfo, mkScopeExprOpt::noscope(),
                                            mk_eSelector(selector, constructor->name->name));
    return mkTerm::termapplication(eApplicationInfo::_new(at(line, 1)), callee,
                                   mkList<eTerm>({thisVariable()}));
  }
  // A call of a predicate that succeeds once (or may fail) at the line.
  const eTerm* call(std::u16string_view name, std::uint32_t line,
                    basicTypes::predicateMode mode = basicTypes::predicateMode::pm_procedure) {
    eTermInfo* calleeInfo = eTermInfo::_new(at(line, 5));
    calleeInfo->setType(fx().predicateType({}, nullptr, mode));
    eNamedTermInfo* selector = eNamedTermInfo::_new(at(line, 5));
    selector->setMemberDeclaration(outsideMember(name, 0));
    const eTerm* callee =
        mkTerm::namedterm(calleeInfo, mkScopeExprOpt::noscope(), mk_eSelector(selector, mkName(name)));
    return mkTerm::termapplication(eApplicationInfo::_new(at(line, 1)), callee, {});
  }
  // The constructor's first argument, as the second normalisation names it.
  const eLocation* argumentZero() {
    eVariableInfo* info = eVariableInfo::_new(at(11, 1));
    info->setVariableInfo(variableInfo::_newUserVariable(runtime::InsertSymbol(u"@0"), *fx().clauseInfo()));
    return mkLocation::argument(info, 0);
  }
  const eTerm* thisVariable() {
    const eTerm* term = fx().var(u"This");
    as<eTerm::location>(term).where->info->setVariableInfo(fx().clauseInfo()->thisVariableInfoOpt());
    return term;
  }
  const eTerm* withType(const eTerm* callee) {
    as<eTerm::namedterm>(callee).info->setType(fx().predicateType({}));
    return mkTerm::termapplication(eApplicationInfo::_new(eTools::_getCursor_eTerm(callee)), callee, {});
  }
  template <class Body> const eClause* constructor(std::uint32_t line, Body body) {
    return predicateClause(u"new", objectMember, line, body, true);
  }
  std::vector<std::string> checked() {
    try {
      constructorsCheck(implementation_).doPreGenerationCheck();
    } catch (const messageMgr::fatalException& e) {
      ADD_FAILURE() << utf8(e.text());
    }
    expectConsistent();
    return diagnostics();
  }
  const eTerm* ifThenElse(const eTerm* condition, const eTerm* thenPart, const eTerm* elsePart) {
    return mkTerm::ifthenelseterm(eFormulaInfo::_new(at(30, 1)), condition, thenPart, elsePart);
  }
  const eTerm* orTerm(const eTerm* left, const eTerm* right) {
    return mkTerm::orterm(eFormulaInfo::_new(at(31, 1)), left, right);
  }
};

using strings = std::vector<std::string>;

// The calls of base constructors that a source writes show in the listings and P15 goldens of
// tests/programs/late/baseConstructorCalls, baseConstructorEnclosed and ctorBases.

TEST_F(constructorsCheckTest, theSecondAlternativeOfADisjunctionCountsOnlyWhenItCanStart) {
  implementation(true);
  const base x = inherit(u"x", 2, 1);
  const base y = inherit(u"y", 3, 1);
  // The first alternative cannot fail: a call in the second does not count.
  constructor(10, [&] {
    return orTerm(withMode(construct(x.constructor, 11), succeeds()), construct(y.constructor, 12));
  });
  EXPECT_EQ(checked(), (strings{"12 c660 Failure possibility during object initialization",
                                "10 c659 Inherited class 'y' is not initialized"}));
}

TEST_F(constructorsCheckTest, aSplitFirstAlternativeInsideABranchIsMergedWithoutAnInternalError) {
  implementation(true);
  const base x = inherit(u"x", 2, 1);
  const base y = inherit(u"y", 3, 1);
  constructor(10, [&] {
    // In the first alternative, an if-then-else whose branches begin with a part that can fail.
    const eTerm* branch1 =
        conj({call(u"test", 30, basicTypes::predicateMode::pm_determ), construct(x.constructor, 11)});
    const eTerm* branch2 =
        conj({call(u"test", 30, basicTypes::predicateMode::pm_determ), construct(x.constructor, 12)});
    return orTerm(withMode(ifThenElse(call(u"ready", 30), branch1, branch2), mayFail()),
                  construct(y.constructor, 13));
  });
  EXPECT_EQ(checked(), (strings{"13 c660 Failure possibility during object initialization",
                                "10 c659 Inherited class 'y' is not initialized"}));
}

TEST_F(constructorsCheckTest, defaultBaseConstructorsAreCalledAfterTheArgumentBinds) {
  implementation(true);
  inherit(u"x", 2, 0);
  inherit(u"y", 3, 0);
  const base z = inherit(u"z", 4, 1);
  constructor(10, [&] {
    const eTerm* bindA = mkTerm::bind(eBaseInfo::_new(at(11, 1)), as<eTerm::location>(fx().var(u"A")).where,
                                      mkTerm::location(eTermInfo::_new(at(11, 1)), argumentZero()));
    return conj({bindA, construct(z.constructor, 12), call(u"work", 13)});
  });
  EXPECT_EQ(checked(), strings{});
  EXPECT_EQ(printed(clauseNamed(u"new")),
            "\nnew() :-\n    bind A to @0,\n    y::new(This),\n    x::new(This),\n"
            "    new(This),\n    work().");
}

TEST_F(constructorsCheckTest, aBodyOfArgumentBindsOnlyEndsWithTheCallsAndSucceed) {
  implementation(true);
  inherit(u"x", 2, 0);
  constructor(10, [&] {
    return mkTerm::bind(eBaseInfo::_new(at(11, 1)), as<eTerm::location>(fx().var(u"A")).where,
                        mkTerm::location(eTermInfo::_new(at(11, 1)), argumentZero()));
  });
  EXPECT_EQ(checked(), strings{});
  EXPECT_EQ(printed(clauseNamed(u"new")), "\nnew() :-\n    bind A to @0,\n    x::new(This),\n    succeed.");
}

// A base constructor called inside a foreach body that is still one (a source's is a loop of
// alternatives by this phase) may not complete (c660) and counts as called: no default call is
// inserted in front of it again. Inside a cut scope it is an ordinary call. (Trap, finally and
// findall goals show in tests/programs/late/baseConstructorEnclosed.)
TEST_F(constructorsCheckTest, aBaseCalledInsideAForeachOrACutScopeIsNotCalledASecondTime) {
  struct row {
    const char* name;
    std::function<const eTerm*(const eTerm*)> enclose;
    strings expected;
  };
  const auto formula = [] { return eFormulaInfo::_new(at(11, 1)); };
  const std::vector<row> rows{
      {"a foreach body",
       [&](const eTerm* call) {
         return mkTerm::foreachterm(formula(),
                                    this->call(u"each", 11, basicTypes::predicateMode::pm_nondeterm), call);
       },
       {"11 c660 Failure possibility during object initialization"}},
      {"a cut scope", [&](const eTerm* call) { return mkTerm::cutscope(formula(), call); }, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    implementation(true);
    const base x = inherit(u"x", 2, 0);
    const eClause* clause = constructor(10, [&] { return r.enclose(construct(x.constructor, 11)); });
    EXPECT_EQ(checked(), r.expected);
    EXPECT_EQ(clauseNamed(u"new"), clause) << printed(clauseNamed(u"new"));
  }
}

TEST_F(constructorsCheckTest, aUseOfTheObjectBeforeTheBasesAreInitialisedIsWarned) {
  implementation(true);
  const base x = inherit(u"x", 2, 1);
  ePredicateInfo* info = ePredicateInfo::_new(at(5, 1), 0, fileRegion().copyText(u"work"), implementation_,
                                              fx().predicateType({}));
  const eMemberDeclaration* work =
      mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(u"work")), objectMember, mkTerm::noterm());
  constructor(10, [&] {
    return conj({withType(ref(work, 11)), construct(x.constructor, 12), withType(ref(work, 13))});
  });
  EXPECT_EQ(checked(), strings{"11 c657 Usage of not fully initialized object can lead to errors"});
}

} // namespace
} // namespace cvx::compiler::eTree::testing
