// The compilation unit: registration and visibility, the kept-aside implementations, directives,
// the goal, the end of a source file with recycling, the dependency check of taken-over scopes,
// and scope look-up by written name with its namespace contexts and diagnostics.
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/treeServices.h"
#include "fakeScopes.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::testing {
namespace {

// Gives each test a fresh unit and helpers that turn its callback walks and the recorded messages
// into vectors. The scopes are mostly locals of the test body, registered by address, so a test
// can change their state or visibility afterwards and the unit sees the change.
class compilationUnitTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    // The region is entered before the unit is made and left after the unit is deleted, so the
    // unit's whole life lies within it.
    guard_.emplace(runRegion());
    unit = eCompilationUnit::_new(at(1, 1));
  }
  void TearDown() override {
    // TearDown runs after the test body has returned, when the scopes declared there are already
    // destroyed. Deleting the unit must therefore not touch the scopes registered in it.
    delete unit;
    guard_.reset();
    entityTest::TearDown();
  }

  // Collects everything a walk yields, in its order. The callback answers true to ask for the next
  // scope, and its `auto*` parameter lets one helper serve walks over classes, interfaces and
  // implementations, all stored as eScope*.
  template <class Yield> static std::vector<eScope*> scopesOf(Yield enumerate) {
    std::vector<eScope*> out;
    enumerate([&](auto* s) {
      out.push_back(s);
      return true;
    });
    return out;
  }

  // A message reduced to what most tests compare; `seeAlso` is only the number of further
  // positions, so tests that need the positions read recordedMessages() themselves.
  struct diagnostic {
    message::messageCode code;
    std::u16string text;
    std::size_t seeAlso;
  };
  // Reading does not clear the record, so the counts expected later in a test include its earlier
  // messages.
  static std::vector<diagnostic> diagnostics() {
    std::vector<diagnostic> out;
    for (const auto& m : messageMgr::recordedMessages()) out.push_back({m.code, m.text, m.seeAlso.size()});
    return out;
  }
  static std::vector<std::u16string> texts() {
    std::vector<std::u16string> out;
    for (const auto& d : diagnostics()) out.push_back(d.text);
    return out;
  }

  // Optional, so that the guard can be entered in SetUp and left in TearDown instead of living as
  // long as the fixture object.
  std::optional<regionGuard> guard_;
  eCompilationUnit* unit = nullptr;
};

TEST_F(compilationUnitTest, ImplementationsAreKeptAsideInReverseOrderThenRun) {
  fakeImplementation a(u"a", {}, at(1, 1)), b(u"b", {}, at(2, 1)), c(u"c", {}, at(3, 1));
  for (auto* i : {&a, &b, &c}) unit->addClassImplementation(i);
  EXPECT_EQ(scopesOf([&](auto y) { unit->_getDelayedClassImplementation_nd(y); }),
            (std::vector<eScope*>{&c, &b, &a}));
  // Until the table is actualized, the ordinary walk yields none of the added implementations.
  EXPECT_TRUE(scopesOf([&](auto y) { unit->_getClassImplementation_nd(y); }).empty());
  // Moves the implementations over with their order kept: c, b, a before and after, and the
  // kept-aside walk is empty from here on.
  unit->actualizeImplementationsTable();
  EXPECT_EQ(scopesOf([&](auto y) { unit->_getClassImplementation_nd(y); }),
            (std::vector<eScope*>{&c, &b, &a}));
  EXPECT_TRUE(scopesOf([&](auto y) { unit->_getDelayedClassImplementation_nd(y); }).empty());
  unit->rewriteClauseFamily(nullptr, nullptr);
  EXPECT_EQ(a.rewrites + b.rewrites + c.rewrites, 3);
  // Found by name and namespace among the kept-aside ones first.
  fakeClass declaration(u"b", {}, at(9, 1));
  // The implementations have already left the kept-aside list here, so the look-up must also find
  // those in the ordinary table. `declaration` is a separate object that shares only name and
  // namespace with `b`.
  EXPECT_EQ(unit->_isClassImplementation_maybeDelayed(&declaration), &b);
}

TEST_F(compilationUnitTest, InterfaceNeedsTheGlobalClassDeclarationAndGetsItsDomainThere) {
  fakeInterface shape(u"shape", {}, at(2, 1));
  // With no global class registered, adding an interface fails on the missing single fact instead
  // of skipping the domain.
  EXPECT_EQ(caughtCoreError([&] { unit->addInterfaceDefinition(&shape); }).first,
            runtime::ErrorCode::singleFactHasNoValue);
  fakeClass global(u"_global", {}, at(1, 1));
  unit->addGlobalClassDeclaration(&global);
  const eMemberDeclaration* made = nullptr;
  // The first service makes the domain of a new interface, the second takes over an existing one.
  // This test only adds a new interface, so the second stays empty.
  const treeServices domains{.interfaceDomains = {[&](eInterfaceDefinition*, eClassDeclaration* g) {
                                                    EXPECT_EQ(g, &global);
                                                    made =
                                                        mkMemberDeclaration::reservedterm(nullptr, nullptr);
                                                    return made;
                                                  },
                                                  {}}};
  // `domains` is declared before the guard and so outlives it, which matters because the services
  // are in force until the end of the test.
  treeServicesInForce inForce(domains);
  fakeInterface other(u"other", {}, at(3, 1));
  // The domain the service returns ends up in two places: as the interface's own domain and in the
  // list of the global class.
  unit->addInterfaceDefinition(&other);
  EXPECT_EQ(other.interfaceDomain, made);
  EXPECT_EQ(global.domains, (std::vector<const eMemberDeclaration*>{made}));
}

TEST_F(compilationUnitTest, HiddenScopesAreLeftOutOfEnumerationsButImplementationsAreNot) {
  fakeClass shown(u"x", {}, at(1, 1)), hidden(u"x", {}, at(2, 1));
  hidden.visible = false;
  unit->addClassDeclaration(&shown);
  unit->addClassDeclaration(&hidden);
  fakeImplementation implementation(u"x", {}, at(3, 1));
  // Hidden just like the second class, yet the walks below still yield it, because visibility does
  // not filter implementations.
  implementation.visible = false;
  unit->addClassImplementation(&implementation);
  unit->actualizeImplementationsTable();
  EXPECT_EQ(scopesOf([&](auto y) { unit->_getClassDeclaration_nd(y); }), (std::vector<eScope*>{&shown}));
  EXPECT_EQ(scopesOf([&](auto y) { unit->_getNamedClassDeclaration_nd(shown.name(), y); }),
            (std::vector<eScope*>{&shown}));
  // The walk over all scopes yields the class before the implementation and passes over the hidden
  // class.
  EXPECT_EQ(scopesOf([&](auto y) { unit->_getScope_nd(y); }),
            (std::vector<eScope*>{&shown, &implementation}));
  // A scope marked as processed was taken over from an earlier file, so the walk over new scopes
  // drops it although it is still visible.
  shown.state = eScope::recyclingState::rs_processedok;
  EXPECT_EQ(scopesOf([&](auto y) { unit->_getScopeNew_nd(y); }), (std::vector<eScope*>{&implementation}));
}

TEST_F(compilationUnitTest, NamespacesAndDirectiveListsKeepOneEntryPerName) {
  unit->addNamespace(pathOf({u"\\", u"alpha"}));
  unit->addNamespace(pathOf({u"\\", u"alpha"})); // other cursors, same symbols
  unit->addNamespace(pathOf({u"\\", u"beta"}));
  int namespaces = 0;
  // The comma expression counts the entry and then answers true, so the walk goes on to its end.
  unit->_getNamespace_nd([&](namespacePath) { return ++namespaces, true; });
  EXPECT_EQ(namespaces, 2);

  // An entry is identified by name and namespace together: the second 'c' of alpha is a duplicate,
  // the 'c' of beta is not. Of three additions two are kept and one is reported.
  unit->addExportClassesWithCheck(referenceTo(u"c", pathOf({u"alpha"}), 3));
  unit->addExportClassesWithCheck(referenceTo(u"c", pathOf({u"alpha"}), 4));
  unit->addExportClassesWithCheck(referenceTo(u"c", pathOf({u"beta"}), 5));
  int exported = 0;
  unit->_getExportClasses_nd([&](const eScopeExpr*) { return ++exported, true; });
  EXPECT_EQ(exported, 2);
  const auto d = diagnostics();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].code, 214u);
  EXPECT_EQ(d[0].text, u"Duplicated name 'c' in the list of scope names");
  EXPECT_EQ(d[0].seeAlso, 1u);
  EXPECT_EQ(messageMgr::recordedMessages()[0].position, at(4, 1));
  EXPECT_EQ(messageMgr::recordedMessages()[0].seeAlso[0], at(3, 1));
}

// Walks through the cases without a usable goal, then the good one. The failed attempts must not
// be remembered, or the later look-up with exactly one predicate would still give null.
TEST_F(compilationUnitTest, TheGoalIsOnePredicateOfTheGlobalClassAndIsKept) {
  fakeClass global(u"_global", {}, at(1, 1));
  unit->addGlobalClassDeclaration(&global);
  const auto goalName = mk_eMemberName(mkName(u"_RAVAVE_Goal"));
  EXPECT_EQ(unit->_tryGetGoalInfo(), nullptr); // missing
  global.members.push_back(mkMemberDeclaration::constant(nullptr, goalName));
  EXPECT_EQ(unit->_tryGetGoalInfo(), nullptr); // no predicate
  global.members.clear();
  // The address belongs to a fakeClass, so the look-up may hand this pointer on and compare it,
  // but must not read through it.
  auto* info = reinterpret_cast<eMemberInfo*>(&global); // any distinct address stands for the information
  global.members.push_back(
      mkMemberDeclaration::predicate(info, goalName, eMemberKind::classmember, mkTerm::noterm()));
  global.members.push_back(
      mkMemberDeclaration::predicate(info, goalName, eMemberKind::classmember, mkTerm::noterm()));
  EXPECT_EQ(unit->_tryGetGoalInfo(), nullptr); // twice
  global.members.pop_back();
  EXPECT_EQ(unit->_tryGetGoalInfo(), info);
  global.members.clear();
  // The member list is empty again, so this answer can only come from the result kept by the
  // successful look-up before.
  EXPECT_EQ(unit->_tryGetGoalInfo(), info); // kept, not looked up again
}

// Ends two files in a row with the same unit. They differ in the state of the builtin class:
// processed without errors it survives the end of the file, possibly with errors it is dropped.
TEST_F(compilationUnitTest, EndOfFileHidesScopesDropsTheGlobalClassAndKeepsAGoodBuiltinClass) {
  fakeClass global(u"_global", {}, at(1, 1)), builtin(u"_builtIn", {}, at(1, 2)), c(u"c", {}, at(2, 1));
  fakeInterface object(u"object", {}, at(1, 3)), i(u"i", {}, at(3, 1));
  unit->addGlobalClassDeclaration(&global);
  unit->addBuiltinClassDeclaration(&builtin);
  unit->addObjectInterfaceDefinition(&object);
  unit->addInterfaceDefinition(&i);
  unit->addClassDeclaration(&c);
  unit->addExportClassesWithCheck(referenceTo(u"c"));
  fakeImplementation ci(u"c", {}, at(4, 1));
  unit->addClassImplementation(&ci);
  for (auto state :
       {eScope::recyclingState::rs_processedok, eScope::recyclingState::rs_processedmaybewitherrors}) {
    builtin.state = state;
    builtin.visible = true;
    unit->finish_compile1Source();
    // The getter throws when there is no global class, so the error code is the proof that the end
    // of the file removed it.
    EXPECT_EQ(caughtCoreError([&] { unit->_getGlobalClassDeclaration(); }).first,
              runtime::ErrorCode::singleFactHasNoValue);
    EXPECT_FALSE(c.visible);
    EXPECT_FALSE(i.visible);
    // The object interface is marked as processed, so later walks over new scopes no longer count
    // it as new.
    EXPECT_EQ(object.state, eScope::recyclingState::rs_processedok);
    EXPECT_TRUE(scopesOf([&](auto y) { unit->_getDelayedClassImplementation_nd(y); }).empty());
    int exported = 0;
    unit->_getExportClasses_nd([&](const eScopeExpr*) { return ++exported, true; });
    EXPECT_EQ(exported, 0);
    if (state == eScope::recyclingState::rs_processedok) {
      EXPECT_EQ(unit->_tryGetBuiltinClassDeclaration(), &builtin);
      EXPECT_TRUE(builtin.visible);
      // The first end of file removed the global class, so it is registered again before the
      // second round.
      unit->addGlobalClassDeclaration(&global); // the next file's
    } else {
      EXPECT_EQ(unit->_tryGetBuiltinClassDeclaration(), nullptr);
    }
  }
  // Each scope closed its file once per file in which it was visible.
  EXPECT_EQ(c.finished, 1);
  // The builtin class is visible at both ends and closes twice, even though the second end drops
  // it. `c` is hidden by the first end, so the second passes it over.
  EXPECT_EQ(builtin.finished, 2);
}

// A scope of an earlier file is hidden until it is taken over. For an interface this also brings
// its existing domain into the global class of the current file, so no new domain is made.
TEST_F(compilationUnitTest, TakingOverAScopeMakesItVisibleAndMovesItsInterfaceDomainOnce) {
  fakeClass global(u"_global", {}, at(1, 1));
  unit->addGlobalClassDeclaration(&global);
  fakeInterface i(u"i", {}, at(2, 1));
  i.visible = false;
  const eMemberDeclaration* domain = mkMemberDeclaration::reservedterm(nullptr, nullptr);
  i.interfaceDomain = domain;
  std::vector<eClassDeclaration*> adopted;
  // Only the second service is given: taking over must use the domain the interface already has
  // and pass it on with the current global class.
  const treeServices domains{.interfaceDomains = {{}, [&](const eMemberDeclaration* d, eClassDeclaration* g) {
                                                    EXPECT_EQ(d, domain);
                                                    adopted.push_back(g);
                                                  }}};
  treeServicesInForce inForce(domains);
  // This first call finds the interface hidden, shows it and moves the domain. The second returns
  // early, which is why `global.domains` and `adopted` hold one entry each.
  unit->refreshRecycledScope(static_cast<recyclableScope*>(&i));
  unit->refreshRecycledScope(static_cast<recyclableScope*>(&i)); // already visible: nothing
  EXPECT_TRUE(i.visible);
  EXPECT_EQ(global.domains, (std::vector<const eMemberDeclaration*>{domain}));
  EXPECT_EQ(adopted, (std::vector<eClassDeclaration*>{&global}));
}

// A run of many files: the walks of a later file look at the scopes it sees (its own and the ones
// it took over, in order of registration), never at the hidden scopes of the files before it.
TEST_F(compilationUnitTest, AFilesWalksPassOverTheHiddenScopesOfEarlierFiles) {
  fakeClass global1(u"_global", {}, at(1, 1)), global2(u"_global", {}, at(1, 1));
  global1.embedded = global2.embedded = true;
  // The unit keeps plain pointers, so each scope is allocated on its own; growing the vector then
  // moves the owners but not the scopes.
  std::vector<std::unique_ptr<fakeClass>> earlier;
  std::vector<std::unique_ptr<fakeInterface>> earlierInterfaces;
  unit->addGlobalClassDeclaration(&global1);
  for (int i = 0; i < 50; ++i) {
    // Fifty classes share 26 names, so names repeat: numbers 0 and 26 are both "ca". The test
    // therefore tells scopes apart by index, not by name.
    earlier.push_back(std::make_unique<fakeClass>(u"c" + std::u16string(1, char16_t(u'a' + i % 26)),
                                                  eList<eNamespaceName>{}, at(2, 1)));
    unit->addClassDeclaration(earlier.back().get());
    earlierInterfaces.push_back(std::make_unique<fakeInterface>(u"i", eList<eNamespaceName>{}, at(3, 1)));
    unit->addInterfaceDefinition(earlierInterfaces.back().get());
  }
  unit->finish_compile1Source();
  // Recorded for taking over, as the compiled-file list does between files.
  for (auto& c : earlier) c->state = eScope::recyclingState::rs_processedok;
  for (auto& i : earlierInterfaces) i->state = eScope::recyclingState::rs_processedok;

  unit->addGlobalClassDeclaration(&global2);
  fakeClass own(u"own", {}, at(4, 1));
  unit->addClassDeclaration(&own);
  // Taken over out of their order of registration.
  unit->refreshRecycledScope(static_cast<recyclableScope*>(earlier[30].get()));
  unit->refreshRecycledScope(static_cast<recyclableScope*>(earlier[10].get()));
  unit->refreshRecycledScope(static_cast<recyclableScope*>(earlierInterfaces[7].get()));
  // Registration, the first end of file and the taking over may have asked for visibility already.
  // From zero, the counters show only what the second file's walks and its end ask.
  for (auto& c : earlier) c->visibilityAsked = 0;
  for (auto& i : earlierInterfaces) i->visibilityAsked = 0;
  EXPECT_EQ(scopesOf([&](auto y) { unit->_getClassDeclaration_nd(y); }),
            (std::vector<eScope*>{earlier[10].get(), earlier[30].get(), &global2, &own}));
  EXPECT_EQ(scopesOf([&](auto y) { unit->_getInterfaceDefinition_nd(y); }),
            (std::vector<eScope*>{earlierInterfaces[7].get()}));
  // The two classes taken over are marked as processed, so only the second file's own classes are
  // left.
  EXPECT_EQ(scopesOf([&](auto y) { unit->_getClassDeclarationNew_nd(y); }),
            (std::vector<eScope*>{&global2, &own}));
  unit->finish_compile1Source();
  for (std::size_t i = 0; i < earlier.size(); ++i) {
    const bool seen = i == 10 || i == 30;
    EXPECT_EQ(earlier[i]->visibilityAsked > 0, seen) << i;
    // Every earlier class closed once with the first file. Only 10 and 30 were visible again in
    // the second, so they reach 2.
    EXPECT_EQ(earlier[i]->finished, seen ? 2 : 1) << i;
    EXPECT_EQ(earlierInterfaces[i]->visibilityAsked > 0, i == 7) << i;
  }

  // The third file sees none of them until it takes one over again.
  EXPECT_TRUE(scopesOf([&](auto y) { unit->_getClassDeclaration_nd(y); }).empty());
  // Number 30 was hidden again when the second file ended, so it can be taken over once more;
  // number 10 is not and stays out of the walk.
  unit->refreshRecycledScope(static_cast<recyclableScope*>(earlier[30].get()));
  EXPECT_EQ(scopesOf([&](auto y) { unit->_getClassDeclaration_nd(y); }),
            (std::vector<eScope*>{earlier[30].get()}));
  // The dump still lists every registered scope.
  EXPECT_NE(unit->_dump().find(u"class ca hidden"), std::u16string::npos);
}

// The check follows dependencies from the scopes that were taken over and reports each hidden
// class or interface it reaches. Scopes already handled are not entered again, which ends the
// cycle between a and b.
TEST_F(compilationUnitTest, TakenOverScopesReportMissingDependenciesOnceEach) {
  fakeInterface a(u"a", {}, at(1, 1)), b(u"b", {}, at(2, 1)), gone(u"gone", {}, at(3, 1)),
      builtinLike(u"o", {}, at(4, 1));
  fakeClass c(u"c", {}, at(5, 1)), goneClass(u"goneclass", {}, at(6, 1));
  gone.visible = false;
  goneClass.visible = false;
  // A hidden scope with this mark gives no message, so depending on the predefined object is
  // accepted.
  builtinLike.embedded = true;
  builtinLike.visible = false;
  fakeImplementation notAClassOrInterface(u"impl", {}, at(7, 1));
  notAClassOrInterface.visible = false;
  // a -> b -> a (a cycle), b -> gone, a -> goneclass, a -> the predefined object, a -> an implementation
  a.dependencies = {{&b, at(10, 1)},
                    {&goneClass, at(11, 1)},
                    {&builtinLike, at(12, 1)},
                    {&notAClassOrInterface, at(13, 1)}};
  b.dependencies = {{&a, at(20, 1)}, {&gone, at(21, 1)}};
  c.dependencies = {{&gone, at(30, 1)}}; // c is new: not checked
  fakeClass global(u"_global", {}, at(1, 1));
  global.embedded = true;
  unit->addGlobalClassDeclaration(&global);
  for (auto* s : {&a, &b}) {
    s->state = eScope::recyclingState::rs_processedok;
    unit->addInterfaceDefinition(s);
  }
  unit->addClassDeclaration(&c);
  unit->ensureSetOfProcessedScopeDeclarationIsFull();
  // The order shows that the walk goes depth first: from a it enters b and meets 'gone' there, and
  // only then returns to a's next dependency, 'goneclass'.
  EXPECT_EQ(texts(),
            (std::vector<std::u16string>{u"Unknown interface 'gone'", u"Unknown class 'goneclass'"}));
  EXPECT_EQ(messageMgr::recordedMessages()[0].position, at(21, 1));
  // The handled set is emptied at the end: a second check reports again.
  unit->ensureSetOfProcessedScopeDeclarationIsFull();
  EXPECT_EQ(texts().size(), 4u);
}

TEST_F(compilationUnitTest, VisibleScopesFromAFileWithErrorsAreNoticed) {
  fakeClass c(u"c", {}, at(1, 1));
  unit->addClassDeclaration(&c);
  EXPECT_FALSE(unit->visibleErroneousScopesArePresent());
  c.state = eScope::recyclingState::rs_processedmaybewitherrors;
  EXPECT_TRUE(unit->visibleErroneousScopesArePresent());
  // The state still says that there may be errors, but a hidden scope no longer counts.
  c.visible = false;
  EXPECT_FALSE(unit->visibleErroneousScopesArePresent());
}

// --- Scope look-up by written name ---------------------------------------------------------------------

TEST_F(compilationUnitTest, WrittenPathIsReadInTheContexts) {
  const auto alphaBeta = pathOf({u"alpha", u"beta"});
  const auto root = pathOf({u"\\"});
  fakeClass x(u"x", alphaBeta, at(1, 1));
  unit->addClassDeclaration(&x);
  struct row {
    namespacePath written;
    std::vector<namespacePath> contexts;
    bool found;
  };
  // "beta" works in alpha\beta as its tail and in alpha as a continuation. In alpha\gamma it
  // fails: the parent of a context is not tried, although alpha followed by beta would fit.
  const row rows[] = {{pathOf({u"beta"}), {alphaBeta, root}, true},
                      {pathOf({u"alpha"}), {alphaBeta, root}, false},
                      {alphaBeta, {}, true},
                      {alphaBeta, {pathOf({u"gamma"})}, true},
                      {pathOf({u"beta"}), {pathOf({u"alpha"})}, true},
                      {{}, {alphaBeta}, true},
                      {{}, {}, false},
                      {pathOf({u"alpha", u"beta", u"x"}), {root}, false},
                      {pathOf({u"alpha"}), {pathOf({u"alpha", u"beta"})}, false},
                      {pathOf({u"beta"}), {pathOf({u"alpha", u"gamma"})}, false}};
  int line = 100;
  for (const row& r : rows) {
    const auto* reference = referenceTo(u"x", r.written, ++line);
    EXPECT_EQ(unit->_lookUpClass_silent(reference, r.contexts, alphaBeta) == &x, r.found) << line;
    EXPECT_EQ(unit->existsClassOrInterface(reference, r.contexts), r.found) << line;
  }
  // Half of the rows find nothing, so this also shows that neither of the two calls reports a
  // failed look-up.
  EXPECT_TRUE(messageMgr::recordedMessages().empty());
}

TEST_F(compilationUnitTest, SeveralCandidatesAreResolvedByTheCurrentNamespaceOrReportedAsAmbiguous) {
  const auto alpha = pathOf({u"alpha"}), gamma = pathOf({u"gamma"}), root = pathOf({u"\\"});
  fakeClass inAlpha(u"x", alpha, at(1, 1)), inGamma(u"x", gamma, at(2, 1));
  // Registered before inAlpha although its position is later; the ambiguous look-up below depends
  // on this order.
  unit->addClassDeclaration(&inGamma);
  unit->addClassDeclaration(&inAlpha);
  // Gamma is not among the contexts, so inAlpha is the only candidate and there is nothing to
  // resolve.
  EXPECT_EQ(unit->_lookUpClass(referenceTo(u"x", {}, 5), {alpha, root}, alpha), &inAlpha);
  EXPECT_TRUE(messageMgr::recordedMessages().empty());
  // Both candidates can be read now. One lies in the current namespace, but the other is in gamma,
  // which is neither current nor root, so this is reported and the first one registered is
  // returned.
  EXPECT_EQ(unit->_lookUpClass(referenceTo(u"x", {}, 6), {alpha, gamma}, alpha), &inGamma);
  const auto recorded = messageMgr::recordedMessages();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].code, 217u);
  EXPECT_EQ(recorded[0].text, u"Ambiguous name usage 'x'");
  EXPECT_EQ(recorded[0].position, at(6, 1));
  EXPECT_EQ(recorded[0].seeAlso, (std::vector<cursor>{at(2, 1), at(1, 1)}));
  // A scope of the root namespace and one of the current namespace, both readable: the contexts
  // are the current and the root namespace only, so the current one is taken silently.
  fakeClass inRoot(u"y", root, at(3, 1)), yInAlpha(u"y", alpha, at(4, 1));
  unit->addClassDeclaration(&inRoot);
  unit->addClassDeclaration(&yInAlpha);
  EXPECT_EQ(unit->_lookUpClass(referenceTo(u"y", {}, 7), {alpha, root}, alpha), &yInAlpha);
  // The same two candidates, but the current namespace gamma holds neither, so nothing decides
  // between them: a second ambiguity is reported and inRoot, registered first, is returned.
  EXPECT_EQ(unit->_lookUpClass(referenceTo(u"y", {}, 8), {alpha, root}, gamma), &inRoot);
  EXPECT_EQ(messageMgr::recordedMessages().size(), 2u);
}

TEST_F(compilationUnitTest, ClassAndInterfaceOfOneNameAndHiddenScopes) {
  fakeClass c(u"x", {}, at(1, 1));
  fakeInterface i(u"x", {}, at(2, 1));
  fakeClass hidden(u"h", {}, at(3, 1));
  hidden.visible = false;
  fakeClass global(u"_global", {}, at(1, 1));
  // Adding an interface needs the global class, so this has to come before the next registration.
  unit->addGlobalClassDeclaration(&global);
  unit->addInterfaceDefinition(&i);
  unit->addClassDeclaration(&c);
  unit->addClassDeclaration(&hidden);
  // The class wins without a message, although the interface was registered first.
  EXPECT_EQ(unit->_lookUpClassOrInterface(referenceTo(u"x"), {}, {}), &c);
  EXPECT_TRUE(messageMgr::recordedMessages().empty());
  EXPECT_EQ(unit->_lookUpInterface(referenceTo(u"x"), {}, {}), &i);
  // The look-up of any scope does not prefer a kind, so class and interface compete and the call
  // reports an ambiguity.
  EXPECT_EQ(unit->_lookUpScope(referenceTo(u"x", {}, 7), {}, {}), &i); // registered first
  EXPECT_EQ(texts(), (std::vector<std::u16string>{u"Ambiguous name usage 'x'"}));
  // A hidden class is reported as unknown, just like a name that was never registered.
  EXPECT_EQ(unit->_lookUpClass(referenceTo(u"h", {}, 8), {}, {}), nullptr);
  // The message repeats the path as written, joined with backslashes, and the kind asked for: 'h'
  // is a class, yet this says "interface".
  EXPECT_EQ(unit->_lookUpInterface(referenceTo(u"h", pathOf({u"a", u"b"}), 9), {}, {}), nullptr);
  EXPECT_EQ(unit->_lookUpScope(referenceTo(u"none", {}, 10), {}, {}), nullptr);
  EXPECT_EQ(texts(),
            (std::vector<std::u16string>{u"Ambiguous name usage 'x'", u"Unknown class 'h'",
                                         u"Unknown interface 'a\\b\\h'", u"Unknown class/interface 'none'"}));
  EXPECT_EQ(unit->_lookUpClass_silent(referenceTo(u"h"), {}, {}), nullptr);
  EXPECT_EQ(texts().size(), 4u);
}

// Registers 100000 classes named x, each in its own namespace, and one y. With no contexts given,
// only a complete path can match, so both look-ups have exactly one candidate and report nothing.
TEST_F(compilationUnitTest, ManyScopesOfOneNameAreSearchedOnlyUnderThatName) {
  std::vector<std::unique_ptr<fakeClass>> classes;
  for (int i = 0; i < 100000; ++i) {
    classes.push_back(std::make_unique<fakeClass>(u"x",
                                                  pathOf({u"n" + std::u16string(1, char16_t(u'a' + i % 26)) +
                                                          std::u16string(1, char16_t(u'a' + i / 26 % 26)) +
                                                          std::u16string(1, char16_t(u'a' + i / 676))}),
                                                  at(1, 1)));
    unit->addClassDeclaration(classes.back().get());
  }
  fakeClass y(u"y", {}, at(2, 1));
  unit->addClassDeclaration(&y);
  EXPECT_EQ(unit->_lookUpClass(referenceTo(u"y"), {}, {}), &y);
  EXPECT_EQ(unit->_lookUpClass(referenceTo(u"x", pathOf({u"nbaa"})), {}, {}), classes[1].get());
  EXPECT_TRUE(messageMgr::recordedMessages().empty());
}

} // namespace
} // namespace cvx::compiler::eTree::testing
