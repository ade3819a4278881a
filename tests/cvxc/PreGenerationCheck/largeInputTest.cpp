// The late passes over large and deep input: a clause of 100,000 conjuncts, disjunctions and
// conditions nested 10,000 deep, shared terms whose paths double at every level, a long cycle of
// fact variables and recursive local predicates. Each ends with its result or its diagnostics,
// within the stack, and a shared term is walked once per reference, not once per path.
#include "cvxc/Normalize2/factsInitializationCheck/factsCheck.h"
#include "cvxc/Optimizations/optimization1.h"
#include "cvxc/PreGenerationCheck/preGenerationCheck.h"
#include "cvxc/TailCallAnalysis/tailCallAnalysis.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxc/internalCheck/internalCheck.h"
#include "factsFixture.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

using strings = std::vector<std::string>;
constexpr auto classMember = eMemberKind::classmember;

class largeInputTest : public factsFixture {
protected:
  void SetUp() override {
    factsFixture::SetUp();
    freshImplementation();
  }
  // A class with the public `use` (line 3), the local `test` (line 4) and the public `run`
  // (line 5), and the clauses of the first two.
  void freshImplementation() {
    implementation(false);
    use_ = predicate(u"use", 3, {fx().typeName(u"integer")}, false);
    test_ = predicate(u"test", 4, {});
    run_ = predicate(u"run", 5, {}, false);
    clause(
        use_, 13, [&] { return succeed(13); }, true);
    clause(test_, 14, [&] { return succeed(14); });
  }
  // A predicate of the class, local unless `local` is false, whose clause only succeeds.
  const eMemberDeclaration* predicate(std::u16string_view name, std::uint32_t line,
                                      std::initializer_list<const eTypeExpression*> arguments,
                                      bool local = true) {
    ePredicateInfo* info =
        ePredicateInfo::_new(at(line, 1), static_cast<std::int32_t>(arguments.size()),
                             fileRegion().copyText(name), implementation_, fx().predicateType(arguments));
    info->isLocal(local);
    return declare(
        mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), classMember, mkTerm::noterm()));
  }
  // The clause of the member with the body that the function builds; with one anonymous argument
  // when `argument` is true.
  void clause(const eMemberDeclaration* member, std::uint32_t line, const std::function<const eTerm*()>& body,
              bool argument = false) {
    variables_.clear();
    fx().beginClause(line)->setMemberDeclaration(member);
    const std::u16string_view name = member->name->name.text;
    const eClause* made = argument ? fx().clause(name, {fx().var(u"_")}, nullptr, body())
                                   : fx().clause(name, {}, nullptr, body());
    implementation_->addClauseFamily(mkList<eClause>({made}));
  }
  const eTerm* variable(std::u16string_view name, bool binding) {
    eVariableInfo* info = eVariableInfo::_new(at(30, 3));
    auto& shared = variables_[std::u16string(name)];
    if (!shared) shared = variableInfo::_newUserVariable(runtime::InsertSymbol(name), *fx().clauseInfo());
    info->setVariableInfo(shared);
    info->setBindingTransition(binding ? eVariableInfo::bindingTransition::beingbound
                                       : eVariableInfo::bindingTransition::boundtobound);
    return mkTerm::location(eTermInfo::_new(at(30, 3)), mkLocation::variablename(info, mkName(name)));
  }
  const eTerm* call(const eMemberDeclaration* member, std::initializer_list<const eTerm*> arguments = {}) {
    const eTerm* callee = ref(member, 30);
    as<eTerm::namedterm>(callee).info->setType(member->info->_getType());
    return mkTerm::termapplication(eApplicationInfo::_new(at(30, 1)), callee, mkList<eTerm>(arguments));
  }
  static const eTerm* either(const eTerm* left, const eTerm* right) {
    return mkTerm::orterm(eFormulaInfo::_new(at(31, 1)), left, right);
  }
  const eTerm* ifThenElse(const eTerm* thenPart, const eTerm* elsePart) {
    return mkTerm::ifthenelseterm(eFormulaInfo::_new(at(32, 1)), call(test_), thenPart, elsePart);
  }
  static const eTerm* shared(const eTerm* term) {
    return mkTerm::termreference(currentRegion().make<eTermReferenceInfo>(term));
  }
  static const eTerm* again(const eTerm* reference) {
    return mkTerm::termreference(as<eTerm::termreference>(reference).info);
  }

  // Phases 12 to 15 over the implementation, with the consistency check of phase 14 after each;
  // an internal error fails the row.
  strings latePasses() {
    eCompilationUnit* unit = eCompilationUnit::_new(at(1, 1));
    unit->addClassImplementation(implementation_);
    unit->actualizeImplementationsTable();
    try {
      optimization1::optimize(unit);
      internalCheck::check(unit, true);
      tailCallAnalysis::tailCallAnalyze(unit);
      internalCheck::check(unit, true);
      preGenerationCheck::check(unit);
      internalCheck::check(unit, true);
    } catch (const messageMgr::fatalException& e) {
      ADD_FAILURE() << utf8(e.text());
    }
    return diagnostics();
  }

  const eMemberDeclaration* use_ = nullptr;
  const eMemberDeclaration* test_ = nullptr;
  const eMemberDeclaration* run_ = nullptr;
  std::map<std::u16string, variableInfo*> variables_;
};

TEST_F(largeInputTest, longAndDeepBodiesPassEveryLatePass) {
  struct row {
    const char* name;
    std::function<const eTerm*()> body;
  };
  const std::vector<row> rows{
      {"a clause of 100,000 binds and tests where nothing moves",
       [&] {
         std::vector<const eTerm*> conjuncts;
         for (int i = 0; i < 50000; ++i) {
           const std::string digits = "V" + std::to_string(i);
           const std::u16string name(digits.begin(), digits.end());
           conjuncts.push_back(mkTerm::bind(
               eBaseInfo::_new(at(30, 1)), as<eTerm::location>(variable(name, true)).where, fx().integer(i)));
           conjuncts.push_back(withMode(call(use_, {variable(name, false)}), mayFail()));
         }
         conjuncts.push_back(call(test_));
         return eTools::_mk_andTerm_list(mkList<eTerm>(std::span<const eTerm* const>(conjuncts)));
       }},
      {"disjunctions nested 10,000 deep on the right",
       [&] {
         const eTerm* body = call(test_);
         for (int i = 0; i < 10000; ++i) body = either(call(test_), body);
         return body;
       }},
      {"disjunctions nested 10,000 deep on the left",
       [&] {
         const eTerm* body = call(test_);
         for (int i = 0; i < 10000; ++i) body = either(body, call(test_));
         return body;
       }},
      {"conditions nested 10,000 deep",
       [&] {
         const eTerm* body = call(test_);
         for (int i = 0; i < 10000; ++i) body = ifThenElse(call(test_), body);
         return body;
       }},
      {"shared terms that double the paths 60 times",
       [&] {
         const eTerm* inner = shared(call(test_));
         for (int i = 0; i < 60; ++i) inner = shared(ifThenElse(inner, again(inner)));
         return inner;
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    freshImplementation();
    clause(run_, 15, r.body);
    EXPECT_EQ(latePasses(), strings{});
  }
}

// A local predicate that calls itself, directly or through another, is used only when a used
// clause calls it.
TEST_F(largeInputTest, recursiveLocalPredicatesEndAsUsedOrUnused) {
  const eMemberDeclaration* again = predicate(u"again", 6, {});
  const eMemberDeclaration* other = predicate(u"other", 7, {});
  clause(again, 16, [&] { return conj({call(test_), call(other)}); });
  clause(other, 17, [&] { return call(again); });
  clause(run_, 15, [&] { return call(test_); });
  EXPECT_EQ(latePasses(), (strings{"6 c654 Unused local predicate 'counter::again/0' / see 16",
                                   "7 c654 Unused local predicate 'counter::other/0' / see 17"}));
}

// Fact variables whose values read each other around a cycle of 2,000: one report, at the first,
// with the read that closes the cycle.
TEST_F(largeInputTest, aLongCycleOfFactVariablesIsReportedOnce) {
  constexpr int count = 2000;
  std::vector<const eMemberDeclaration*> facts;
  for (int i = 0; i < count; ++i) {
    const std::string name = "f" + std::to_string(i);
    facts.push_back(factVariable(std::u16string(name.begin(), name.end()), 100 + i, classMember));
  }
  std::vector<const eTerm*> assignments;
  for (int i = 0; i < count; ++i)
    assignments.push_back(
        assign(facts[i], plus(ref(facts[(i + 1) % count], 20000 + i), fx().integer(1)), 20000 + i));
  predicateClause(u"_class_facts_initializer", classMember, 20000, [&] {
    return eTools::_mk_andTerm_list(mkList<eTerm>(std::span<const eTerm* const>(assignments)));
  });
  try {
    factsInitializationCheck::factsCheck(implementation_).checkClassImplementation();
  } catch (const messageMgr::fatalException& e) {
    ADD_FAILURE() << utf8(e.text());
  }
  EXPECT_EQ(diagnostics(), strings{"100 c211 Recursive declaration 'counter::f0/0' / see " +
                                   std::to_string(20000 + count - 1)});
}

} // namespace
} // namespace cvx::compiler::eTree::testing
