// The frame of a clause: head-argument places by calling convention, the ellipsis block, THIS,
// variables, argument-bound variables and temporaries; the branch tree's sharing of slots; the
// numbering and reuse of temporaries; and the internal errors of broken input.
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/generationError.h"
#include "eTreeTestSupport.h"
#include "generationFixture.h"

#include <gtest/gtest.h>
#include <variant>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
using eTree::testing::caughtInternalError;

// Falls back to 0x7FFFFFFF when the keeper has no place or its place is not on the stack, so an
// expectation on a real offset fails with an impossible number instead of reading a missing value.
// Two keepers without a stack place give the same number, so equal offsets mean a shared slot only
// when both variables were laid out.
std::int32_t offsetOf(const placeKeeper& keeper) {
  auto place = keeper._tryGetPlace();
  if (!place || !std::holds_alternative<cgen::placeKeeper::stack>(*place)) return 0x7FFFFFFF;
  return std::get<cgen::placeKeeper::stack>(*place).offset;
}
// Reads the offset of a head argument through the variable info behind its location. The term must
// be a location term, as the ones made by f.argument are.
std::int32_t offsetOf(const eTerm* argument) {
  return offsetOf(*as<eTerm::location>(argument).where->info->_getVariableInfo());
}

// The tests work on the one frame manager that variables() returns, so its state would leak from
// one test into the next. It is therefore cleared both before and after a test, and the table
// tests clear it between rows as well.
class frameLayoutTest : public eTree::testing::entityTest {
protected:
  // The base class is set up first, then a run is started, and the manager is emptied last, so the
  // test begins without variables or branches left from earlier work.
  void SetUp() override {
    entityTest::SetUp();
    generationFixture::startRun();
    variables().clear();
  }
  // Goes in the reverse order of SetUp: the manager is emptied while the base fixture is still up.
  void TearDown() override {
    variables().clear();
    entityTest::TearDown();
  }
  // Lays out a clause of a predicate of the type: head arguments, then the frame.
  std::vector<const eTerm*>
  layOut(const eTypeExpression* type, std::uint32_t argumentCount,
         const std::function<void(const std::vector<const eTerm*>&)>& addVariables = {}) {
    // The predicate type and the number of head arguments are passed independently, which lets a
    // test lay out a head that does not match its type.
    const eMemberDeclaration* member = f.predicateOf(u"p", type);
    // The clause is begun before any argument or variable is made, because f.variable adds to the
    // clause begun last, and that is the clause laid out below.
    eClauseInfo* info = f.beginClauseOf(member, 20);
    std::vector<const eTerm*> arguments;
    for (std::uint32_t i = 0; i < argumentCount; ++i)
      arguments.push_back(f.argument(static_cast<std::int32_t>(i)));
    // Runs after the head arguments exist and before any layout. A callback can thus bind a
    // variable to a head argument, and the variables and temporaries it makes are still counted in
    // the frame.
    if (addVariables) addVariables(arguments);
    auto properties = genTools::_getCalledTypeProperties(type);
    eList<eTerm> list{arguments.data(), static_cast<std::uint32_t>(arguments.size())};
    // Head arguments get their places first; the frame follows and is told how much stack the
    // arguments take. With ravave arguments of 4, 8 and 4 bytes, 16 bytes below the base are
    // taken, so a 4-byte local lands at -20.
    variables().calculateHeadArguments(properties, list);
    variables().calculateVariables(*info, properties, genTools::_getArgumentsSizeInStack(properties));
    return arguments;
  }

  generationFixture f{eTree::fileRegion()};
};

// The same three arguments of 4, 8 and 4 bytes run through four conventions. Upwards from +8 the
// places are 8, 8+4=12 and 12+8=20, and the local starts its own area at -4. Downwards they are
// -4, -4-8=-12 and -12-4=-16, and the local goes below them at -20.
TEST_F(frameLayoutTest, headArgumentsLieByConventionAndTheFirstLocalFollows) {
  const eTypeExpression* word = f.integral(u"word32", 32, true);
  const eTypeExpression* wide = f.integral(u"word64", 64, true);
  struct row {
    const char* what;
    cc convention;
    std::vector<std::int32_t> arguments;
    std::int32_t firstLocal;
  } rows[] = {
      // Reversed conventions lie above the frame base, the first at +8.
      {"stdcall", cc::cc_stdcall, {8, 12, 20}, -4},
      {"cdecl", cc::cc_c, {8, 12, 20}, -4},
      // The compiled convention lies below it; every place is the argument's lowest address, so the
      // 8-byte argument takes -12 and -8 without overlapping the first at -4.
      {"ravave", cc::cc_ravave, {-4, -12, -16}, -20},
      {"nocall", cc::cc_nocall, {-4, -12, -16}, -20},
  };
  for (const row& r : rows) {
    variableInfo* local = nullptr;
    // The callback ignores the head and only keeps the local, whose offset can be read once layOut
    // has returned.
    auto arguments = layOut(f.arrow({{word}, {wide}, {word}}, r.convention), 3,
                            [&](auto&) { local = f.variable(u"Local", word); });
    std::vector<std::int32_t> got;
    for (const eTerm* a : arguments) got.push_back(offsetOf(a));
    EXPECT_EQ(got, r.arguments) << r.what;
    EXPECT_EQ(offsetOf(*local), r.firstLocal) << r.what;
    // The static size counts the local alone: it stays 4 even for ravave and nocall, where 16
    // bytes of arguments also lie below the base.
    EXPECT_EQ(variables()._getLocalStaticSize(), 4u) << r.what;
    // Without this the next row would start with the variables of this one still in the manager.
    variables().clear();
  }
}

// The place of the second argument shows how much room the first one took. The 16-byte record
// passed by value moves it from 8 to 8+16=24, while a reference or an output address takes 4 bytes
// and gives -8 below the base or 12 above it.
TEST_F(frameLayoutTest, argumentFlagsFollowTheFlowAndTheConvention) {
  const eTypeExpression* word = f.integral(u"word32", 32, true);
  const eTypeExpression* record = f.byValueType(u"rect", 16);
  struct row {
    const char* what;
    cc convention;
    bool output;
    const eTypeExpression* type;
    bool byValue, isOutput;
    std::int32_t next; // the place of a second 4-byte argument
  } rows[] = {
      {"a by-value record of a C predicate", cc::cc_c, false, record, true, false, 24},
      {"the same record of a compiled predicate is a reference", cc::cc_ravave, false, record, false, false,
       -8},
      {"an output of stdcall is an address", cc::cc_stdcall, true, word, false, true, 12},
      {"an output of ravave is an address", cc::cc_ravave, true, word, false, true, -8},
  };
  for (const row& r : rows) {
    auto arguments = layOut(f.arrow({{r.type, r.output}, {word}}, r.convention), 2);
    // The flags are read from the variable info of the first argument, where
    // calculateHeadArguments leaves them.
    variableInfo* first = as<eTerm::location>(arguments[0]).where->info->_getVariableInfo();
    EXPECT_EQ(first->isByValueArgument, r.byValue) << r.what;
    EXPECT_EQ(first->isOutputArgument, r.isOutput) << r.what;
    EXPECT_EQ(offsetOf(arguments[1]), r.next) << r.what;
    variables().clear();
  }
}

// Two typed words take -4 and -8. The third head argument has no type of its own and stands for
// the ellipsis, so it is placed next, at -12.
TEST_F(frameLayoutTest, theEllipsisBlockFollowsTheTypedArguments) {
  const eTypeExpression* word = f.integral(u"word32", 32, true);
  auto arguments = layOut(f.arrow({{word}, {word}}, cc::cc_ravave, true), 3);
  EXPECT_EQ(offsetOf(arguments[0]), -4);
  EXPECT_EQ(offsetOf(arguments[1]), -8);
  EXPECT_EQ(offsetOf(arguments[2]), -12);
}

// An ellipsis needs a head argument of its own, so even an empty type list with an ellipsis does
// not match an empty head. The other rows miss by one in either direction, and the three cases end
// in the same message.
TEST_F(frameLayoutTest, headListsOutOfStepAreInternalErrors) {
  const eTypeExpression* word = f.integral(u"word32", 32, true);
  struct row {
    const char* what;
    const eTypeExpression* type;
    std::uint32_t arguments;
  } rows[] = {
      {"no head arguments over an ellipsis", f.arrow({}, cc::cc_ravave, true), 0},
      {"more head arguments than types", f.arrow({{word}}, cc::cc_stdcall), 2},
      {"fewer head arguments than types", f.arrow({{word}, {word}}, cc::cc_stdcall), 1},
  };
  for (const row& r : rows) {
    std::u16string text = caughtInternalError([&] { layOut(r.type, r.arguments); });
    EXPECT_NE(text.find(u"Not synchronized input lists"), std::u16string::npos) << r.what;
    // The error leaves the layout half done, so the manager is emptied before the next row begins
    // another clause.
    variables().clear();
  }
}

// The list is built by hand because layOut makes its head from f.argument terms. Here the count
// agrees with the type, one for one, so the error comes from the kind of location: a use of the
// ordinary variable X.
TEST_F(frameLayoutTest, aHeadArgumentThatIsNoArgumentLocationIsAnInternalError) {
  const eTypeExpression* word = f.integral(u"word32", 32, true);
  const eTypeExpression* type = f.arrow({{word}}, cc::cc_ravave);
  f.beginClauseOf(f.predicateOf(u"p", type), 20);
  const eTerm* notAnArgument = f.use(f.variable(u"X", word));
  eList<eTerm> list{&notAnArgument, 1};
  std::u16string text = caughtInternalError(
      [&] { variables().calculateHeadArguments(genTools::_getCalledTypeProperties(type), list); });
  EXPECT_NE(text.find(u"Argument location is expected in the clause head"), std::u16string::npos);
}

// The frame grows downwards in a fixed order: A (8 bytes) at -8, B at -12, the deleted variable at
// -16 and the 8-byte temporary at -24, which makes 24 bytes. Bound and NoSlot were created in
// between and add nothing, so B follows A directly.
TEST_F(frameLayoutTest, variablesDeletedVariablesAndTemporariesFollowInOrder) {
  const eTypeExpression* word = f.integral(u"word32", 32, true);
  const eTypeExpression* wide = f.integral(u"word64", 64, true);
  variableInfo *a = nullptr, *b = nullptr, *deleted = nullptr, *bound = nullptr, *noSlot = nullptr;
  const eLocation* temporary = nullptr;
  auto arguments = layOut(f.arrow({{word}}, cc::cc_stdcall), 1, [&](const std::vector<const eTerm*>& head) {
    a = f.variable(u"A", wide);
    // Bound to the head argument: it takes the argument's place and adds nothing to the frame.
    bound = f.variable(u"Bound", word);
    // The flag and the location are set together: the first says that the variable lives in an
    // argument, the second says in which one.
    bound->isLocationBoundToArgument = true;
    bound->setSameAsLocation(as<eTerm::location>(head[0]).where);
    b = f.variable(u"B", word);
    noSlot = f.variable(u"NoSlot", word);
    // A variable marked this way is skipped by the layout and ends without any place, which the
    // test checks through _tryGetPlace.
    noSlot->needsNoAllocation = true;
    // The deleted variable is made directly with variableInfo::_new and not through f.variable, so
    // the test itself selects the region for it.
    regionGuard guard(eTree::fileRegion());
    deleted = variableInfo::_new(runtime::InsertSymbol(u"D"));
    deleted->setType(word);
    // Cleared so that the deleted variable takes a slot; with the flag set it would be passed over
    // like NoSlot.
    deleted->needsNoAllocation = false;
    f.clauseInfo()->addDeletedVariableInfo(deleted);
    // Temporaries are made between startClause and stopClause, and the clause is stopped before
    // layOut computes the frame.
    variables().startClause(f.clauseInfo());
    temporary = variables()._createTempVariable(8);
    variables().stopClause();
  });
  EXPECT_EQ(offsetOf(arguments[0]), 8);
  EXPECT_EQ(offsetOf(*bound), 8);
  EXPECT_EQ(offsetOf(*a), -8);
  EXPECT_EQ(offsetOf(*b), -12);
  EXPECT_EQ(offsetOf(*deleted), -16);
  EXPECT_EQ(offsetOf(temporary->info->_gen_GetPlaceKeeper()), -24);
  EXPECT_FALSE(noSlot->_tryGetPlace());
  EXPECT_EQ(variables()._getLocalStaticSize(), 24u);
}

// The lower limit of the layout: with no arguments, variables or temporaries the static size is 0,
// with no minimum or padding added.
TEST_F(frameLayoutTest, aClauseWithoutVariablesHasAnEmptyFrame) {
  layOut(f.arrow({}, cc::cc_ravave), 0);
  EXPECT_EQ(variables()._getLocalStaticSize(), 0u);
}

// Two clauses of one object member show when THIS gets its place. In the second, THIS is made
// after First and still gets -4, ahead of First at -8. In the first it is marked as needing no
// slot when its early turn comes, so it waits for its turn in the variable list and lands at -8
// after Other.
TEST_F(frameLayoutTest, thisComesFirstInTheFrameOfAnObjectMember) {
  const eTypeExpression* word = f.integral(u"word32", 32, true);
  const eTypeExpression* type = f.arrow({}, cc::cc_ravave);
  regionGuard guard(eTree::fileRegion());
  ePredicateInfo* info = ePredicateInfo::_new(f.at(5), 0, u"m", &f.scope(), type);
  // The declaration is built by hand because the member kind must be objectmember.
  const eMemberDeclaration* member = mkMemberDeclaration::predicate(
      info, mk_eMemberName(mkName(u"m")), eMemberKind::objectmember, mkTerm::noterm());
  eClauseInfo* clause = f.beginClauseOf(member, 30);
  variableInfo* other = f.variable(u"Other", word);
  variableInfo* self = f.variable(u"this", word);
  self->needsNoAllocation = true; // made to need a slot by the layout itself
  // Having the name "this" is not relied on: the variable is handed to the clause explicitly as
  // its THIS.
  clause->thisVariableInfoOpt(self);
  auto properties = genTools::_getCalledTypeProperties(type);
  variables().calculateVariables(*clause, properties, 0);
  EXPECT_EQ(offsetOf(*other), -4);
  EXPECT_EQ(offsetOf(*self), -8); // THIS needed no slot when handled first; it gets one in the list
  // The second clause starts with an empty manager, so its offsets count from the frame base
  // again.
  variables().clear();
  eClauseInfo* second = f.beginClauseOf(member, 31);
  variableInfo* first = f.variable(u"First", word);
  variableInfo* self2 = f.variable(u"this", word);
  second->thisVariableInfoOpt(self2);
  variables().calculateVariables(*second, properties, 0);
  EXPECT_EQ(offsetOf(*self2), -4);
  EXPECT_EQ(offsetOf(*first), -8);
}

// Three temporaries of 0x40000000 bytes need 0xC0000000 bytes. That still fits an unsigned 32-bit
// size, but a signed 32-bit offset cannot reach so far below the base. Creating the temporaries
// must succeed; the exception is expected from calculateVariables.
TEST_F(frameLayoutTest, aFrameBeyondTwoGigabytesRaisesTheOverflow) {
  const eTypeExpression* word = f.integral(u"word32", 32, true);
  const eTypeExpression* type = f.arrow({}, cc::cc_ravave);
  eClauseInfo* clause = f.beginClauseOf(f.predicateOf(u"p", type), 40);
  variables().startClause(clause);
  // None of the temporaries is released, so none is reused and their sizes add up.
  for (int i = 0; i < 3; ++i) variables()._createTempVariable(0x40000000u);
  variables().stopClause();
  (void)word;
  EXPECT_THROW(variables().calculateVariables(*clause, genTools::_getCalledTypeProperties(type), 0),
               generationOverflow);
}

// --- Branch tree --------------------------------------------------------------------------------

class branchTreeTest : public frameLayoutTest {
protected:
  // Leaves a clause started, so tests can register bindings and make temporaries at once. A test
  // that needs offsets or sharing ends the clause through layOutFrame.
  void SetUp() override {
    frameLayoutTest::SetUp();
    word = f.integral(u"word32", 32, true);
    wide = f.integral(u"word64", 64, true);
    type = f.arrow({}, cc::cc_ravave);
    clause = f.beginClauseOf(f.predicateOf(u"p", type), 50);
    variables().startClause(clause);
  }
  // Makes a new variable and registers it in the branch that is current at the call. To bind an
  // existing variable again, tests call registerVariableBindingInCurrentBranch directly, since a
  // second bindHere would make another variable.
  variableInfo* bindHere(std::u16string_view name, const eTypeExpression* t) {
    variableInfo* v = f.variable(name, t);
    variables().registerVariableBindingInCurrentBranch(as<eTerm::location>(f.use(v)).where);
    return v;
  }
  // The clause is stopped before the frame is computed. Tests read sharedVariableOpt and the
  // offsets after this call.
  void layOutFrame() {
    variables().stopClause();
    variables().calculateVariables(*clause, genTools::_getCalledTypeProperties(type), 0);
  }
  const eTypeExpression *word = nullptr, *wide = nullptr, *type = nullptr;
  eClauseInfo* clause = nullptr;
};

// enterRootBranch opens a group, each enterBranch and leaveBranch pair inside it is one
// alternative, and the last leaveBranch closes the group. A binds two words and B one, so B's Z
// borrows from A. It gets Y, which A bound last, and not X; the frame is 8 bytes instead of 12.
TEST_F(branchTreeTest, theSmallerAlternativeTakesTheFirstProviderInBindingOrder) {
  variables().enterRootBranch();
  variables().enterBranch(); // A
  variableInfo* x = bindHere(u"X", word);
  variableInfo* y = bindHere(u"Y", word);
  variables().leaveBranch();
  variables().enterBranch(); // B
  variableInfo* z = bindHere(u"Z", word);
  variables().leaveBranch();
  variables().leaveBranch();
  layOutFrame();
  EXPECT_EQ(z->sharedVariableOpt, y);
  EXPECT_EQ(offsetOf(*z), offsetOf(*y));
  EXPECT_NE(offsetOf(*x), offsetOf(*y));
  EXPECT_EQ(variables()._getLocalStaticSize(), 8u);
  // X and Y were lifted into the clause's root.
  EXPECT_EQ(variables().rootBranch()->variableBindings().size(), 2u);
}

// With one word on either side the size does not decide. The earlier alternative borrows and the
// later one keeps its own slot, so Second has no sharedVariableOpt.
TEST_F(branchTreeTest, ofEqualAlternativesTheLaterProvides) {
  variables().enterRootBranch();
  variables().enterBranch();
  variableInfo* first = bindHere(u"First", word);
  variables().leaveBranch();
  variables().enterBranch();
  variableInfo* second = bindHere(u"Second", word);
  variables().leaveBranch();
  variables().leaveBranch();
  layOutFrame();
  EXPECT_EQ(first->sharedVariableOpt, second);
  EXPECT_EQ(second->sharedVariableOpt, nullptr);
}

// Alternatives that bind one variable each: the smaller (or, of equals, the earlier) takes the
// other's slot unless the two are one variable or either refuses to reuse stack.
TEST_F(branchTreeTest, alternativesOfOneBindingEachShareUnlessOneVariableOrRefused) {
  // In a row, frame is the expected total: 4 for one shared word, 8 when the word lies inside the
  // wider provider's slot, and 4+4=8 when a refusal keeps the two apart.
  struct row {
    const char* name;
    bool secondWide, sameVariable, firstRefuses, secondRefuses;
    bool firstShares;
    std::uint32_t frame;
  };
  const row rows[] = {
      {"two words", false, false, false, false, true, 4},
      {"a word beside a wider provider", true, false, false, false, true, 8},
      {"one variable in both", false, true, false, false, false, 4},
      {"the consumer refuses", false, false, true, false, false, 8},
      {"the provider refuses", false, false, false, true, false, 8},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    variables().clear();
    // layOutFrame stopped the previous clause, so each row begins and starts one of its own; this
    // also replaces the clause begun in SetUp.
    clause = f.beginClauseOf(f.predicateOf(u"q", type), 60);
    variables().startClause(clause);
    variableInfo* first = f.variable(u"First", word);
    // In the row with one variable, first and second are the same object, so the two flag
    // assignments below write the same field and the second one decides.
    variableInfo* second = r.sameVariable ? first : f.variable(u"Second", r.secondWide ? wide : word);
    first->isStackReusingEnabled = !r.firstRefuses;
    second->isStackReusingEnabled = !r.secondRefuses;
    variables().enterRootBranch();
    for (variableInfo* v : {first, second}) {
      variables().enterBranch();
      variables().registerVariableBindingInCurrentBranch(as<eTerm::location>(f.use(v)).where);
      variables().leaveBranch();
    }
    variables().leaveBranch();
    layOutFrame();
    EXPECT_EQ(first->sharedVariableOpt, r.firstShares ? second : nullptr);
    EXPECT_EQ(second->sharedVariableOpt, nullptr);
    // Equal offsets come either from sharing or from the two names being one variable, so both
    // causes appear in the expected value.
    EXPECT_EQ(offsetOf(*first) == offsetOf(*second), r.firstShares || r.sameVariable);
    EXPECT_EQ(variables()._getLocalStaticSize(), r.frame);
  }
}

// A binds three words, 12 bytes, and B one 8-byte variable, so B is the one to borrow. No single
// 4-byte slot can hold W, and neighbouring slots are not joined for it, so the frame is 12+8=20
// bytes.
TEST_F(branchTreeTest, aWiderConsumerKeepsASlotOfItsOwn) {
  variables().enterRootBranch();
  variables().enterBranch();
  variableInfo* a = bindHere(u"A", word);
  variableInfo* b = bindHere(u"B", word);
  bindHere(u"C", word);
  variables().leaveBranch();
  variables().enterBranch();
  variableInfo* wideOne = bindHere(u"W", wide);
  variables().leaveBranch();
  variables().leaveBranch();
  layOutFrame();
  EXPECT_EQ(wideOne->sharedVariableOpt, nullptr);
  EXPECT_NE(offsetOf(*wideOne), offsetOf(*a));
  EXPECT_NE(offsetOf(*wideOne), offsetOf(*b));
  EXPECT_EQ(variables()._getLocalStaticSize(), 20u);
}

// The inner group is settled before the outer one is compared: R borrows from Q2, which leaves P,
// Q1 and Q2 as A's three slots. B's S and T then borrow from those, so six variables fit in 3*4=12
// bytes.
TEST_F(branchTreeTest, nestedGroupsSettleFirstAndCountInTheirAlternative) {
  variables().enterRootBranch();
  variables().enterBranch(); // A: binds P and holds a group (Q1, Q2) | (R)
  variableInfo* p = bindHere(u"P", word);
  variables().enterRootBranch();
  variables().enterBranch();
  variableInfo* q1 = bindHere(u"Q1", word);
  variableInfo* q2 = bindHere(u"Q2", word);
  variables().leaveBranch();
  variables().enterBranch();
  variableInfo* r = bindHere(u"R", word);
  variables().leaveBranch();
  variables().leaveBranch();
  variables().leaveBranch();
  variables().enterBranch(); // B: binds S and T, fewer than A's three after lifting
  variableInfo* s = bindHere(u"S", word);
  variableInfo* t = bindHere(u"T", word);
  variables().leaveBranch();
  variables().leaveBranch();
  layOutFrame();
  EXPECT_EQ(r->sharedVariableOpt, q2);
  // A counts P, Q1 and Q2: it provides; S and T share A's slots and the frame has three.
  EXPECT_NE(s->sharedVariableOpt, nullptr);
  EXPECT_NE(t->sharedVariableOpt, nullptr);
  EXPECT_EQ(variables()._getLocalStaticSize(), 12u);
  (void)p;
  (void)q1;
}

// Both is live in either alternative and is bound beside Other in the second, so giving the two
// one slot would let one overwrite the other.
TEST_F(branchTreeTest, aVariableOfBothAlternativesAndRepeatedBindingsAreNotShared) {
  variables().enterRootBranch();
  variables().enterBranch();
  variableInfo* both = bindHere(u"Both", word);
  variables().registerVariableBindingInCurrentBranch(as<eTerm::location>(f.use(both)).where);
  // The path goes from the clause's root to the group and then to its first alternative, while
  // that branch is still open. The size is 4 and not 8, so the repeated registration was not
  // counted again.
  EXPECT_EQ(variables().rootBranch()->children().front()->children().front()->stackSize(), 4u);
  variables().leaveBranch();
  variables().enterBranch();
  variables().registerVariableBindingInCurrentBranch(as<eTerm::location>(f.use(both)).where);
  variableInfo* other = bindHere(u"Other", word);
  variables().leaveBranch();
  variables().leaveBranch();
  layOutFrame();
  EXPECT_EQ(both->sharedVariableOpt, nullptr);
  EXPECT_EQ(other->sharedVariableOpt, nullptr);
}

// Two variables registered together in some branch never share, however many other variables the
// clause has; bound once each in sibling alternatives, the smaller alternative's variable shares.
TEST_F(branchTreeTest, variablesRegisteredTogetherNeverShareInClausesOfAnySize) {
  // The expected result is the same for 0, 20 and 300 additional variables; the loop guards
  // against a rule that holds in small clauses and fails in large ones.
  for (bool together : {false, true}) {
    for (int others : {0, 20, 300}) {
      SCOPED_TRACE(::testing::Message() << "together " << together << ", others " << others);
      variables().clear();
      clause = f.beginClauseOf(f.predicateOf(u"q", type), 60);
      variables().startClause(clause);
      for (int i = 0; i < others; ++i) bindHere(u"O", word);
      variableInfo* x = f.variable(u"X", word);
      variableInfo* y = f.variable(u"Y", word);
      auto bind = [&](variableInfo* v) {
        variables().registerVariableBindingInCurrentBranch(as<eTerm::location>(f.use(v)).where);
      };
      // One common registration at the clause's level is enough to keep X and Y apart, although
      // the sibling alternatives below would otherwise let them share.
      if (together) { // both at the clause's level first
        bind(x);
        bind(y);
      }
      variables().enterRootBranch();
      variables().enterBranch();
      bind(x);
      variables().leaveBranch();
      variables().enterBranch(); // the later of equals provides
      bind(y);
      variables().leaveBranch();
      variables().leaveBranch();
      layOutFrame();
      // The alternatives are equal in size, so X, bound in the earlier one, is the borrower when
      // sharing is allowed.
      EXPECT_EQ(x->sharedVariableOpt, together ? nullptr : y);
      EXPECT_EQ(y->sharedVariableOpt, nullptr);
      EXPECT_EQ(offsetOf(*x) == offsetOf(*y), !together);
    }
  }
}

// A branch records a variable once even when another branch took it in between.
TEST_F(branchTreeTest, aBranchRecordsAVariableOnceWhateverWasRegisteredBetween) {
  variableInfo* x = bindHere(u"X", word);
  variables().enterRootBranch();
  variables().enterBranch();
  variables().registerVariableBindingInCurrentBranch(as<eTerm::location>(f.use(x)).where);
  variables().leaveBranch();
  variables().leaveBranch();
  variables().registerVariableBindingInCurrentBranch(as<eTerm::location>(f.use(x)).where);
  EXPECT_EQ(variables().rootBranch()->variableBindings().size(), 1u);
  EXPECT_EQ(variables().rootBranch()->stackSize(), 4u);
  EXPECT_EQ(variables().rootBranch()->children().front()->children().front()->variableBindings().size(), 1u);
}

// Y is bound in the second alternative and again in a nested one of the third: the sharing takes
// Y's slot from its nested sibling Q, and Z of the second alternative takes X's.
TEST_F(branchTreeTest, aVariableOfTwoAlternativesSharesOnceAndLeavesTheOtherSlotsAlone) {
  auto bind = [&](variableInfo* v) {
    variables().registerVariableBindingInCurrentBranch(as<eTerm::location>(f.use(v)).where);
  };
  variableInfo *x = f.variable(u"X", word), *q = f.variable(u"Q", word);
  variableInfo *y = f.variable(u"Y", word), *z = f.variable(u"Z", word);
  variables().enterRootBranch();
  variables().enterBranch();
  variables().leaveBranch();
  variables().enterBranch();
  bind(y);
  bind(z);
  variables().leaveBranch();
  variables().enterBranch();
  bind(x);
  variables().enterRootBranch();
  // The null entry stands for an alternative that binds nothing: the branch is entered and left
  // without a registration.
  for (variableInfo* v : {y, q, static_cast<variableInfo*>(nullptr)}) {
    variables().enterBranch();
    if (v) bind(v);
    variables().leaveBranch();
  }
  variables().leaveBranch();
  variables().leaveBranch();
  variables().leaveBranch();
  layOutFrame();
  EXPECT_EQ(y->sharedVariableOpt, q);
  EXPECT_EQ(z->sharedVariableOpt, x);
  EXPECT_EQ(offsetOf(*y), offsetOf(*q));
  EXPECT_EQ(offsetOf(*z), offsetOf(*x));
  EXPECT_NE(offsetOf(*x), offsetOf(*q));
  EXPECT_EQ(variables()._getLocalStaticSize(), 8u);
}

// The 40 variables have the same name and still count separately, so identity goes by the variable
// and not by its name. Registering the first, a middle and the last one again changes nothing: 40
// bindings, 40*4=160 bytes.
TEST_F(branchTreeTest, aLargeBranchRecordsEachVariableOnce) {
  std::vector<variableInfo*> many;
  for (int i = 0; i < 40; ++i) many.push_back(bindHere(u"V", word));
  for (variableInfo* v : {many[0], many[20], many[39]})
    variables().registerVariableBindingInCurrentBranch(as<eTerm::location>(f.use(v)).where);
  EXPECT_EQ(variables().rootBranch()->variableBindings().size(), 40u);
  EXPECT_EQ(variables().rootBranch()->stackSize(), 160u);
}

// The branch entered while the facility is off needs no matching leaveBranch, because it never
// becomes part of the tree. Once the facility is on again, the root has neither children nor
// bindings.
TEST_F(branchTreeTest, withTheFacilityOffNothingIsRecorded) {
  variables().branchFacilityOnOff(false);
  variables().enterBranch();
  bindHere(u"X", word);
  variables().branchFacilityOnOff(true);
  EXPECT_TRUE(variables().rootBranch()->children().empty());
  EXPECT_TRUE(variables().rootBranch()->variableBindings().empty());
}

// --- Temporaries --------------------------------------------------------------------------------

TEST_F(branchTreeTest, temporariesAreNumberedAndReusedWithinTheirContext) {
  const eLocation* first = variables()._createTempVariable(8);
  EXPECT_EQ(std::u16string(as<eLocation::variablename>(first).name.text), u"@T_1");
  variables().releaseTempVariable(first);
  // A free 8-byte temporary serves a 4-byte request and keeps its 8 bytes.
  EXPECT_EQ(variables()._createTempVariable(4), first);
  const eLocation* t2 = variables()._createTempVariable(4);
  const eLocation* t3 = variables()._createTempVariable(4);
  const eLocation* t4 = variables()._createTempVariable(4);
  const eLocation* t5 = variables()._createTempVariable(4);
  variables().releaseTempVariable(t5);
  variables().releaseTempVariable(t2);
  EXPECT_EQ(variables()._createTempVariable(4), t2); // free 2 and 5: the lower number
  // A free temporary too small, or of another context, is not handed out.
  variables().releaseTempVariable(t3);
  // Temporaries 3 and 5 are free here, but have 4 bytes each, so the 8-byte request gets a new
  // number.
  const eLocation* wider = variables()._createTempVariable(8);
  EXPECT_EQ(std::u16string(as<eLocation::variablename>(wider).name.text), u"@T_6");
  int subroutine = 0;
  // The address of the local serves as the key of the subroutine's context. Although 3 and 5 are
  // free and large enough, they belong to the clause's context, so the request inside gets @T_7.
  variables().startLocalSubroutine(&subroutine);
  const eLocation* inside = variables()._createTempVariable(4);
  EXPECT_EQ(std::u16string(as<eLocation::variablename>(inside).name.text), u"@T_7");
  variables().stopLocalSubroutine();
  // Back in the clause's context, the free temporaries are available again, and 3 is handed out
  // before 5.
  EXPECT_EQ(variables()._createTempVariable(4), t3);
  layOutFrame();
  EXPECT_EQ(offsetOf(first->info->_gen_GetPlaceKeeper()), -8);
  EXPECT_EQ(offsetOf(inside->info->_gen_GetPlaceKeeper()), -36);
  EXPECT_EQ(variables()._getLocalStaticSize(), 36u);
  (void)t4;
}

// Releasing also clears the type, so a temporary reused later does not carry the type of its
// former use. The second release finds no temporary in use under that name, and the error text
// names it.
TEST_F(branchTreeTest, releasingATemporaryTwiceIsAnInternalError) {
  const eLocation* t = variables()._createTypedTempVariable(4, word);
  EXPECT_EQ(t->info->_getVariableInfo()->_tryGetType(), word);
  variables().releaseTempVariable(t);
  EXPECT_EQ(t->info->_getVariableInfo()->_tryGetType(), nullptr);
  std::u16string text = caughtInternalError([&] { variables().releaseTempVariable(t); });
  EXPECT_NE(text.find(u"Cannot find temp variable '@T_1' to release"), std::u16string::npos)
      << std::string(text.begin(), text.end());
}

} // namespace
} // namespace cvx::compiler::Generation::testing
