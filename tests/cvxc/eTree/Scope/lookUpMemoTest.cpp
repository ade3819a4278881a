// Look-ups inside a window that keeps their answers: questions that differ in arity or kind are
// answered apart, a window for domains keeps nothing else, a member declared or a scope opened inside the
// window is seen by the next look-up, and whoever watched the declarations before the window still hears of
// them, during it and after it.
#include "cvxc/eTree/Scope/eScope/lookUpMemo.h"

#include "cvxc/eTree/Scope/declarationWatch.h"
#include "cvxc/eTree/Scope/declaredNames.h"
#include "scopeFixture.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

using members = std::vector<const eMemberDeclaration*>;

class lookUpMemoTest : public scopeTest {
protected:
  static members lookUp(eScope* scope, const eScope::lookUpIdent& ident) {
    return declarations(scope->_scopeSupport()->_lookUpDS(typeSubstitution::null(), ident));
  }

  // The unit's global class and its built-in scope, which the tests then fill.
  eClassDeclarationScope* builtInScope() {
    unit().addGlobalClassDeclaration(classDecl(u"_global"));
    auto* builtin = classDecl(u"_builtIn");
    unit().addBuiltinClassDeclaration(builtin);
    return builtin;
  }
};

TEST_F(lookUpMemoTest, QuestionsOfAnotherArityOrKindAreAnsweredApart) {
  auto* c = classDecl(u"c");
  const auto* p0 = predicate(c, u"p", 0);
  const auto* p1 = predicate(c, u"p", 1);
  const auto* f1 = predicate(c, u"f", 1, true);
  const lookUpMemo::window window;
  struct row {
    eScope::lookUpIdent ident;
    members found;
  };
  // Asked in this order in one window; each question is asked again after another one was kept.
  const row rows[] = {
      {use(u"p", 0), {p0}},
      {use(u"p", 1), {p1}},
      {use(u"p", 0), {p0}},
      {use(u"f", 1, call(eScope::returnKind::returnsvalue)), {f1}},
      {use(u"f", 1, call(eScope::returnKind::returnsvoid), false), {}},
      {use(u"f", 1, call(eScope::returnKind::returnsvalue)), {f1}},
      {use(u"f", 1, call(eScope::returnKind::returnsvoid), false), {}},
      {use(u"p", 1), {p1}},
  };
  for (std::size_t k = 0; k < std::size(rows); ++k)
    EXPECT_EQ(lookUp(c, rows[k].ident), rows[k].found) << "row " << k;
  EXPECT_EQ(diagnostics(), std::vector<diagnostic>{});
}

TEST_F(lookUpMemoTest, AMemberDeclaredOrAScopeOpenedInTheWindowIsSeen) {
  auto* c = classDecl(u"c");
  auto* other = classDecl(u"other");
  auto* user = classDecl(u"user");
  const auto* first = predicate(c, u"p", 1);
  const auto* elsewhere = predicate(other, u"p", 1);
  const lookUpMemo::window window;
  EXPECT_EQ(lookUp(c, use(u"p", 1)), members{first});
  const auto* second = predicate(c, u"p", 1);
  EXPECT_EQ(lookUp(c, use(u"p", 1)), (members{first, second}));
  // The user sees no p until it opens a class that has one, then the p of each class it opened.
  EXPECT_EQ(lookUp(user, use(u"p", 1, eScope::lookUpKind::nodomainAny(), false)), members{});
  user->_scopeSupport()->addOpenedScope(ref(other));
  EXPECT_EQ(lookUp(user, use(u"p", 1)), members{elsewhere});
  user->_scopeSupport()->addOpenedScope(ref(c));
  EXPECT_EQ(lookUp(user, use(u"p", 1, eScope::lookUpKind::nodomainAny(), false)),
            (members{elsewhere, first, second}));
}

// Enough questions to outgrow the table of kept answers several times, in several scopes: each keeps
// its own answer, also after the table grew, and a declaration forgets them all (the next question
// finds the new member).
TEST_F(lookUpMemoTest, ManyQuestionsKeepTheirOwnAnswersAsTheTableGrowsAndForgets) {
  constexpr std::size_t names = 1500;
  eClassDeclarationScope* scopes[] = {classDecl(u"c"), classDecl(u"d")};
  std::vector<std::u16string> name;
  std::vector<members> declared[2];
  for (std::size_t k = 0; k < names; ++k)
    name.push_back(u"p" + std::u16string(1, u'a' + k % 26) + u"_" + std::u16string(1, u'a' + k / 26 % 26) +
                   std::u16string(1, u'a' + k / 676));
  for (int s = 0; s < 2; ++s)
    for (std::size_t k = 0; k < names; ++k) declared[s].push_back({predicate(scopes[s], name[k], k % 3)});
  const lookUpMemo::window window;
  for (int round = 0; round < 2; ++round)
    for (int s = 0; s < 2; ++s)
      for (std::size_t k = 0; k < names; ++k)
        ASSERT_EQ(lookUp(scopes[s], use(name[k], k % 3)), declared[s][k]) << "round " << round << " " << k;
  const std::size_t late = 777;
  declared[1][late].push_back(predicate(scopes[1], name[late], late % 3));
  for (int s = 0; s < 2; ++s)
    for (std::size_t k = 0; k < names; ++k)
      ASSERT_EQ(lookUp(scopes[s], use(name[k], k % 3)), declared[s][k]) << "after the declaration " << k;
  EXPECT_EQ(diagnostics(), std::vector<diagnostic>{});
}

// A window asked more questions than it keeps at once forgets the answers it kept instead of
// growing with them: it never keeps more than its bound, every question still gets its own answer
// (also one asked again after it was forgotten), and the answer handed out last before the
// forgetting still reads as it was.
TEST_F(lookUpMemoTest, AWindowKeepsNoMoreAnswersThanItsBound) {
  const std::size_t names = lookUpMemo::keptAnswersMost + 100;
  auto* c = classDecl(u"c");
  std::vector<std::u16string> name;
  std::vector<members> declared;
  for (std::size_t k = 0; k < names; ++k) {
    name.push_back(u"q" + std::u16string(1, u'a' + k % 26) + std::u16string(1, u'a' + k / 26 % 26) +
                   std::u16string(1, u'a' + k / 676));
    declared.push_back({predicate(c, name[k], 1)});
  }
  const lookUpMemo::window window;
  const std::size_t last = lookUpMemo::keptAnswersMost - 1;
  for (std::size_t k = 0; k < last; ++k) ASSERT_EQ(lookUp(c, use(name[k], 1)), declared[k]) << k;
  const lookUpMemo::answer* handedOut = c->_scopeSupport()->_lookUpDS_kept(use(name[last], 1));
  ASSERT_NE(handedOut, nullptr);
  EXPECT_EQ(lookUpMemo::keptAnswers(), lookUpMemo::keptAnswersMost);
  for (int round = 0; round < 2; ++round)
    for (std::size_t k = last + 1; k < names; ++k) {
      ASSERT_EQ(lookUp(c, use(name[k], 1)), declared[k]) << "round " << round << " " << k;
      ASSERT_LE(lookUpMemo::keptAnswers(), lookUpMemo::keptAnswersMost) << k;
    }
  EXPECT_EQ(declarations(handedOut->candidates()), declared[last]);
  for (std::size_t k = 0; k < names; k += 97)
    EXPECT_EQ(lookUp(c, use(name[k], 1)), declared[k]) << "again " << k;
  EXPECT_EQ(diagnostics(), std::vector<diagnostic>{});
}

// Every implementation's window asks the built-in scope the same: its answers outlast the window
// that found them, and a member entered into it while no window watches is seen by the next one.
TEST_F(lookUpMemoTest, TheBuiltInScopesAnswersOutlastTheWindowUntilItsNamesChange) {
  auto* builtin = builtInScope();
  auto* user = classDecl(u"user");
  const auto* first = predicate(builtin, u"p", 1);
  eScopeSupport& kept = builtin->support();
  {
    const lookUpMemo::window window;
    EXPECT_EQ(lookUp(user, use(u"p", 1)), members{first});
  }
  {
    const lookUpMemo::window window;
    const lookUpMemo::answer* lasting = lookUpMemo::findLasting(&kept, kept.changeCount(), use(u"p", 1));
    ASSERT_NE(lasting, nullptr);
    EXPECT_EQ(declarations(lasting->candidates()), members{first});
    EXPECT_EQ(lookUp(user, use(u"p", 1)), members{first});
  }
  const auto* second = predicate(builtin, u"p", 1);
  {
    const lookUpMemo::window window;
    EXPECT_EQ(lookUp(user, use(u"p", 1)), (members{first, second}));
  }
  EXPECT_EQ(diagnostics(), std::vector<diagnostic>{});
}

// A window's answers go with it: a member entered while no window watches is found by the next one.
TEST_F(lookUpMemoTest, AnAnswerDoesNotOutliveItsWindow) {
  auto* c = classDecl(u"c");
  const auto* first = predicate(c, u"p", 1);
  {
    const lookUpMemo::window window;
    EXPECT_EQ(lookUp(c, use(u"p", 1)), members{first});
  }
  const auto* second = predicate(c, u"p", 1);
  const lookUpMemo::window window;
  EXPECT_EQ(lookUp(c, use(u"p", 1)), (members{first, second}));
}

// A plain answer that is the built-in scope's answer whole names that lasting answer, so that what
// is derived from it serves every window; one found elsewhere, or hidden by an own member, does not.
TEST_F(lookUpMemoTest, AnAnswerTakenWholeFromTheBuiltInScopeNamesIt) {
  auto* builtin = builtInScope();
  auto* opened = classDecl(u"opened");
  auto* user = classDecl(u"user");
  user->support().addOpenedScope(ref(opened));
  for (const char16_t* name : {u"b", u"own", u"open"}) predicate(builtin, name, 1);
  predicate(user, u"own", 1);
  predicate(opened, u"open", 1);
  eScopeSupport& builtIn = builtin->support();
  const lookUpMemo::window window;
  struct row {
    const char16_t* name;
    bool fromBuiltIn;
  };
  const row rows[] = {{u"b", true}, {u"own", false}, {u"open", false}, {u"b", true}};
  for (const row& r : rows) {
    const lookUpMemo::answer* kept = user->support()._lookUpDS_kept(use(r.name, 1));
    ASSERT_NE(kept, nullptr) << platform::utf16ToUtf8(r.name);
    const lookUpMemo::answer* lasting =
        lookUpMemo::findLasting(&builtIn, builtIn.changeCount(), use(r.name, 1));
    EXPECT_EQ(kept->lasting, r.fromBuiltIn ? lasting : nullptr) << platform::utf16ToUtf8(r.name);
    EXPECT_EQ(lasting != nullptr, r.fromBuiltIn) << platform::utf16ToUtf8(r.name);
    // Named, the lasting answer's candidates are the answer's, read where they are kept.
    if (lasting) {
      EXPECT_EQ(&kept->candidates(), &lasting->candidates()) << platform::utf16ToUtf8(r.name);
    }
  }
  EXPECT_EQ(diagnostics(), std::vector<diagnostic>{});
}

// A name that no scope but the built-in one declares is answered by the built-in scope; one declared
// anywhere the look-up searches first (own members, a construction interface, an opened scope, its
// domains), before or after a first look-up of it, is found there.
TEST_F(lookUpMemoTest, OnlyANameNoOtherScopeDeclaresIsAnsweredByTheBuiltInScopeAtOnce) {
  auto* builtin = builtInScope();
  auto* construction = interface(u"construction");
  auto* opened = classDecl(u"opened");
  auto* user = classDecl(u"user", construction);
  user->support().addOpenedScope(ref(opened));
  const char16_t* names[] = {u"builtInOnly", u"ownToo", u"constructionToo", u"openedToo", u"declaredLater"};
  std::map<std::u16string_view, const eMemberDeclaration*> builtIns;
  const eMemberDeclaration* builtInDomain = nullptr;
  declaredNames::makingBuiltInScope([&] {
    for (const char16_t* name : names) builtIns[name] = predicate(builtin, name, 1);
    builtInDomain = domain(builtin, u"domainToo");
    return 0;
  });
  const auto* own = predicate(user, u"ownToo", 1);
  const auto* fromConstruction = predicate(construction, u"constructionToo", 1);
  const auto* fromOpened = predicate(opened, u"openedToo", 1);
  const auto* ownDomain = domain(user, u"domainToo");
  struct row {
    const char16_t* name;
    const eMemberDeclaration* found;
  };
  const row rows[] = {{u"builtInOnly", builtIns[u"builtInOnly"]},
                      {u"ownToo", own},
                      {u"constructionToo", fromConstruction},
                      {u"openedToo", fromOpened},
                      {u"declaredLater", builtIns[u"declaredLater"]}};
  {
    const lookUpMemo::window window;
    for (const row& r : rows)
      EXPECT_EQ(lookUp(user, use(r.name, 1)), members{r.found}) << platform::utf16ToUtf8(r.name);
    EXPECT_EQ(lookUp(user, use(u"domainToo", 0, eScope::lookUpKind::domain())), members{ownDomain});
    EXPECT_NE(builtInDomain, ownDomain);
    const auto* later = predicate(user, u"declaredLater", 1);
    EXPECT_EQ(lookUp(user, use(u"declaredLater", 1)), members{later});
  }
  EXPECT_EQ(diagnostics(), std::vector<diagnostic>{});
}

// A list kept with an answer serves a holder whose region the list's region outlives, until the
// list's region is released: a lasting answer keeps lists for the implementations of every window.
TEST_F(lookUpMemoTest, AKeptListServesOnlyHoldersItsRegionOutlivesUntilItIsReleased) {
  eRegion first(regionKind::clauses), second(regionKind::clauses);
  const declSubst* node = mk_declSubst(predicate(classDecl(u"c"), u"p", 1), typeSubstitution::null());
  const eList<declSubst> list = mkList<declSubst>(std::span<const declSubst* const>(&node, 1));
  enum class release { none, listRegion };
  struct row {
    const char* what;
    eRegion* made;
    eRegion* holder;
    release released;
    bool serves;
  };
  const row rows[] = {
      {"a file list, for an implementation's clauses", &fileRegion(), &first, release::none, true},
      {"a file list, for the file", &fileRegion(), &fileRegion(), release::none, true},
      {"a file list, for the run", &fileRegion(), &runRegion(), release::none, false},
      {"a run list, for the run", &runRegion(), &runRegion(), release::none, true},
      {"a run list, for an implementation's clauses", &runRegion(), &second, release::none, true},
      {"a list of one implementation's clauses, for them", &first, &first, release::none, true},
      {"a list of one implementation's clauses, for another's", &first, &second, release::none, false},
      {"a list of clauses given back since", &first, &first, release::listRegion, false},
      {"a file list after the file", &fileRegion(), &first, release::listRegion, false},
      {"no list", nullptr, &first, release::none, false},
  };
  for (const row& r : rows) {
    const lookUpMemo::answer kept{};
    kept.keepList(list, r.made);
    if (r.released == release::listRegion) r.made->release();
    const eList<declSubst>* served = kept.listServing(*r.holder);
    EXPECT_EQ(served != nullptr, r.serves) << r.what;
    if (served) {
      EXPECT_EQ(served->begin(), list.begin()) << r.what;
    }
  }
}

// A window for domains keeps no answer for another member: those may still enter a scope
// unannounced (a delayed predicate). A window opened inside another keeps what the outer one keeps.
TEST_F(lookUpMemoTest, AWindowForDomainsKeepsOnlyTheAnswersForDomains) {
  using Q = lookUpMemo::questions;
  struct row {
    std::vector<Q> windows; // outermost first
    bool domain, other;
  };
  const row rows[] = {
      {{}, false, false},
      {{Q::all}, true, true},
      {{Q::domains}, true, false},
      {{Q::domains, Q::all}, true, false},
      {{Q::all, Q::domains}, true, true},
  };
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    std::vector<std::unique_ptr<lookUpMemo::window>> open;
    for (Q kept : rows[k].windows) open.push_back(std::make_unique<lookUpMemo::window>(kept));
    EXPECT_EQ(lookUpMemo::keepsAnswersOf(use(u"d", 0, eScope::lookUpKind::domain())), rows[k].domain)
        << "row " << k;
    EXPECT_EQ(lookUpMemo::keepsAnswersOf(use(u"p", 1)), rows[k].other) << "row " << k;
    EXPECT_EQ(lookUpMemo::keepsAnswersOf(use(u"c", 0, eScope::lookUpKind::constant())), rows[k].other)
        << "row " << k;
    while (!open.empty()) open.pop_back();
  }
}

TEST_F(lookUpMemoTest, TheEarlierWatcherHearsOfDeclarationsDuringAndAfterTheWindow) {
  struct countingWatch final : declarationWatch::watcher {
    void declared(eSymbol) override { ++declarations; }
    void lookUpsChanged() override { ++changes; }
    int declarations = 0;
    int changes = 0;
  } earlier;
  declarationWatch::installed() = &earlier;
  auto* c = classDecl(u"c");
  auto* other = classDecl(u"other");
  {
    const lookUpMemo::window window;
    EXPECT_TRUE(lookUpMemo::isOpen());
    {
      const lookUpMemo::window inner;
      predicate(c, u"p", 1);
    }
    EXPECT_TRUE(lookUpMemo::isOpen());
    c->_scopeSupport()->addOpenedScope(ref(other));
  }
  EXPECT_FALSE(lookUpMemo::isOpen());
  EXPECT_EQ(declarationWatch::installed(), &earlier);
  predicate(c, u"q", 0);
  EXPECT_EQ(earlier.declarations, 2);
  EXPECT_EQ(earlier.changes, 1);
  declarationWatch::installed() = nullptr;
}

} // namespace
} // namespace cvx::compiler::eTree::testing
