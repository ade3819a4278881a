// The identity rewriter and passes derived from it: the body of every term kind comes back with
// the same shape and information objects in new nodes, a pass's override acts at every depth,
// term references are rewritten once per pass object, closures have only their captured terms
// rewritten, and right-nested chains of any length are rewritten.
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTermWalkers/eTermRewriterSupport.h"
#include "cvxc/eTree/eTreeDump.h"
#include "cvxc/eTree/entityException.h"
#include "eTreeTestSupport.h"
#include "everyKind.h"
#include "termShape.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace cvx::compiler::eTree::testing {
namespace {

class termRewriterTest : public entityTest {};

// Renames every call of `from` into a call of `to`: a pass that overrides one kind operation.
class renamingPass : public eTermRewriterSupport {
public:
  renamingPass(std::u16string_view from, std::u16string_view to) : from_(from), to_(to) {}
  const eTerm* _visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                const eSelector* selector) override {
    ++names;
    order += selector->name.text;
    if (selector->name.text != from_) return eTermRewriterSupport::_visit_namedTerm(info, scope, selector);
    return mkTerm::namedterm(info, scope, mk_eSelector(selector->info, mkName(to_)));
  }
  int names = 0;
  std::u16string order; // the names met, in order

private:
  std::u16string_view from_, to_;
};

// The renaming pass that gives back every term in which it changed nothing.
class keepingRenamingPass : public renamingPass {
public:
  keepingRenamingPass(std::u16string_view from, std::u16string_view to) : renamingPass(from, to) {
    keepsUnchangedTerms_ = true;
  }
};

// The keeping renaming pass with the conjunctions nested in a conjunction rewritten in one loop.
class loopingRenamingPass final : public keepingRenamingPass {
public:
  loopingRenamingPass(std::u16string_view from, std::u16string_view to) : keepingRenamingPass(from, to) {
    walkConjunctionsInOneLoop<loopingRenamingPass>();
  }
};

// A tree of names written as text: "(x,y)" a conjunction, "[x;y]" a disjunction, "~x" a negation,
// a letter a name.
const eTerm* treeOf(everyKind& k, std::string_view text, std::size_t& at) {
  const char first = text[at++];
  if (first == '~') return mkTerm::notterm(k.formula(), treeOf(k, text, at));
  if (first != '(' && first != '[') return k.name(k.fx.region().copyText(std::u16string(1, first)));
  const eTerm* left = treeOf(k, text, at);
  ++at; // the separator
  const eTerm* right = treeOf(k, text, at);
  ++at; // the closing bracket
  return first == '(' ? mkTerm::andterm(k.formula(), left, right) : mkTerm::orterm(k.formula(), left, right);
}

// The conjunctions of a tree (outside negations and disjunctions too).
void conjunctionsOf(const eTerm* t, std::set<const eTerm*>& found) {
  if (is<eTerm::andterm>(t)) found.insert(t);
  if (is<eTerm::andterm>(t) || is<eTerm::orterm>(t)) {
    const bool conjunction = is<eTerm::andterm>(t);
    conjunctionsOf(conjunction ? as<eTerm::andterm>(t).left : as<eTerm::orterm>(t).left, found);
    conjunctionsOf(conjunction ? as<eTerm::andterm>(t).right : as<eTerm::orterm>(t).right, found);
  } else if (is<eTerm::notterm>(t)) {
    conjunctionsOf(as<eTerm::notterm>(t).goal, found);
  }
}

TEST_F(termRewriterTest, conjunctionsInOneLoopGiveWhatTheNestedCallsGive) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  const char* trees[] = {"a",
                         "(a,b)",
                         "(((a,b),c),d)",
                         "(a,(b,(c,d)))",
                         "((a,(b,c)),(d,e))",
                         "((a,[b;(c,d)]),e)",
                         "(~((a,b),c),(d,~(e,b)))"};
  for (const char* text : trees) {
    std::size_t at = 0;
    const eTerm* tree = treeOf(k, text, at);
    std::set<const eTerm*> before;
    conjunctionsOf(tree, before);
    // Renaming nothing, the first name, a name deep inside, the last name.
    for (const char16_t* from : {u"z", u"a", u"c", u"e"}) {
      keepingRenamingPass nested(from, u"y");
      loopingRenamingPass looping(from, u"y");
      const eTerm* expected = nested._visit_eTerm(tree);
      const eTerm* rewritten = looping._visit_eTerm(tree);
      const std::string row = std::string(text) + " renaming " + shapeText(std::u16string_view(from));
      EXPECT_EQ(dumpNode(rewritten), dumpNode(expected)) << row;
      EXPECT_EQ(looping.order, nested.order) << row;
      EXPECT_EQ(rewritten == tree, expected == tree) << row;
      // The same conjunctions kept.
      std::set<const eTerm*> keptNested, keptLooping;
      conjunctionsOf(expected, keptNested);
      conjunctionsOf(rewritten, keptLooping);
      std::erase_if(keptNested, [&](const eTerm* t) { return !before.count(t); });
      std::erase_if(keptLooping, [&](const eTerm* t) { return !before.count(t); });
      EXPECT_EQ(keptLooping, keptNested) << row;
    }
  }
}

// A conjunction rebuilt with other parts keeps the cut mode stored in its information for the
// readers, but the mode is no longer marked as worked out from its parts; a kept conjunction keeps
// the mark. A copying pass makes every part anew: no conjunction keeps it.
TEST_F(termRewriterTest, aConjunctionRebuiltWithOtherPartsLosesTheMarkOfItsPartsMode) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  const cutMode::mode determ{fx.at(1), std::nullopt, fx.at(1), std::nullopt, std::nullopt};
  struct row {
    const char* tree;
    const char16_t* renamed;
  };
  const row rows[] = {{"((a,(b,c)),(d,e))", u"c"}, {"((a,(b,c)),(d,e))", u"z"}, {"(~(a,b),c)", u"b"}};
  for (const row& r : rows)
    for (const bool looping : {false, true}) {
      std::size_t at = 0;
      const eTerm* tree = treeOf(k, r.tree, at);
      std::set<const eTerm*> before;
      conjunctionsOf(tree, before);
      for (const eTerm* conjunction : before)
        as<eTerm::andterm>(conjunction).info->setCutModeOutcomesOfParts(cutMode::outcomesOf(determ));
      const eTerm* rewritten = looping ? loopingRenamingPass(r.renamed, u"y")._visit_eTerm(tree)
                                       : keepingRenamingPass(r.renamed, u"y")._visit_eTerm(tree);
      std::set<const eTerm*> after;
      conjunctionsOf(rewritten, after);
      const std::string text = std::string(r.tree) + " renaming " +
                               shapeText(std::u16string_view(r.renamed)) + (looping ? " in one loop" : "");
      for (const eTerm* conjunction : after) {
        const eFormulaInfo* info = as<eTerm::andterm>(conjunction).info;
        EXPECT_TRUE(info->hasCutMode()) << text;
        EXPECT_EQ(info->hasCutModeOfParts(), before.count(conjunction) == 1) << text;
      }
    }
  std::size_t at = 0;
  const eTerm* tree = treeOf(k, "(a,b)", at);
  as<eTerm::andterm>(tree).info->setCutModeOutcomesOfParts(cutMode::outcomesOf(determ));
  const eTerm* copied = renamingPass(u"z", u"y")._visit_eTerm(tree);
  ASSERT_NE(copied, tree);
  EXPECT_FALSE(as<eTerm::andterm>(copied).info->hasCutModeOfParts());
}

TEST_F(termRewriterTest, aPassThatKeepsUnchangedTermsCopiesOnlyThePathsToItsChanges) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  using K = eTerm::Kind;
  const std::vector<K> keptKinds = {K::failterm,
                                    K::succeedterm,
                                    K::cutterm,
                                    K::bind,
                                    K::unify,
                                    K::cutscope,
                                    K::orterm,
                                    K::notterm,
                                    K::foreachterm,
                                    K::termapplication,
                                    K::objectselectorapplication};
  for (const eTerm* term : k.terms()) {
    if (is<eTerm::termreference>(term)) continue; // its term is rewritten in place, once per pass
    const auto kind = static_cast<K>(term->kind);
    const bool kept = std::find(keptKinds.begin(), keptKinds.end(), kind) != keptKinds.end();
    keepingRenamingPass unchanged(u"absent", u"other");
    const eTerm* same = unchanged._visit_eTerm(term);
    if (kept) {
      EXPECT_EQ(same, term) << static_cast<int>(kind);
    }
    EXPECT_EQ(dumpNode(same), dumpNode(term));
  }
  // A change deep inside: the same content as the copying pass gives, the parts before it kept.
  const eTerm* body = k.body();
  renamingPass copying(u"negated", u"renamed");
  keepingRenamingPass keeping(u"negated", u"renamed");
  const eTerm* copied = copying._visit_eTerm(body);
  const eTerm* rewritten = keeping._visit_eTerm(body);
  EXPECT_EQ(dumpNode(rewritten), dumpNode(copied));
  ASSERT_NE(rewritten, body);
  EXPECT_EQ(as<eTerm::andterm>(rewritten).left, as<eTerm::andterm>(body).left);
  // A call whose second argument changed keeps its first argument and callee.
  const eTerm* call = k.call(u"outer", {k.var(), k.call(u"negated", {}), k.one()});
  const eTerm* renamed = keepingRenamingPass(u"negated", u"renamed")._visit_eTerm(call);
  ASSERT_NE(renamed, call);
  const auto& before = as<eTerm::termapplication>(call);
  const auto& after = as<eTerm::termapplication>(renamed);
  EXPECT_EQ(after.applied, before.applied);
  EXPECT_EQ(after.arguments[0], before.arguments[0]);
  EXPECT_NE(after.arguments[1], before.arguments[1]);
  EXPECT_EQ(after.arguments[2], before.arguments[2]);
  EXPECT_NE(dumpNode(renamed).find(u"renamed"), std::u16string::npos);
}

TEST_F(termRewriterTest, theIdentityRewritingKeepsShapeAndInformation) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  const eTerm* body = k.body();
  auto rewriter = eTermRewriterSupport::_new();
  const eTerm* rewritten = rewriter->_visit_eTerm(body);
  EXPECT_NE(rewritten, body);
  // Same dump: the same alternatives, fields and information objects (dumped by creation number;
  // the rewriting labelled the shared term's reference, which both trees hold).
  EXPECT_EQ(dumpNode(rewritten), dumpNode(body));
  EXPECT_EQ(as<eTerm::andterm>(rewritten).info, as<eTerm::andterm>(body).info);
  EXPECT_EQ(rewriter->_visit_eTerm(mkTerm::noterm()), mkTerm::noterm());
  EXPECT_EQ(rewriter->_visit_type(mkTypeExpression::notypeexpression()),
            mkTypeExpression::notypeexpression());
}

TEST_F(termRewriterTest, anOverrideActsAtEveryDepthAndNotBelowTypesAndLibraries) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  const eTerm* body = k.body();
  renamingPass pass(u"negated", u"renamed");
  const std::u16string text = dumpNode(pass._visit_eTerm(body));
  EXPECT_NE(text.find(u"renamed"), std::u16string::npos);
  EXPECT_EQ(text.find(u"negated"), std::u16string::npos);
  // Names reached: every named term but those below a type library, a type expression or a closure.
  renamingPass counter(u"", u"");
  counter._visit_eTerm(body);
  std::vector<const eTerm*> all = k.terms();
  int expected = 0;
  // Separate pass objects, all alive at once: each is another visit label.
  std::vector<std::unique_ptr<renamingPass>> passes;
  for (const eTerm* t : all) {
    passes.push_back(std::make_unique<renamingPass>(u"", u""));
    passes.back()->_visit_eTerm(t);
    expected += passes.back()->names;
  }
  // The whole body reaches the names of all its parts, the shared term's once.
  EXPECT_EQ(counter.names + 1, expected);
  // The library term of a typelib reaches no operation.
  renamingPass library(u"", u"");
  library._visit_eTerm(all[20]);
  EXPECT_EQ(library.names, 0);
}

TEST_F(termRewriterTest, aSharedTermIsRewrittenOncePerPassObject) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  k.terms();
  const eTerm* twice =
      mkTerm::andterm(k.formula(), mkTerm::termreference(k.reference), mkTerm::termreference(k.reference));
  renamingPass pass(u"shared", u"changed");
  const eTerm* rewritten = pass._visit_eTerm(twice);
  // p/shared once: the second occurrence is not entered.
  EXPECT_EQ(pass.names, 1);
  EXPECT_EQ(as<eTerm::termreference>(as<eTerm::andterm>(rewritten).left).info, k.reference);
  EXPECT_NE(dumpNode(k.reference->term()).find(u"changed"), std::u16string::npos);
  pass._visit_eTerm(twice);
  EXPECT_EQ(pass.names, 1);
  // Another pass object enters it again.
  renamingPass other(u"", u"");
  other._visit_eTerm(twice);
  EXPECT_EQ(other.names, 1);
  // A reference inside its own term ends.
  k.reference->term(mkTerm::andterm(k.formula(), k.name(u"inner"), mkTerm::termreference(k.reference)));
  renamingPass cyclic(u"", u"");
  cyclic._visit_eTerm(mkTerm::termreference(k.reference));
  EXPECT_EQ(cyclic.names, 1);
}

TEST_F(termRewriterTest, aClosureHasOnlyItsCapturedTermsRewritten) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  eAnonymousPredicateTermInfo* info = eAnonymousPredicateTermInfo::_new(fx.at(1), u"closure");
  info->capturedTerms(mkList<eTerm>({k.name(u"captured"), k.name(u"alsoCaptured")}));
  info->predicateDeclaration(fx.predicate(u"closure", fx.predicateType({})));
  ASSERT_TRUE(info->isClosure());
  const eTerm* closure = mkTerm::anonymouspredicateterm(info, nullptr, mkTerm::noterm(), k.name(u"hidden"));
  renamingPass pass(u"captured", u"renamed");
  const eTerm* rewritten = pass._visit_eTerm(closure);
  EXPECT_EQ(pass.names, 2);
  EXPECT_EQ(as<eTerm::anonymouspredicateterm>(rewritten).body,
            as<eTerm::anonymouspredicateterm>(closure).body);
  std::vector<const eTerm*> captured;
  for (const eTerm* t : info->capturedTerms()) captured.push_back(t);
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_EQ(as<eTerm::namedterm>(captured[0]).selector->name.text, u"renamed");
  // Not a closure: the body is rewritten before the result.
  const eTerm* plain = mkTerm::anonymouspredicateterm(eAnonymousPredicateTermInfo::_new(fx.at(1), u"plain"),
                                                      nullptr, k.name(u"result"), k.name(u"body"));
  std::vector<std::u16string> order;
  struct orderPass : eTermRewriterSupport {
    std::vector<std::u16string>& order;
    explicit orderPass(std::vector<std::u16string>& o) : order(o) {}
    const eTerm* _visit_namedTerm(eTermInfo* i, const eScopeExprOpt* s, const eSelector* selector) override {
      order.emplace_back(selector->name.text);
      return eTermRewriterSupport::_visit_namedTerm(i, s, selector);
    }
  } ordered(order);
  ordered._visit_eTerm(plain);
  EXPECT_EQ(order, (std::vector<std::u16string>{u"body", u"result"}));
}

TEST_F(termRewriterTest, typesAreRewrittenAndAnOpenArgumentListRaises) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  const eTypeExpression* arrow = fx.predicateType({k.type(), mkTypeExpression::boxtype(k.type())}, k.type());
  auto rewriter = eTermRewriterSupport::_new();
  const eTypeExpression* copy = rewriter->_visit_type(arrow);
  EXPECT_NE(copy, arrow);
  EXPECT_EQ(dumpNode(as<eTypeExpression::arrowtype>(copy).returnType),
            dumpNode(as<eTypeExpression::arrowtype>(arrow).returnType));
  EXPECT_EQ(dumpNode(as<eTypeExpression::arrowtype>(copy).arguments->list()[1]),
            dumpNode(as<eTypeExpression::arrowtype>(arrow).arguments->list()[1]));
  EXPECT_NE(as<eTypeExpression::arrowtype>(copy).arguments, as<eTypeExpression::arrowtype>(arrow).arguments);
  // A range's bounds keep their places.
  const eTypeExpression* ranged = mkTypeExpression::integraltype(
      eIntegralTypeInfo::_new(fx.at(1)), nullptr, mk_eRange(k.var(), mkTerm::noterm()), mkTerm::noterm());
  EXPECT_EQ(dumpNode(rewriter->_visit_type(ranged)), dumpNode(ranged));
  const eTypeExpression* open = mkTypeExpression::arrowtype(
      eArrowTypeInfo::_new(fx.at(1), basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave),
      eTypeExpressionList::_free(), mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(),
      mkFlowPattern::flowpattern({}));
  try {
    rewriter->_visit_type(open);
    ADD_FAILURE() << "no exception";
  } catch (const entityException& e) {
    EXPECT_EQ(e.description(), u"eTypeExpressionList contains a free element");
  }
}

TEST_F(termRewriterTest, longRightNestedChainsAreRewritten) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  const eTerm* chain = k.name(u"last");
  for (int i = 0; i < 100000; ++i) chain = mkTerm::andterm(k.formula(), k.name(u"step"), chain);
  renamingPass pass(u"last", u"end");
  const eTerm* rewritten = pass._visit_eTerm(chain);
  EXPECT_EQ(pass.names, 100001);
  const eTerm* t = rewritten;
  while (is<eTerm::andterm>(t)) t = as<eTerm::andterm>(t).right;
  EXPECT_EQ(as<eTerm::namedterm>(t).selector->name.text, u"end");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
