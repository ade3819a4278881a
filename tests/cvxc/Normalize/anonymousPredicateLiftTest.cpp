// The lifting of anonymous predicates in phase 8 on hand-built clauses: the enclosing clause keeps
// a closure of what it captured, the implementation gains the lifted clause (in normal form), its
// class predicate and, when something is captured, the closure domain; generic predicates passed
// as values are wrapped into lifted predicates of their own.
#include "cvxc/BindAnalysis/bindAnalysisSeenMap.h"
#include "cvxc/Normalize/anonymousPredicateExtractor.h"
#include "cvxc/Normalize/normalize.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "eTreeTestSupport.h"
#include "messageTexts.h"
#include "printedTerms.h"
#include "typeWorld.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

// Runs the anonymous predicate extractor over clauses built by hand and compares, as text, the
// rewritten clause, the lifted clauses and the declarations added to the scope. A row builds its
// terms with info, own, outer and anonymous; extracted walks them and prints the clauses, and
// declared then lists what the walk added. The scope, the run's counter and enclosing_ are shared
// by all of these, so runRows resets them before each row. Terms are tied to the clause current
// when they are made, which is why they must be built after that reset.
class anonymousPredicateLiftTest : public entityTest {
protected:
  // The world is built here and not with the members, so that it comes after the base set-up and
  // the resets of the evaluator context and eTools. The enclosing clause comes last because it is
  // begun through the world's fixture.
  void SetUp() override {
    entityTest::SetUp();
    calculate::resetEvaluatorContext();
    eTools::cleanup();
    world.emplace(fileRegion());
    // The domain semantics of the built-in world count as done, as after the declaration phases.
    for (std::u16string_view name : {u"integer", u"pointer", u"real"})
      world->domain(name)->isSemanticDone(true);
    enclosing_ = fx().beginClause(3);
  }
  // The reverse of the set-up: the world goes while the base fixture is still in place.
  void TearDown() override {
    world.reset();
    entityTest::TearDown();
  }
  entityFixture& fx() { return world->fx; }
  const eTypeExpression* type(std::u16string_view name) { return world->type(name); }

  // A typed occurrence of the named variable of the clause (one variable per clause and name).
  const eTerm* var(eClauseInfo* clause, std::u16string_view name, const eTypeExpression* t) {
    // The entry is held by reference, so the assignment below fills the map itself; a pair not met
    // before starts as null. Since the clause is part of the key, an X of the enclosing clause and
    // an X of an anonymous predicate are two variables.
    variableInfo*& shared = variables_[{clause, std::u16string(name)}];
    // Must be read before the entry is filled, as afterwards a first use looks like any later one.
    // First means first built, not first in the printed clause, so the order in which a row makes
    // its terms decides which occurrence binds.
    const bool first = !shared;
    if (first) {
      shared = variableInfo::_newUserVariable(runtime::InsertSymbol(name), *clause);
      shared->resetType(t);
    }
    // The first use of an anonymous predicate's own variable binds it; every other use reads it.
    eVariableInfo* occurrence = first && clause != enclosing_
                                    ? eTools::_mk_eVariableInfo_unbound(fx().at(7), shared)
                                    : eTools::_mk_eVariableInfo_bound(fx().at(7), shared);
    // The term gets the type of this call, while the shared variable keeps the type given at its
    // first use.
    return mkTerm::location(eTermInfo::_new(fx().at(7), t, t),
                            mkLocation::variablename(occurrence, mkName(name)));
  }
  // A variable of the enclosing clause, and one of the anonymous predicate's own.
  const eTerm* outer(std::u16string_view name, std::u16string_view t = u"integer") {
    // Reads enclosing_ at the moment of the call, so a variable made before a new clause is begun
    // would belong to the old one.
    return var(enclosing_, name, type(t));
  }
  // The variable belongs to the clause information of the given anonymous predicate. With nested
  // ones, own of the outer predicate used in the inner body gives a variable that the inner one
  // has to capture.
  const eTerm* own(eAnonymousPredicateTermInfo* info, std::u16string_view name,
                   std::u16string_view t = u"integer") {
    return var(info->clauseInfo(), name, type(t));
  }

  // An anonymous predicate inside "p/2" (or the enclosing predicate named) at the position, with
  // the variables the enclosing clause has seen before it.
  eAnonymousPredicateTermInfo* info(std::uint32_t line, std::uint32_t column,
                                    std::initializer_list<std::u16string_view> seen,
                                    const eTypeExpression* t = nullptr,
                                    std::u16string_view enclosing = u"p/2") {
    // Position and enclosing name become part of the generated name: 12, 20 and "p/2" give
    // anonymous$1$12_20$p/2. The number in front is not fixed here; it comes from the run's
    // counter when the predicate is lifted, so a nested one made second can still get 1.
    auto* i = eAnonymousPredicateTermInfo::_new(fx().at(line, column), enclosing);
    // Each _insert returns the extended map, so the result has to be assigned back; the finished
    // map is handed over only after the loop.
    bindAnalysisSeenMap::seen map = bindAnalysisSeenMap::empty;
    for (std::u16string_view name : seen)
      map = bindAnalysisSeenMap::_insert(map, runtime::InsertSymbol(name),
                                         mkBindingState::boundbs(eBaseInfo::_new(fx().at(2))));
    i->preSeen(map);
    // The default type has one integer argument, which fits the usual argument list of a single X.
    // A row with other arguments has to pass a type of its own.
    i->setTypeAndContextType(t ? t : fx().predicateType({type(u"integer")}));
    return i;
  }
  // The term takes its argument list by pointer, so the list is made in the region to outlive this
  // call. An empty list is not the same as a null pointer: null means that no argument list was
  // written, and rows testing that build the term themselves.
  const eTerm* anonymous(eAnonymousPredicateTermInfo* i, std::initializer_list<const eTerm*> arguments,
                         const eTerm* body, const eTerm* result = nullptr) {
    return mkTerm::anonymouspredicateterm(i, currentRegion().make<eList<eTerm>>(mkList<eTerm>(arguments)),
                                          result ? result : mkTerm::noterm(), body);
  }

  // An occurrence of the enclosing clause's "...".
  const eTerm* ellipsis() {
    // The variable is made at the first use and then kept for the whole test, tied to the clause
    // current at that time; runRows does not renew it. Several occurrences in one row thus share
    // one variable.
    if (!ellipsis_) {
      ellipsis_ = variableInfo::_new(runtime::InsertSymbol(u"..."), *enclosing_);
      ellipsis_->resetType(type(u"integer"));
    }
    return mkTerm::location(eTermInfo::_new(fx().at(7), type(u"integer"), type(u"integer")),
                            mkLocation::ellipsis(eTools::_mk_eVariableInfo_bound(fx().at(7), ellipsis_)));
  }

  // The enclosing clause's parts after the extractor, and every lifted clause, as printed. A head
  // or body that the look before the walk passes must come back from the walk as it was.
  std::string extracted(std::initializer_list<const eTerm*> arguments, const eTerm* body) {
    // One extractor serves head and body, the head first, so lifted predicates of the head get the
    // lower numbers. Each look is taken before its walk, on the terms as they were built.
    anonymousPredicateExtractor extractor(&fx().scope(), enclosing_);
    const eList<eTerm> head = mkList<eTerm>(arguments);
    const bool headPassed =
        std::all_of(head.begin(), head.end(), &anonymousPredicateExtractor::keepsValueAsIs);
    const eList<eTerm> a = extractor._visit_argumentList(head);
    // The check goes one way only: a head that passes the look must come back with the same term
    // pointers, while one that does not pass may still come back unchanged. The body below is held
    // to the same rule.
    if (headPassed) {
      EXPECT_EQ(a.items, head.items) << "the walk changed a head that the look before it passed";
    }
    const bool passed = anonymousPredicateExtractor::keepsAsIs(body);
    const eTerm* b = extractor._visit_eTerm(body);
    if (passed) {
      EXPECT_EQ(b, body) << "the walk changed a body that the look before it passed";
    }
    // The clause is printed without head arguments, which is why every expected text starts with
    // "p()" even where the row's description shows arguments. A rewritten head gets a line of its
    // own below.
    std::string out = printedClause(fx().clause(u"p", {}, nullptr, b));
    if (!a.empty()) {
      out += "\nhead:";
      for (const eTerm* t : a) out += " " + printedTerm(t);
    }
    // Lifted clauses are printed in the order in which the scope received them, so the expected
    // text also fixes the order of lifting.
    for (eClauseFamily family : fx().scope().families)
      for (const eClause* clause : family) out += printedClause(clause);
    return out;
  }
  // The declarations added to the implementation, with their types.
  std::vector<std::string> declared() {
    // Predicates are listed first and domains after them, whatever the order in which they were
    // added. Two nested predicates with captures therefore give both predicate lines before both
    // domain lines.
    std::vector<std::string> out;
    for (const eMemberDeclaration* d : fx().scope().added)
      out.push_back(utf8(d->name->name.text) + " : " +
                    utf8(eTools::_typeExpression2Message(d->info->_getType())));
    // A closure domain: its name, its parameters and its one functor with the component types.
    for (const eMemberDeclaration* d : fx().scope().domainsAdded) {
      // The name in parentheses is the domain's original name, which is that of the lifted
      // predicate, without the "c" that ends the domain's own name.
      std::string text = "domain " + utf8(d->name->name.text) + " (" + utf8(d->info->originalName()) + ")";
      for (const eTypeVariable* v : as<eMemberDeclaration::domain>(d).parameters)
        text += " @" + utf8(eTools::_typeExpression2Message(mkTypeExpression::typevariable(v)));
      for (const eMemberDeclaration* f : as<eTypeExpression::compoundtype>(d->info->_getType()).functors)
        text += " = " + utf8(f->name->name.text) + " : " +
                utf8(eTools::_typeExpression2Message(f->info->_getType()));
      out.push_back(text);
    }
    return out;
  }

  // The body is a function and not a finished term because it may run only after runRows has begun
  // the row's clause. The expected text begins with a newline, as each printed clause does, and
  // the declarations follow the order that declared gives.
  struct liftRow {
    const char* what;
    std::function<const eTerm*()> body;
    const char* expected;
    std::vector<std::string> declarations;
  };
  // Each row an enclosing clause of its own whose body the row makes; the run's numbering of
  // anonymous predicates starts again for each.
  void runRows(const std::vector<liftRow>& rows) {
    // Everything the previous row left in the scope is cleared first; otherwise its lifted clauses
    // and declarations would show up in this row's text. With the counter back at 0, the first
    // predicate lifted in each row is number 1.
    for (const liftRow& r : rows) {
      SCOPED_TRACE(r.what);
      messageMgr::reset();
      fx().scope().families.clear();
      fx().scope().added.clear();
      fx().scope().domainsAdded.clear();
      runContext().anonymousPredicateCounter = 0;
      eTools::cleanup();
      // Must come before the row's body runs, since outer, ellipsis and makeThis read enclosing_.
      // The map of variables needs no clearing: its keys contain the clause, so a new clause finds
      // no variables of an earlier row.
      enclosing_ = fx().beginClause(3);
      // The extraction has to run before declared, which only reads what the walk added to the
      // scope.
      EXPECT_EQ(extracted({}, r.body()), r.expected);
      EXPECT_EQ(declared(), r.declarations);
      // No row may report a message; cases that end in an error have tests of their own.
      EXPECT_EQ(recordedMessageTexts(), std::vector<std::string>{});
    }
  }

  // This of an object predicate's clause, and a use of it.
  variableInfo* makeThis() {
    // Storing the variable in the clause is what makes it an object predicate's clause for these
    // tests. A row that skips this call stands for a class predicate. The variable is made
    // directly and does not go through the map used by var.
    variableInfo* self = variableInfo::_newUserVariable(runtime::InsertSymbol(u"This"), *enclosing_);
    self->resetType(type(u"shape"));
    enclosing_->thisVariableInfoOpt(self);
    return self;
  }
  // The occurrence carries the symbol "this" while the variable itself was made as "This". The
  // expected texts show both: the kept occurrence prints as draw(this, X), whereas the closure and
  // the bind made by the lifting print This.
  const eTerm* self(variableInfo* variable) {
    return mkTerm::location(eTermInfo::_new(fx().at(7), type(u"shape"), type(u"shape")),
                            mkLocation::variablename(eTools::_mk_eVariableInfo_bound(fx().at(7), variable),
                                                     eName{runtime::InsertSymbol(u"this"), u"This"}));
  }
  // A call of an object member predicate without qualification.
  const eTerm* objectCall(std::u16string_view name) {
    const eTerm* callee = fx().name(name);
    ePredicateInfo* predicate = ePredicateInfo::_new(fx().at(5), 0, fx().region().copyText(name),
                                                     &fx().scope(), fx().predicateType({}));
    // The call holds no term for This. The member kind on the selector's declaration is its only
    // sign that an object is needed, and the extractor has to find it there.
    as<eTerm::namedterm>(callee).selector->info->setMemberDeclaration(mkMemberDeclaration::predicate(
        predicate, mk_eMemberName(mkName(name)), eMemberKind::objectmember, mkTerm::noterm()));
    return fx().apply(callee, {});
  }

  // Declared first, so the guard is in place before the other members are made and is released
  // after they are gone.
  regionGuard guard_{fileRegion()};
  std::optional<typeWorld> world;
  // Replaced for each row. The row functions reach it through the fixture and not through a copy,
  // so they see the clause begun just before they run.
  eClauseInfo* enclosing_ = nullptr;
  std::map<std::pair<eClauseInfo*, std::u16string>, variableInfo*> variables_;
  variableInfo* ellipsis_ = nullptr;
};

// A variable is captured when it was seen before and is also used inside. In the expected texts
// "c/2#1" reads as component 1 of a closure functor with two components. With a closure the lifted
// clause gets it as @1 and its own arguments from @2 on; without one they start at @1.
TEST_F(anonymousPredicateLiftTest, theVariablesOfTheEnclosingClauseSeenBeforeAreCaptured) {
  const std::vector<liftRow> rows = {
      // p(L, K) :- all(L, {(X) :- gt(X, K)}).  At line 12, column 20.
      {"one captured variable",
       [&] {
         eAnonymousPredicateTermInfo* i = info(12, 20, {u"L", u"K"});
         // X is made in a statement of its own because this first occurrence is the one that
         // binds. Written inside the call below, it would compete with the X of the body, as C++
         // does not fix the order in which function arguments are evaluated.
         const eTerm* x = own(i, u"X");
         return fx().call(u"all",
                          {outer(u"L"), anonymous(i, {x}, fx().call(u"gt", {own(i, u"X"), outer(u"K")}))});
       },
       "\n"
       "p() :-\n"
       "    all(L, closure<anonymous$1$12_20$p/2, K>).\n"
       "anonymous$1$12_20$p/2(@1, @2) :-\n"
       "    bind K to @1.anonymous$1$12_20$p/2c/1#1,\n"
       "    location bind X to @2,\n"
       "    gt(X, K).",
       {"anonymous$1$12_20$p/2 : (s::anonymous$1$12_20$p/2c, ::integer) procedure (i,i)",
        "domain anonymous$1$12_20$p/2c (anonymous$1$12_20$p/2) = anonymous$1$12_20$p/2c : (::integer) -> "
        "s::anonymous$1$12_20$p/2c procedure anyflow"}},
      {"nothing captured: no closure argument",
       [&] {
         // L was seen before but is not used in the body, so it is not captured. With no captures
         // there is no closure domain either, and X arrives as @1.
         eAnonymousPredicateTermInfo* i = info(12, 20, {u"L"});
         const eTerm* x = own(i, u"X");
         return fx().call(u"all", {anonymous(i, {x}, fx().call(u"q", {own(i, u"X")}))});
       },
       "\n"
       "p() :-\n"
       "    all(closure<anonymous$1$12_20$p/2>).\n"
       "anonymous$1$12_20$p/2(@1) :-\n"
       "    location bind X to @1,\n"
       "    q(X).",
       {"anonymous$1$12_20$p/2 : (::integer) procedure (i)"}},
      // K used twice is one component; Y, first seen inside, stays the anonymous predicate's own.
      {"a variable used twice, and one seen first inside",
       [&] {
         eAnonymousPredicateTermInfo* i = info(12, 20, {u"K"});
         const eTerm* x = own(i, u"X");
         const eTerm* gt = fx().call(u"gt", {own(i, u"X"), outer(u"K")});
         // Y is absent from the seen names and so is the predicate's own. It is made here, ahead
         // of the goals, so that the occurrence in add binds it and the one in use reads it.
         const eTerm* y = own(i, u"Y");
         const eTerm* inner =
             fx().conj(gt, fx().conj(fx().call(u"add", {outer(u"K"), y}), fx().call(u"use", {own(i, u"Y")})));
         return fx().call(u"all", {anonymous(i, {x}, inner)});
       },
       "\n"
       "p() :-\n"
       "    all(closure<anonymous$1$12_20$p/2, K>).\n"
       "anonymous$1$12_20$p/2(@1, @2) :-\n"
       "    bind K to @1.anonymous$1$12_20$p/2c/1#1,\n"
       "    location bind X to @2,\n"
       "    gt(X, K),\n"
       "    add(K, Y),\n"
       "    use(Y).",
       {"anonymous$1$12_20$p/2 : (s::anonymous$1$12_20$p/2c, ::integer) procedure (i,i)",
        "domain anonymous$1$12_20$p/2c (anonymous$1$12_20$p/2) = anonymous$1$12_20$p/2c : (::integer) -> "
        "s::anonymous$1$12_20$p/2c procedure anyflow"}},
      {"every ellipsis is a value of its own",
       [&] {
         // Nothing is listed as seen, yet both occurrences of the ellipsis are captured. They
         // share one variable but become two components, #1 and #2, unlike K above, which was used
         // twice and gave one.
         eAnonymousPredicateTermInfo* i = info(12, 20, {});
         const eTerm* x = own(i, u"X");
         return fx().call(u"all",
                          {anonymous(i, {x}, fx().call(u"show", {ellipsis(), ellipsis(), own(i, u"X")}))});
       },
       "\n"
       "p() :-\n"
       "    all(closure<anonymous$1$12_20$p/2, ..., ...>).\n"
       "anonymous$1$12_20$p/2(@1, @2) :-\n"
       "    bind ... to @1.anonymous$1$12_20$p/2c/2#1,\n"
       "    bind ... to @1.anonymous$1$12_20$p/2c/2#2,\n"
       "    location bind X to @2,\n"
       "    show(..., ..., X).",
       {"anonymous$1$12_20$p/2 : (s::anonymous$1$12_20$p/2c, ::integer) procedure (i,i)",
        "domain anonymous$1$12_20$p/2c (anonymous$1$12_20$p/2) = anonymous$1$12_20$p/2c : (::integer, "
        "::integer) -> s::anonymous$1$12_20$p/2c procedure anyflow"}},
  };
  runRows(rows);
}

// This reaches the lifted predicate as a pointer component; it is captured when used as a
// variable and when an object member is called without qualification, but only in an object
// predicate's clause.
// The generated names are the symbols of their texts: the lifted predicate's, and its closure
// domain's with a "c" after it, for numbers of every width and enclosing names of every length.
TEST_F(anonymousPredicateLiftTest, liftedNamesAreTheSymbolsOfTheirTexts) {
  // The long name has 122 characters, which makes the whole generated name longer still.
  const std::u16string longName = std::u16string(120, u'w') + u"/3";
  struct nameRow {
    const char* what;
    // The counter is raised before it is used, so the number in the name is one more than this
    // value: 8 gives 9, and 4294967294 gives 4294967295, the greatest value of 32 bits, without
    // wrapping to 0.
    std::uint32_t counterBefore, line, column;
    std::u16string enclosing, expected;
  };
  const std::vector<nameRow> rows = {
      {"short", 0, 12, 20, u"p/2", u"anonymous$1$12_20$p/2"},
      {"numbers of the greatest width", 4294967294u, 654321, 4000, u"p/2",
       u"anonymous$4294967295$654321_4000$p/2"},
      {"an enclosing name longer than the room on the stack", 8, 5, 1, longName,
       u"anonymous$9$5_1$" + longName},
  };
  for (const nameRow& r : rows) {
    SCOPED_TRACE(r.what);
    // The reset is done by hand here because each row needs a different counter. The lifted
    // clauses are left in place, as this test ignores the returned text and looks only at the
    // declarations.
    fx().scope().added.clear();
    fx().scope().domainsAdded.clear();
    runContext().anonymousPredicateCounter = r.counterBefore;
    enclosing_ = fx().beginClause(3);
    // K is seen before and used in the body, so every row captures something. Without a capture no
    // closure domain would be added and the checks on its name would have nothing to look at.
    eAnonymousPredicateTermInfo* i = info(r.line, r.column, {u"K"}, nullptr, r.enclosing);
    const eTerm* x = own(i, u"X");
    extracted({}, fx().call(u"all", {anonymous(i, {x}, fx().call(u"gt", {own(i, u"X"), outer(u"K")}))}));
    // Inserting the expected text gives the symbol that belongs to it, so comparing symbols shows
    // that the generated name was entered under its full text and not merely spelled alike.
    const eSymbol predicate = runtime::InsertSymbol(r.expected);
    const eSymbol closure = runtime::InsertSymbol(r.expected + u"c");
    EXPECT_EQ(i->predicateName(), predicate);
    // Asserted and not just expected, because the next lines index into the list.
    ASSERT_EQ(fx().scope().added.size(), 1u);
    EXPECT_EQ(fx().scope().added[0]->name->name.symbol, predicate);
    EXPECT_EQ(fx().scope().added[0]->name->name.text, r.expected);
    ASSERT_EQ(fx().scope().domainsAdded.size(), 1u);
    EXPECT_EQ(fx().scope().domainsAdded[0]->name->name.symbol, closure);
    EXPECT_EQ(fx().scope().domainsAdded[0]->name->name.text, r.expected + u"c");
    EXPECT_EQ(fx().scope().domainsAdded[0]->info->originalName(), r.expected);
  }
}

TEST_F(anonymousPredicateLiftTest, thisIsCapturedInObjectPredicatesOnly) {
  const std::vector<liftRow> rows = {
      {"This used as a variable",
       [&] {
         variableInfo* thisVariable = makeThis();
         // The seen name is the lower-case "this", the symbol under which self makes its
         // occurrences. The captured component has the type ::pointer although the variable's type
         // is shape.
         eAnonymousPredicateTermInfo* i = info(12, 20, {u"this"});
         i->setThisVarInfo(thisVariable);
         const eTerm* x = own(i, u"X");
         return fx().call(u"all",
                          {anonymous(i, {x}, fx().call(u"draw", {self(thisVariable), own(i, u"X")}))});
       },
       "\n"
       "p() :-\n"
       "    all(closure<anonymous$1$12_20$p/2, This>).\n"
       "anonymous$1$12_20$p/2(@1, @2) :-\n"
       "    bind This to @1.anonymous$1$12_20$p/2c/1#1,\n"
       "    location bind X to @2,\n"
       "    draw(this, X).",
       {"anonymous$1$12_20$p/2 : (s::anonymous$1$12_20$p/2c, ::integer) procedure (i,i)",
        "domain anonymous$1$12_20$p/2c (anonymous$1$12_20$p/2) = anonymous$1$12_20$p/2c : (::pointer) -> "
        "s::anonymous$1$12_20$p/2c procedure anyflow"}},
      {"an object predicate called without qualification",
       [&] {
         // Both calls need This, but it is captured once: one component, one bind, and the calls
         // themselves stay as written.
         variableInfo* thisVariable = makeThis();
         eAnonymousPredicateTermInfo* i = info(12, 20, {u"this"});
         i->setThisVarInfo(thisVariable);
         const eTerm* x = own(i, u"X");
         return fx().call(u"all",
                          {anonymous(i, {x}, fx().conj(objectCall(u"redraw"), objectCall(u"redraw")))});
       },
       "\n"
       "p() :-\n"
       "    all(closure<anonymous$1$12_20$p/2, This>).\n"
       "anonymous$1$12_20$p/2(@1, @2) :-\n"
       "    bind This to @1.anonymous$1$12_20$p/2c/1#1,\n"
       "    location bind X to @2,\n"
       "    redraw(),\n"
       "    redraw().",
       {"anonymous$1$12_20$p/2 : (s::anonymous$1$12_20$p/2c, ::integer) procedure (i,i)",
        "domain anonymous$1$12_20$p/2c (anonymous$1$12_20$p/2) = anonymous$1$12_20$p/2c : (::pointer) -> "
        "s::anonymous$1$12_20$p/2c procedure anyflow"}},
      {"the same call inside a class predicate",
       [&] {
         // Neither the clause nor the anonymous predicate is given a This here, so the same object
         // call captures nothing and X is @1 instead of @2.
         eAnonymousPredicateTermInfo* i = info(12, 20, {});
         const eTerm* x = own(i, u"X");
         return fx().call(u"all", {anonymous(i, {x}, objectCall(u"redraw"))});
       },
       "\n"
       "p() :-\n"
       "    all(closure<anonymous$1$12_20$p/2>).\n"
       "anonymous$1$12_20$p/2(@1) :-\n"
       "    location bind X to @1,\n"
       "    redraw().",
       {"anonymous$1$12_20$p/2 : (::integer) procedure (i)"}},
  };
  runRows(rows);
}

// The type libraries of the type variables in the types of the captured values and of the
// anonymous predicate itself come after the variables, each once.
TEST_F(anonymousPredicateLiftTest, typeVariablesAreCapturedAsTypeLibrariesOnce) {
  // Set by the first row so that its clause information can be examined after all rows have run;
  // it stays null if that row never ran, hence the assertion before it is used.
  eAnonymousPredicateTermInfo* lifted = nullptr;
  const std::vector<liftRow> rows = {
      {"a generic argument and a captured variable of the same type variable",
       [&] {
         // The type variable is asked for twice on purpose: the predicate's type uses one result
         // and K's type the other. The closure must still hold a single typeLib$(A), so both have
         // to count as the same variable. K is component 1 and the library component 2.
         const eTypeExpression* a1 = fx().typeVariable(u"A");
         const eTypeExpression* a2 = fx().typeVariable(u"A");
         eAnonymousPredicateTermInfo* i = info(12, 20, {u"K"}, fx().predicateType({a1}));
         lifted = i;
         const eTerm* x = var(i->clauseInfo(), u"X", a1);
         return fx().call(
             u"all",
             {anonymous(i, {x},
                        fx().call(u"q", {var(i->clauseInfo(), u"X", a1), var(enclosing_, u"K", a2)}))});
       },
       "\n"
       "p() :-\n"
       "    all(closure<anonymous$1$12_20$p/2, K, typeLib$(A)>).\n"
       "anonymous$1$12_20$p/2(@1, @2) :-\n"
       "    bind K to @1.anonymous$1$12_20$p/2c/2#1,\n"
       "    bind A#0 to @1.anonymous$1$12_20$p/2c/2#2,\n"
       "    location bind X to @2,\n"
       "    q(X, K).",
       {"anonymous$1$12_20$p/2 : (s::anonymous$1$12_20$p/2c, A) procedure (i,i)",
        "domain anonymous$1$12_20$p/2c (anonymous$1$12_20$p/2) @A = anonymous$1$12_20$p/2c : (A, "
        "typeLib$(A)) -> s::anonymous$1$12_20$p/2c procedure anyflow"}},
      {"two type variables of the predicate's own type, captured left to right",
       [&] {
         // No ordinary variable is captured here; the type variables in the predicate's own type
         // are enough to require a closure. The generated names count on within the lifted clause:
         // A#0, then B#1.
         const eTypeExpression* a = fx().typeVariable(u"A");
         const eTypeExpression* b = fx().typeVariable(u"B");
         eAnonymousPredicateTermInfo* i = info(12, 20, {}, fx().predicateType({a, b}));
         const eTerm* x = var(i->clauseInfo(), u"X", a);
         const eTerm* y = var(i->clauseInfo(), u"Y", b);
         return fx().call(
             u"all",
             {anonymous(i, {x, y},
                        fx().call(u"q", {var(i->clauseInfo(), u"X", a), var(i->clauseInfo(), u"Y", b)}))});
       },
       "\n"
       "p() :-\n"
       "    all(closure<anonymous$1$12_20$p/2, typeLib$(A), typeLib$(B)>).\n"
       "anonymous$1$12_20$p/2(@1, @2, @3) :-\n"
       "    bind A#0 to @1.anonymous$1$12_20$p/2c/2#1,\n"
       "    bind B#1 to @1.anonymous$1$12_20$p/2c/2#2,\n"
       "    location bind X to @2,\n"
       "    location bind Y to @3,\n"
       "    q(X, Y).",
       {"anonymous$1$12_20$p/2 : (s::anonymous$1$12_20$p/2c, A, B) procedure (i,i,i)",
        "domain anonymous$1$12_20$p/2c (anonymous$1$12_20$p/2) @A @B = anonymous$1$12_20$p/2c : "
        "(typeLib$(A), typeLib$(B)) -> s::anonymous$1$12_20$p/2c procedure anyflow"}},
  };
  runRows(rows);
  ASSERT_NE(lifted, nullptr);
  // Once lifted, the clause must know a term for A, the one bound from the closure. The variable
  // is asked for anew, so the lookup cannot depend on the row's own type expression.
  EXPECT_NE(lifted->clauseInfo()->_tryGetTermByTypeVar(
                as<eTypeExpression::typevariable>(fx().typeVariable(u"A")).variable),
            nullptr);
}

// The inner anonymous predicate is lifted first; what it captured from the enclosing clause
// becomes a capture of the outer one, what it took from the outer one's own variables stays.
TEST_F(anonymousPredicateLiftTest, nestedAnonymousPredicatesAreLiftedInnerFirst) {
  const std::vector<liftRow> rows = {
      {"p(K) :- all({(X) :- all({(Y) :- q(X, Y, K)})})",
       [&] {
         eAnonymousPredicateTermInfo* o = info(12, 20, {u"K"});
         // For the inner predicate the outer one's X counts as seen before, just like K. The order
         // given here, K then X, is not the order of the components: those follow the use in q(X,
         // Y, K), giving X as #1 and K as #2.
         eAnonymousPredicateTermInfo* i = info(12, 40, {u"K", u"X"});
         const eTerm* x = own(o, u"X");
         const eTerm* y = own(i, u"Y");
         const eTerm* inner = anonymous(i, {y}, fx().call(u"q", {own(o, u"X"), own(i, u"Y"), outer(u"K")}));
         // The outer body mentions K only inside the inner predicate. After the inner one is
         // lifted, its closure term holds X and K; K then makes the outer one capture it, while X
         // is the outer one's own argument and is bound from @2.
         return fx().call(u"all", {anonymous(o, {x}, fx().call(u"all", {inner}))});
       },
       "\n"
       "p() :-\n"
       "    all(closure<anonymous$2$12_20$p/2, K>).\n"
       "anonymous$1$12_40$p/2(@1, @2) :-\n"
       "    bind X to @1.anonymous$1$12_40$p/2c/2#1,\n"
       "    bind K to @1.anonymous$1$12_40$p/2c/2#2,\n"
       "    location bind Y to @2,\n"
       "    q(X, Y, K).\n"
       "anonymous$2$12_20$p/2(@1, @2) :-\n"
       "    bind K to @1.anonymous$2$12_20$p/2c/1#1,\n"
       "    location bind X to @2,\n"
       "    all(closure<anonymous$1$12_40$p/2, X, K>).",
       {"anonymous$1$12_40$p/2 : (s::anonymous$1$12_40$p/2c, ::integer) procedure (i,i)",
        "anonymous$2$12_20$p/2 : (s::anonymous$2$12_20$p/2c, ::integer) procedure (i,i)",
        "domain anonymous$1$12_40$p/2c (anonymous$1$12_40$p/2) = anonymous$1$12_40$p/2c : (::integer, "
        "::integer) -> s::anonymous$1$12_40$p/2c procedure anyflow",
        "domain anonymous$2$12_20$p/2c (anonymous$2$12_20$p/2) = anonymous$2$12_20$p/2c : (::integer) -> "
        "s::anonymous$2$12_20$p/2c procedure anyflow"}},
  };
  runRows(rows);
}

// Written without an argument list, the anonymous predicate takes the arguments of its type; an
// open list is fixed to no arguments, and the calling convention becomes the language's own.
TEST_F(anonymousPredicateLiftTest, anAnonymousPredicateWithoutArgumentsTakesThoseOfItsType) {
  // Both are kept outside the row because the checks at the end look at what the lifting did to
  // the type object itself.
  eArrowTypeInfo* arrow = nullptr;
  const eTypeExpression* open = nullptr;
  const std::vector<liftRow> rows = {
      {"an open argument list",
       [&] {
         // The type starts with the C convention so that the change made by the lifting can be
         // seen afterwards.
         arrow = eArrowTypeInfo::_new(fx().at(4), basicTypes::predicateMode::pm_procedure,
                                      eCallingConvention::cc_c);
         open = mkTypeExpression::arrowtype(arrow, eTypeExpressionList::_free(), mkEllipsisType::noellipsis(),
                                            mkTypeExpression::notypeexpression(),
                                            mkFlowPattern::flowpattern({}));
         eAnonymousPredicateTermInfo* i = info(12, 20, {}, open);
         return fx().call(
             u"all", {mkTerm::anonymouspredicateterm(i, nullptr, mkTerm::noterm(), fx().call(u"q", {}))});
       },
       "\n"
       "p() :-\n"
       "    all(closure<anonymous$1$12_20$p/2>).\n"
       "anonymous$1$12_20$p/2() :-\n"
       "    q().",
       {"anonymous$1$12_20$p/2 : () procedure ()"}},
      {"two arguments in its type",
       [&] {
         // The lifted clause gets @1 and @2 from the two argument types alone. As no argument
         // terms were written, there is nothing to bind them to, and the body has no location
         // binds.
         eAnonymousPredicateTermInfo* i =
             info(12, 20, {}, fx().predicateType({type(u"integer"), type(u"real")}));
         return fx().call(
             u"all", {mkTerm::anonymouspredicateterm(i, nullptr, mkTerm::noterm(), fx().call(u"q", {}))});
       },
       "\n"
       "p() :-\n"
       "    all(closure<anonymous$1$12_20$p/2>).\n"
       "anonymous$1$12_20$p/2(@1, @2) :-\n"
       "    q().",
       {"anonymous$1$12_20$p/2 : (::integer, ::real) procedure (i,i)"}},
  };
  runRows(rows);
  // The type passed in is changed in place: its arrow information has the new convention, and its
  // formerly free argument list now reads as an empty one.
  EXPECT_EQ(arrow->_getCallingConvention(), eCallingConvention::cc_ravave);
  EXPECT_TRUE(as<eTypeExpression::arrowtype>(open).arguments->list().empty());
}

// Without an argument list the type is the only source for the arguments, and integer is no arrow
// type, so the extraction has to stop with an internal error that names the type.
TEST_F(anonymousPredicateLiftTest, anAnonymousPredicateWithoutArgumentsNeedsAPredicateType) {
  eAnonymousPredicateTermInfo* i = info(12, 20, {}, type(u"integer"));
  const eTerm* body =
      fx().call(u"all", {mkTerm::anonymouspredicateterm(i, nullptr, mkTerm::noterm(), fx().call(u"q", {}))});
  // The exception is caught by hand so that its text can be compared. FAIL returns from the test
  // and throws nothing, so it cannot end up in the handler below.
  try {
    extracted({}, body);
    FAIL() << "no internal error";
  } catch (const messageMgr::fatalException& e) {
    EXPECT_EQ(utf8(e.text()), "Expected an arrow type: ::integer");
  }
}

// A generic predicate passed as a value becomes a lifted predicate that calls it with fixed types.
TEST_F(anonymousPredicateLiftTest, aGenericPredicatePassedAsAValueIsEtaLifted) {
  // A reference to "gen" with the given type; `instantiated`: its use fixed type variables.
  auto reference = [&](const eTypeExpression* t, bool instantiated) {
    const eTerm* named = fx().name(u"gen");
    as<eTerm::namedterm>(named).info->setTypeAndContextType(t);
    // The types stored in the selector are the only difference between a generic use and a plain
    // one. Without them the reference stays "gen" and nothing is lifted.
    if (instantiated)
      as<eTerm::namedterm>(named).selector->info->variableTypes(mkList<eTypeExpression>({type(u"integer")}));
    return named;
  };
  // One integer argument with a flow of the caller's choice, for the row where the argument is an
  // output.
  auto predicateOf = [&](const eFlow* flow) {
    eArrowTypeInfo* arrow = eArrowTypeInfo::_new(fx().at(4), basicTypes::predicateMode::pm_procedure,
                                                 eCallingConvention::cc_ravave);
    return mkTypeExpression::arrowtype(
        arrow, eTypeExpressionList::_fixed(mkList<eTypeExpression>({type(u"integer")})),
        mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(),
        mkFlowPattern::flowpattern(mkList<eFlow>({flow})));
  };
  // The wrapper is named after the predicate it calls, at the position of the reference:
  // anonymous$1$8_1$gen. A reference is wrapped when it stands as a value, has fixed type
  // variables and takes input arguments; the rows with an empty declaration list each lack one of
  // these and keep the name as it is.
  const std::vector<liftRow> rows = {
      {"an argument of a call",
       [&] { return fx().call(u"apply", {reference(fx().predicateType({type(u"integer")}), true)}); },
       "\n"
       "p() :-\n"
       "    apply(closure<anonymous$1$8_1$gen>).\n"
       "anonymous$1$8_1$gen(@1) :-\n"
       "    location bind Eta#0 to @1,\n"
       "    gen(Eta#0).",
       {"anonymous$1$8_1$gen : (::integer) procedure (i)"}},
      {"a side of a unification",
       [&] { return fx().unify(outer(u"F"), reference(fx().predicateType({type(u"integer")}), true)); },
       "\n"
       "p() :-\n"
       "    unify F with closure<anonymous$1$8_1$gen>.\n"
       "anonymous$1$8_1$gen(@1) :-\n"
       "    location bind Eta#0 to @1,\n"
       "    gen(Eta#0).",
       {"anonymous$1$8_1$gen : (::integer) procedure (i)"}},
      {"a function",
       [&] {
         // With a result the wrapper becomes a function: the call's value is bound to A#1 first,
         // and that to the result @@. The number goes on from Eta#0, the wrapper's argument.
         return fx().call(u"apply", {reference(fx().predicateType({type(u"integer")}, type(u"real")), true)});
       },
       "\n"
       "p() :-\n"
       "    apply(closure<anonymous$1$8_1$gen>).\n"
       "anonymous$1$8_1$gen(@1) = @@ :-\n"
       "    location bind Eta#0 to @1,\n"
       "    bind A#1 to gen(Eta#0),\n"
       "    bind @@ to A#1.",
       {"anonymous$1$8_1$gen : (::integer) -> ::real procedure (i)"}},
      {"the called predicate",
       [&] { return fx().apply(reference(fx().predicateType({type(u"integer")}), true), {outer(u"K")}); },
       "\n"
       "p() :-\n"
       "    gen(K).",
       {}},
      {"no type variable fixed",
       [&] { return fx().call(u"apply", {reference(fx().predicateType({type(u"integer")}), false)}); },
       "\n"
       "p() :-\n"
       "    apply(gen).",
       {}},
      {"an output argument",
       [&] {
         // The type variables are fixed as in the first row, so the output flow alone is what
         // keeps this reference from being wrapped.
         return fx().call(u"apply",
                          {reference(predicateOf(mkFlow::output(eBaseInfo::_new(fx().at(4)))), true)});
       },
       "\n"
       "p() :-\n"
       "    apply(gen).",
       {}},
      {"an argument of a call inside an anonymous predicate, lifted once",
       [&] {
         // The reference inside is lifted before the predicate around it, so the wrapper is number
         // 1 and the enclosing one number 2. In the wrapper gen is the called predicate and no
         // longer a value, so it is not wrapped again.
         eAnonymousPredicateTermInfo* o = info(12, 20, {});
         const eTerm* x = own(o, u"X");
         const eTerm* body =
             fx().call(u"apply", {reference(fx().predicateType({type(u"integer")}), true), own(o, u"X")});
         return fx().call(u"all", {anonymous(o, {x}, body)});
       },
       "\n"
       "p() :-\n"
       "    all(closure<anonymous$2$12_20$p/2>).\n"
       "anonymous$1$8_1$gen(@1) :-\n"
       "    location bind Eta#0 to @1,\n"
       "    gen(Eta#0).\n"
       "anonymous$2$12_20$p/2(@1) :-\n"
       "    location bind X to @1,\n"
       "    apply(closure<anonymous$1$8_1$gen>, X).",
       {"anonymous$1$8_1$gen : (::integer) procedure (i)",
        "anonymous$2$12_20$p/2 : (::integer) procedure (i)"}},
      {"an anyflow predicate",
       [&] {
         // An anyflow pattern does not say which arguments are inputs, and such a reference stays
         // a plain name even with its type variables fixed.
         eArrowTypeInfo* arrow = eArrowTypeInfo::_new(fx().at(4), basicTypes::predicateMode::pm_procedure,
                                                      eCallingConvention::cc_ravave);
         const eTypeExpression* anyflow = mkTypeExpression::arrowtype(
             arrow, eTypeExpressionList::_fixed(mkList<eTypeExpression>({type(u"integer")})),
             mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(),
             mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(fx().at(4))));
         return fx().call(u"apply", {reference(anyflow, true)});
       },
       "\n"
       "p() :-\n"
       "    apply(gen).",
       {}},
  };
  runRows(rows);
}

// Head arguments and the result are values too.
TEST_F(anonymousPredicateLiftTest, aGenericPredicateInTheHeadIsEtaLifted) {
  // Built without the row helper, since runRows always passes an empty head. The counter still
  // stands at its start here, so the wrapper is number 1.
  const eTerm* named = fx().name(u"gen");
  as<eTerm::namedterm>(named).info->setTypeAndContextType(fx().predicateType({type(u"integer")}));
  as<eTerm::namedterm>(named).selector->info->variableTypes(mkList<eTypeExpression>({type(u"integer")}));
  // The clause itself prints as p() and the rewritten argument follows after "head:", before the
  // lifted clause. The argument has become a closure without components, as the wrapper captures
  // nothing.
  EXPECT_EQ(extracted({named}, fx().call(u"q", {})),
            "\np() :-\n    q().\nhead: closure<anonymous$1$8_1$gen>\nanonymous$1$8_1$gen(@1) :-\n"
            "    location bind Eta#0 to @1,\n    gen(Eta#0).");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
