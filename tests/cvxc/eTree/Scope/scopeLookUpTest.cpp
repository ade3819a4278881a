// Scope objects and name look-up with real scope classes: creation state and texts, reserved
// names, the order of the places searched, ambiguity, the diagnostics of names that are not found,
// qualified names, and relations that a supports cycle must not turn into endless walks.
#include "scopeFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace cvx::compiler::eTree::testing {
namespace {

using R = eScope::returnKind;
using O = eScope::isObjectKind;

// Checks a scope just after creation, then what changes once an implementation is tied to its
// class declaration. The root path "\" must give the same results as no path at all: one namespace
// in the context and a text without a prefix.
TEST_F(scopeTest, NewScopesHaveTheirNamespaceContextStateAndTexts) {
  auto* shape = interface(u"shape");
  auto* list = classDecl(u"list", nullptr, path({u"a", u"b"}));
  auto* rooted = classDecl(u"circle", nullptr, path({u"\\"}));
  EXPECT_EQ(shape->support()._getNamespaceContext().size(), 1u);
  EXPECT_EQ(rooted->support()._getNamespaceContext().size(), 1u);
  // The size is asserted, not just expected, because the first element is read next. The path a\b
  // gives two entries, with the root first.
  ASSERT_EQ(list->support()._getNamespaceContext().size(), 2u);
  EXPECT_TRUE(isRootNamespacePath(list->support()._getNamespaceContext()[0]));
  EXPECT_TRUE(shape->isVisible());
  EXPECT_FALSE(shape->isMonitor());
  EXPECT_EQ(shape->getRecyclingState(), eScope::recyclingState::rs_noprocessed);
  struct row {
    eScopeSite* site;
    eScope* scope;
    std::u16string kind, message, external;
  };
  auto* impl = implementation(u"circle");
  // Each object fills both pointer columns, since the kind and the external name are asked for
  // through eScopeSite and the message text through eScope. The implementation has no declaration
  // yet, so its external name is the bare "circle".
  const row rows[] = {{shape, shape, u"interface", u"shape", u"interface$shape"},
                      {list, list, u"class", u"a\\b\\list", u"class$a\\b\\list"},
                      {rooted, rooted, u"class", u"circle", u"class$circle"},
                      {impl, impl, u"implementation", u"circle", u"circle"}};
  for (const row& r : rows) {
    EXPECT_EQ(r.site->kindString(), r.kind);
    EXPECT_EQ(r.scope->_message(), r.message);
    EXPECT_EQ(r.site->_gen_getExternalName(), r.external);
  }
  // From here on the implementation takes the external name of its class, "class$circle" in place
  // of "circle".
  impl->setClassDeclaration(rooted);
  EXPECT_EQ(impl->_gen_getExternalName(), u"class$circle");
  EXPECT_EQ(rooted->mainVTableName(), u"class$circle$vtable$");
  EXPECT_EQ(rooted->initObjectName(), u"circle?_initObject@@@QAGXQAV1@H@Z");
  EXPECT_EQ(rooted->internalFinalizerName(), u"circle?_InternalFinalizer@@@QAGXQAV1@@Z");
  // The declaration can be set only once: even the same one again raises, so a test must create a
  // new implementation to try another class.
  EXPECT_EQ(caughtCoreError([&] { impl->setClassDeclaration(rooted); }).first,
            runtime::ErrorCode::determFactAsserted);
  // The implementation depends on its declaration, once.
  int dependencies = 0;
  impl->getDependencyFromScope_nd([&](eScope* s, const cursor&) {
    EXPECT_EQ(s, rooted);
    ++dependencies;
    // Returning true lets the walk go on, so a second dependency would be counted too.
    return true;
  });
  EXPECT_EQ(dependencies, 1);
  EXPECT_TRUE(classDecl(u"_global")->support().isGlobal());
  EXPECT_FALSE(rooted->support().isGlobal());
}

// A scope's dependencies are the scopes it names, each once at its first mention and in that order,
// however the mentions repeat or alternate; a scope never depends on itself. The long case names
// more scopes than the list searches in place, each again after the others, so that the set that
// takes over must know every scope recorded before it was made.
TEST_F(scopeTest, DependenciesAreRecordedOnceEachInOrderOfFirstMention) {
  auto* user = classDecl(u"user"); // stands for the scope itself in the mentions
  auto* a = classDecl(u"a");
  auto* b = classDecl(u"b");
  auto* c = classDecl(u"c");
  std::vector<eScope*> many;
  // The names run from m00 to m79, written digit by digit; k = 37 gives "m37".
  for (int k = 0; k < 80; ++k)
    many.push_back(classDecl(u"m" + std::u16string(1, char16_t(u'0' + k / 10)) +
                             std::u16string(1, char16_t(u'0' + k % 10))));
  std::vector<eScope*> manyMentions;
  for (std::size_t k = 0; k < many.size(); ++k) {
    manyMentions.push_back(many[k]);
    manyMentions.push_back(many[k / 2]);
    manyMentions.push_back(user);
  }
  // The scopes are named once more, last to first, when the list is already full. A set that
  // missed scopes recorded before it was made would add them a second time here.
  manyMentions.insert(manyMentions.end(), many.rbegin(), many.rend());
  struct dependencyCase {
    std::u16string_view owner;
    std::vector<eScope*> mentions;
    std::vector<eScope*> recorded;
  };
  const std::vector<dependencyCase> cases{{u"few", {a, a, b, a, user, c, b, b, a, c}, {a, b, c}},
                                          {u"many", manyMentions, many}};
  for (const dependencyCase& test : cases) {
    auto* scope = classDecl(test.owner);
    std::vector<cursor> firstMention;
    for (std::size_t k = 0; k < test.mentions.size(); ++k) {
      const cursor here = at(10 + static_cast<std::uint32_t>(k), 1);
      // The search covers only the mentions before k; when it runs to its end, this is the first
      // mention, and its position is the one the scope must keep. Later positions of the same
      // scope are dropped.
      if (test.mentions[k] != user &&
          std::find(test.mentions.begin(), test.mentions.begin() + static_cast<std::ptrdiff_t>(k),
                    test.mentions[k]) == test.mentions.begin() + static_cast<std::ptrdiff_t>(k))
        firstMention.push_back(here);
      // The placeholder is replaced by the scope under test, which does not exist yet when the
      // table is built.
      scope->support().addDependencyFromScope(test.mentions[k] == user ? scope : test.mentions[k], here);
    }
    std::vector<eScope*> recorded;
    std::vector<cursor> where;
    scope->support().getDependencyFromScope_nd([&](eScope* s, const cursor& position) {
      recorded.push_back(s);
      where.push_back(position);
      return true;
    });
    EXPECT_EQ(recorded, test.recorded);
    EXPECT_EQ(where, firstMention);
  }
}

TEST_F(scopeTest, WithoutDeclarationAnImplementationRaisesWhereItNeedsOne) {
  // Asking whether the implementation provides objects works without a declaration and answers
  // false; only asking for the declaration itself raises.
  auto* impl = implementation(u"circle");
  EXPECT_FALSE(impl->is_objectProvider());
  try {
    impl->_getClassDeclaration();
    // Reached only if nothing was thrown. The exception is caught by hand because its text, with
    // the name of the implementation, is checked as well.
    FAIL();
  } catch (const scopeInternalError& e) {
    EXPECT_EQ(e.description(), u"Class Declaration not asserted: circle");
  }
}

TEST_F(scopeTest, ReservedNamesAreRefused) {
  auto* c = classDecl(u"c");
  struct row {
    std::u16string_view name;
    std::uint32_t arity;
    std::optional<message::messageCode> code;
  };
  // A name is reserved for one arity only, so the rows pair a refused arity with a free one:
  // convert/2 gives c274 and convert/3 is accepted.
  const row rows[] = {{u"finalize", 0, 290}, {u"finalize", 1, std::nullopt},
                      {u"new", 0, 274},      {u"new", 1, std::nullopt},
                      {u"convert", 2, 274},  {u"convert", 3, std::nullopt},
                      {u"digitsof", 1, 274}, {u"hasdomain", 1, std::nullopt},
                      {u"hasdomain", 2, 274}};
  for (const row& r : rows) {
    const auto* d = predicate(c, r.name, r.arity);
    // The look-up is silent, so the diagnostics read below come from the declaration alone. It
    // stays in the scope, so a hit can only be the member just entered.
    const auto found =
        c->support()._lookUp_inScopeOnly(use(r.name, r.arity, eScope::lookUpKind::nodomainAny(), false));
    const auto d2 = diagnostics();
    if (r.code) {
      ASSERT_EQ(d2.size(), 1u) << std::string(r.name.begin(), r.name.end()) << r.arity;
      EXPECT_EQ(d2[0].code, *r.code);
      // A refused member is reported and also kept out of the scope.
      EXPECT_TRUE(found.empty());
    } else {
      EXPECT_TRUE(d2.empty());
      EXPECT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0], d);
    }
  }
  EXPECT_EQ(diagnostics().size(), 0u);
  // The earlier refusal left nothing behind, so declaring finalize/0 again gives the same single
  // message, with no "See also".
  predicate(c, u"finalize", 0);
  EXPECT_EQ(diagnostics(),
            (std::vector<diagnostic>{{290, u"The predicate 'finalize' cannot be declared explicitly", {}}}));
}

TEST_F(scopeTest, OwnMembersHideOpenedScopesAndTwoOpenedScopesAreAmbiguous) {
  auto* a = classDecl(u"a");
  auto* b = classDecl(u"b");
  auto* user = classDecl(u"user");
  // Both classes declare p with the same arity, so the arity cannot decide between them.
  const auto* pa = predicate(a, u"p", 1);
  const auto* pb = predicate(b, u"p", 1);
  predicate(a, u"o", 0, false, eMemberKind::objectmember);
  user->support().addOpenedScope(ref(a));
  user->support().addOpenedScope(ref(b));
  // Two opened scopes: both, in the order opened, with c217 and one "See also" at the first.
  EXPECT_EQ(declarations(user->support()._lookUpDS(typeSubstitution::null(), use(u"p", 1))),
            (std::vector<const eMemberDeclaration*>{pa, pb}));
  // The result still holds both declarations; the ambiguity is only reported, and the "See also"
  // names the first of the two, not each.
  EXPECT_EQ(diagnostics(), (std::vector<diagnostic>{{217, u"Ambiguous name usage 'p'", {cursorOf(pa)}}}));
  // A silent request reports nothing.
  EXPECT_EQ(user->support()._lookUp(use(u"p", 1, eScope::lookUpKind::nodomainAny(), false)).size(), 2u);
  EXPECT_TRUE(diagnostics().empty());
  // An own member hides them.
  const auto* own = predicate(user, u"p", 1);
  // The search stops at the user's own p/1, so the two opened ones are neither returned nor
  // reported as ambiguous, though both scopes are still open.
  EXPECT_EQ(declarations(user->support()._lookUpDS(typeSubstitution::null(), use(u"p", 1))),
            (std::vector<const eMemberDeclaration*>{own}));
  EXPECT_TRUE(diagnostics().empty());
  // Two arities of one scope's name, looked up without an arity, are no ambiguity.
  predicate(user, u"p", 2);
  // Without an arity the look-up returns p/1 and p/2 of the user itself. The two in the opened
  // scopes stay hidden, or the size would be 4.
  EXPECT_EQ(user->support()._lookUp(use(u"p", noArity)).size(), 2u);
  EXPECT_TRUE(diagnostics().empty());
  // Object members of opened scopes stay invisible.
  EXPECT_TRUE(user->support()._lookUp(use(u"o", 0)).empty());
  // The message gives no hint that o/0 exists in an opened scope, and there is no "See also".
  EXPECT_EQ(diagnostics(), (std::vector<diagnostic>{{229, u"Undeclared identifier 'o/0'", {}}}));
}

TEST_F(scopeTest, BuiltInNamesAndInterfaceDomainsAreTheLastPlaces) {
  auto* global = classDecl(u"_global");
  auto* builtin = classDecl(u"_builtIn");
  // The user opens neither of these scopes; they are registered with the compilation unit, and
  // look-up turns to them after the places nearer to the user.
  unit().addGlobalClassDeclaration(global);
  unit().addBuiltinClassDeclaration(builtin);
  auto* opened = classDecl(u"opened");
  auto* user = classDecl(u"user", nullptr, path({u"a", u"b"}));
  user->support().addOpenedScope(ref(opened));
  const auto* builtinP = predicate(builtin, u"p", 0);
  // At this point only the built-in class has p/0. Once the opened class declares it too, the same
  // request finds the opened one, and the built-in p/0 adds no ambiguity.
  EXPECT_EQ(user->support()._lookUp(use(u"p", 0))[0], builtinP);
  const auto* openedP = predicate(opened, u"p", 0);
  EXPECT_EQ(user->support()._lookUp(use(u"p", 0))[0], openedP); // the opened scope comes first
  // A domain i from a scope in a\b: "a\b\i" of the global class declaration.
  const auto* ns = domain(global, u"a\\b\\i");
  const auto* plain = domain(global, u"i");
  // Both i and a\b\i are in the global class. The user stands in a\b, so the name with its
  // namespace in front wins; the opened class has no namespace and gets the plain i.
  EXPECT_EQ(user->support()._lookUp(use(u"i", noArity, eScope::lookUpKind::domain()))[0], ns);
  EXPECT_EQ(opened->support()._lookUp(use(u"i", noArity, eScope::lookUpKind::domain()))[0], plain);
  EXPECT_TRUE(diagnostics().empty());
  EXPECT_TRUE(user->support()._lookUp(use(u"j", noArity, eScope::lookUpKind::domain())).empty());
  EXPECT_EQ(diagnostics(), (std::vector<diagnostic>{{205, u"Unknown domain/interface 'j'", {}}}));
}

// Each row asks one class for a name it cannot deliver and gives the message expected. The result
// is empty in each case, even where a member of that name exists but does not fit the use.
TEST_F(scopeTest, NotFoundNamesGetTheMostPreciseDiagnostic) {
  auto* c = classDecl(u"c");
  const auto* p2 = predicate(c, u"p", 2);
  const auto* p3 = predicate(c, u"p", 3);
  // The third p makes the hint overflow: two candidates are named with their positions and "..."
  // stands for the rest. With two candidates, as for r, both are named and no dots follow.
  const auto* p4 = predicate(c, u"p", 4);
  const auto* f1 = predicate(c, u"f", 1, true);
  const auto* q1 = predicate(c, u"q", 1);
  const auto* o1 = predicate(c, u"o", 1, false, eMemberKind::objectmember);
  const auto* only = predicate(c, u"only", 2);
  const auto* r2 = predicate(c, u"r", 2);
  const auto* r3 = predicate(c, u"r", 3);
  constant(c, u"k");
  struct row {
    eScope::lookUpIdent ident;
    std::vector<diagnostic> expected;
  };
  const cursor at500 = at(500, 1);
  (void)at500;
  // The text depends on the request: an arity is shown as "/1", a missing one is left out, and a
  // request for a value adds "->". A fact variable is named without its arity, so fv with arity 0
  // appears as 'fv'. Where only the way of use is wrong, as for f, q and o, the code changes to
  // 503, 502 or 530 and the member is pointed at.
  const row rows[] = {
      {use(u"only", 1),
       {{229, u"Undeclared identifier 'only/1', the identifier is known as 'c::only/2'", {cursorOf(only)}}}},
      {use(u"p", 1),
       {{229,
         u"Undeclared identifier 'p/1', the identifier is known as 'c::p/2', 'c::p/3', ...",
         {cursorOf(p2), cursorOf(p3)}}}},
      {use(u"r", 1),
       {{229,
         u"Undeclared identifier 'r/1', the identifier is known as 'c::r/2', 'c::r/3'",
         {cursorOf(r2), cursorOf(r3)}}}},
      {use(u"none", 1), {{229, u"Undeclared identifier 'none/1'", {}}}},
      {use(u"none", noArity), {{229, u"Undeclared identifier 'none'", {}}}},
      {use(u"none", 2, call(R::returnsvalue)), {{229, u"Undeclared identifier 'none/2->'", {}}}},
      {use(u"f", 1, call(R::returnsvoid)),
       {{503, u"Expression is used where a formula is expected", {cursorOf(f1)}}}},
      {use(u"q", 1, call(R::returnsvalue)),
       {{502, u"The expression does not produce a value", {cursorOf(q1)}}}},
      {use(u"o", 1, call(R::nomatterreturnkind, O::classkind)),
       {{530, u"The object member 'o/1' is used in the class predicate", {cursorOf(o1)}}}},
      {use(u"k2", noArity, eScope::lookUpKind::constant()), {{283, u"Undeclared constant 'k2'", {}}}},
      {use(u"fa", 2, eScope::lookUpKind::factdbfunctor(eScope::factDBFunctorKind::usualfact)),
       {{283, u"Undeclared fact 'fa/2'", {}}}},
      {use(u"fv", 0, eScope::lookUpKind::factdbfunctor(eScope::factDBFunctorKind::factvaronly)),
       {{283, u"Undeclared fact variable 'fv'", {}}}},
      {use(u"none", 1, eScope::lookUpKind::nodomainAny(), false), {}},
  };
  (void)p4;
  for (const row& r : rows) {
    EXPECT_TRUE(c->support()._lookUp(r.ident).empty());
    EXPECT_EQ(diagnostics(), r.expected) << std::string(r.ident.name, r.ident.name + 2);
  }
  // The counterpart to the k2 row: the same kind of request does find a constant that exists.
  EXPECT_EQ(c->support()._lookUp(use(u"k", noArity, eScope::lookUpKind::constant())).size(), 1u);
}

TEST_F(scopeTest, QualifiedNamesAreReportedWithTheirQualifier) {
  // The namespace makes the whole qualifier visible in the messages: ns\q in front of "::".
  auto* q = classDecl(u"q", nullptr, path({u"ns"}));
  const auto* p2 = predicate(q, u"p", 2);
  EXPECT_TRUE(q->support()._lookUp_qualified(use(u"x", 1)).empty());
  // An unqualified request would name just 'x/1'; here the missing name itself carries the
  // qualifier, and so does the known p/2 in the next message.
  EXPECT_EQ(diagnostics(), (std::vector<diagnostic>{{229, u"Undeclared identifier 'ns\\q::x/1'", {}}}));
  EXPECT_TRUE(q->support()._lookUp_qualified(use(u"p", 1)).empty());
  EXPECT_EQ(diagnostics(), (std::vector<diagnostic>{{229,
                                                     u"Undeclared identifier 'ns\\q::p/1', the identifier is "
                                                     u"known as 'ns\\q::p/2'",
                                                     {cursorOf(p2)}}}));
  // Domains are the exception: the message names 't' without the qualifier.
  EXPECT_TRUE(q->support()._lookUp_qualified(use(u"t", noArity, eScope::lookUpKind::domain())).empty());
  EXPECT_EQ(diagnostics(), (std::vector<diagnostic>{{205, u"Unknown domain/interface 't'", {}}}));
  EXPECT_EQ(q->support()._lookUp_qualified(use(u"p", 2))[0], p2);
}

TEST_F(scopeTest, InterfaceMembersAreFoundThroughSupportsAndTheConstructionInterface) {
  auto* base = interface(u"base");
  auto* shape = interface(u"shape");
  shape->support().addSupportedInterface(ref(base));
  const auto* area = predicate(base, u"area", 0, true, eMemberKind::objectmember);
  auto* circle = classDecl(u"circle", shape);
  auto* impl = implementation(u"circle");
  impl->setClassDeclaration(circle);
  // The path is four steps long: from the implementation to its class declaration, to the
  // construction interface shape, and to base, which shape supports. The member is declared only
  // in that last place.
  EXPECT_EQ(impl->support()._lookUp(use(u"area", 0))[0], area);
  EXPECT_TRUE(circle->isSupportedInterface(base));
  // The construction interface itself counts as supported, not just the interfaces behind it.
  EXPECT_TRUE(circle->isSupportedInterface(shape));
  EXPECT_FALSE(circle->isSupportedInterface(interface(u"other")));
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(scopeTest, AClassNamedAsItsInterfaceHasTheInterfacesMembersAsItsOwn) {
  // Looks only at the scope's own members, so an interface member can appear here only if the
  // class treats it as its own. The request is silent because two of the three cases are meant to
  // find nothing.
  const auto ownMembers = [](eScope* scope) {
    return declarations(scope->_scopeSupport()->_lookUpDS_inScopeOnly(
        typeSubstitution::null(), use(u"push", 1, eScope::lookUpKind::nodomainAny(), false)));
  };
  auto* stackInterface = interface(u"stack");
  const auto* push = predicate(stackInterface, u"push", 1, false, eMemberKind::objectmember);
  auto* queue = interface(u"queue");
  // The other interfaces declare the same push/1, so an empty result below is due to the name or
  // namespace and not to a missing member.
  predicate(queue, u"push", 1, false, eMemberKind::objectmember);
  auto* elsewhere = interface(u"stack", path({u"a"}));
  predicate(elsewhere, u"push", 1, false, eMemberKind::objectmember);
  // Name and namespace must both match: stack on stack takes over push, deque on queue differs in
  // name, and stack on a\stack differs in namespace.
  EXPECT_EQ(ownMembers(classDecl(u"stack", stackInterface)), (std::vector<const eMemberDeclaration*>{push}));
  EXPECT_TRUE(ownMembers(classDecl(u"deque", queue)).empty());
  EXPECT_TRUE(ownMembers(classDecl(u"stack", elsewhere)).empty()); // same name, other namespace
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(scopeTest, AnImplementationsOwnMembersStartWithItsDeclarations) {
  auto* circle = classDecl(u"circle");
  const auto* declared = predicate(circle, u"draw", 0);
  auto* impl = implementation(u"circle");
  const auto* own = predicate(impl, u"draw", 0);
  // Called twice, before and after the declaration is set, so the same request shows what the link
  // adds.
  const auto ownMembers = [&] {
    return declarations(impl->_scopeSupport()->_lookUpDS_inScopeOnly(
        typeSubstitution::null(), use(u"draw", 0, eScope::lookUpKind::nodomainAny(), false)));
  };
  EXPECT_EQ(ownMembers(), (std::vector<const eMemberDeclaration*>{own}));
  impl->setClassDeclaration(circle);
  // Both draw/0 count as own members, the declared one first. The link comes after the
  // implementation's own predicate was entered, yet that one still stands second.
  EXPECT_EQ(ownMembers(), (std::vector<const eMemberDeclaration*>{declared, own}));
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(scopeTest, SupportsCyclesEndEveryWalk) {
  // A supports B and C, B supports D; D supports A (a cycle phase 4 would break).
  auto* a = interface(u"a");
  auto* b = interface(u"b");
  auto* c = interface(u"c");
  auto* d = interface(u"d");
  a->support().addSupportedInterface(ref(b));
  a->support().addSupportedInterface(ref(c));
  b->support().addSupportedInterface(ref(d));
  std::vector<eScope*> order;
  a->support()._getSuperType_nd({}, [&](const eTypeExpression* t) {
    order.push_back(as<eTypeExpression::objecttype>(t).scope);
    return true;
  });
  // The walk starts with the scope itself and goes into depth first: D, behind B, comes before C,
  // though A names C directly.
  EXPECT_EQ(order, (std::vector<eScope*>{a, b, d, c}));
  d->support().addSupportedInterface(ref(a));
  // The callbacks append to one shared list, so it must be emptied before each new walk.
  order.clear();
  a->support()._getSuperType_nd({}, [&](const eTypeExpression* t) {
    order.push_back(as<eTypeExpression::objecttype>(t).scope);
    return true;
  });
  // When D leads back to A, A is passed to the callback a second time but not entered again;
  // otherwise B would follow it and the walk would not end.
  EXPECT_EQ(order, (std::vector<eScope*>{a, b, d, a, c}));
  // A negative answer has to look at the whole cycle before it can be given, so this also checks
  // that the search ends.
  EXPECT_FALSE(a->support().isSupportedInterface(interface(u"other")));
  // C is reached only by way of the cycle, from D to A and on to C.
  EXPECT_TRUE(d->support().isSupportedInterface(c));
  // A name that no interface of the cycle declares is looked up to the end.
  EXPECT_TRUE(a->support()._lookUp(use(u"x", 0, eScope::lookUpKind::nodomainAny(), false)).empty());
  a->support().breakRecursion_supportedInterface(b);
  order.clear();
  a->support()._getSuperType_nd({}, [&](const eTypeExpression* t) {
    order.push_back(as<eTypeExpression::objecttype>(t).scope);
    return true;
  });
  // Removing B from A's list takes D away too, since A reached D only through B.
  EXPECT_EQ(order, (std::vector<eScope*>{a, c}));
}

TEST_F(scopeTest, LongSupportsChainsAreWalkedWithoutTheMachineStack) {
  std::vector<eInterfaceDefinitionScope*> chain;
  for (int i = 0; i < 20000; ++i) {
    // The three characters are the digits of i in base 26, lowest first, and the last one may pass
    // beyond 'z'. For 19999 they are 5, 15 and 29, which gives "ifp~", so the names stay distinct.
    chain.push_back(interface(u"i" + std::u16string(1, char16_t(u'a' + i % 26)) +
                              std::u16string(1, char16_t(u'a' + i / 26 % 26)) +
                              std::u16string(1, char16_t(u'a' + i / 676))));
    // Each interface is linked from the one before it; the first has no predecessor.
    if (i) chain[i - 1]->support().addSupportedInterface(ref(chain[i]));
  }
  chain.back()->support().addSupportedInterface(ref(chain.front())); // and a cycle back
  std::size_t count = 0;
  chain.front()->support()._getSuperType_nd({}, [&](const eTypeExpression*) { return ++count, true; });
  // One more than the chain is long: the last interface leads back to the first, which is passed
  // to the callback again and not entered, so 20001 calls are made.
  EXPECT_EQ(count, chain.size() + 1);
  EXPECT_FALSE(chain.front()->support().isSupportedInterface(interface(u"other")));
  // Look-up walks the whole chain (past the depth kept on the stack alone) and stops at the cycle;
  // a shortcut from the 40th to the 60th interface walks the rest of the chain a second time.
  chain[40]->support().addSupportedInterface(ref(chain[60]));
  // Declared in the last interface, so the look-up from the first must pass the other 19999 to
  // find it.
  const eMemberDeclaration* deep = predicate(chain.back(), u"deep", 0);
  const auto found =
      chain.front()->support()._lookUp(use(u"deep", 0, eScope::lookUpKind::nodomainAny(), false));
  // Only the first hit is checked, and the number of hits is left open, because two paths now lead
  // to the last interface.
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0], deep);
  // The start lies before the shortcut, so this miss has to follow both branches from the 40th
  // interface and then the cycle back through the front.
  EXPECT_TRUE(
      chain[30]->support()._lookUp(use(u"nowhere", 0, eScope::lookUpKind::nodomainAny(), false)).empty());
  EXPECT_TRUE(diagnostics().empty());
}

} // namespace
} // namespace cvx::compiler::eTree::testing
