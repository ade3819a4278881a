// Conjunctions and disjunctions by their rules (tables of term shapes), the unreachable-code
// warning (once per fail term, never in a cloned clause, never at the predefined cursor),
// generated names across prefixes and their restart after cleanup.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "eTreeTestSupport.h"
#include "runtimeCore/symbolTable.h"
#include "typeWorld.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

// Checks the eTools builders that join terms, the warning about code behind a fail term, and the
// generator of unique names. Built terms are reduced to short texts such as `and(call,fail)`, so a
// table can state the expected result of each rule for a pair of inputs. Recorded messages and the
// name counter live outside the fixture, so the tests that read them clear them first. Within
// those tests the order of calls matters, because each call may add a message or use up a number.
class termConstructorTest : public entityTest {};

// The shape of a term: its functor names with the arguments of conjunctions and disjunctions.
std::string shape(const eTerm* t) {
  switch (static_cast<eTerm::Kind>(t->kind)) {
  case eTerm::Kind::noterm:
    return "none";
  case eTerm::Kind::failterm:
    return "fail";
  case eTerm::Kind::succeedterm:
    // The exclamation mark separates a succeed term that needs code from one that does not. The
    // builders treat them differently: before a call the first stays, as `and(succeed!,call)`, and
    // the second vanishes, leaving `call`.
    return as<eTerm::succeedterm>(t).info->needsCodesGeneration() ? "succeed!" : "succeed";
  case eTerm::Kind::andterm:
    return "and(" + shape(as<eTerm::andterm>(t).left) + "," + shape(as<eTerm::andterm>(t).right) + ")";
  case eTerm::Kind::orterm:
    return "or(" + shape(as<eTerm::orterm>(t).left) + "," + shape(as<eTerm::orterm>(t).right) + ")";
  case eTerm::Kind::termapplication:
    return "call";
  case eTerm::Kind::constant:
    return "1";
  default:
    return "?";
  }
}

// The makers share one signature, so a table row can name them as `&P::fail` and the test can call
// them later with the same object.
struct pieces {
  typeWorld& w;
  const eMemberDeclaration* predicate;
  const eTerm* none() { return mkTerm::noterm(); }
  const eTerm* fail() { return mkTerm::failterm(eBaseTermInfo::_new(w.fx.at(30))); }
  const eTerm* free() { return mkTerm::succeedterm(eSucceedTermInfo::_new(w.fx.at(31))); }
  const eTerm* written() { return mkTerm::succeedterm(eSucceedTermInfo::_new_userDefined(w.fx.at(32))); }
  const eTerm* call() { return w.fx.apply(w.nameOf(predicate), {}); }
  const eTerm* one() { return w.fx.integer(1); }
};

// Conjunctions have two expectations because the overload with an information object simplifies
// more; both disjunction overloads must agree on `plainOr`.
struct row {
  std::function<const eTerm*(pieces&)> a, b;
  const char *plainAnd, *fullAnd, *plainOr;
};

TEST_F(termConstructorTest, conjunctionsAndDisjunctionsFollowTheirRules) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  w.fx.beginClause(1);
  pieces p{w, w.fx.predicate(u"p", w.fx.predicateType({}))};
  using P = pieces;
  // The full rules remove what cannot matter. `1` before `fail` goes, as evaluating it has no
  // effect, but a call before `fail` stays; whatever follows a `fail` goes. In a disjunction a
  // `fail` on either side leaves the other side, while a succeed term keeps its alternative, which
  // backtracking can still reach.
  const row rows[] = {
      {&P::none, &P::call, "call", "call", "call"},
      {&P::call, &P::none, "call", "call", "call"},
      {&P::fail, &P::none, "fail", "fail", "fail"},
      {&P::fail, &P::call, "and(fail,call)", "fail", "call"},
      {&P::call, &P::fail, "and(call,fail)", "and(call,fail)", "call"},
      {&P::one, &P::fail, "and(1,fail)", "fail", "1"},
      {&P::free, &P::fail, "fail", "fail", "succeed"},
      {&P::free, &P::call, "call", "call", "or(succeed,call)"},
      {&P::free, &P::free, "succeed", "succeed", "or(succeed,succeed)"},
      {&P::written, &P::call, "and(succeed!,call)", "and(succeed!,call)", "or(succeed!,call)"},
      {&P::call, &P::written, "and(call,succeed!)", "and(call,succeed!)", "or(call,succeed!)"},
      {&P::call, &P::free, "call", "call", "or(call,succeed)"},
      {&P::call, &P::call, "and(call,call)", "and(call,call)", "or(call,call)"},
  };
  eFormulaInfo& info = *eFormulaInfo::_new(w.fx.at(40));
  for (const row& r : rows) {
    // Both inputs are made once and go through four builders in turn, so a builder that altered
    // its arguments would upset the checks after it.
    const eTerm *a = r.a(p), *b = r.b(p);
    const std::string name = shape(a) + " with " + shape(b);
    EXPECT_EQ(shape(eTools::_mk_andTerm(a, b)), r.plainAnd) << name;
    EXPECT_EQ(shape(eTools::_mk_andTerm(info, a, b)), r.fullAnd) << name;
    EXPECT_EQ(shape(eTools::_mk_orTerm(a, b)), r.plainOr) << name;
    EXPECT_EQ(shape(eTools::_mk_orTerm(info, a, b)), r.plainOr) << name;
  }
  // A fail term first keeps its information object in the full rules.
  const eTerm* failFirst = p.fail();
  EXPECT_EQ(as<eTerm::failterm>(eTools::_mk_andTerm(info, failFirst, p.call())).info,
            as<eTerm::failterm>(failFirst).info);
  // The list form nests to the right: parts a, b, c become `and(a,and(b,c))`. One part comes back
  // without a wrapper, and an empty list gives a noterm.
  EXPECT_EQ(shape(eTools::_mk_andTerm_list({})), "none");
  EXPECT_EQ(shape(eTools::_mk_andTerm_list(mkList<eTerm>({p.call()}))), "call");
  EXPECT_EQ(shape(eTools::_mk_andTerm_list(mkList<eTerm>({p.call(), p.one(), p.call()}))),
            "and(call,and(1,call))");
}

TEST_F(termConstructorTest, whatAFailTermCutsOffIsReportedOnce) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  eClauseInfo& clause = *w.fx.beginClause(1);
  pieces p{w, w.fx.predicate(u"p", w.fx.predicateType({}))};
  // Clearing the messages just before the calls under test keeps anything reported earlier out of
  // the final count.
  messageMgr::reset();
  const eTerm* fail = p.fail();
  const eTerm* call = w.fx.apply(w.nameOf(p.predicate), {});
  // The result is the fail term itself, compared by identity; the call behind it is dropped.
  EXPECT_EQ(eTools::_mk_andTerm_wise(clause, fail, call), fail);
  EXPECT_EQ(eTools::_mk_andTerm_wise(clause, fail, call), fail); // silent the second time
  // The anonymous variable's binding is internal post-body code.
  eClauseInfo& other = *w.fx.beginClause(2);
  const eTerm* anonymous =
      mkTerm::location(eTermInfo::_new(w.fx.at(2)), mkLocation::anonymous(eVariableInfo::_new(w.fx.at(2))));
  // A new fail term is used, so the silence cannot come from the rule that each one reports once.
  eTools::_mk_andTerm_wise(
      other, p.fail(),
      mkTerm::bind(eBaseInfo::_new(w.fx.at(2)), as<eTerm::location>(w.fx.var(u"X")).where, anonymous));
  // The mark is set only now, so that the binding above was judged in a clause that is not cloned.
  // The call below would otherwise be worth a warning.
  other.isCloned(true);
  eTools::_mk_andTerm_wise(other, p.fail(), p.call());
  eTools::reportUnreachableOrExcessiveCode_cursor(basicTypes::_createPredefinedCursor());
  messageMgr::flush();
  const auto recorded = messageMgr::recordedMessages();
  // Five calls could have reported something, and one message means the other four kept silent.
  // The size is asserted because the next lines index the first entry.
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].code, 651u);
  EXPECT_EQ(recorded[0].position.start >> 12, 10u); // the call's position
}

TEST_F(termConstructorTest, generatedNamesShareOneCounterAndRestartAfterCleanup) {
  regionGuard guard(fileRegion());
  eTools::cleanup();
  EXPECT_EQ(std::u16string(eTools::_nextVarName(u"V")), u"V#0");
  EXPECT_EQ(std::u16string(eTools::_nextVarName(u"T")), u"T#1");
  // Type metavariables have a counter of their own: two names have been generated by now, yet the
  // first number is 1. It also restarts at cleanup.
  const auto first = as<eTypeExpression::typemetavariable>(eTools::_mk_eTypeMetaVariable(u"M")).number;
  eTools::cleanup();
  EXPECT_EQ(std::u16string(eTools::_nextVarName(u"V")), u"V#0");
  EXPECT_EQ(as<eTypeExpression::typemetavariable>(eTools::_mk_eTypeMetaVariable(u"M")).number, 1u);
  EXPECT_EQ(first, 1u);
}

// A generated name is the symbol of its text, whatever the prefix's length: the same text found
// or inserted anywhere else is the same symbol.
TEST_F(termConstructorTest, generatedNamesAreTheSymbolsOfTheirTexts) {
  regionGuard guard(fileRegion());
  eTools::cleanup();
  const std::u16string longPrefix(60, u'L');
  const eSymbol shortName = eTools::_nextVarName(u"A");
  // `A` took number 0 and these eleven calls take 1 to 11, so `Iterator` gets 12, the first check
  // with two digits after a longer prefix, and the long prefix gets 13.
  for (int i = 1; i < 12; ++i) (void)eTools::_nextVarName(u"B");
  const eSymbol twoDigits = eTools::_nextVarName(u"Iterator");
  const eSymbol longName = eTools::_nextVarName(longPrefix);
  EXPECT_EQ(shortName, runtime::InsertSymbol(u"A#0"));
  EXPECT_EQ(twoDigits, runtime::InsertSymbol(u"Iterator#12"));
  EXPECT_EQ(longName, runtime::InsertSymbol(longPrefix + u"#13"));
  eTools::cleanup();
  // Cleanup restarts the numbers but the symbol stays the same: `A#0` generated again equals the
  // one kept from before.
  EXPECT_EQ(eTools::_nextVarName(u"A"), shortName);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
