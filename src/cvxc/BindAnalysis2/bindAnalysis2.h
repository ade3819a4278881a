// Phase 10: each clause body in normal form is walked once more. The walk threads three values:
// the variables that may still be unmet on some path, the best binding known for each variable,
// and the uses of variables (or of their components) through locations. A variable that is
// treated as bound where it may still be unmet is c998; one that ends the body not completely
// bound, with no use that covers its free parts, is c609. The clause's variable list is rebuilt
// from the variables the walk met, and under full debug information same-named variables that
// cannot share one head argument are hidden from the head.
#pragma once

#include "cvxc/BindAnalysis2/joinedCellIndex.h"
#include "cvxc/BindAnalysis2/localVariableSet.h"
#include "cvxc/BindAnalysis2/numberSet.h"
#include "cvxc/BindAnalysis2/persistentTree.h"
#include "cvxc/BindAnalysis2/useSet.h"
#include "cvxc/Support/message/message.h"
#include "cvxc/eTree/ClauseInfo/cutMode.h"
#include "cvxc/eTree/creationNumberTable.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTree.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cvx::compiler {
class variableInfo;
} // namespace cvx::compiler

namespace cvx::compiler::bindAnalysis2 {

using namespace eTree;

// One step into a compound value: the functor's declaration and the argument position from 1.
struct component {
  const eMemberDeclaration* declaration;
  std::uint32_t index;
};
// A path from a variable down to a part of it, the deepest step first; nullptr is the whole.
struct pathCell {
  component step;
  const pathCell* next;
};

// The record of a variable's best binding: the occurrence it names in a message, and the state,
// with whether that is grounded (nothing free in it). A grounded record is never reported, so
// which grounded state a record holds does not matter: combining keeps the record there is.
struct bestBinding {
  variableInfo* variable;
  eText name;
  eVariableInfo* occurrence;
  const eBindingState* state;
  bool grounded;
  friend bool operator==(const bestBinding&, const bestBinding&) = default;
};
bestBinding _mkBestBinding(variableInfo* variable, eText name, eVariableInfo* occurrence,
                           const eBindingState* state);

struct byNumber {
  bool operator()(std::uint32_t a, std::uint32_t b) const { return a < b; }
};

// The best bindings of the variables met, as values shared between alternatives. A grounded
// record is never reported and stays grounded through every insert and join, so of grounded
// records only the variables are kept, as cells in front of the set they extend and cells over
// both sides of a join (constant time; read only when a record that is not grounded is checked).
// Records that are not grounded are kept in a persistent tree; one whose variable also has a
// grounded record counts as grounded.
class bestBindings {
public:
  // The set with the record: a variable already there keeps its record, which becomes grounded
  // when the new one is.
  bestBindings with(const bestBinding& record) const;
  // Both sets: where both hold a record that is not grounded, the second's.
  static bestBindings unite(const bestBindings& first, const bestBindings& second);
  // The records that are not grounded and differ from the earlier set's, and the variables
  // grounded since it.
  static bestBindings newIn(const bestBindings& after, const bestBindings& before);
  // The grounded variables of a set read as what it adds to an earlier one: the numbers of the
  // cells read, and the earlier set's as well when the cells read reach it (the set extends it).
  struct groundedSince {
    numberSet added;
    bool extends = false;
  };
  using groundedTest = std::function<bool(std::uint32_t)>;
  // The same, where `groundedBefore` tells the variables grounded in `before`: when `after` extends
  // `before`, only the cells and records made since are read. `groundedAfter` gets what was read.
  static bestBindings newIn(const bestBindings& after, const bestBindings& before,
                            const groundedTest& groundedBefore, groundedSince& groundedAfter);
  // Every record that is not grounded, by the variables' creation numbers.
  // The same cells and tree: the same records (sets with equal records may still compare unequal).
  friend bool operator==(const bestBindings& a, const bestBindings& b) {
    return a.grounded_ == b.grounded_ && a.loose_ == b.loose_;
  }
  template <class Receiver> void forEachLoose(Receiver&& receiver) const {
    if (loose_.empty()) return;
    const numberSet grounded = groundedNumbers();
    loose_.forEach([&](std::uint32_t number, const bestBinding& record) {
      if (!grounded.contains(number)) receiver(record);
    });
  }

private:
  struct keyCell {
    std::uint32_t number;
    bool join;
    const keyCell* next;
    const keyCell* other;
  };
  numberSet groundedNumbers() const;

  const keyCell* grounded_ = nullptr;
  persistentTree<std::uint32_t, bestBinding, byNumber> loose_;

public:
  // The grounded variables of the set asked last, kept for the next: one that extends it (as the
  // bindings before successive loops of a clause do) or an earlier set asked (the values two
  // alternatives start from) is read as the cells made since.
  class groundedIndex {
  public:
    const groundedIndex& of(const bestBindings& set) {
      cells_.moveTo(set.grounded_);
      return *this;
    }
    bool holds(const bestBindings& set) const { return cells_.holds(set.grounded_); }
    bool contains(std::uint32_t number) const { return cells_.contains(number); }

  private:
    struct traits {
      static bool isEntry(const keyCell& c) { return !c.join; }
      static std::uint32_t keyOf(const keyCell& c) { return c.number; }
    };
    joinedCellIndex<keyCell, std::unordered_map<std::uint32_t, std::uint32_t>, traits> cells_;
  };
};

// The three values. `unreachable` stands for the not-seen set that holds no variable; otherwise
// every variable but those in `met` (by their local numbers) may still be unmet.
struct analysisValues {
  bool unreachable = false;
  localVariableSet met;
  bestBindings best;
  useSet uses;
  // Shared parts compared by identity: equal values hold the same, not every two that do.
  friend bool operator==(const analysisValues&, const analysisValues&) = default;
};

bestBindings _insertBestBinding(const bestBinding& record, bestBindings list);
bestBindings _union_bestBinding(bestBindings first, bestBindings second);
analysisValues unionOf(const analysisValues& first, const analysisValues& second);

// The analysis of one clause: what the walk learns about it, reset with the object.
class clauseAnalysis {
public:
  // The local numbers get room at once for as many variables as the clause lists (the walk meets
  // about those), so that their table does not grow from its smallest size in every clause.
  explicit clauseAnalysis(eClauseInfo& clause);

  // The walk of a term: the values before it become the values after it.
  void bind_eTerm(const eTerm* term, analysisValues& values);
  // The walk of a clause body from no values, and the body's cut mode, asked once: the walk asks
  // for it after the body's parts as well, and where the body's information has no room to keep
  // it (a case tree) each asking calculates it from the whole body again.
  analysisValues bind_eBody(const eTerm* body, cutMode::mode& mode);
  // c609 for every best binding that is not grounded by the uses, unless the code cannot succeed.
  void checkBestBinding(const cutMode::mode& mode, const bestBindings& best, const useSet& uses);
  // Rebuilds the clause's variable lists from the met variables, then the same-name check.
  void setAllVariables();

private:
  // The walk of a term that is not a leaf, on the deep stack (the leaves are walked in place).
  // The walks update the values they are given in place; a copy is made only where more than one
  // part starts from the same values.
  void bind_eTermWithParts(const eTerm* term, analysisValues& values);
  void bind_eTerm1(const eTerm* term, analysisValues& values);
  // The values after the term, walked from a copy of the given ones.
  analysisValues walkedFrom(const eTerm* term, const analysisValues& values);
  analysisValues bind_termReference(const eTermReferenceInfo* reference, const analysisValues& values);
  void bind_eLocation(const eLocation* location, analysisValues& values);
  void bind_eTerm_list(eList<eTerm> terms, analysisValues& values);
  void bind_ifThenElse(const eTerm::ifthenelseterm& term, analysisValues& values);
  void bind_forEach(const eTerm::foreachterm& term, analysisValues& values);
  bool isGroundedBinding(const eBindingState* state, const pathCell* path, eVariableInfo* occurrence) const;
  bool isFunctorComponentBound(eVariableInfo* occurrence, const pathCell* path) const;
  void report(const cursor& position, const message::message& m);
  void deb_maybeSaveHomonymousVar(eSymbol name, variableInfo* variable);
  void deb_CheckHomonymousVariables();

  eClauseInfo& clauseinfo_;
  // Whether the same-named variables are checked for the head (full debug information), asked
  // once per clause rather than at every first meeting of a variable.
  const bool debugfull_;
  // While a best-binding check runs: its uses, gathered when a free part first asks for them.
  const useSet* checkeduses_ = nullptr;
  mutable std::optional<std::vector<use>> gathereduses_;
  // Every variable the walk met, once, in the order it was first met (its position there is its
  // local number, by its creation number in `localnumbers_`): sorted by creation number when the
  // variable lists are rebuilt.
  creationNumberTable<std::uint32_t> localnumbers_;
  std::vector<variableInfo*> met_;
  std::map<std::u16string_view, std::vector<variableInfo*>> deb_homonymous_store_;
  // Shared terms. A term reference is walked once per path that reaches it (the default of a case,
  // from every key, and in nested case trees from every depth). Of the starting values, the walk
  // reads only `unreachable` and `met`: they decide at each occurrence whether it is a first
  // meeting (and whether that is c998), and so what it adds to the met variables, the best
  // bindings and the uses. The bindings and uses it starts from are only carried along, unless a
  // part that cannot succeed drops them, and a foreach compares against them. So a walk with
  // neither can be taken from the starting `unreachable` and `met` alone, with no bindings or
  // uses, and this summary answers any path that starts from the same two: its bindings and uses
  // are added to the path's own (a binding the path already holds stays). A second walk would
  // only repeat the first's side effects and messages. The first path walks a term in full; a
  // path from other values takes the summary. A term with a foreach or a dropping part has none
  // and is walked in full. The last path's values before and after the term answer a path that
  // starts from the same values.
  struct referenceWalk {
    enum class summary { untried, taken, impossible };
    summary state = summary::untried;
    // taken: the starting values the summary answers, and the walk's values from them
    bool unreachable = false;
    localVariableSet met;
    analysisValues added;
    bool walked = false;
    analysisValues before;
    analysisValues after;
  };
  std::unordered_map<const eTermReferenceInfo*, referenceWalk> referencewalks_;
  // While a summary is taken (nested summaries count): how deep, and whether the term met a
  // foreach or dropped its starting values, which leaves the summary unusable. Once spoiled, the
  // walk goes on without reporting or checking anything (its side effects are the same as the
  // full walk's, in the same order); the term is then walked in full from the real values.
  int summarising_ = 0;
  bool spoiled_ = false;
  std::uint32_t spoils_ = 0;
  // The bindings and uses before the last foreach: the next one's, made since, add to them.
  bestBindings::groundedIndex groundedbeforeloop_;
  useSet::index usesbeforeloop_;
  // The values that the parts being walked start from where more than one part starts from the
  // same values (alternatives, branches, a goal whose values are dropped), outermost first. A loop
  // first moves the indexes to these, so a loop in another part goes back to them, not further.
  std::vector<const analysisValues*> sharedstarts_;
  struct sharedStart {
    clauseAnalysis& analysis;
    sharedStart(clauseAnalysis& a, const analysisValues& values) : analysis(a) {
      analysis.sharedstarts_.push_back(&values);
    }
    ~sharedStart() { analysis.sharedstarts_.pop_back(); }
    sharedStart(const sharedStart&) = delete;
    sharedStart& operator=(const sharedStart&) = delete;
  };
  void moveLoopIndexes(const analysisValues& values);
  void spoilSummary();
  // Values that can no longer be reached, replacing what a walk had: spoils a summary.
  analysisValues dropped();
  analysisValues summarisedWalk(const eTermReferenceInfo* reference, const analysisValues& values);
  analysisValues fullWalk(const eTermReferenceInfo* reference, const analysisValues& values);
  // The messages reported in the clause. A shared term is walked again from other values, and
  // would report its occurrences once per walk: each message is reported once, the first time.
  struct reportedMessage {
    cursor position;
    message::message reported;
  };
  struct reportedOrder {
    bool operator()(const reportedMessage& a, const reportedMessage& b) const;
  };
  std::set<reportedMessage, reportedOrder> reported_;
};

void bindAnalyze2(eCompilationUnit& unit);
// Analyses the clause; a clause in error is left as it is. What the walk makes for itself goes to
// the scratch region, which is released afterwards.
void bind_eClause(const eClause* clause, eRegion& scratch);
void bind_eClause(const eClause* clause);

} // namespace cvx::compiler::bindAnalysis2
