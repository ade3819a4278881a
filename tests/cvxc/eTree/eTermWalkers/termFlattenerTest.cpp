// The flattener base: the identity flattening gives every body back unchanged, and a pass that
// adds pre-terms sees them placed in front of the nearest boundary in the documented order.
#include "cvxc/eTree/eTermWalkers/eTermFlattenerSupport.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeDump.h"
#include "eTreeTestSupport.h"
#include "everyKind.h"

namespace cvx::compiler::eTree::testing {
namespace {

class termFlattenerTest : public entityTest {};

// Adds the call pre(<name>) in front for every named term whose name begins with "x".
class preTermPass : public eTermFlattenerSupport {
public:
  explicit preTermPass(everyKind& k) : k_(k) {}
  result<const eTerm*> _visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                        const eSelector* selector, state s) override {
    if (!selector->name.text.starts_with(u"x"))
      return eTermFlattenerSupport::_visit_namedTerm(info, scope, selector, s);
    std::u16string name = u"pre_" + std::u16string(selector->name.text);
    return {_addPreTerm(k_.call(k_.fx.region().copyText(name), {}), s),
            mkTerm::namedterm(info, scope, selector)};
  }

private:
  everyKind& k_;
};

// The pre-term pass that gives back every term in which it changed nothing.
class keepingPreTermPass : public preTermPass {
public:
  explicit keepingPreTermPass(everyKind& k) : preTermPass(k) { keepsUnchangedTerms_ = true; }
};

// The conjuncts of a right-nested conjunction, as the names they call or name.
std::vector<std::u16string> conjunctNames(const eTerm* t) {
  std::vector<std::u16string> names;
  auto nameOf = [](const eTerm* c) -> std::u16string {
    if (is<eTerm::termapplication>(c)) c = as<eTerm::termapplication>(c).applied;
    if (is<eTerm::namedterm>(c)) return std::u16string(as<eTerm::namedterm>(c).selector->name.text);
    return u"?";
  };
  std::vector<const eTerm*> pending{t};
  while (!pending.empty()) {
    const eTerm* c = pending.back();
    pending.pop_back();
    if (is<eTerm::andterm>(c)) {
      pending.push_back(as<eTerm::andterm>(c).right);
      pending.push_back(as<eTerm::andterm>(c).left);
    } else {
      names.push_back(nameOf(c));
    }
  }
  return names;
}

TEST_F(termFlattenerTest, theIdentityFlatteningGivesTheBodyBack) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  const eTerm* body = k.body();
  auto flattener = eTermFlattenerSupport::_new();
  const eTerm* flattened = flattener->_visit_eTerm(body);
  EXPECT_NE(flattened, body);
  EXPECT_EQ(dumpNode(flattened), dumpNode(body));
}

TEST_F(termFlattenerTest, aPassThatKeepsUnchangedTermsCopiesOnlyThePathsToItsChanges) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  for (const eTerm* term : k.terms()) {
    keepingPreTermPass unchanged(k);
    const eTerm* same = unchanged._visit_eTerm(term);
    // An anonymous predicate that is no closure yet gets a new parameter list.
    if (!is<eTerm::anonymouspredicateterm>(term)) {
      EXPECT_EQ(same, term) << static_cast<int>(term->kind);
    }
    EXPECT_EQ(dumpNode(same), dumpNode(term));
  }
  // A pre-term deep inside: only the path to it is new, the parts beside it are kept.
  const eTerm* unchangedPart = k.call(u"first", {k.var(), k.one()});
  const eTerm* body = mkTerm::andterm(
      k.formula(), unchangedPart,
      mkTerm::orterm(k.formula(), k.call(u"second", {k.name(u"xa")}), k.call(u"third", {k.var()})));
  keepingPreTermPass keeping(k);
  const eTerm* flattened = keeping._visit_eTerm(body);
  ASSERT_NE(flattened, body);
  EXPECT_EQ(as<eTerm::andterm>(flattened).left, unchangedPart);
  const auto& alternatives = as<eTerm::orterm>(as<eTerm::andterm>(flattened).right);
  EXPECT_NE(alternatives.left, as<eTerm::orterm>(as<eTerm::andterm>(body).right).left);
  EXPECT_EQ(alternatives.right, as<eTerm::orterm>(as<eTerm::andterm>(body).right).right);
  EXPECT_EQ(conjunctNames(alternatives.left), (std::vector<std::u16string>{u"pre_xa", u"second"}));
  // A call whose middle argument changed keeps its callee and the arguments around it.
  const eTerm* call = mkTerm::termapplication(eApplicationInfo::_new(fx.at(1)), k.name(u"outer"),
                                              mkList<eTerm>({k.var(), k.name(u"xb"), k.one()}));
  keepingPreTermPass second(k);
  auto [s, rewritten] = second._visit_eTerm(call, eTermFlattenerSupport::initialState());
  EXPECT_EQ(conjunctNames(eTermFlattenerSupport::_getPreTerm(s)), (std::vector<std::u16string>{u"pre_xb"}));
  ASSERT_NE(rewritten, call);
  const auto& before = as<eTerm::termapplication>(call);
  const auto& after = as<eTerm::termapplication>(rewritten);
  EXPECT_EQ(after.applied, before.applied);
  EXPECT_EQ(after.arguments[0], before.arguments[0]);
  EXPECT_NE(after.arguments[1], before.arguments[1]);
  EXPECT_EQ(after.arguments[2], before.arguments[2]);
}

TEST_F(termFlattenerTest, preTermsRunBeforeTheirBoundaryInSourceOrder) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  preTermPass pass(k);
  // q(xa, xb) with callee xf: the callee's pre-term first, then the arguments' in source order.
  const eTerm* call = mkTerm::termapplication(eApplicationInfo::_new(fx.at(1)), k.name(u"xf"),
                                              mkList<eTerm>({k.name(u"xa"), k.name(u"xb")}));
  EXPECT_EQ(conjunctNames(pass._visit_eTerm(call)),
            (std::vector<std::u16string>{u"pre_xf", u"pre_xa", u"pre_xb", u"xf"}));
  // In a conjunction each operand is a boundary: the pre-term stands right before its operand.
  const eTerm* conjunction =
      mkTerm::andterm(k.formula(), k.call(u"first", {}), k.call(u"second", {k.name(u"xr")}));
  EXPECT_EQ(conjunctNames(pass._visit_eTerm(conjunction)),
            (std::vector<std::u16string>{u"first", u"pre_xr", u"second"}));
  // A findall is no boundary: its pre-terms go out in front of it.
  const eTerm* findall = mkTerm::findalloperation(k.info(), k.name(u"xc"), k.call(u"goal", {}));
  EXPECT_EQ(conjunctNames(pass._visit_eTerm(findall)), (std::vector<std::u16string>{u"pre_xc", u"?"}));
  // A unify: the later side's pre-terms come first.
  const eTerm* unify = mkTerm::unify(eUnifyTermInfo::_new(fx.at(1), false), k.name(u"xl"), k.name(u"xr"));
  EXPECT_EQ(conjunctNames(pass._visit_eTerm(unify)),
            (std::vector<std::u16string>{u"pre_xr", u"pre_xl", u"?"}));
}

TEST_F(termFlattenerTest, theStateAddsPreTermsInFront) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  auto s = eTermFlattenerSupport::initialState();
  EXPECT_TRUE(is<eTerm::noterm>(eTermFlattenerSupport::_getPreTerm(s)));
  s = eTermFlattenerSupport::_addPreTerm(k.call(u"a", {}), s);
  s = eTermFlattenerSupport::_addPreTerm(k.call(u"b", {}), s);
  EXPECT_EQ(conjunctNames(eTermFlattenerSupport::_getPreTerm(s)), (std::vector<std::u16string>{u"b", u"a"}));
}

TEST_F(termFlattenerTest, aReferenceIsFlattenedAtEachOccurrenceAndACycleEnds) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  k.terms();
  int entered = 0;
  struct countingPass : eTermFlattenerSupport {
    int& entered;
    explicit countingPass(int& e) : entered(e) {}
    result<const eTerm*> _visit_termApplication(eApplicationInfo* i, const eTerm* a, eList<eTerm> args,
                                                state s) override {
      ++entered;
      return eTermFlattenerSupport::_visit_termApplication(i, a, args, s);
    }
  } pass(entered);
  pass._visit_eTerm(
      mkTerm::andterm(k.formula(), mkTerm::termreference(k.reference), mkTerm::termreference(k.reference)));
  EXPECT_EQ(entered, 2);
  k.reference->term(mkTerm::andterm(k.formula(), k.call(u"inner", {}), mkTerm::termreference(k.reference)));
  entered = 0;
  pass._visit_eTerm(mkTerm::termreference(k.reference));
  EXPECT_EQ(entered, 1);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
