// Phase 10 on hand-built bodies in normal form, with the binding states of every occurrence and
// the cut modes set by hand: mixed binding (c998), completeness (c609), the rebuilt variable
// lists and the head flags of same-named variables under full debug information.
#include "cvxc/BindAnalysis2/bindAnalysis2.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/treeServices.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "smallStack.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

using transition = eVariableInfo::bindingTransition;

// Cut modes as mode analysis would give them: a fail term cannot succeed, everything else can
// succeed and fail.
cutMode::mode handMadeMode(const eTerm* term) {
  cutMode::mode mode;
  if (is<eTerm::failterm>(term)) {
    mode.FailPreCut = cursor{};
    return mode;
  }
  mode.SucceedPreCut = cursor{};
  mode.FailPreCut = cursor{};
  return mode;
}

class secondBindAnalysisTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    inForce_.emplace(services_);
    fx.beginClause(3);
  }
  void TearDown() override {
    inForce_.reset();
    compilerState::reset();
    entityTest::TearDown();
  }

  // An occurrence of the clause variable: its states before and after ('f' free, 'b' bound) and
  // its transition, as phase 6 records them.
  const eTerm* occurrence(std::u16string_view name, char before, char after, transition how,
                          std::uint32_t column = 7) {
    variableInfo* shared = as<eTerm::location>(fx.var(name)).where->info->_getVariableInfo();
    eVariableInfo* info = eVariableInfo::_new(fx.at(3, column));
    info->setVariableInfo(shared);
    const eTerm* term =
        mkTerm::location(eTermInfo::_new(fx.at(3, column)), mkLocation::variablename(info, mkName(name)));
    eBaseInfo* at = eBaseInfo::_new(fx.at(3, column));
    auto state = [&](char s) { return s == 'b' ? mkBindingState::boundbs(at) : mkBindingState::freebs(at); };
    info->setBindingStateBefore(state(before));
    info->setBindingStateAfter(state(after));
    info->setBindingTransition(how);
    return term;
  }
  const eTerm* either(const eTerm* a, const eTerm* b) {
    return mkTerm::orterm(eFormulaInfo::_new(fx.at(22)), a, b);
  }
  const eTerm* succeed() { return mkTerm::succeedterm(eSucceedTermInfo::_new(fx.at(21))); }
  const eTerm* fail() { return mkTerm::failterm(eBaseTermInfo::_new(fx.at(23))); }
  const eTerm* loop(const eTerm* generator, const eTerm* body) {
    return mkTerm::foreachterm(eFormulaInfo::_new(fx.at(25)), generator, body);
  }
  // A call that binds the variable (free before it, `after` after it), and one that uses it bound.
  const eTerm* get(std::u16string_view name, char after, std::uint32_t column) {
    return fx.call(u"get", {occurrence(name, 'f', after, transition::beingbound, column)});
  }
  const eTerm* use(std::u16string_view name, std::uint32_t column) {
    return fx.call(u"use", {occurrence(name, 'b', 'b', transition::boundtobound, column)});
  }

  // A table of bodies and the messages phase 10 gives for each; every body in a clause of its own.
  struct row {
    const char* name;
    std::function<const eTerm*()> body;
    std::vector<std::string> expected;
  };
  void expectMessages(const std::vector<row>& rows) {
    for (const row& r : rows) {
      messageMgr::reset();
      fx.beginClause(3);
      EXPECT_EQ(analysed(r.body()), r.expected) << r.name;
    }
  }

  std::vector<std::string> analysed(const eTerm* body) {
    const eClause* clause =
        mk_eClause(fx.clauseInfo(), mk_eClauseName(eBaseInfo::_new(fx.at(3)), mkName(u"run")), {},
                   mkTerm::noterm(), body);
    bindAnalysis2::bind_eClause(clause);
    messageMgr::flush();
    std::vector<std::string> texts;
    for (const message::msg& m : messageMgr::recordedMessages()) {
      std::string text = "c" + std::to_string(m.code) + " ";
      for (char16_t c : m.text) text += static_cast<char>(c);
      texts.push_back(text + " @" + std::to_string(m.position.start & 0xfff));
    }
    return texts;
  }
  std::vector<std::string> names(bool deleted) {
    std::vector<std::string> result;
    auto add = [&](variableInfo* v) {
      std::string text;
      for (char16_t c : std::u16string_view(v->name())) text += static_cast<char>(c);
      result.push_back(text);
      return true;
    };
    if (deleted)
      fx.clauseInfo()->_getDeletedVariableInfo_nd(add);
    else
      fx.clauseInfo()->_getVariableInfo_nd(add);
    return result;
  }

  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};
  const treeServices services_{.cutMode = &handMadeMode};
  std::optional<treeServicesInForce> inForce_;
};

TEST_F(secondBindAnalysisTest, aVariableBoundOnOnePathOnlyIsMixed) {
  using V = std::vector<std::string>;
  // (succeed ; get(X)), X > 0: X is met in one alternative only, and used as bound after.
  EXPECT_EQ(analysed(fx.conj(
                either(succeed(), fx.call(u"get", {occurrence(u"X", 'f', 'b', transition::beingbound)})),
                fx.call(u"greater", {occurrence(u"X", 'b', 'b', transition::boundtobound, 33)}))),
            V{"c998 The variable 'X' can be both free and bound @33"});
  EXPECT_TRUE(fx.clauseInfo()->errorFlag());
}

TEST_F(secondBindAnalysisTest, mixedBindingTable) {
  using V = std::vector<std::string>;
  expectMessages({
      {"met on both paths",
       [&] {
         return fx.conj(either(fx.call(u"get", {occurrence(u"X", 'f', 'b', transition::beingbound)}),
                               fx.call(u"get", {occurrence(u"X", 'f', 'b', transition::beingbound)})),
                        fx.call(u"use", {occurrence(u"X", 'b', 'b', transition::boundtobound)}));
       },
       V{}},
      {"a failing alternative counts for nothing",
       [&] {
         return fx.conj(either(mkTerm::failterm(eBaseTermInfo::_new(fx.at(23))),
                               fx.call(u"get", {occurrence(u"X", 'f', 'b', transition::beingbound)})),
                        fx.call(u"use", {occurrence(u"X", 'b', 'b', transition::boundtobound)}));
       },
       V{}},
      {"bound again after one path: rebound, not mixed",
       [&] {
         return fx.conj(
             either(succeed(), fx.call(u"get", {occurrence(u"X", 'f', 'b', transition::beingbound)})),
             fx.call(u"get", {occurrence(u"X", 'f', 'b', transition::beingbound)}));
       },
       V{}},
      {"met inside a negation only",
       [&] {
         return fx.conj(
             mkTerm::notterm(eFormulaInfo::_new(fx.at(24)),
                             fx.call(u"get", {occurrence(u"X", 'f', 'b', transition::beingbound)})),
             fx.call(u"use", {occurrence(u"X", 'b', 'b', transition::boundtobound, 40)}));
       },
       V{"c998 The variable 'X' can be both free and bound @40"}},
      {"met in an if-condition only: the else path starts from before it",
       [&] {
         return fx.conj(
             mkTerm::ifthenelseterm(eFormulaInfo::_new(fx.at(26)),
                                    fx.call(u"get", {occurrence(u"X", 'f', 'b', transition::beingbound)}),
                                    succeed(), succeed()),
             fx.call(u"use", {occurrence(u"X", 'b', 'b', transition::boundtobound, 40)}));
       },
       V{"c998 The variable 'X' can be both free and bound @40"}},
      {"met in a trap handler only: the goal's path joins it",
       [&] {
         const eLocation* error =
             as<eTerm::location>(occurrence(u"E", 'f', 'b', transition::beingbound)).where;
         return fx.conj(
             mkTerm::trapterm(eFormulaInfo::_new(fx.at(27)), succeed(), error,
                              fx.call(u"get", {occurrence(u"X", 'f', 'b', transition::beingbound)})),
             fx.call(u"use", {occurrence(u"X", 'b', 'b', transition::boundtobound, 40)}));
       },
       V{"c998 The variable 'X' can be both free and bound @40"}},
      {"met in a goal made boolean that can fail: the values before it go on",
       [&] {
         return fx.conj(mkTerm::tobooleanoperation(
                            eTermInfo::_new(fx.at(28)),
                            fx.call(u"get", {occurrence(u"X", 'f', 'b', transition::beingbound)})),
                        fx.call(u"use", {occurrence(u"X", 'b', 'b', transition::boundtobound, 40)}));
       },
       V{"c998 The variable 'X' can be both free and bound @40"}},
  });
}

// A term shared by reference (the default of a case, reached from every key) is walked from the
// values of each path that reaches it: the paths here reach it from different values, and from the
// same values twice. What it reports is reported once, however many paths reach it.
TEST_F(secondBindAnalysisTest, aSharedTermAnswersForThePathThatReachesIt) {
  using V = std::vector<std::string>;
  auto shared = [&](const eTerm* term) {
    const eTerm* reference = eTermReferenceInfo::_mk_termReference(term);
    const eTerm* again = mkTerm::termreference(as<eTerm::termreference>(reference).info);
    return std::pair{reference, again};
  };
  auto getX = [&] { return fx.call(u"get", {occurrence(u"X", 'f', 'b', transition::beingbound)}); };
  auto useX = [&] { return fx.call(u"use", {occurrence(u"X", 'b', 'b', transition::boundtobound, 40)}); };
  expectMessages({
      {"X met before the shared term on one path only",
       [&] {
         const auto [first, second] =
             shared(fx.call(u"get", {occurrence(u"Y", 'f', 'b', transition::beingbound)}));
         return fx.conj(either(fx.conj(getX(), first), second), useX());
       },
       V{"c998 The variable 'X' can be both free and bound @40"}},
      {"X met before the shared term on both paths",
       [&] {
         const auto [first, second] =
             shared(fx.call(u"get", {occurrence(u"Y", 'f', 'b', transition::beingbound)}));
         return fx.conj(either(fx.conj(getX(), first), fx.conj(getX(), second)), useX());
       },
       V{}},
      {"X met in the shared term",
       [&] {
         const auto [first, second] = shared(getX());
         return fx.conj(either(first, second), useX());
       },
       V{}},
      {"two paths from the same values report once",
       [&] {
         const auto [first, second] = shared(useX());
         return fx.conj(either(getX(), succeed()), either(first, second));
       },
       V{"c998 The variable 'X' can be both free and bound @40"}},
      {"two paths from different values report once",
       [&] {
         const auto [first, second] = shared(useX());
         const eTerm* getY = fx.call(u"get", {occurrence(u"Y", 'f', 'b', transition::beingbound)});
         return fx.conj(either(getX(), succeed()), either(fx.conj(getY, first), second));
       },
       V{"c998 The variable 'X' can be both free and bound @40"}},
      {"different messages of the shared term are each reported",
       [&] {
         const eTerm* useZ = fx.call(u"use", {occurrence(u"Z", 'b', 'b', transition::boundtobound, 44)});
         const auto [first, second] = shared(fx.conj(useX(), useZ));
         const eTerm* getZ = fx.call(u"get", {occurrence(u"Z", 'f', 'b', transition::beingbound)});
         return fx.conj(either(fx.conj(getX(), getZ), succeed()), either(first, second));
       },
       V{"c998 The variable 'X' can be both free and bound @40",
         "c998 The variable 'Z' can be both free and bound @44"}},
  });
}

// Paths that reach a shared term with the same met variables but other bindings or uses (an
// argument tested in a nested case, a bound variable used) are answered from one walk of the
// term: what it adds joins each path's own values. Met variables that differ need another walk,
// and a term with a foreach or a part that cannot succeed is walked from each path's values.
TEST_F(secondBindAnalysisTest, pathsFromOtherBindingsAndUsesShareOneWalkOfASharedTerm) {
  using V = std::vector<std::string>;
  auto shared = [&](const eTerm* term) {
    const eTerm* reference = eTermReferenceInfo::_mk_termReference(term);
    eTermReferenceInfo* info = as<eTerm::termreference>(reference).info;
    return std::function<const eTerm*()>([reference, info, first = true]() mutable {
      if (std::exchange(first, false)) return reference;
      return mkTerm::termreference(info);
    });
  };
  expectMessages({
      {"a binding the path holds stays before the shared term's",
       [&] {
         auto ref = shared(get(u"X", 'f', 30));
         return fx.conj(get(u"X", 'f', 10),
                        fx.conj(get(u"Y", 'b', 11), either(ref(), either(fx.conj(use(u"Y", 16), ref()),
                                                                         fx.conj(use(u"Y", 17), ref())))));
       },
       V{"c609 Variable 'X' is not completely bound @10"}},
      {"what each path bound before the shared term is kept",
       [&] {
         auto ref = shared(get(u"X", 'f', 30));
         return fx.conj(get(u"X", 'f', 10), either(ref(), either(fx.conj(get(u"X", 'b', 14), ref()),
                                                                 fx.conj(get(u"X", 'b', 15), ref()))));
       },
       V{}},
      {"other met variables walk the shared term again",
       [&] {
         auto ref = shared(use(u"X", 40));
         return fx.conj(get(u"Y", 'b', 11),
                        either(fx.conj(get(u"X", 'b', 12), ref()),
                               either(fx.conj(get(u"X", 'b', 13), ref()), fx.conj(use(u"Y", 16), ref()))));
       },
       V{"c998 The variable 'X' can be both free and bound @40"}},
      {"a foreach in the shared term checks against each path's bindings",
       [&] {
         auto ref = shared(loop(get(u"X", 'f', 12), succeed()));
         return fx.conj(get(u"X", 'b', 10), either(ref(), fx.conj(use(u"X", 11), ref())));
       },
       V{}},
      {"messages keep the order of the walk when a foreach precedes them",
       [&] {
         auto ref = shared(fx.conj(loop(get(u"X", 'f', 12), succeed()), use(u"Z", 44)));
         return either(fx.conj(get(u"X", 'b', 10), fx.conj(get(u"Z", 'b', 11), ref())), ref());
       },
       V{"c609 Variable 'X' is not completely bound @12",
         "c998 The variable 'Z' can be both free and bound @44"}},
      {"a shared term that cannot succeed drops each path's bindings",
       [&] {
         auto ref = shared(fx.conj(use(u"Y", 20), fail()));
         return fx.conj(get(u"X", 'f', 10),
                        fx.conj(get(u"Y", 'b', 11),
                                either(ref(), fx.conj(use(u"Y", 16), fx.conj(ref(), get(u"X", 'f', 31))))));
       },
       V{"c609 Variable 'X' is not completely bound @31"}},
  });
}

TEST_F(secondBindAnalysisTest, aVariableLeftFreeIsNotCompletelyBoundUnlessTheBodyCannotSucceed) {
  using V = std::vector<std::string>;
  EXPECT_EQ(analysed(fx.call(u"get", {occurrence(u"X", 'f', 'f', transition::beingbound, 12)})),
            V{"c609 Variable 'X' is not completely bound @12"});
  messageMgr::reset();
  fx.beginClause(3);
  EXPECT_EQ(analysed(fx.conj(fx.call(u"get", {occurrence(u"X", 'f', 'f', transition::beingbound)}),
                             mkTerm::failterm(eBaseTermInfo::_new(fx.at(23))))),
            V{});
  // A later occurrence that grounds it is the best binding.
  messageMgr::reset();
  fx.beginClause(3);
  EXPECT_EQ(analysed(fx.conj(fx.call(u"get", {occurrence(u"X", 'f', 'f', transition::beingbound)}),
                             fx.call(u"set", {occurrence(u"X", 'f', 'b', transition::beingrebound)}))),
            V{});
}

// A mode stored in a part's information decides whether control can leave that part: a call, an
// inner conjunction or a disjunction that can succeed only after a cut still leaves X not
// completely bound (c609); one that can only fail leaves nothing after it to report.
TEST_F(secondBindAnalysisTest, aStoredModeDecidesWhetherAPartCanSucceed) {
  using V = std::vector<std::string>;
  const auto stored = [](const eTerm* term, bool succeedsAfterCut) {
    cutMode::mode mode;
    (succeedsAfterCut ? mode.SucceedPostCut : mode.FailPreCut) = cursor{};
    eTools::_tryGetTermInfo(term)->setCutMode(mode);
    return term;
  };
  const auto get = [&] { return fx.call(u"get", {occurrence(u"X", 'f', 'f', transition::beingbound, 12)}); };
  const V reported{"c609 Variable 'X' is not completely bound @12"};
  struct row {
    const char* name;
    std::function<const eTerm*(bool succeedsAfterCut)> body;
  };
  const std::vector<row> rows = {
      {"a call", [&](bool after) { return fx.conj(stored(get(), after), fx.call(u"other", {})); }},
      {"an inner conjunction",
       [&](bool after) {
         return fx.conj(stored(fx.conj(get(), fx.call(u"a", {})), after), fx.call(u"b", {}));
       }},
      {"a disjunction",
       [&](bool after) { return fx.conj(stored(either(get(), get()), after), fx.call(u"other", {})); }},
  };
  for (const row& r : rows)
    for (const bool after : {true, false}) {
      messageMgr::reset();
      fx.beginClause(3);
      EXPECT_EQ(analysed(r.body(after)), after ? reported : V{})
          << r.name << (after ? ", succeeds after a cut" : ", fails");
    }
}

// An if-condition whose stored mode cannot fail leaves the else path unreachable: X, met in the
// condition only, is then bound wherever it is used; a condition that can fail before or after a
// cut leaves the else path starting from before X was met.
TEST_F(secondBindAnalysisTest, aStoredConditionThatCannotFailDropsTheElsePath) {
  using V = std::vector<std::string>;
  const V mixed{"c998 The variable 'X' can be both free and bound @40"};
  struct row {
    const char* name;
    bool failsBeforeCut, failsAfterCut;
    V expected;
  };
  const row rows[] = {
      {"cannot fail", false, false, V{}},
      {"fails before a cut", true, false, mixed},
      {"fails after a cut", false, true, mixed},
  };
  for (const row& r : rows) {
    messageMgr::reset();
    fx.beginClause(3);
    const eTerm* condition = fx.call(u"get", {occurrence(u"X", 'f', 'b', transition::beingbound)});
    cutMode::mode mode;
    mode.SucceedPreCut = cursor{};
    if (r.failsBeforeCut) mode.FailPreCut = cursor{};
    if (r.failsAfterCut) mode.FailPostCut = cursor{};
    eTools::_tryGetTermInfo(condition)->setCutMode(mode);
    const eTerm* body =
        fx.conj(mkTerm::ifthenelseterm(eFormulaInfo::_new(fx.at(26)), condition, succeed(), succeed()),
                fx.call(u"use", {occurrence(u"X", 'b', 'b', transition::boundtobound, 40)}));
    EXPECT_EQ(analysed(body), r.expected) << r.name;
  }
}

// The best binding of a variable across alternatives and loops: grounded on any path wins; free on
// every path is reported at the later alternative's occurrence; a foreach checks what its
// generator and body bound.
TEST_F(secondBindAnalysisTest, bestBindingsOfAlternativesAndLoops) {
  using V = std::vector<std::string>;
  auto get = [&](char after, std::uint32_t column) {
    return fx.call(u"get", {occurrence(u"X", 'f', after, transition::beingbound, column)});
  };
  expectMessages({
      {"free on one path, grounded on the other", [&] { return either(get('f', 12), get('b', 14)); }, V{}},
      {"grounded on one path, free on the other", [&] { return either(get('b', 12), get('f', 14)); }, V{}},
      {"free on both paths", [&] { return either(get('f', 12), get('f', 14)); },
       V{"c609 Variable 'X' is not completely bound @14"}},
      {"free in a loop's generator", [&] { return loop(get('f', 12), succeed()); },
       V{"c609 Variable 'X' is not completely bound @12"}},
      {"free in the generator, grounded in the body", [&] { return loop(get('f', 12), get('b', 14)); }, V{}},
      {"grounded before the loop, free in it",
       [&] { return fx.conj(get('b', 10), loop(get('f', 12), succeed())); }, V{}},
  });
}

// A foreach checks only what its generator and body bound since the values before it: bindings
// made before the loop (or between two loops) count as known, bindings of another alternative or
// of an earlier loop do not, and a generator that cannot succeed leaves the body nothing known.
TEST_F(secondBindAnalysisTest, aLoopChecksWhatWasBoundSinceTheValuesBeforeIt) {
  using V = std::vector<std::string>;
  expectMessages({
      {"bound between two loops, free in the second",
       [&] {
         return fx.conj(loop(get(u"Y", 'b', 10), succeed()),
                        fx.conj(get(u"X", 'b', 12), loop(get(u"X", 'f', 14), succeed())));
       },
       V{}},
      {"bound in an earlier loop only, free in the next",
       [&] { return fx.conj(loop(get(u"X", 'b', 10), succeed()), loop(get(u"X", 'f', 12), succeed())); },
       V{"c609 Variable 'X' is not completely bound @12"}},
      {"bound in the body of an earlier loop, free in the next body",
       [&] { return fx.conj(loop(succeed(), get(u"X", 'b', 10)), loop(succeed(), get(u"X", 'f', 12))); },
       V{"c609 Variable 'X' is not completely bound @12"}},
      {"a loop in the second alternative, after one in the first",
       [&] {
         return either(fx.conj(get(u"Y", 'b', 10), loop(succeed(), succeed())),
                       loop(get(u"Y", 'f', 14), succeed()));
       },
       V{"c609 Variable 'Y' is not completely bound @14"}},
      {"after the alternatives, a loop knows what either bound",
       [&] {
         return fx.conj(either(fx.conj(get(u"Y", 'b', 10), loop(succeed(), succeed())),
                               fx.conj(get(u"Y", 'b', 12), loop(succeed(), succeed()))),
                        loop(get(u"Y", 'f', 14), succeed()));
       },
       V{}},
      {"a generator that cannot succeed leaves its body nothing known",
       [&] {
         return fx.conj(get(u"X", 'b', 10), loop(fx.conj(get(u"Y", 'b', 12), fail()), get(u"X", 'f', 14)));
       },
       V{"c609 Variable 'X' is not completely bound @14"}},
      {"bound in the generator, free again in the body",
       [&] { return loop(get(u"X", 'b', 12), get(u"X", 'f', 14)); }, V{}},
      {"bound before the alternatives, known to a loop in each",
       [&] {
         return fx.conj(get(u"X", 'b', 10),
                        either(fx.conj(get(u"Y", 'b', 12), loop(get(u"X", 'f', 14), succeed())),
                               loop(get(u"X", 'f', 16), get(u"Y", 'f', 18))));
       },
       V{"c609 Variable 'Y' is not completely bound @18"}},
      {"a loop in an inner alternative, after a loop in the outer first alternative",
       [&] {
         return either(fx.conj(get(u"Y", 'b', 10), loop(succeed(), succeed())),
                       either(loop(succeed(), succeed()),
                              fx.conj(get(u"X", 'b', 12), loop(get(u"Y", 'f', 14), get(u"X", 'f', 16)))));
       },
       V{"c609 Variable 'Y' is not completely bound @14"}},
      {"a loop after a negation whose loop bound the variable",
       [&] {
         return fx.conj(mkTerm::notterm(eFormulaInfo::_new(fx.at(24)),
                                        fx.conj(get(u"Y", 'b', 10), loop(succeed(), succeed()))),
                        loop(get(u"Y", 'f', 12), succeed()));
       },
       V{"c609 Variable 'Y' is not completely bound @12"}},
  });
}

// X bound to p(bound, free) is not completely bound, unless its free component is used later
// through the component's location.
TEST_F(secondBindAnalysisTest, aFreeComponentUsedThroughItsLocationIsBound) {
  using V = std::vector<std::string>;
  eNamedTermInfo* functorInfo = eNamedTermInfo::_new(fx.at(3));
  functorInfo->setMemberDeclaration(fx.inlineDomain(u"pair", 2));
  const eFunctor* p = mk_eFunctor(functorInfo, mkName(u"p"));
  variableInfo* x = as<eTerm::location>(fx.var(u"X")).where->info->_getVariableInfo();
  eBaseInfo* at = eBaseInfo::_new(fx.at(3, 12));
  auto occurrenceOfX = [&](const eBindingState* before, const eBindingState* after, transition how,
                           std::uint32_t column) {
    eVariableInfo* info = eVariableInfo::_new(fx.at(3, column));
    info->setVariableInfo(x);
    info->setBindingStateBefore(before);
    info->setBindingStateAfter(after);
    info->setBindingTransition(how);
    return info;
  };
  auto partlyBound = [&] {
    eVariableInfo* info = occurrenceOfX(
        mkBindingState::freebs(at),
        mkBindingState::compoundbs(
            at, p, mkList<eBindingState>({mkBindingState::boundbs(at), mkBindingState::freebs(at)})),
        transition::beingbound, 12);
    return fx.call(u"get", {mkTerm::location(eTermInfo::_new(fx.at(3, 12)),
                                             mkLocation::variablename(info, mkName(u"X")))});
  };
  auto secondComponent = [&] {
    eVariableInfo* info =
        occurrenceOfX(mkBindingState::boundbs(at), mkBindingState::boundbs(at), transition::boundtobound, 20);
    const eLocation* whole = mkLocation::variablename(info, mkName(u"X"));
    return fx.call(u"set", {mkTerm::location(eTermInfo::_new(fx.at(3, 20)),
                                             mkLocation::functorcomponent(eVariableInfo::_new(fx.at(3, 20)),
                                                                          whole, p, 2))});
  };
  EXPECT_EQ(analysed(partlyBound()), V{"c609 Variable 'X' is not completely bound @12"});
  messageMgr::reset();
  fx.beginClause(3);
  x = as<eTerm::location>(fx.var(u"X")).where->info->_getVariableInfo();
  EXPECT_EQ(analysed(fx.conj(partlyBound(), secondComponent())), V{});
}

TEST_F(secondBindAnalysisTest, theVariableListsAreRebuiltFromWhatTheWalkMet) {
  // The clause's list before the walk, by the variables' names (made in the order Unmet, Met,
  // Later); whatever its order or gaps, the walk leaves the met variables in the order they were
  // made, and the unmet ones deleted in the list's order.
  struct listCase {
    const char* name;
    std::vector<std::u16string_view> listed;
    std::vector<std::string> deleted;
  };
  const std::vector<listCase> cases = {
      {"as made", {u"Unmet", u"Met", u"Later"}, {"Unmet"}},
      {"out of order", {u"Later", u"Unmet", u"Met"}, {"Unmet"}},
      {"a met variable not listed", {u"Unmet", u"Later"}, {"Unmet"}},
      {"two unmet", {u"Unmet", u"Met", u"Later", u"Spare"}, {"Unmet", "Spare"}},
  };
  for (const listCase& c : cases) {
    fx.beginClause(3);
    occurrence(u"Unmet", 'f', 'b', transition::beingbound); // a variable of the clause, not in the body
    const eTerm* met = occurrence(u"Met", 'f', 'b', transition::beingbound);
    const eTerm* later = occurrence(u"Later", 'f', 'b', transition::beingbound);
    const eTerm* metAgain = occurrence(u"Met", 'b', 'b', transition::boundtobound);
    occurrence(u"Spare", 'f', 'b', transition::beingbound);
    fx.clauseInfo()->resetVariableInfo();
    for (std::u16string_view name : c.listed)
      fx.clauseInfo()->addVariableInfo(as<eTerm::location>(fx.var(name)).where->info->_getVariableInfo());
    // Met once more after Later: listed once, in the order the variables were made.
    analysed(fx.conj(fx.call(u"get", {later}), fx.conj(fx.call(u"get", {met}), fx.call(u"use", {metAgain}))));
    EXPECT_EQ(names(false), (std::vector<std::string>{"Met", "Later"})) << c.name;
    EXPECT_EQ(names(true), c.deleted) << c.name;
    // A variable made by a later phase is listed after the kept ones, whatever was unlinked at the end.
    occurrence(u"Made", 'f', 'b', transition::beingbound);
    EXPECT_EQ(names(false), (std::vector<std::string>{"Met", "Later", "Made"})) << c.name;
  }
}

TEST_F(secondBindAnalysisTest, sameNamedVariablesOfOneArgumentShowTheFirstInTheHead) {
  compilerState::initiate(compilerOptions::_parseCommandLine(u"/debug:full a.cvx"));
  struct row {
    const char* name;
    std::int32_t first, second;
    bool firstDisabled, secondDisabled;
  };
  const row rows[] = {
      {"both the second argument", 2, 2, false, true},
      {"different arguments", 1, 2, true, true},
      {"the first is no argument", 0, 2, true, true},
  };
  for (const row& r : rows) {
    fx.beginClause(3);
    // Two variables named X, as two source clauses of one family give them.
    auto variable = [&](std::int32_t position) {
      variableInfo* v = variableInfo::_newUserVariable(runtime::InsertSymbol(u"X"), *fx.clauseInfo());
      if (position)
        v->setSameAsLocation(fx.clauseInfo()->_mk_argument(mkTypeExpression::notypeexpression(),
                                                           eVariableInfo::_new(fx.at(3)), position));
      return v;
    };
    variableInfo* first = variable(r.first);
    variableInfo* second = variable(r.second);
    auto use = [&](variableInfo* v) {
      eVariableInfo* o = eVariableInfo::_new(fx.at(3), mkBindingState::freebs(eBaseInfo::_new(fx.at(3))),
                                             mkBindingState::boundbs(eBaseInfo::_new(fx.at(3))));
      o->setVariableInfo(v);
      o->setBindingTransition(transition::beingbound);
      return fx.call(
          u"get", {mkTerm::location(eTermInfo::_new(fx.at(3)), mkLocation::variablename(o, mkName(u"X")))});
    };
    analysed(either(use(first), use(second)));
    EXPECT_EQ(first->deb_isDisabledInHead, r.firstDisabled) << r.name;
    EXPECT_EQ(second->deb_isDisabledInHead, r.secondDisabled) << r.name;
  }
}

TEST_F(secondBindAnalysisTest, longBodiesAreWalkedWithoutDeepRecursionOrQuadraticTime) {
  constexpr int goals = 20000;
  std::vector<std::string> reported{"not run"};
  onSmallStack([&] {
    const eTerm* body = fx.call(u"use", {occurrence(u"V0", 'f', 'b', transition::beingbound)});
    for (int i = 1; i < goals; ++i) {
      const std::u16string name = u"V" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                  std::u16string(static_cast<std::size_t>(i / 26 % 60), u'y') +
                                  std::u16string(static_cast<std::size_t>(i / 1560 + 1), u'z');
      body = fx.conj(fx.call(u"get", {occurrence(name, 'f', 'b', transition::beingbound)}), body);
    }
    reported = analysed(body);
  });
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(names(false).size(), static_cast<std::size_t>(goals));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
