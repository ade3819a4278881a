// Debug information of variables bound to components of compound terms: where the component
// lies (the argument that contains it), the component fields of the compound's variable, whether
// the debugger may show the variable in the clause head, and the match of a deleted component.
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "layoutFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

using K = variableInfo::subTermKind;

// Each test ties variables to component locations built by hand and then asks the variables what
// was recorded. SetUp prepares the shared state: full debug information on, the two domains, and
// the clause that owns whatever variable() makes. The helpers open a guard on the run region
// themselves, so a test needs its own guard only when it calls a node factory directly.
class variableDebugTest : public functorLayoutTest {
protected:
  const eMemberDeclaration* pointFunctor = nullptr; // of a functorless domain: no functor number
  const eMemberDeclaration* nodeFunctor = nullptr;  // of a domain of two functors: with a number

  void SetUp() override {
    // The base registers the built-in-like domains first; without them the type name "integer"
    // used below would stay without a declaration.
    functorLayoutTest::SetUp();
    debugFull(true);
    eDomainInfo* point = domain(u"point", {functor(u"p", {u"integer", u"integer"})});
    pointFunctor = as<eTypeExpression::compoundtype>(point->_getType()).functors[0];
    eDomainInfo* tree = domain(u"tree", {functor(u"leaf", {}), functor(u"node", {u"integer"})});
    // Declarations keep the order of the functor list, so index 0 is leaf and index 1 is node.
    nodeFunctor = as<eTypeExpression::compoundtype>(tree->_getType()).functors[1];
    // variable() dereferences the fixture's current clause, which is null until this call.
    fx.beginClause(1);
  }
  void TearDown() override {
    // The options are reached through static calls and not through the fixture object, so they are
    // reset here and do not carry over to the next test.
    compilerState::reset();
    functorLayoutTest::TearDown();
  }
  static void debugFull(bool on) {
    // One test calls this again after SetUp, so the later call has to replace the options of the
    // earlier one.
    compilerState::initiate(compilerOptions::_parseCommandLine(on ? u"/debug:full a.cvx" : u"a.cvx"));
  }

  // Unlike fx.var, this does not look the name up among the clause's variables: two calls with one
  // name give two separate variables.
  variableInfo* variable(std::u16string_view name) {
    regionGuard guard(runRegion());
    return variableInfo::_newUserVariable(runtime::InsertSymbol(name), *fx.clauseInfo());
  }
  // Makes a new occurrence on each call; occurrences of one variable are linked only by the
  // variable information set here.
  eVariableInfo* occurrence(variableInfo* v) {
    regionGuard guard(runRegion());
    eVariableInfo* o = eVariableInfo::_new(fx.at(5));
    o->setVariableInfo(v);
    return o;
  }
  const eLocation* argument(variableInfo* v, std::int32_t index) {
    regionGuard guard(runRegion());
    return mkLocation::argument(occurrence(v), index);
  }
  // The text is "C" whichever variable is passed, so the link to the variable runs through the
  // occurrence and not through the name.
  const eLocation* named(variableInfo* v) {
    regionGuard guard(runRegion());
    return mkLocation::variablename(occurrence(v), mkName(u"C"));
  }
  // The declaration is attached to the node, since the name alone does not tell a functor with a
  // number from one without.
  const eFunctor* functorNode(const eMemberDeclaration* declaration) {
    regionGuard guard(runRegion());
    eNamedTermInfo* info = eNamedTermInfo::_new(fx.at(6));
    info->setMemberDeclaration(declaration);
    return mk_eFunctor(info, mkName(declaration->name->name.text));
  }
  // The component index is 1 in each call, also when two variables are components of the same
  // parent. The parent may itself be a component, which gives a nested path.
  const eLocation* component(variableInfo* v, const eLocation* parent, const eMemberDeclaration* functor) {
    regionGuard guard(runRegion());
    return mkLocation::functorcomponent(occurrence(v), parent, functorNode(functor), 1);
  }
  static std::vector<variableInfo*> fields(variableInfo* compound) {
    std::vector<variableInfo*> out;
    compound->_getDebugInfo()->functorComponentFields_nd([&](const variableInfo_deb::componentField& f) {
      // Returning true lets the walk go on; the first test relies on this to collect two fields.
      out.push_back(f.field);
      return true;
    });
    return out;
  }
};

TEST_F(variableDebugTest, aComponentOfAnArgumentRecordsTheArgumentAndIsAFieldOfIt) {
  variableInfo* a = variable(u"A");
  variableInfo* x = variable(u"X");
  variableInfo* y = variable(u"Y");
  const eLocation* head = argument(a, 1);
  const eLocation* atX = component(x, head, pointFunctor);
  x->deb_maybeSetFunctorComponentInfo_onBinding(atX);
  y->deb_maybeSetFunctorComponentInfo_onBinding(component(y, head, pointFunctor));
  const auto info = x->_needs2DebugInfo()->functorComponentInfoOpt();
  ASSERT_TRUE(info.has_value());
  // Compares pointers: the recorded location is the very node that was passed at the binding, not
  // an equal one.
  EXPECT_EQ(info->location, atX);
  EXPECT_EQ(info->argument, a);
  EXPECT_EQ(fields(a), (std::vector<variableInfo*>{y, x})); // latest first
  EXPECT_TRUE(x->deb_canBeShownInClauseHead());
  // The flag changes after the binding was recorded, so the opposite answer below shows that the
  // argument's state is read when the question is asked.
  a->isOutputArgument = true;
  EXPECT_FALSE(x->deb_canBeShownInClauseHead());
}

TEST_F(variableDebugTest, componentsWithAFunctorNumberAreNotShownInTheHead) {
  variableInfo* a = variable(u"A");
  variableInfo* x = variable(u"X");
  // The location has the same shape as in the test above; only the functor differs, so the functor
  // alone accounts for the other answer.
  x->deb_maybeSetFunctorComponentInfo_onBinding(component(x, argument(a, 1), nodeFunctor));
  ASSERT_TRUE(x->_needs2DebugInfo()->functorComponentInfoOpt().has_value()); // any kind is recorded
  EXPECT_FALSE(x->deb_canBeShownInClauseHead());
}

TEST_F(variableDebugTest, aComponentOfAVariableBelongsToThatVariableUnlessItWasRemoved) {
  variableInfo* c = variable(u"C");
  variableInfo* x = variable(u"X");
  x->deb_maybeSetFunctorComponentInfo_onBinding(component(x, named(c), pointFunctor));
  const auto info = x->_needs2DebugInfo()->functorComponentInfoOpt();
  ASSERT_TRUE(info.has_value());
  // The parent is a variable name and not an argument, so there is no argument to report, yet the
  // component still becomes a field of that variable.
  EXPECT_EQ(info->argument, nullptr);
  EXPECT_EQ(fields(c), (std::vector<variableInfo*>{x}));
  EXPECT_FALSE(x->deb_canBeShownInClauseHead());

  variableInfo* removed = variable(u"R");
  // Set before the binding, because the flag decides whether the component is recorded at all.
  removed->isRemovedByOptimization = true;
  variableInfo* y = variable(u"Y");
  y->deb_maybeSetFunctorComponentInfo_onBinding(component(y, named(removed), pointFunctor));
  EXPECT_FALSE(y->_needs2DebugInfo()->functorComponentInfoOpt().has_value());
  EXPECT_TRUE(fields(removed).empty());
}

TEST_F(variableDebugTest, nothingIsRecordedWithoutFullDebugInformation) {
  variableInfo* a = variable(u"A");
  variableInfo* x = variable(u"X");
  // Switched off after the variables exist and before the binding, so it is the binding step that
  // has to look at the option.
  debugFull(false);
  x->deb_maybeSetFunctorComponentInfo_onBinding(component(x, argument(a, 1), pointFunctor));
  EXPECT_FALSE(x->_needs2DebugInfo()->functorComponentInfoOpt().has_value());
  EXPECT_TRUE(fields(a).empty());
}

TEST_F(variableDebugTest, theSameAsArgumentDecidesAloneWhetherTheHeadShowsTheVariable) {
  variableInfo* in = variable(u"In");
  variableInfo* out = variable(u"Out");
  out->isOutputArgument = true;
  variableInfo* x = variable(u"X");
  x->deb_maybeSetFunctorComponentInfo_onBinding(component(x, argument(in, 1), pointFunctor));
  EXPECT_TRUE(x->deb_canBeShownInClauseHead());
  x->setSameAsLocation(argument(out, 2)); // rule 3 would hold, the same-as rule comes first
  EXPECT_FALSE(x->deb_canBeShownInClauseHead());
  x->deb_isDisabledInHead = true;
  variableInfo* y = variable(u"Y");
  // This variable has no component information, so the same-as location is enough by itself to
  // show it in the head.
  y->setSameAsLocation(argument(in, 1));
  EXPECT_TRUE(y->deb_canBeShownInClauseHead());
  y->deb_isDisabledInHead = true;
  EXPECT_FALSE(y->deb_canBeShownInClauseHead());
}

TEST_F(variableDebugTest, aDeletedComponentMatchesItsCompoundAndFunctor) {
  variableInfo* a = variable(u"A");
  variableInfo* x = variable(u"X");
  const eLocation* head = argument(a, 1);
  // The term factories are called directly below, outside the helpers that bring their own guard.
  regionGuard guard(runRegion());
  x->deb_updateDeletedVariable(mkTerm::location(eTermInfo::_new(fx.at(7)), component(x, head, pointFunctor)));
  // A value stored first stays.
  x->deb_updateDeletedVariable(mkTerm::location(eTermInfo::_new(fx.at(8)), named(a)));
  // The location and the functor node are both built anew here, so the match has to compare what
  // they refer to and not their addresses.
  EXPECT_TRUE(x->deb_isCompoundSubtermMatch(argument(a, 1), functorNode(pointFunctor)));
  EXPECT_FALSE(x->deb_isCompoundSubtermMatch(argument(a, 2), functorNode(pointFunctor)));
  EXPECT_FALSE(x->deb_isCompoundSubtermMatch(argument(a, 1), functorNode(nodeFunctor)));
  // The value of a deleted head component also shows the variable in the head.
  EXPECT_TRUE(x->deb_canBeShownInClauseHead());
}

TEST_F(variableDebugTest, theWalkToTheArgumentStopsAtTheFirstFunctorOfAnotherKind) {
  variableInfo* a = variable(u"A");
  variableInfo* x = variable(u"X");
  // Read from the outside in: a component of node, whose parent is a component of point, whose
  // parent is argument 1. The "with functor" walk passes node and stops at point, the "without
  // functor" walk stops at node at once, and only the walk for any kind reaches the argument.
  const eLocation* inner = component(x, component(x, argument(a, 1), pointFunctor), nodeFunctor);
  struct row {
    K kind;
    bool found;
  };
  for (const row& r :
       {row{K::sbt_any, true}, row{K::sbt_withfunctor, false}, row{K::sbt_withoutfunctor, false}})
    EXPECT_EQ(variableInfo::_tryGetBaseArgumentInfoForCompoundSubterm(inner, r.kind) != nullptr, r.found)
        << static_cast<int>(r.kind);
  // With point as the single step, the "without functor" walk now arrives and the "with functor"
  // walk stops.
  const eLocation* viaPoint = component(x, argument(a, 1), pointFunctor);
  EXPECT_NE(variableInfo::_tryGetBaseArgumentInfoForCompoundSubterm(viaPoint, K::sbt_withoutfunctor),
            nullptr);
  EXPECT_EQ(variableInfo::_tryGetBaseArgumentInfoForCompoundSubterm(viaPoint, K::sbt_withfunctor), nullptr);
  // A union component's functor has no number but is no plain structure either.
  eFunctorInfo* unionPart = static_cast<eFunctorInfo*>(pointFunctor->info);
  // Changes the information shared through the declaration, so the existing viaPoint sees it
  // without being rebuilt. It has to come after the checks above, which need point as a plain
  // structure.
  unionPart->sem_unionComponentUpdate(unionPart->_getType());
  EXPECT_EQ(variableInfo::_tryGetBaseArgumentInfoForCompoundSubterm(viaPoint, K::sbt_withoutfunctor),
            nullptr);
  EXPECT_NE(variableInfo::_tryGetBaseArgumentInfoForCompoundSubterm(viaPoint, K::sbt_any), nullptr);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
