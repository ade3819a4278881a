// Side effects over small terms: the conservative no-side-effect test, and the test that decides
// whether a left-out binding must still evaluate its value. A conjunction, a disjunction or an
// argument list has a side effect when any part has one, so no call is ever dropped.
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "eTreeTestSupport.h"
#include "typeWorld.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

// Builds small terms in the file region and asks eTools two questions about them: is a term surely
// free of side effects, and must it still be evaluated when its binding is left out. The first
// test runs a table of term shapes through both questions, each row making its term from one
// shared set of declarations. The second flips the unused mark of a single variable between
// checks, so its statements depend on their order. Both tests hold a region guard for their whole
// body and begin a clause before they make predicates or variables.
class sideEffectTest : public entityTest {};

// Holds declarations and turns them into terms when a row asks. The world is held by reference and
// must outlive the struct.
struct terms {
  typeWorld& w;
  const eMemberDeclaration* predicate;
  const eMemberDeclaration* functor;
  const eMemberDeclaration* constant;
  const eTerm* call() { return w.fx.apply(w.nameOf(predicate), {}); }
  const eTerm* build(const eTerm* argument) { return w.fx.apply(w.nameOf(functor), {argument}); }
  const eTerm* value() { return w.nameOf(constant); }
  // Uses the plain constructor, since the eTools builders may drop a part; the disjunction tested
  // is exactly the one written.
  const eTerm* orElse(const eTerm* a, const eTerm* b) {
    return mkTerm::orterm(eFormulaInfo::_new(w.fx.at(1)), a, b);
  }
};

// The two expectations are not opposites of each other. A constant gives true and false, a cut
// false and true, but `fail` gives true for both: it counts as effect-free and yet has to be
// evaluated.
struct row {
  const char* name;
  std::function<const eTerm*(terms&)> term;
  bool noSideEffects, hasSideEffect;
};

TEST_F(sideEffectTest, partsDecideForTheWhole) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  w.fx.beginClause(1);
  // The declaration behind the name decides the answer: `f` applied to constants builds a value,
  // while applying the predicate `p` is a call.
  const eMemberDeclaration* functor =
      mkMemberDeclaration::functor(eFunctorInfo::_new(w.fx.at(20), 1, u"f", &w.fx.scope(), w.type(u"point")),
                                   mk_eMemberName(mkName(u"f")));
  terms t{w, w.fx.predicate(u"p", w.fx.predicateType({})), functor, w.constant(u"c", w.fx.integer(1))};
  const row rows[] = {
      {"a constant", [](terms& t) { return t.w.fx.integer(1); }, true, false},
      {"a named constant", [](terms& t) { return t.value(); }, true, false},
      {"a variable", [](terms& t) { return t.w.fx.var(u"X"); }, true, false},
      {"a predicate call", [](terms& t) { return t.call(); }, false, true},
      {"a call through a variable", [](terms& t) { return t.w.fx.apply(t.w.fx.var(u"P"), {}); }, false, true},
      {"a functor of constants", [](terms& t) { return t.build(t.w.fx.integer(1)); }, true, false},
      {"a functor around a call", [](terms& t) { return t.build(t.call()); }, false, true},
      {"a conjunction with a call on the left", [](terms& t) { return t.w.fx.conj(t.call(), t.value()); },
       false, true},
      {"a conjunction with a call on the right", [](terms& t) { return t.w.fx.conj(t.value(), t.call()); },
       false, true},
      {"a disjunction with one call", [](terms& t) { return t.orElse(t.value(), t.call()); }, false, true},
      {"a disjunction of values", [](terms& t) { return t.orElse(t.value(), t.w.fx.integer(2)); }, true,
       false},
      {"a box of a call", [](terms& t) { return mkTerm::box(eTermInfo::_new(t.w.fx.at(1)), t.call()); },
       false, true},
      {"a reference to a call", [](terms& t) { return eTermReferenceInfo::_mk_termReference(t.call()); },
       false, true},
      {"a conversion",
       [](terms& t) {
         // The operand `c` has no side effect by its own row, so the expected effect comes from
         // the conversion itself.
         return mkTerm::conversionoperation(eConversionInfo::_new_Convert(t.w.fx.at(1)), t.w.type(u"integer"),
                                            t.value());
       },
       false, true},
      {"fail", [](terms& t) { return mkTerm::failterm(eBaseTermInfo::_new(t.w.fx.at(1))); }, true, true},
      {"cut", [](terms& t) { return mkTerm::cutterm(eBaseTermInfo::_new(t.w.fx.at(1))); }, false, true},
  };
  // One term object is put to both questions. A failed check does not stop the loop, so the row's
  // name is what identifies it in the output.
  for (const row& r : rows) {
    const eTerm* term = r.term(t);
    EXPECT_EQ(eTools::noSideEffects(term), r.noSideEffects) << r.name;
    EXPECT_EQ(eTools::boundValueHasSideEffect(term), r.hasSideEffect) << r.name;
  }
  // A reference inside its own term ends the walk.
  const eTerm* cyclic = eTermReferenceInfo::_mk_termReference(t.value());
  // The loop takes two steps, because the reference must exist before a term can contain it: it
  // first stands for `c`, then for the conjunction of `c` and itself. A walk that followed
  // references without remembering them would never return here.
  as<eTerm::termreference>(cyclic).info->term(t.w.fx.conj(t.value(), cyclic));
  EXPECT_FALSE(eTools::boundValueHasSideEffect(cyclic));
}

TEST_F(sideEffectTest, leftOutBindings) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  compilerState::reset();
  w.fx.beginClause(1);
  const eTerm* user = w.fx.var(u"X");
  const eLocation* where = as<eTerm::location>(user).where;
  // The mark is changed on the object reached through `_getVariableInfo()`, and the same location
  // is asked again after each change, so an answer remembered from an earlier question would fail.
  variableInfo* variable = where->info->_getVariableInfo();
  variable->isUnusedVariable = true;
  EXPECT_TRUE(eTools::locationDoesNotRequireBinding(where));
  variable->isUnusedVariable = false;
  EXPECT_FALSE(eTools::locationDoesNotRequireBinding(where));
  // The information objects here are new and their unused mark is left alone; the kind of location
  // decides. An anonymous location needs no binding, an argument or a result does.
  EXPECT_TRUE(eTools::locationDoesNotRequireBinding(mkLocation::anonymous(eVariableInfo::_new(w.fx.at(1)))));
  EXPECT_FALSE(
      eTools::locationDoesNotRequireBinding(mkLocation::argument(eVariableInfo::_new(w.fx.at(1)), 0)));
  EXPECT_FALSE(
      eTools::locationDoesNotRequireBinding(mkLocation::resultlocation(eVariableInfo::_new(w.fx.at(1)))));
  // A needed binding inside a value is not dropped with it.
  variable->isUnusedVariable = false;
  // The bound value is the plain integer 1, so the side effect can only come from the binding.
  // Once X is marked unused, the same shape of term has none.
  EXPECT_TRUE(
      eTools::boundValueHasSideEffect(mkTerm::bind(eBaseInfo::_new(w.fx.at(1)), where, w.fx.integer(1))));
  variable->isUnusedVariable = true;
  EXPECT_FALSE(
      eTools::boundValueHasSideEffect(mkTerm::bind(eBaseInfo::_new(w.fx.at(1)), where, w.fx.integer(1))));
  // A real value with a side effect is kept; an integer one may be left out (the caller evaluates it).
  const eTerm* call = w.fx.apply(w.nameOf(w.fx.predicate(u"p", w.fx.predicateType({}))), {});
  // Type and value decide together: the same call may not be omitted as a real but may be as an
  // integer, and a real constant may be omitted.
  EXPECT_FALSE(eTools::bindingValueCanBeOmitted(w.type(u"real"), call));
  EXPECT_TRUE(eTools::bindingValueCanBeOmitted(w.type(u"real"), w.fx.integer(1)));
  EXPECT_TRUE(eTools::bindingValueCanBeOmitted(w.type(u"integer"), call));
  // f(X)(Y) is looked through to the selector of f.
  const eTerm* f = w.fx.name(u"f");
  // Two applications are peeled off before the name is reached, and the result is the selector
  // object held by `f`, not an equal one.
  EXPECT_EQ(eTools::_tryGetSelector_eTerm_full(w.fx.apply(w.fx.apply(f, {w.fx.var(u"X")}), {w.fx.var(u"Y")})),
            as<eTerm::namedterm>(f).selector);
  // A term without a selector gives null rather than an error.
  EXPECT_EQ(eTools::_tryGetSelector_eTerm(w.fx.integer(1)), nullptr);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
