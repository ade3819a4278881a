// The name table over a small member description: delayed members and the two phase-4 passes
// that enter them (c200, conflicts, the fact variable under two arities, the final check), the
// enumeration orders of the three groups, and the refusal of a non-domain by addDomain.
#include "cvxc/eTree/Scope/nameTable/namesTable.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::compiler::eTree {
namespace {

// The kinds the table has to tell apart. In this model only a predicate is overloadable, and a
// predicate or fact variable without a known predicate type is the sort of member that gets
// delayed.
enum class fakeKind { predicate, factvariable, domain, constant, functor };

// The tests fill this aggregate by position, in the order kind, name, arity, arrowType, ellipsis,
// resolvedArity, resolvesToArrow, conflicts, delayed, id. A field added or moved in the middle
// would silently shift the values of the rows below, so new fields belong at the end.
struct fakeMember {
  fakeKind kind;
  symbol name;
  arityOptional arity;
  // False on a predicate or fact variable makes addMember delay it. Domains, constants and
  // functors with false are entered at once.
  bool arrowType = true; // declared as a predicate type
  bool ellipsis = false;
  arityOptional resolvedArity = noArity; // the arity of the predicate type its domain name denotes
  // When false, resolving the type fails to give a predicate type, which leads to message c200 for
  // a delayed predicate.
  bool resolvesToArrow = true;
  bool conflicts = false; // the conflict checker refuses it
  bool delayed = false;
  int id = 0;
};

struct fakeScope {
  symbol name;
};

// The policy through which the table learns about a member: it asks these functions and does not
// look into the declaration itself. That lets a plain struct stand for a real declaration, with
// each answer set by the test.
struct fakeMembers {
  using decl = fakeMember*;
  using scope = fakeScope*;
  static symbol nameOf(decl d) { return d->name; }
  static arityOptional arityOf(decl d) { return d->arity; }
  static bool isPredicate(decl d) { return d->kind == fakeKind::predicate; }
  static bool isOverloadable(decl d) { return d->kind == fakeKind::predicate; }
  static bool isFunctor(decl d) { return d->kind == fakeKind::functor; }
  static bool isFactVariable(decl d) { return d->kind == fakeKind::factvariable; }
  static bool isDomain(decl d) { return d->kind == fakeKind::domain; }
  static bool hasArrowType(decl d) { return d->arrowType; }
  // The ellipsis counts only once the arrow type is known, so a member still waiting for its type
  // is not taken for an ellipsis predicate.
  static bool isEllipsisPredicate(decl d) { return d->arrowType && d->ellipsis; }
  // Nothing here clears the flag again, so it tells that a member was once delayed, not that it
  // still is.
  static void setDelayed(decl d) { d->delayed = true; }
  static bool resolvedTypeIsArrow(decl d) { return d->resolvesToArrow; }
  // The start position carries the id, which lets a test see which member a message is about: id 5
  // is reported at 105.
  static basicTypes::cursor typeCursor(decl d) { return basicTypes::cursor{nullptr, 100u + d->id, 0}; }
  // Changes the member in place. With a resolved arity of 2, a member declared with arity 0
  // becomes one of arity 2. If the name denotes no predicate type, the old arity stays, and that
  // is the one the member is entered under.
  static arityOptional updateTypeAndArity(decl d) {
    d->arrowType = d->resolvesToArrow;
    if (d->resolvesToArrow) d->arity = d->resolvedArity;
    return d->arity;
  }
  // The answer comes from the flag alone and the table is ignored. A test must therefore set
  // conflicts itself; two members of equal name and arity do not conflict on their own here.
  template <class Table> static bool checkConflicts(const Table&, decl d) { return !d->conflicts; }
  // Writes the arity as a single digit, so the text is meaningful for arities 0 to 9 only.
  static std::u16string memberText(decl d) {
    return std::u16string(d->name) + u"/" + char16_t(u'0' + d->arity);
  }
  static symbol scopeName(scope s) { return s->name; }
};

using table = namesTableT<fakeMembers>;

symbol sym(std::u16string_view text) {
  return runtime::InsertSymbol(text);
}

std::vector<int> ids(const std::vector<fakeMember*>& members) {
  std::vector<int> out;
  for (auto* m : members) out.push_back(m->id);
  return out;
}

// Runs one of the table's enumerations to its end and returns the ids in the order visited. The
// visitor always returns true, so early stops are not exercised through this helper.
template <class Enumerate> std::vector<int> collect(Enumerate&& enumerate) {
  std::vector<fakeMember*> members;
  enumerate([&](fakeMember* m) {
    members.push_back(m);
    return true;
  });
  return ids(members);
}

class namesTableTest : public ::testing::Test {
protected:
  // Recorded messages outlive a single test, so they are cleared before and after. Otherwise a
  // c200 from one test would show up in the counts of another.
  void SetUp() override { messageMgr::reset(); }
  void TearDown() override { messageMgr::reset(); }

  std::vector<int> nonDomain(symbol name, arityOptional arity) {
    return collect([&](auto visit) { names._getNonDomain_nd(name, arity, visit); });
  }
  std::vector<message::messageCode> codes() {
    std::vector<message::messageCode> out;
    for (const auto& m : messageMgr::recordedMessages()) out.push_back(m.code);
    return out;
  }

  // Google Test makes a new fixture object for each test, so every test starts with an empty
  // table.
  table names;
};

TEST_F(namesTableTest, MembersEnumerateDeclarationsThenDomainsThenDelayed) {
  fakeMember d{fakeKind::domain, sym(u"d"), 0, false, false, noArity, true, false, false, 1};
  fakeMember p{fakeKind::predicate, sym(u"p"), 1, true, false, noArity, true, false, false, 2};
  fakeMember q{fakeKind::predicate, sym(u"q"), 0, false, false, 2, true, false, false, 3}; // delayed
  fakeMember c{fakeKind::constant, sym(u"c"), 0, false, false, noArity, true, false, false, 4};
  for (auto* m : {&d, &p, &q, &c}) names.addMember(m);
  EXPECT_TRUE(q.delayed);
  EXPECT_FALSE(p.delayed);
  // Insertion order was 1, 2, 3, 4. The domain moves behind the entered members 2 and 4, and the
  // delayed q comes last.
  EXPECT_EQ(collect([&](auto v) { names._getMemberDeclaration_nd(v); }), (std::vector<int>{2, 4, 1, 3}));
  EXPECT_EQ(collect([&](auto v) { names._getNonDomain_nd(v); }), (std::vector<int>{2, 4, 3}));
  EXPECT_EQ(collect([&](auto v) { names._getDomain_nd(v); }), (std::vector<int>{1}));
  EXPECT_EQ(collect([&](auto v) { names._getDelayed_nd(v); }), (std::vector<int>{3}));
  // A delayed member is found by the arity its information holds before it is entered.
  EXPECT_EQ(collect([&](auto v) { names._getMemberDeclaration_nd(sym(u"q"), 0, v); }), (std::vector<int>{3}));
  // The arity 2 that q will resolve to plays no part until q is entered.
  EXPECT_EQ(collect([&](auto v) { names._getMemberDeclaration_nd(sym(u"q"), 2, v); }), (std::vector<int>{}));
  EXPECT_EQ(collect([&](auto v) { names._getDomain_nd(sym(u"d"), noArity, v); }), (std::vector<int>{1}));
}

// What an overload being added may clash with: the name's other members in insertion order, then
// its delayed members, never its overloads.
TEST_F(namesTableTest, NotOverloadableMembersOfANameLeaveOutItsOverloads) {
  fakeMember p1{fakeKind::predicate, sym(u"p"), 1, true, false, noArity, true, false, false, 1};
  fakeMember c{fakeKind::constant, sym(u"p"), 0, false, false, noArity, true, false, false, 2};
  fakeMember p2{fakeKind::predicate, sym(u"p"), 2, true, false, noArity, true, false, false, 3};
  fakeMember fv{fakeKind::factvariable, sym(u"p"), 0, true, false, noArity, true, false, false, 4};
  fakeMember late{fakeKind::factvariable, sym(u"p"), 0, false, false, 2, true, false, false, 5}; // delayed
  fakeMember other{fakeKind::constant, sym(u"q"), 0, false, false, noArity, true, false, false, 6};
  for (auto* m : {&p1, &c, &p2, &fv, &late, &other}) names.addMember(m);
  const auto notOverloadable = [&](symbol name) {
    return collect([&](auto v) { names._getNotOverloadable_nd(name, v); });
  };
  EXPECT_EQ(notOverloadable(sym(u"p")), (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(notOverloadable(sym(u"q")), (std::vector<int>{6}));
  EXPECT_EQ(notOverloadable(sym(u"none")), (std::vector<int>{}));
  // Entered later, the delayed fact variable is found once, among the entered members.
  names.addDelayedFacts();
  // The answer is unchanged but is reached differently: member 5 now follows 2 and 4 as the last
  // one entered, and no longer comes from the delayed list.
  EXPECT_EQ(notOverloadable(sym(u"p")), (std::vector<int>{2, 4, 5}));
}

// What a functor being added may clash with: the name's members that are not functors, in the order
// of all its non-domain members (entered, ellipsis, delayed).
TEST_F(namesTableTest, NotFunctorMembersOfANameLeaveOutItsFunctors) {
  fakeMember f1{fakeKind::functor, sym(u"p"), 1, true, false, noArity, true, false, false, 1};
  fakeMember dots{fakeKind::predicate, sym(u"p"), 0, true, true, noArity, true, false, false, 2};
  fakeMember c{fakeKind::constant, sym(u"p"), 0, false, false, noArity, true, false, false, 3};
  fakeMember f0{fakeKind::functor, sym(u"p"), 0, false, false, noArity, true, false, false, 4};
  fakeMember p1{fakeKind::predicate, sym(u"p"), 1, true, false, noArity, true, false, false, 5};
  fakeMember late{fakeKind::factvariable, sym(u"p"), 0, false, false, 2, true, false, false, 6}; // delayed
  fakeMember other{fakeKind::functor, sym(u"q"), 0, false, false, noArity, true, false, false, 7};
  for (auto* m : {&f1, &dots, &c, &f0, &p1, &late, &other}) names.addMember(m);
  const auto notFunctor = [&](symbol name) {
    return collect([&](auto v) { names._getNotFunctor_nd(name, v); });
  };
  // Member 2 was added second but is listed after 1, 3, 4 and 5, since ellipsis members form a
  // group of their own. The delayed member 6 follows that group.
  EXPECT_EQ(nonDomain(sym(u"p"), noArity), (std::vector<int>{1, 3, 4, 5, 2, 6}));
  EXPECT_EQ(notFunctor(sym(u"p")), (std::vector<int>{3, 5, 2, 6}));
  EXPECT_EQ(notFunctor(sym(u"q")), (std::vector<int>{}));
  names.addDelayedFacts();
  // Once entered, member 6 joins the ordinary members and so moves ahead of the ellipsis member 2.
  EXPECT_EQ(notFunctor(sym(u"p")), (std::vector<int>{3, 5, 6, 2}));
}

TEST_F(namesTableTest, DelayedPredicatesAreEnteredAndFactVariablesWait) {
  fakeMember p{fakeKind::predicate, sym(u"p"), 0, false, false, 2, true, false, false, 1};
  fakeMember fv{fakeKind::factvariable, sym(u"fv"), 0, false, false, 2, true, false, false, 2};
  names.addMember(&p);
  names.addMember(&fv);
  names.addDelayedPredicates();
  // The pass for predicates leaves the fact variable in the delayed list; it is entered by
  // addDelayedFacts below.
  EXPECT_EQ(collect([&](auto v) { names._getDelayed_nd(v); }), (std::vector<int>{2}));
  EXPECT_EQ(nonDomain(sym(u"p"), 2), (std::vector<int>{1}));
  // The arity is updated before entry, so p is stored under 2 alone and its former arity 0 finds
  // nothing.
  EXPECT_EQ(nonDomain(sym(u"p"), 0), (std::vector<int>{}));
  EXPECT_TRUE(codes().empty());

  names.addDelayedFacts();
  EXPECT_EQ(collect([&](auto v) { names._getDelayed_nd(v); }), (std::vector<int>{}));
  struct row {
    arityOptional arity;
    std::vector<int> found;
  };
  // The fact variable answers to 0, as a plain variable, and to 2, the arity of its predicate
  // type. A search with noArity meets it once, not once for each arity.
  const row rows[] = {{0, {2}}, {1, {}}, {2, {2}}, {noArity, {2}}};
  for (const row& r : rows) EXPECT_EQ(nonDomain(sym(u"fv"), r.arity), r.found) << r.arity;
}

TEST_F(namesTableTest, DelayedPredicateThatIsNoPredicateTypeGivesC200AndIsEnteredAllTheSame) {
  fakeMember p{fakeKind::predicate, sym(u"p"), 0, false, false, 3, false, false, false, 5};
  names.addMember(&p);
  names.addDelayedPredicates();
  const auto recorded = messageMgr::recordedMessages();
  // An assertion that ends the test here, since the lines after it read the first element.
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].code, 200u);
  EXPECT_EQ(recorded[0].text, u"Predicate domain is expected");
  EXPECT_EQ(recorded[0].position.start, 105u);
  // The resolved arity 3 was not taken over because the type is no predicate type, so the member
  // is found under its declared arity 0.
  EXPECT_EQ(nonDomain(sym(u"p"), 0), (std::vector<int>{5}));
}

TEST_F(namesTableTest, ConflictingDelayedPredicateIsDroppedAndLeavesTheList) {
  fakeMember earlier{fakeKind::predicate, sym(u"p"), 1, true, false, noArity, true, false, false, 1};
  // Resolves to arity 1, the same as the earlier p, and has the conflict flag set. After the pass
  // it is neither entered nor still waiting.
  fakeMember later{fakeKind::predicate, sym(u"p"), 0, false, false, 1, true, true, false, 2};
  names.addMember(&earlier);
  names.addMember(&later);
  names.addDelayedPredicates();
  EXPECT_EQ(collect([&](auto v) { names._getDelayed_nd(v); }), (std::vector<int>{}));
  EXPECT_EQ(nonDomain(sym(u"p"), 1), (std::vector<int>{1}));
}

TEST_F(namesTableTest, DelayedFactsWithAPredicateStillDelayedEnterTheFactsThenRaise) {
  fakeMember p{fakeKind::predicate, sym(u"p"), 0, false, false, 1, true, false, false, 1};
  fakeMember fv{fakeKind::factvariable, sym(u"fv"), 0, false, false, 1, true, false, false, 2};
  names.addMember(&p);
  names.addMember(&fv);
  try {
    names.addDelayedFacts();
    // Reached only if the call returns normally; without it a missing exception would go
    // unnoticed.
    FAIL() << "no exception";
  } catch (const scopeInternalError& e) {
    EXPECT_EQ(e.qualifiedText(), u"namesTable::addDelayedFacts: All delayed should be added by now");
  }
  // The error comes after the work on the facts: fv is already entered, while the predicate p
  // stays in the delayed list.
  EXPECT_EQ(nonDomain(sym(u"fv"), 0), (std::vector<int>{2}));
  EXPECT_EQ(collect([&](auto v) { names._getDelayed_nd(v); }), (std::vector<int>{1}));
}

// Whoever keeps look-up answers hears of every member that look-ups may find otherwise from now on:
// a delayed member when it is delayed and again when it is entered (under its new arity, at its new
// place); a delayed predicate dropped for a conflict is not entered, and not told.
TEST_F(namesTableTest, ADelayedMemberIsAnnouncedWhenDelayedAndAgainWhenEntered) {
  struct recordingWatch final : declarationWatch::watcher {
    void declared(eSymbol name) override { names.push_back(std::u16string(name)); }
    void lookUpsChanged() override {}
    std::vector<std::u16string> names;
  } watch;
  fakeMember p{fakeKind::predicate, sym(u"p"), 0, false, false, 2, true, false, false, 1};
  fakeMember dropped{fakeKind::predicate, sym(u"dropped"), 0, false, false, 1, true, true, false, 2};
  fakeMember fv{fakeKind::factvariable, sym(u"fv"), 0, false, false, 1, true, false, false, 3};
  fakeMember c{fakeKind::constant, sym(u"c"), 0, false, false, noArity, true, false, false, 4};
  // The watch is a local object, so the pointer has to be cleared before the test returns. The
  // checks in between are EXPECT and not ASSERT, so a failed one still lets control reach that
  // line.
  declarationWatch::installed() = &watch;
  for (auto* m : {&p, &dropped, &fv, &c}) names.addMember(m);
  // The constant is entered at once and announced here for the only time. The other three are
  // announced because they were delayed.
  EXPECT_EQ(watch.names, (std::vector<std::u16string>{u"p", u"dropped", u"fv", u"c"}));
  watch.names.clear();
  names.addDelayedPredicates();
  EXPECT_EQ(watch.names, (std::vector<std::u16string>{u"p"}));
  watch.names.clear();
  names.addDelayedFacts();
  EXPECT_EQ(watch.names, (std::vector<std::u16string>{u"fv"}));
  declarationWatch::installed() = nullptr;
}

TEST_F(namesTableTest, AddDomainRefusesAnotherMember) {
  // The remaining fields take their defaults, so the id is 0.
  fakeMember c{fakeKind::constant, sym(u"c"), 0};
  try {
    names.addDomain(&c);
    FAIL() << "no exception";
  } catch (const scopeInternalError& e) {
    EXPECT_EQ(e.qualifiedText(), u"namesTable::addDomain: Domain declaration is expected: 'c/0'");
  }
  fakeMember d{fakeKind::domain, sym(u"d"), 0, false};
  names.addDomain(&d); // a domain of no predicate type is not delayed
  EXPECT_EQ(collect([&](auto v) { names._getDomain_nd(sym(u"d"), 0, v); }), (std::vector<int>{0}));
}

// Both scopes have the same name, and a search by that name visits them in the order they were
// added.
TEST_F(namesTableTest, NestedScopesOfOneNameAreFoundAndRemovedOneByOne) {
  fakeScope a{sym(u"s")}, b{sym(u"s")};
  names.addScope(&a);
  names.addScope(&b);
  std::vector<fakeScope*> found;
  const auto find = [&] {
    found.clear();
    names._findScope_nd(sym(u"s"), [&](fakeScope* const& s) {
      found.push_back(s);
      return true;
    });
    return found;
  };
  EXPECT_EQ(find(), (std::vector<fakeScope*>{&a, &b}));
  // Removal goes by the scope's address and not by its name, so b stays although it is also called
  // s.
  names.deleteScope(&a);
  EXPECT_EQ(find(), (std::vector<fakeScope*>{&b}));
}

} // namespace
} // namespace cvx::compiler::eTree
