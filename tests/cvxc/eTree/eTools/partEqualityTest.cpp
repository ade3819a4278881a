// Structural tests of tree parts: locations (occurrences of one variable, anonymous occurrences,
// functor components with and without resolved functors), type variables, flows and flow
// patterns, namespaces, grounded flows and binding states, argument arity with an ellipsis, and
// the term-information look-up through term references.
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTreeMake.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

// Checks structural equality and a few queries on tree parts built by hand: locations, type
// variables, flows, flow patterns, namespace paths, binding states, argument lists and term
// information. The small builders give their parts new information objects, so a pair that
// compares equal shows that equality looks past them; a row that needs shared information passes
// one object twice. Clause 1 is opened before a test body runs, because a variable belongs to the
// clause it is named in. Cases often sit in tables whose first field names the row in a failure
// message.
class partEqualityTest : public entityTest {
public:
  entityFixture fx{fileRegion()};
  regionGuard guard{fileRegion()};

  // The base class sets up first; the clause is opened after it, so that variable() has a clause
  // to place its names in.
  void SetUp() override {
    entityTest::SetUp();
    fx.beginClause(1);
  }
  const eLocation* variable(std::u16string_view name) { return as<eTerm::location>(fx.var(name)).where; }
  // A null declaration leaves the functor unresolved: it has a name, but no member declaration is
  // put into its information. Location components depend on this, since they match through the
  // declaration and not through the name.
  const eFunctor* functor(std::u16string_view name, const eMemberDeclaration* declaration) {
    eNamedTermInfo* info = eNamedTermInfo::_new(fx.at(30));
    if (declaration) info->setMemberDeclaration(declaration);
    return mk_eFunctor(info, mkName(name));
  }
  // Two calls with one name give two separate declarations, which is how a test gets functors that
  // look alike but are declared apart.
  const eMemberDeclaration* functorDeclaration(std::u16string_view name) {
    return mkMemberDeclaration::functor(
        eFunctorInfo::_new(fx.at(31), 1, name, &fx.scope(), fx.typeName(u"t")), mk_eMemberName(mkName(name)));
  }
  const eLocation* component(const eLocation* parent, const eFunctor* f, std::uint32_t index) {
    return mkLocation::functorcomponent(eVariableInfo::_new(fx.at(32)), parent, f, index);
  }
  const eFlow* in() { return mkFlow::input(eBaseInfo::_new(fx.at(33))); }
  const eFlow* out() { return mkFlow::output(eBaseInfo::_new(fx.at(33))); }
  // The functor stays unresolved here, yet two compounds named f with equal parts compare equal
  // below: flows match functors by name, where location components need a shared declaration.
  const eFlow* compound(std::u16string_view name, std::initializer_list<const eFlow*> parts) {
    return mkFlow::compound(eBaseInfo::_new(fx.at(34)), functor(name, nullptr), mkList<eFlow>(parts));
  }
};

// A row holds a function instead of a finished pair, so its locations are built when the row is
// reached. One row changes the current clause, and building all pairs up front would hide that
// this happens between two variables.
struct pairRow {
  const char* what;
  std::function<std::pair<const eLocation*, const eLocation*>(partEqualityTest&)> make;
  bool equal;
};

TEST_F(partEqualityTest, locations) {
  using T = partEqualityTest;
  // Both declarations are named point. Rows that use the first on both sides expect equality; the
  // row that mixes the two expects none.
  const eMemberDeclaration* point = functorDeclaration(u"point");
  const eMemberDeclaration* other = functorDeclaration(u"point");
  const pairRow rows[] = {
      {"one variable at two places",
       [](T& t) {
         return std::pair{t.variable(u"X"), t.variable(u"X")};
       },
       true},
      {"two variables",
       [](T& t) {
         return std::pair{t.variable(u"X"), t.variable(u"Y")};
       },
       false},
      {"same name, other clause",
       [](T& t) {
         // X of clause 1 has to be taken before clause 2 begins, otherwise both sides would be the
         // same variable. The rows after this one run in clause 2, which does no harm because both
         // halves of their pairs are built there.
         const eLocation* first = t.variable(u"X");
         t.fx.beginClause(2);
         return std::pair{first, t.variable(u"X")};
       },
       false},
      {"occurrence without its variable",
       [](T& t) {
         // The second location has the name X but new information that was not tied to the
         // variable, so a matching name alone must not make the two equal.
         return std::pair{t.variable(u"X"),
                          mkLocation::variablename(eVariableInfo::_new(t.fx.at(3)), mkName(u"X"))};
       },
       false},
      {"the same anonymous occurrence",
       [](T& t) {
         // Two location nodes share one information object. They are equal through that object,
         // not through the address of the node.
         eVariableInfo* info = eVariableInfo::_new(t.fx.at(3));
         return std::pair{mkLocation::anonymous(info), mkLocation::anonymous(info)};
       },
       true},
      {"two anonymous occurrences",
       [](T& t) {
         // Same position, but two information objects: an anonymous variable equals no other
         // occurrence, even one at the same place in the source.
         return std::pair{mkLocation::anonymous(eVariableInfo::_new(t.fx.at(3))),
                          mkLocation::anonymous(eVariableInfo::_new(t.fx.at(3)))};
       },
       false},
      {"two ellipses",
       [](T& t) {
         // Unlike anonymous variables, ellipses carry no identity, so different information at
         // different positions still compares equal.
         return std::pair{mkLocation::ellipsis(eVariableInfo::_new(t.fx.at(3))),
                          mkLocation::ellipsis(eVariableInfo::_new(t.fx.at(4)))};
       },
       true},
      {"arguments 1 and 1",
       [](T& t) {
         // Arguments compare by index; the differing positions 3 and 4 play no part.
         return std::pair{mkLocation::argument(eVariableInfo::_new(t.fx.at(3)), 1),
                          mkLocation::argument(eVariableInfo::_new(t.fx.at(4)), 1)};
       },
       true},
      {"arguments 1 and 2",
       [](T& t) {
         return std::pair{mkLocation::argument(eVariableInfo::_new(t.fx.at(3)), 1),
                          mkLocation::argument(eVariableInfo::_new(t.fx.at(3)), 2)};
       },
       false},
      {"two results",
       [](T& t) {
         return std::pair{mkLocation::resultlocation(eVariableInfo::_new(t.fx.at(3))),
                          mkLocation::resultlocation(eVariableInfo::_new(t.fx.at(4)))};
       },
       true},
      {"argument and result",
       [](T& t) {
         // Index 0 is used so that a result location cannot pass for the first argument by way of
         // a default index.
         return std::pair{mkLocation::argument(eVariableInfo::_new(t.fx.at(3)), 0),
                          mkLocation::resultlocation(eVariableInfo::_new(t.fx.at(3)))};
       },
       false},
      {"components of one functor of one variable",
       [&](T& t) {
         // Four functor nodes with their own information all lead to the declaration point, so
         // equality has to go through it at both levels of the chain.
         return std::pair{t.component(t.component(t.variable(u"X"), t.functor(u"point", point), 1),
                                      t.functor(u"point", point), 2),
                          t.component(t.component(t.variable(u"X"), t.functor(u"point", point), 1),
                                      t.functor(u"point", point), 2)};
       },
       true},
      {"components at different indexes",
       [&](T& t) {
         return std::pair{t.component(t.variable(u"X"), t.functor(u"point", point), 1),
                          t.component(t.variable(u"X"), t.functor(u"point", point), 2)};
       },
       false},
      {"components of different parents, deep down",
       [&](T& t) {
         // Indexes 1 and 2 and the functors agree on both sides; the chains differ in their root
         // variable alone. A comparison that stopped after the outer component would wrongly
         // report them equal.
         return std::pair{t.component(t.component(t.variable(u"X"), t.functor(u"point", point), 1),
                                      t.functor(u"point", point), 2),
                          t.component(t.component(t.variable(u"Y"), t.functor(u"point", point), 1),
                                      t.functor(u"point", point), 2)};
       },
       false},
      {"components of functors declared apart",
       [&](T& t) {
         return std::pair{t.component(t.variable(u"X"), t.functor(u"point", point), 1),
                          t.component(t.variable(u"X"), t.functor(u"point", other), 1)};
       },
       false},
      {"components of unresolved functors",
       [](T& t) {
         // Without declarations there is nothing to prove that the two functors are one, so equal
         // names, parents and indexes are still not enough.
         return std::pair{t.component(t.variable(u"X"), t.functor(u"point", nullptr), 1),
                          t.component(t.variable(u"X"), t.functor(u"point", nullptr), 1)};
       },
       false},
  };
  // Both argument orders are checked, since a comparison that is driven by its first argument
  // could give different answers for the two.
  for (const pairRow& r : rows) {
    auto [a, b] = r.make(*this);
    EXPECT_EQ(eTools::isEqual_eLocation(a, b), r.equal) << r.what;
    EXPECT_EQ(eTools::isEqual_eLocation(b, a), r.equal) << r.what;
  }
}

TEST_F(partEqualityTest, typeVariablesFlowsAndPatterns) {
  // The scope parameter flag is part of a type variable's identity: T with the flag and T without
  // it are different.
  auto named = [&](std::u16string_view name, bool scopeParameter) {
    return mkTypeVariable::name(eTypeVariableInfo::_new(fx.at(5)), mkName(name), scopeParameter);
  };
  // Two anonymous type variables with separate information are equal, the opposite of what holds
  // for anonymous locations.
  auto anonymous = [&] { return mkTypeVariable::anonymous(eAnonymousTypeVariableInfo::_new(fx.at(5))); };
  EXPECT_TRUE(eTools::isEqual_eTypeVariable(named(u"T", false), named(u"T", false)));
  EXPECT_FALSE(eTools::isEqual_eTypeVariable(named(u"T", false), named(u"T", true)));
  EXPECT_FALSE(eTools::isEqual_eTypeVariable(named(u"T", false), named(u"U", false)));
  EXPECT_TRUE(eTools::isEqual_eTypeVariable(anonymous(), anonymous()));
  EXPECT_FALSE(eTools::isEqual_eTypeVariable(anonymous(), named(u"T", false)));

  // The rows vary one thing at a time: kind, functor name, number of parts, and a part one level
  // down. The last row sets a compound without parts against a plain input, so an empty list must
  // not hide the difference in kind.
  const struct {
    const char* what;
    const eFlow *a, *b;
    bool equal;
  } flows[] = {
      {"i i", in(), in(), true},
      {"o o", out(), out(), true},
      {"i o", in(), out(), false},
      {"f(i,o) f(i,o)", compound(u"f", {in(), out()}), compound(u"f", {in(), out()}), true},
      {"f(i,o) g(i,o)", compound(u"f", {in(), out()}), compound(u"g", {in(), out()}), false},
      {"f(i,o) f(i)", compound(u"f", {in(), out()}), compound(u"f", {in()}), false},
      {"f(i,g(o)) f(i,g(i))", compound(u"f", {in(), compound(u"g", {out()})}),
       compound(u"f", {in(), compound(u"g", {in()})}), false},
      {"f() i", compound(u"f", {}), in(), false},
  };
  for (const auto& r : flows) EXPECT_EQ(eTools::isEqual_eFlow(r.a, r.b), r.equal) << r.what;

  // The very same node is passed twice and the answer is still false. A shortcut that returns true
  // for identical pointers would break this rule.
  const eFlowPattern* allin = mkFlowPattern::allin(fx.at(6));
  EXPECT_FALSE(eTools::isEqual_eFlowPattern(allin, allin));
  // Patterns of this kind are equal whatever their information, here made at positions 6 and 7.
  EXPECT_TRUE(eTools::isEqual_eFlowPattern(mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(fx.at(6))),
                                           mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(fx.at(7)))));
  EXPECT_TRUE(eTools::isEqual_eFlowPattern(mkFlowPattern::flowpattern(mkList<eFlow>({in(), out()})),
                                           mkFlowPattern::flowpattern(mkList<eFlow>({in(), out()}))));
  // The flow lists agree, so the trailing ellipsis alone must keep the two patterns apart.
  EXPECT_FALSE(eTools::isEqual_eFlowPattern(mkFlowPattern::flowpattern(mkList<eFlow>({in()})),
                                            mkFlowPattern::flowpatternwithellipsis(mkList<eFlow>({in()}))));
  EXPECT_FALSE(eTools::isEqual_eFlowPattern(mkFlowPattern::flowpatternwithellipsis(mkList<eFlow>({in()})),
                                            mkFlowPattern::flowpatternwithellipsis(mkList<eFlow>({out()}))));
  // Builds a path from its names in the given order, with a new node for each name, so the
  // comparisons below cannot succeed by pointer.
  auto path = [&](std::initializer_list<const char16_t*> names) {
    std::vector<const eNamespaceName*> parts;
    for (const char16_t* n : names) parts.push_back(mk_eNamespaceName(fx.at(8), mkName(n)));
    return mkList<eNamespaceName>(std::span<const eNamespaceName* const>(parts));
  };
  EXPECT_TRUE(eTools::isEqual_eNamespace(path({u"a", u"b"}), path({u"a", u"b"})));
  EXPECT_FALSE(eTools::isEqual_eNamespace(path({u"a", u"b"}), path({u"a"})));
  EXPECT_FALSE(eTools::isEqual_eNamespace(path({u"a", u"b"}), path({u"a", u"c"})));
  EXPECT_TRUE(eTools::isEqual_eNamespace(path({}), path({})));
}

TEST_F(partEqualityTest, groundedFlowsAndBindingStates) {
  EXPECT_TRUE(eTools::isGroundedFlow(in()));
  EXPECT_FALSE(eTools::isGroundedFlow(out()));
  // A compound without parts holds no output, so it counts as grounded; the empty list below
  // follows the same rule.
  EXPECT_TRUE(eTools::isGroundedFlow(compound(u"f", {})));
  EXPECT_TRUE(eTools::isGroundedFlow(compound(u"f", {in(), compound(u"g", {in()})})));
  // The output sits two levels down, after inputs at both levels, so the search must neither stop
  // at the first input nor skip nested compounds.
  EXPECT_FALSE(eTools::isGroundedFlow(compound(u"f", {in(), compound(u"g", {in(), out()})})));
  EXPECT_TRUE(eTools::isGroundedFlowList({}));
  EXPECT_FALSE(eTools::isGroundedFlowList(mkList<eFlow>({in(), out()})));
  // Lists mixing plain and compound flows: an output at the top after a grounded compound, and
  // one hidden in a compound after plain inputs.
  const struct {
    const char* what;
    std::vector<const eFlow*> flows;
    bool grounded;
  } lists[] = {
      {"grounded compound, then o", {compound(u"f", {in()}), out()}, false},
      {"i, then compound holding o",
       {in(), compound(u"f", {in()}), compound(u"g", {compound(u"h", {out()})})},
       false},
      {"compound holding o, then i", {compound(u"f", {out()}), in()}, false},
      {"i and grounded compounds", {in(), compound(u"f", {in(), compound(u"g", {})}), in()}, true},
  };
  for (const auto& c : lists)
    EXPECT_EQ(eTools::isGroundedFlowList(mkList<eFlow>(std::span<const eFlow* const>(c.flows))), c.grounded)
        << c.what;
  // Wider than the stack kept in place: twenty compounds side by side, the last one holding o.
  std::vector<const eFlow*> wide;
  for (int i = 0; i < 20; ++i) wide.push_back(compound(u"f", {in(), in()}));
  // The twenty compounds are grounded by themselves, so the false answer below can come from
  // nothing but the twenty-first, added afterwards.
  EXPECT_TRUE(eTools::isGroundedFlowList(mkList<eFlow>(std::span<const eFlow* const>(wide))));
  wide.push_back(compound(u"g", {in(), out()}));
  EXPECT_FALSE(eTools::isGroundedFlowList(mkList<eFlow>(std::span<const eFlow* const>(wide))));
  auto bound = [&] { return mkBindingState::boundbs(eBaseInfo::_new(fx.at(9))); };
  auto free = [&] { return mkBindingState::freebs(eBaseInfo::_new(fx.at(9))); };
  // Takes any number of parts, including none. An empty compound is grounded, which lets the
  // nested cases below turn on the one free part.
  auto both = [&](std::initializer_list<const eBindingState*> parts) {
    return mkBindingState::compoundbs(eBaseInfo::_new(fx.at(9)), functor(u"f", nullptr),
                                      mkList<eBindingState>(parts));
  };
  EXPECT_TRUE(eTools::isGroundedBinding(bound()));
  EXPECT_FALSE(eTools::isGroundedBinding(free()));
  EXPECT_TRUE(eTools::isGroundedBinding(both({bound(), both({})})));
  EXPECT_FALSE(eTools::isGroundedBinding(both({bound(), both({free()})})));
  EXPECT_TRUE(eTools::isGroundedBinding_list({}));
}

TEST_F(partEqualityTest, argumentArityAndEllipsis) {
  auto ellipsis = [&] {
    return mkTerm::location(eTermInfo::_new(fx.at(10)), mkLocation::ellipsis(eVariableInfo::_new(fx.at(10))));
  };
  // An ellipsis is left out of the arity when it comes last: X, Y, ... gives 2 with an ellipsis.
  // Anywhere else it counts as an ordinary argument: ..., X gives 2 without one.
  const struct {
    const char* what;
    eList<eTerm> arguments;
    std::uint32_t arity;
    eEllipsis ellipsis;
  } rows[] = {
      {"none", {}, 0, eEllipsis::noellipsis},
      {"X, Y, ...", mkList<eTerm>({fx.var(u"X"), fx.var(u"Y"), ellipsis()}), 2, eEllipsis::ellipsis},
      {"..., X", mkList<eTerm>({ellipsis(), fx.var(u"X")}), 2, eEllipsis::noellipsis},
      {"...", mkList<eTerm>({ellipsis()}), 0, eEllipsis::ellipsis},
      {"X", mkList<eTerm>({fx.var(u"X")}), 1, eEllipsis::noellipsis},
  };
  for (const auto& r : rows) {
    // The start values are chosen to be wrong: no row has arity 99, and rows without an ellipsis
    // start from the opposite answer. An output left unset therefore shows up as a failure.
    std::uint32_t arity = 99;
    eEllipsis found = eEllipsis::ellipsis;
    eTools::getArgumentsArityAndEllipsis(r.arguments, arity, found);
    EXPECT_EQ(arity, r.arity) << r.what;
    EXPECT_EQ(found, r.ellipsis) << r.what;
  }
}

TEST_F(partEqualityTest, termInformationThroughReferences) {
  const eTerm* constant = fx.integer(4);
  // Two references are stacked, so following a single one would end at another reference and not
  // at the constant.
  const eTerm* twice = eTermReferenceInfo::_mk_termReference(eTermReferenceInfo::_mk_termReference(constant));
  EXPECT_EQ(eTools::_tryGetTermInfo(twice), as<eTerm::constant>(constant).info);
  const eTerm* unify = fx.unify(fx.var(u"X"), constant);
  // A unification yields no term information, and reaching it through a reference must not change
  // that.
  EXPECT_EQ(eTools::_tryGetTermInfo(eTermReferenceInfo::_mk_termReference(unify)), nullptr);
  EXPECT_EQ(eTools::_tryGetTermInfo(mkTerm::noterm()), nullptr);
  const eTerm* conj = fx.conj(fx.call(u"p", {}), unify);
  eFormulaInfo* info = eTools::_tryGetTermInfo(conj);
  // The conjunction answers with its own information although its right part, the unification, has
  // none.
  EXPECT_EQ(info, as<eTerm::andterm>(conj).info);
  const eTerm* call = fx.call(u"p", {});
  EXPECT_EQ(eTools::_tryGetTermInfo(call), as<eTerm::termapplication>(call).info);
  // A reference that leads back to itself has no information.
  auto* loop = currentRegion().make<eTermReferenceInfo>(constant);
  // The loop takes two steps: the reference information is first made with the constant as its
  // target, then pointed at the term that wraps it. The look-up must notice the cycle and end with
  // null instead of running on.
  const eTerm* self = mkTerm::termreference(loop);
  loop->term(self);
  EXPECT_EQ(eTools::_tryGetTermInfo(self), nullptr);
  // The failing term and the erroneous value are made with information objects, but not of a kind
  // this look-up hands out, so null is expected for them too.
  const eTerm* none[] = {mkTerm::failterm(eBaseTermInfo::_new(fx.at(1))),
                         fx.unify(fx.var(u"X"), fx.var(u"Y")),
                         mkTerm::erroneousvalue(eBaseInfo::_new(fx.at(1)))};
  for (const eTerm* t : none) EXPECT_EQ(eTools::_tryGetTermInfo(t), nullptr);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
