// The branch tree of a clause: which variables each alternative of a disjunction or case binds.
// The code schemas enter and leave branches while they generate the body (variablesManagement);
// when the frame is laid out, calculateBranches settles the groups of alternatives from the
// deepest up, picks in each group the alternative that needs the most stack and lets the variables
// of the other alternatives take over its variables' slots (variableInfo::sharedVariableOpt).
// Variables registered in a common branch never share, and no sharing chain runs in a circle.
#pragma once

#include "cvxc/Generation/generationError.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace cvx::compiler::Generation {

class branch {
public:
  enum class branchKind : std::uint8_t { bk_root = 1, bk_usual };
  struct binding {
    variableInfo* variable;
    std::uint32_t size;
  };

  // A branch of the kind under `parent`; without a parent the branch is its own parent (a root).
  branch(branchKind kind, branch* parent);
  // Makes the branch as new under `parent`, keeping the memory of its lists for the next clause.
  // Each time it gets a new stamp, so that variables marked by it before know it no more.
  void renew(branchKind kind, branch* parent) {
    kind_ = kind;
    parent_ = parent ? parent : this;
    treeRoot_ = parent ? parent->treeRoot_ : this;
    stamp_ = ++lastStamp;
    stackSize_ = 0;
    bindings_.clear();
    children_.clear();
    chainsPresent_ = false;
    if (!parent) tree_.renew();
    treeRoot_->tree_.made.push_back(this);
  }

  branchKind kind() const { return kind_; }
  branch* parent() const { return parent_; }
  std::uint32_t stackSize() const { return stackSize_; }
  // Both lists are kept oldest first, so that recording is a push at the back; the calculation
  // walks them from the back, newest first, which is the order that decides its result.
  const std::vector<binding>& variableBindings() const { return bindings_; }
  const std::vector<branch*>& children() const { return children_; }

  void addChild(branch* child) { children_.push_back(child); }
  // Records the binding unless an equal one is recorded; adds its size to the stack size (checked).
  // Inline: the code schemas register every binding they generate, and while no registered
  // variable shares a slot the variable's marks answer at once.
  void registerBinding(variableInfo* variable, std::uint32_t size) {
    if (chainsPresent_ || variable->sharedVariableOpt) {
      registerBindingWithChains(variable, size);
      return;
    }
    if (holds(variable)) return;
    // Not held here: marks of this tree mean another branch holds it.
    if (variable->gen_branchMarks.tree == treeRoot_->stamp_) treeRoot_->tree_.severalRegistrations = true;
    putNewest({variable, size});
  }
  // With `top`, fills and empties the store of variables that must not share around the calculation.
  void calculateBranches(bool top);

  // Two bindings are equal when their variables' sharing chains meet.
  static bool bindingsEqual(const binding& a, const binding& b);

private:
  // Pairs of a variable and a branch whose bindings held it before the calculation, sorted: two
  // variables registered in a common branch never share.
  using noSharingStore = std::vector<std::pair<const variableInfo*, const branch*>>;
  void calculateBranches_internal(const noSharingStore& store);
  void calculateNoSharedVariables(noSharingStore& store) const;
  branch* calculateMaxChild();
  // Picks the largest of the children and lets the others share its slots.
  void settleGroup(const noSharingStore& store);
  void registerBindingWithChains(variableInfo* variable, std::uint32_t size);
  [[gnu::always_inline]] void putNewest(const binding& b) {
    stackSize_ = checkedAdd(stackSize_, b.size, "branch stack size");
    bindings_.push_back(b);
    variableInfo::branchMarks& marks = b.variable->gen_branchMarks;
    if (marks.tree != treeRoot_->stamp_) {
      marks = {treeRoot_->stamp_, stamp_, false, false};
    } else {
      marks.several = true; // no branch takes a variable twice
      marks.branch = stamp_;
    }
    if (b.variable->sharedVariableOpt) chainsPresent_ = true;
  }
  // Whether the branch's bindings hold the variable itself, from its marks.
  bool holds(const variableInfo* variable) const {
    const variableInfo::branchMarks& marks = variable->gen_branchMarks;
    if (marks.tree != treeRoot_->stamp_) return false;
    if (marks.branch == stamp_) return true;
    if (!marks.several) return false; // the one branch that holds it is another
    return holdsAmongSeveral(variable);
  }
  bool holdsAmongSeveral(const variableInfo* variable) const;
  // Whether the branch's bindings hold one equal to `b`. While the marks decide, a variable that
  // neither shares nor provides is answered by them.
  bool holdsEqual(const binding& b) const {
    const variableInfo* v = b.variable;
    if (treeRoot_->tree_.marksDecide && !v->sharedVariableOpt && !v->gen_branchMarks.provider)
      return holds(v);
    return holdsEqualByChains(b);
  }
  bool holdsEqualByChains(const binding& b) const;
  void newestFirstWithoutEqualTo(const branch& other, std::vector<binding>& result) const;
  static void shareBranchStackSpace(const noSharingStore& store, const branch& provider,
                                    const branch& consumer);
  static void reuseProviderStackSpace(const noSharingStore& store, std::vector<binding>& providers,
                                      const std::vector<binding>& consumers);
  static bool fits(const noSharingStore& store, const binding& provider, const binding& consumer);
  static bool takeSlot(variableInfo* consumer, const binding& chosen);

  // What the tree's root knows of the whole tree.
  struct treeState {
    bool severalRegistrations = false; // some variable was registered in several branches
    bool chainsRegistered = false;     // some variable shared a slot when it was recorded
    bool calculated = false;           // the sharing was calculated
    // While the sharing is calculated for the first time over variables that shared no slot
    // before, every sharing is the calculation's own and marks its provider: a variable that
    // neither shares nor provides is equal to itself alone, and its marks answer membership.
    bool marksDecide = false;
    std::vector<branch*> made; // every branch of the tree, in the order made
    void renew() {
      severalRegistrations = chainsRegistered = calculated = marksDecide = false;
      made.clear();
    }
  };

  static inline std::uint64_t lastStamp = 0;
  branchKind kind_;
  branch* parent_;
  branch* treeRoot_;
  std::uint64_t stamp_ = 0;
  std::uint32_t stackSize_ = 0;
  std::vector<binding> bindings_; // oldest first
  std::vector<branch*> children_; // oldest first
  // While no registered variable shares a slot (always so while the body is generated), two
  // bindings are equal exactly when their variables are, and the variables' marks answer.
  bool chainsPresent_ = false;
  treeState tree_; // the root's
};

} // namespace cvx::compiler::Generation
