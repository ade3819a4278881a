// Named-term information: which candidates are kept, the cached candidate instances (facts and
// fact variables are not instantiated), undoing a tentative choice, and what a copy carries.
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"

#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eUndoSource.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"

#include <functional>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

// Sets up declarations and candidate lists for tests of the information kept on names, calls and
// unifications. Declarations come from the entity fixture over the file region, and the guard
// keeps that region selected, so information objects made in a test body lie there too unless the
// test selects another one. Tests store candidates, choices or flags in an object, then read them
// back after an undo, a copy or a second store. Declarations are compared by address, so a test
// must keep the pointer it was given.
class namedTermInfoTest : public entityTest {
protected:
  entityFixture fx{fileRegion()};
  regionGuard guard{fileRegion()};

  using maker = const eMemberDeclaration* (*)(eMemberInfo*, const eMemberName*, eMemberKind);
  // A member of the given kind over a predicate's information of the given type.
  const eMemberDeclaration* member(maker make, const char16_t* name, const eTypeExpression* type) {
    // The predicate serves as a source of member information: its declaration is dropped, and a
    // new one of the wanted kind is put around the same information under the same name.
    return make(fx.predicate(name, type)->info, mk_eMemberName(mkName(name)), eMemberKind::classmember);
  }
  const eMemberDeclaration* property(const char16_t* name) {
    return member(&mkMemberDeclaration::property, name, fx.predicateType({}));
  }
  const eMemberDeclaration* factVariable(const char16_t* name, const eTypeExpression* type) {
    return member(&mkMemberDeclaration::factvariable, name, type);
  }
  static eList<declSubst> candidates(std::initializer_list<const eMemberDeclaration*> declarations) {
    std::vector<const declSubst*> list;
    // Each candidate is paired with the null substitution, so no type variable is replaced by way
    // of the candidate itself. The order of the list is kept, which the tests rely on.
    for (const eMemberDeclaration* d : declarations)
      list.push_back(mk_declSubst(d, typeSubstitution::null()));
    return mkList<declSubst>(std::span<const declSubst* const>(list));
  }
  static std::vector<const eMemberDeclaration*> kept(const eNamedTermInfo& info) {
    // The declarations are copied into a vector so that a test can compare members and order in
    // one step.
    std::vector<const eMemberDeclaration*> declarations;
    for (const eMemberDeclaration* d : info._getMemberDeclarationList()) declarations.push_back(d);
    return declarations;
  }
};

TEST_F(namedTermInfoTest, AFactVariableShadowsThePropertiesOfItsName) {
  const eMemberDeclaration* count = factVariable(u"count", fx.typeName(u"integer"));
  const eMemberDeclaration* first = property(u"count");
  const eMemberDeclaration* second = property(u"count");
  const eMemberDeclaration* p = fx.predicate(u"count", fx.predicateType({}));
  eNamedTermInfo* info = eNamedTermInfo::_new(fx.at(10));
  // The properties stand on both sides of the fact variable, so dropping them cannot depend on
  // which comes first. The predicate of the same name is not a property and stays.
  info->declSubstList(candidates({first, count, p, second}));
  EXPECT_EQ(kept(*info), (std::vector<const eMemberDeclaration*>{count, p}));
  // Without a fact variable both properties remain. The second store also starts afresh: nothing
  // of the earlier filtering carries over.
  info->declSubstList(candidates({first, second}));
  EXPECT_EQ(kept(*info), (std::vector<const eMemberDeclaration*>{first, second}));
}

TEST_F(namedTermInfoTest, InstancesAreMadeOnceAndFactVariablesAreNotInstantiated) {
  const eTypeExpression* generic = fx.predicateType({fx.typeVariable(u"T")});
  const eMemberDeclaration* variable = factVariable(u"v", generic);
  const eMemberDeclaration* p = fx.predicate(u"p", fx.predicateType({fx.typeName(u"integer")}));
  eNamedTermInfo* info = eNamedTermInfo::_new(fx.at(11));
  info->declSubstList(candidates({variable, p}));
  // The first request builds the instances, one for each candidate in the order of the candidates.
  const eList<memberAndTypeInstance> instances = info->memberAndTypeInstanceList();
  ASSERT_EQ(instances.size(), 2u);
  EXPECT_EQ(instances[0]->type, generic); // taken as declared: T is not replaced
  EXPECT_TRUE(instances[0]->parameters.empty());
  EXPECT_EQ(instances[1]->declaration, p);
  const eList<memberAndTypeInstance> again = info->memberAndTypeInstanceList();
  ASSERT_EQ(again.size(), 2u);
  // The same addresses come back, so the second request reads the kept instances. Building them
  // again would give equal contents in new objects.
  EXPECT_EQ(again[0], instances[0]);
  EXPECT_EQ(again[1], instances[1]);
}

TEST_F(namedTermInfoTest, UndoingAChoiceForgetsTheDeclarationAndTheVariableTypes) {
  const eMemberDeclaration* p = fx.predicate(u"p", fx.predicateType({}));
  eNamedTermInfo* info = eNamedTermInfo::_new(fx.at(12));
  eUndoSource undo;
  info->setMemberDeclaration(undo, p);
  // The variable types are stored without the undo source. They are cleared all the same, because
  // undoing the choice takes them back along with the declaration.
  info->variableTypes(mkList<eTypeExpression>({fx.typeName(u"integer")}));
  undo.sendAction();
  EXPECT_EQ(info->_tryGetMemberDeclaration(), nullptr);
  EXPECT_TRUE(info->variableTypes().empty());
  // A reset registers its own undo also on a source that holds another's.
  eNamedTermInfo* other = eNamedTermInfo::_new(fx.at(13));
  eUndoSource shared;
  info->setMemberDeclaration(shared, p);
  // The source already holds the undo of info. If the reset took that as its own registration,
  // other would still have its declaration after the action is sent.
  other->resetMemberDeclaration(shared, p);
  shared.sendAction();
  EXPECT_EQ(info->_tryGetMemberDeclaration(), nullptr);
  EXPECT_EQ(other->_tryGetMemberDeclaration(), nullptr);
  eUndoSource fresh;
  // The same reset on a source that holds nothing yet must register as well, so neither state of
  // the source may matter.
  other->resetMemberDeclaration(fresh, p);
  fresh.sendAction();
  EXPECT_EQ(other->_tryGetMemberDeclaration(), nullptr);
}

TEST_F(namedTermInfoTest, ACopyCarriesTheChoiceTheCandidatesAndTheFlags) {
  const eMemberDeclaration* p = fx.predicate(u"p", fx.predicateType({}));
  eNamedTermInfo* source = eNamedTermInfo::_new(fx.at(14));
  source->declSubstList(candidates({p}));
  // This form takes no undo source: the choice is simply stored, and there is nothing to send
  // back.
  source->setMemberDeclaration(p);
  source->isCalledViaThunk(true);
  source->isFactVariableOrPropertyAssign(true);
  source->isAccessToSubTermWithoutFunctor(true);
  source->variableTypes(mkList<eTypeExpression>({fx.typeName(u"integer")}));
  // The flags, the choice and both lists are set before the copy is made, as the copy takes the
  // values of that moment.
  const eNamedTermInfo* copy = eNamedTermInfo::_new_info(*source);
  EXPECT_EQ(copy->_tryGetMemberDeclaration(), p);
  EXPECT_EQ(kept(*copy), (std::vector<const eMemberDeclaration*>{p}));
  EXPECT_TRUE(copy->isCalledViaThunk());
  EXPECT_TRUE(copy->isFactVariableOrPropertyAssign());
  EXPECT_TRUE(copy->isAccessToSubTermWithoutFunctor());
  EXPECT_EQ(copy->variableTypes().size(), 1u);
}

// The lists are held in one word each, their heads in the region: a copy's lists are its own, a
// list stored again replaces the one before, and an empty one reads empty.
TEST_F(namedTermInfoTest, ListsStoredAgainReplaceTheirValueInThisObjectOnly) {
  const eMemberDeclaration* p = fx.predicate(u"p", fx.predicateType({}));
  const eMemberDeclaration* q = fx.predicate(u"q", fx.predicateType({}));
  eNamedTermInfo* source = eNamedTermInfo::_new(fx.at(15));
  source->declSubstList(candidates({p}));
  source->variableTypes(mkList<eTypeExpression>({fx.typeName(u"integer")}));
  eNamedTermInfo* copy = eNamedTermInfo::_new_info(*source);
  // Storing in the copy must give the copy a list of its own. If both objects shared one list
  // head, the source would now show q as well.
  copy->declSubstList(candidates({q, p}));
  copy->variableTypes({});
  EXPECT_EQ(kept(*source), (std::vector<const eMemberDeclaration*>{p}));
  EXPECT_EQ(source->variableTypes().size(), 1u);
  EXPECT_EQ(kept(*copy), (std::vector<const eMemberDeclaration*>{q, p}));
  EXPECT_TRUE(copy->variableTypes().empty());
  // The same is tried in the other direction: the source changes from p to q, and the copy keeps q
  // and p.
  source->declSubstList(candidates({q}));
  EXPECT_EQ(kept(*source), (std::vector<const eMemberDeclaration*>{q}));
  EXPECT_EQ(kept(*copy), (std::vector<const eMemberDeclaration*>{q, p}));
  // An empty list is stored over a filled one, so it has to replace the old value and not be taken
  // as nothing to store.
  source->declSubstList({});
  EXPECT_TRUE(source->declSubstList().empty());
}

TEST_F(namedTermInfoTest, ACallCopyCarriesItsDataAndANoneKeepsTheTargetsReturnType) {
  eApplicationInfo* source = eApplicationInfo::_new(fx.at(15));
  const eFlowPattern* pattern = mkFlowPattern::flowpattern({});
  source->setFlowPattern(pattern);
  source->gen_IsCalculated(true);
  source->setLastCallOptimizationMode(eApplicationInfo::lastCallOptimizationMode::tailcall);
  source->deb_SkipCursorOnCall(true);
  const eTypeExpression* integer = fx.typeName(u"integer");
  source->fixedReturnTypeOpt(integer);
  // The copy starts without a return type of its own, so the type of the source is taken over
  // together with the flow pattern and the flags.
  const eApplicationInfo* copy = eApplicationInfo::_new_info(*source);
  EXPECT_EQ(copy->_getFlowPattern(), pattern);
  EXPECT_TRUE(copy->gen_IsCalculated());
  EXPECT_EQ(copy->_tryGetLastCallOptimizationMode(), eApplicationInfo::lastCallOptimizationMode::tailcall);
  EXPECT_TRUE(copy->deb_SkipCursorOnCall());
  EXPECT_EQ(copy->fixedReturnTypeOpt(), integer);
  // A source without a fixed return type leaves the one the target holds.
  eApplicationInfo* target = eApplicationInfo::_new(fx.at(16));
  target->fixedReturnTypeOpt(integer);
  // The object called on is the source and the argument is the target. The new source has no fixed
  // return type, and overwriting with that would lose the integer the target holds.
  eApplicationInfo::_new(fx.at(17))->set_eApplicationInfo(*target);
  EXPECT_EQ(target->fixedReturnTypeOpt(), integer);
}

// The small fields of a call's and a name's information share a byte with each other and with
// the term's own small fields next to the cursor: setting any one must leave all the others as
// they were.
TEST_F(namedTermInfoTest, EachSmallFieldIsSetWithoutTouchingTheOthers) {
  using lastCall = eApplicationInfo::lastCallOptimizationMode;
  using opk = eFormulaInfo::optimizationKind;
  const cursor where = fx.at(18);
  // Every small field as a number, with the cursor's start and end.
  const auto fieldsOf = [](const eApplicationInfo& a, const eNamedTermInfo& n) {
    // The position of a value in this list is the field number used by the rows, so the two must
    // change together. An absent last call mode or conversion reads as 0, which is why the rows
    // set values other than 0. The final three entries are cursor ends that no row sets, so they
    // show whether a setter spills into the cursor.
    return std::vector<int>{a.gen_IsCalculated(),
                            static_cast<int>(a._tryGetLastCallOptimizationMode().value_or(lastCall{})),
                            a.deb_SkipCursorOnCall(),
                            a.fixedReturnTypeOpt() != nullptr,
                            static_cast<int>(a.getOptimizationKind()),
                            static_cast<int>(a.convertedValueKindOpt().value_or(conversionKind{})),
                            a.isImplicitQualificationWithTHIS(),
                            n.isCalledViaThunk(),
                            n.isFactVariableOrPropertyAssign(),
                            n.isAccessToSubTermWithoutFunctor(),
                            n.hasMemberAndTypeInstances(),
                            !n.variableTypes().empty(),
                            static_cast<int>(n.getOptimizationKind()),
                            static_cast<int>(n.convertedValueKindOpt().value_or(conversionKind{})),
                            n.isImplicitQualificationWithTHIS(),
                            static_cast<int>(a._getCursor().start),
                            static_cast<int>(a._getCursor().end),
                            static_cast<int>(n._getCursor().end)};
  };
  struct row {
    const char* what;
    // The setter gets both objects but changes one of them, so the comparison also shows that the
    // other object is left alone.
    std::function<void(eApplicationInfo&, eNamedTermInfo&)> set;
    std::size_t field;
    int value;
  };
  // Fields wider than one bit are set to 2 or 3 where they can be, for example 3 for the
  // conversion of the call, so a field cut short to one bit would not read back. The row for
  // cached instances stores an empty list: having been stored counts, not having elements.
  const row rows[] = {
      {"calculated", [](auto& a, auto&) { a.gen_IsCalculated(true); }, 0, 1},
      {"final call", [](auto& a, auto&) { a.setLastCallOptimizationMode(lastCall::finalcall); }, 1, 1},
      {"tail call", [](auto& a, auto&) { a.setLastCallOptimizationMode(lastCall::tailcall); }, 1, 2},
      {"cursor skipped on the call", [](auto& a, auto&) { a.deb_SkipCursorOnCall(true); }, 2, 1},
      {"fixed return type", [&](auto& a, auto&) { a.fixedReturnTypeOpt(fx.typeName(u"integer")); }, 3, 1},
      {"call's optimisation", [](auto& a, auto&) { a.setOptimizationKind(opk::opk_skiplinenoinfo); }, 4, 3},
      {"call's conversion", [](auto& a, auto&) { a.convertedValueKindOpt(conversionKind::ck_try); }, 5, 3},
      {"call's implicit THIS", [](auto& a, auto&) { a.isImplicitQualificationWithTHIS(true); }, 6, 1},
      {"called via thunk", [](auto&, auto& n) { n.isCalledViaThunk(true); }, 7, 1},
      {"fact variable assign", [](auto&, auto& n) { n.isFactVariableOrPropertyAssign(true); }, 8, 1},
      {"access without functor", [](auto&, auto& n) { n.isAccessToSubTermWithoutFunctor(true); }, 9, 1},
      {"instances cached", [](auto&, auto& n) { n.shareMemberAndTypeInstanceList({}); }, 10, 1},
      {"variable types",
       [&](auto&, auto& n) { n.variableTypes(mkList<eTypeExpression>({fx.typeName(u"integer")})); }, 11, 1},
      {"name's optimisation", [](auto&, auto& n) { n.setOptimizationKind(opk::opk_skipfactpresencecheck); },
       12, 2},
      {"name's conversion", [](auto&, auto& n) { n.convertedValueKindOpt(conversionKind::ck_unchecked); }, 13,
       2},
      {"name's implicit THIS", [](auto&, auto& n) { n.isImplicitQualificationWithTHIS(true); }, 14, 1},
  };
  for (const row& r : rows) {
    eApplicationInfo* call = eApplicationInfo::_new(where);
    eNamedTermInfo* name = eNamedTermInfo::_new(where);
    // The expected values are read before the setter runs, and then one entry is replaced. Any
    // other difference afterwards is a neighbour that was changed by mistake.
    std::vector<int> expected = fieldsOf(*call, *name);
    expected[r.field] = r.value;
    r.set(*call, *name);
    EXPECT_EQ(fieldsOf(*call, *name), expected) << r.what;
  }
}

// The fields few objects set lie apart from the objects: each object reads its own value and one
// without a value reads none, whatever its neighbours hold; the end of a source file leaves the
// values of the run's objects.
TEST_F(namedTermInfoTest, RarelySetFieldsStayWithTheirObjectAndItsRegion) {
  const eTypeExpression* integer = fx.typeName(u"integer");
  // Types and gaps alternate, so an object without a value lies between two that have one and
  // would show a neighbour's value if the lookup went astray.
  const eTypeExpression* types[] = {integer, nullptr, fx.typeName(u"string"), nullptr, fx.typeName(u"real")};
  std::vector<eApplicationInfo*> calls;
  std::vector<eNamedTermInfo*> names;
  for (const eTypeExpression* type : types) {
    calls.push_back(eApplicationInfo::_new(fx.at(20)));
    names.push_back(eNamedTermInfo::_new(fx.at(21)));
    if (!type) continue;
    calls.back()->fixedReturnTypeOpt(type);
    names.back()->variableTypes(mkList<eTypeExpression>({type, integer}));
  }
  // The value is taken back from the call alone. The name at index 2 keeps its two variable types,
  // which is why the size check below treats that index apart.
  calls[2]->fixedReturnTypeOpt(nullptr); // a value taken back
  types[2] = nullptr;
  for (std::size_t i = 0; i < std::size(types); ++i) {
    EXPECT_EQ(calls[i]->fixedReturnTypeOpt(), types[i]) << i;
    const eList<eTypeExpression> variableTypes = names[i]->variableTypes();
    EXPECT_EQ(variableTypes.size(), types[i] || i == 2 ? 2u : 0u) << i;
    if (!variableTypes.empty()) {
      EXPECT_EQ(variableTypes[1], integer) << i;
    }
  }
  entityFixture run{runRegion()};
  const eTypeExpression* runType = run.typeName(u"unsigned");
  eApplicationInfo* runCall = nullptr;
  {
    // The guard ends right after the call is made, so the object lies in the run region while the
    // file region is selected again.
    regionGuard inRun(runRegion());
    runCall = eApplicationInfo::_new(run.at(22));
  }
  // The value is set while the file region is selected. It has to be kept with the region of its
  // object, or it would go away with the source file in the next step.
  runCall->fixedReturnTypeOpt(runType);
  endSourceFile();
  EXPECT_EQ(runCall->fixedReturnTypeOpt(), runType);
}

TEST_F(namedTermInfoTest, AMustUnifyKeepsTheFirstTermsItIsGiven) {
  eUnifyTermInfo* must = eUnifyTermInfo::_new(fx.at(18), true);
  eUnifyTermInfo* plain = eUnifyTermInfo::_new(fx.at(19), false);
  const eTerm* first = fx.integer(1);
  const eTerm* second = fx.integer(2);
  // Both objects get the same calls. The one made with true keeps the first term and ignores the
  // second, and the one made with false stores neither.
  for (eUnifyTermInfo* info : {must, plain}) {
    info->saveOriginalUnifyTermIfNone_mustUnify(first);
    info->saveOriginalUnifyTermIfNone_mustUnify(second);
    info->saveMatchTermIfNone_mustUnify(first);
    info->saveMatchTermIfNone_mustUnify(second);
  }
  EXPECT_EQ(must->originalUnifyTerm(), first);
  EXPECT_EQ(must->matchTermOpt(), first);
  EXPECT_EQ(plain->originalUnifyTerm(), nullptr);
  EXPECT_EQ(plain->matchTermOpt(), nullptr);
  // The type library is saved again only when the caller asks for it not to be kept.
  EXPECT_TRUE(must->needsSaveTypeLibraryTerm_mustUnify(true));
  must->typeLibraryOpt(first);
  // With a type library already stored, the answer depends on the argument: true keeps the stored
  // one and needs no save, false asks for a new save. For the object made with false the answer is
  // no even though it holds nothing.
  EXPECT_FALSE(must->needsSaveTypeLibraryTerm_mustUnify(true));
  EXPECT_TRUE(must->needsSaveTypeLibraryTerm_mustUnify(false));
  EXPECT_FALSE(plain->needsSaveTypeLibraryTerm_mustUnify(false));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
