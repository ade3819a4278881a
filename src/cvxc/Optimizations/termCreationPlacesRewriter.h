// The last pass of term optimisation: it moves the places where terms are created. In every
// and-chain of a body, binds of values and constructions of compound terms move left over goals
// that may backtrack (built once instead of once per solution) and right towards the goals that
// need them (nothing built when a test fails first); with final-call optimisation the
// constructions after the last call move in front of it, and the call writes its outputs
// straight into their components. The order of the other conjuncts never changes. The unused-bind
// pass can ride along: both take a chain from its last conjunct, so one walk does both.
#pragma once

#include "cvxc/Optimizations/variableSets.h"
#include "cvxc/eTree/ClauseInfo/cutMode.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eTermWalkers/parametrizedRewriterSupport.h"
#include "cvxc/eTree/eTermWalkers/phaseParameter.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

namespace cvx::compiler::optimization1 {

using namespace eTree;

class excessiveVariableRLRewriter;
class lazyBodyCounts;

// The variables a conjunct binds or uses, each once, in the order first met.
using variableList = smallVector<variableInfo*, 8>;

// What a term binds and uses (each variable once, in the order first met) and whether it holds,
// at any depth, a call of another calling convention.
class optimizeTermCreationPlacesParam_c final : public dummyPhaseParameter {
public:
  // The record of one conjunct, kept straight in the two lists given (its chain link's, empty).
  optimizeTermCreationPlacesParam_c(variableList& bound, variableList& used) : bound_(bound), used_(used) {}

  void addVarBind(variableInfo* variable) override;
  eList<variableInfo> getBindList() override;
  void _getVarBind_nd(eYield<variableInfo*> yield) override;
  void addVarUse(variableInfo* variable) override;
  eList<variableInfo> getUseList() override;
  void _getVarUse_nd(eYield<variableInfo*> yield) override;
  void absorb(optimizeTermCreationPlacesParam& other) override;
  bool wasNonRavaveCCMeet() override { return nonravaveccmeet_; }
  void setNonRavaveCCMeet() override { nonravaveccmeet_ = true; }

  const variableList& bound() const { return bound_.order(); }
  const variableList& used() const { return used_.order(); }

private:
  // Each variable once, in the order first met; a small list is its own set, and only a longer
  // one makes the set beside it (most conjuncts never do, and a record is made per conjunct).
  class orderedVariables {
  public:
    explicit orderedVariables(variableList& order) : order_(order) {}
    bool add(variableInfo* variable);
    const variableList& order() const { return order_; }

  private:
    variableList& order_;
    std::unique_ptr<variableSet> set_;
  };
  orderedVariables bound_;
  orderedVariables used_;
  bool nonravaveccmeet_ = false;
};

// The record around a whole body: nothing reads what the body binds and uses, so it keeps
// nothing (each conjunct of the body still has its own record).
class discardedTermCreationPlacesParam final : public dummyPhaseParameter {
public:
  void addVarBind(variableInfo*) override {}
  void addVarUse(variableInfo*) override {}
  void absorb(optimizeTermCreationPlacesParam&) override {}
  void setNonRavaveCCMeet() override {}
};

class termCreationPlacesRewriter final : public parametrizedRewriterSupport {
public:
  // The new body of the clause; `counts` is the counting pass's record of the body. With
  // `unusedBinds`, that pass's work is done first, in the same walk where the orders agree. One
  // object may take the bodies of a run one after another: nothing of a body is kept for the next.
  const eTerm* _rewrite(const eTerm* body, lazyBodyCounts& counts, eClauseInfo* clause,
                        excessiveVariableRLRewriter* unusedBinds = nullptr);

  // One conjunct of an and-chain: what it binds and uses, whether it is a bind that may move,
  // whether others may pass it, whether it is the chain's last call, and the outcomes of its cut
  // mode (the moves ask of no cursor).
  struct chainLink {
    const eTerm* term;
    variableList boundVariables;
    variableList usedVariables;
    bool isMovable;
    bool isMoveOverAllowed;
    bool isTailCall;
    cutMode::outcomes termMode;
  };
  using chain = std::vector<chainLink>;
  // The links of a chain in their new order, by their places in the chain: the moves shift
  // places, not links (each link holds two lists).
  using linkOrder = smallVector<std::uint32_t, 16>;

  const eTerm* _visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right,
                              phaseParameter& parameter) override;
  const eTerm* _visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                                     const eTerm* elsePart, phaseParameter& parameter) override;
  const eTerm* _visit_forEach(eFormulaInfo* info, const eTerm* generator, const eTerm* body,
                              phaseParameter& parameter) override;
  const eTerm* _visit_termReference(eTermReferenceInfo* info, phaseParameter& parameter) override;
  const eTerm* _visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value,
                           phaseParameter& parameter) override;
  const eTerm* _visit_findallOperation(eTermInfo* info, const eTerm* collected, const eTerm* goal,
                                       phaseParameter& parameter) override;
  const eTerm* _visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope, const eSelector* selector,
                                phaseParameter& parameter) override;
  const eTerm* _visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                const eSelector* selector,
                                                phaseParameter& parameter) override;
  const eTerm* _visit_termApplication(eApplicationInfo* info, const eTerm* applied, eList<eTerm> arguments,
                                      phaseParameter& parameter) override;
  const eTerm* _visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* result,
                                    const eTerm* second, eFactOperationKind operation,
                                    phaseParameter& parameter) override;
  const eTerm* _visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                             const eTerm* result, const eTerm* body,
                                             phaseParameter& parameter) override;
  const eLocation* _visit_eLocation(const eLocation* location, phaseParameter& parameter) override;
  const eTerm* _visit_locationTerm(const eTerm* term, phaseParameter& parameter) override;
  const eTerm* _visit_conjunctionTerm(const eTerm* term, phaseParameter& parameter) override;

private:
  // --- Not-movable binds and calls of other conventions (termCreationPlacesRewriter.cpp) ------
  void registerNotMovableBindingVariable_eLocation(const eLocation* location);
  bool isNotMovableBindingVariable(const eLocation* location) const;
  void registerUseTHIS_IfAny(phaseParameter& parameter) const;
  // The unused-bind pass over the whole term first, then this pass alone over what it left: for
  // the terms that pass takes in another order (if-then-else, foreach, closures, shared terms).
  const eTerm* afterUnusedBinds(const eTerm* term, phaseParameter& parameter);
  // The and-chain moves of a conjunction (`original` when the walk has the term itself, which is
  // then kept when the chain comes back as it was).
  const eTerm* rewriteConjunction(const eTerm* original, eFormulaInfo* info, const eTerm* left,
                                  const eTerm* right, phaseParameter& parameter);

  // --- The and-chain (andChainOptimization.cpp) -------------------------------------------------
  // Fills `links` (empty) with one link per conjunct.
  void _visitListAndMakeChain(chain& links, std::span<const eTerm* const> conjuncts,
                              std::span<const cutMode::outcomes> modesBefore, phaseParameter& parameter);
  bool _isMovable(const eTerm* term, cutMode::outcomes mode) const;
  bool _isMovable_eTerm(const eTerm* term) const;
  bool _isMoveOverAllowed(optimizeTermCreationPlacesParam_c& parameter, const eTerm* term,
                          cutMode::outcomes mode, std::span<const chainLink> later) const;
  // The new order of the links; a carried construction and the last call get their new terms
  // in `links`.
  linkOrder _optimizeChain(chain& links, cutMode::outcomes mode) const;

  // --- The last call (tailCallPermutation.cpp) ------------------------------------------------
  // `reversed` starts with the last conjunct; the order comes back in the same direction.
  linkOrder _cleanTailCall(chain& links, linkOrder reversed) const;
  // The bind carried over the call, whose term is now `callTerm`: the terms of both after it.
  bool tryPermuteTailCallAndBind(const chainLink& bind, const chainLink& call, const eTerm* callTerm,
                                 const eTerm*& newBind, const eTerm*& newCall) const;
  const eLocation* _mk_Anonymous(const eTerm* callee, variableInfo* variable) const;

  eClauseInfo* clauseinfo_ = nullptr;
  lazyBodyCounts* visitorresult_ = nullptr;
  variableSet notmovablebindingvariable_;
  excessiveVariableRLRewriter* unusedBinds_ = nullptr; // riding along when set
  // The shared terms entered so far, each once (no label on the reference: another pass labels it).
  std::unordered_set<const eTermReferenceInfo*> entered_;
  // How many times a shared term was reached: each may rewrite it in place.
  std::size_t sharedTermsEntered_ = 0;
  // The chains of the conjunctions being rewritten, by their depth of nesting, kept with their
  // room from body to body (a deque: a deeper chain added leaves the others in place).
  std::deque<chain> chains_;
  std::size_t chainsInUse_ = 0;
};

} // namespace cvx::compiler::optimization1
