// The branch tree's calculation of shared stack slots.
#include "cvxc/Generation/CodesGeneration/branch.h"

#include "cvxc/Generation/generationError.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <algorithm>
#include <stdexcept>

namespace cvx::compiler::Generation {

namespace {
// The sharing chain of a variable: it, the variable it shares with, and so on. The chains the
// calculation makes never run in a circle; the bound keeps a broken tree from hanging.
template <class F> bool anyInChain(variableInfo* v, F&& f) {
  for (std::uint32_t steps = 0; v && steps < 1000000; v = v->sharedVariableOpt, ++steps)
    if (f(v)) return true;
  return false;
}

bool containsEqual(const std::vector<branch::binding>& list, const branch::binding& b) {
  return std::any_of(list.begin(), list.end(),
                     [&](const branch::binding& x) { return branch::bindingsEqual(x, b); });
}

std::vector<branch::binding> withoutEqualTo(const std::vector<branch::binding>& list,
                                            const std::vector<branch::binding>& other) {
  std::vector<branch::binding> result;
  for (const branch::binding& b : list)
    if (!containsEqual(other, b)) result.push_back(b);
  return result;
}
} // namespace

branch::branch(branchKind kind, branch* parent) : kind_(kind), parent_(parent ? parent : this) {}

void branch::renew(branchKind kind, branch* parent) {
  kind_ = kind;
  parent_ = parent ? parent : this;
  stackSize_ = 0;
  bindings_.clear();
  children_.clear();
  registered_.clear();
  chainsPresent_ = false;
}

void branch::addChild(branch* child) {
  children_.insert(children_.begin(), child);
}

bool branch::bindingsEqual(const binding& a, const binding& b) {
  return anyInChain(a.variable, [&](variableInfo* x) {
    return anyInChain(b.variable, [&](variableInfo* y) { return x == y; });
  });
}

void branch::putFront(const binding& b) {
  stackSize_ = checkedAdd(stackSize_, b.size, "branch stack size");
  bindings_.insert(bindings_.begin(), b);
  if (!registered_.empty()) registered_.insert(b.variable);
  if (b.variable->sharedVariableOpt) chainsPresent_ = true;
}

void branch::registerBinding(variableInfo* variable, std::uint32_t size) {
  binding b{variable, size};
  bool known;
  if (chainsPresent_ || variable->sharedVariableOpt) {
    known = containsEqual(bindings_, b);
  } else if (bindings_.size() < largeBranch) { // accelerate the common small branch
    known = std::any_of(bindings_.begin(), bindings_.end(),
                        [&](const binding& x) { return x.variable == variable; });
  } else {
    if (registered_.empty())
      for (const binding& x : bindings_) registered_.insert(x.variable);
    known = registered_.count(variable) != 0;
  }
  if (!known) putFront(b);
}

void branch::calculateBranches(bool top) {
  noSharingStore store;
  if (top) calculateNoSharedVariables(store);
  calculateBranches_internal(store);
}

void branch::calculateNoSharedVariables(noSharingStore& store) const {
  // The tree is walked with an explicit stack: it is as deep as the clause's nesting.
  std::vector<const branch*> pending{this};
  while (!pending.empty()) {
    const branch* b = pending.back();
    pending.pop_back();
    for (const binding& own : b->bindings_) store[own.variable].push_back(b);
    for (const branch* child : b->children_) pending.push_back(child);
  }
}

// Post-order with an explicit stack, children in `children` order: the deepest groups are
// settled first and a group's largest alternative is lifted before its enclosing group is settled.
void branch::calculateBranches_internal(noSharingStore& store) {
  std::vector<std::pair<branch*, bool>> pending{{this, false}};
  while (!pending.empty()) {
    auto [b, childrenDone] = pending.back();
    pending.pop_back();
    if (!childrenDone) {
      pending.push_back({b, true});
      for (auto it = b->children_.rbegin(); it != b->children_.rend(); ++it) pending.push_back({*it, false});
      continue;
    }
    if (b->children_.size() < 2) continue;
    branch* largest = b->calculateMaxChild();
    for (branch* child : b->children_)
      if (child != largest) shareBranchStackSpace(store, *largest, *child);
  }
}

// The child with the largest stack size, the one entered last among equals; unless this branch is
// the root, its bindings are lifted into the parent so that the enclosing group counts them.
branch* branch::calculateMaxChild() {
  if (children_.empty())
    throw std::logic_error("calculateMaxChild_internal: Illegal calculation of maximum for branch");
  branch* largest = children_.front();
  for (branch* child : children_)
    if (child->stackSize_ > largest->stackSize_) largest = child;
  if (parent_ != this)
    for (const binding& b : largest->bindings_)
      if (!containsEqual(parent_->bindings_, b)) parent_->putFront(b);
  return largest;
}

void branch::shareBranchStackSpace(const noSharingStore& store, const branch& provider,
                                   const branch& consumer) {
  reuseProviderStackSpace(store, withoutEqualTo(provider.bindings_, consumer.bindings_),
                          withoutEqualTo(consumer.bindings_, provider.bindings_));
}

void branch::reuseProviderStackSpace(const noSharingStore& store, std::vector<binding> providers,
                                     const std::vector<binding>& consumers) {
  for (const binding& consumer : consumers) {
    if (providers.empty()) return;
    variableInfo* cv = consumer.variable;
    if (!cv->isStackReusingEnabled) continue;
    auto fits = [&](const binding& p) {
      variableInfo* pv = p.variable;
      if (!pv->isStackReusingEnabled || p.size < consumer.size) return false;
      auto providerBranches = store.find(pv);
      auto consumerBranches = store.find(cv);
      if (providerBranches != store.end() && consumerBranches != store.end() && pv != cv)
        for (const branch* b : providerBranches->second)
          if (std::find(consumerBranches->second.begin(), consumerBranches->second.end(), b) !=
              consumerBranches->second.end())
            return false;
      return !anyInChain(pv->sharedVariableOpt, [&](variableInfo* x) { return x == cv; });
    };
    auto found = std::find_if(providers.begin(), providers.end(), fits);
    if (found == providers.end()) continue;
    binding chosen = *found;
    if (cv->sharedVariableOpt && cv->sharedVariableOpt != chosen.variable) {
      cv->isStackReusingEnabled = false;
      continue;
    }
    if (!cv->sharedVariableOpt) cv->sharedVariableOpt = chosen.variable;
    providers.erase(std::find_if(providers.begin(), providers.end(),
                                 [&](const binding& p) { return bindingsEqual(p, chosen); }));
  }
}

} // namespace cvx::compiler::Generation
