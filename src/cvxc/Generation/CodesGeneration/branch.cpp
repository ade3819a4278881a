// The branch tree's calculation of shared stack slots.
#include "cvxc/Generation/CodesGeneration/branch.h"

#include "cvxc/Generation/generationError.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <algorithm>
#include <cstdint>
#include <ranges>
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
  variableInfo* v = b.variable;
  if (!v->sharedVariableOpt) { // its chain is itself: equal to a binding whose chain holds it
    for (const branch::binding& x : list) {
      if (x.variable == v) return true;
      if (x.variable->sharedVariableOpt &&
          anyInChain(x.variable->sharedVariableOpt, [&](variableInfo* y) { return y == v; }))
        return true;
    }
    return false;
  }
  return std::any_of(list.begin(), list.end(),
                     [&](const branch::binding& x) { return branch::bindingsEqual(x, b); });
}

// Tells whether some variable was registered in several branches: a set of the variables by
// open addressing, with the branch of each.
class registrationTable {
public:
  // Empties the table for about `count` variables.
  void reset(std::size_t count) {
    std::size_t size = 16;
    bits_ = 4;
    while (size < 2 * count) size *= 2, ++bits_;
    slots_.assign(size, slot{});
    severalRegistrations_ = false;
  }
  // Records the registration; a second one of a variable is remembered.
  void add(const variableInfo* variable, const branch* where) {
    slot& s = find(variable);
    if (s.variable) severalRegistrations_ = true;
    s = {variable, where};
  }
  bool severalRegistrations() const { return severalRegistrations_; }

private:
  struct slot {
    const variableInfo* variable = nullptr;
    const branch* where = nullptr;
  };
  slot& find(const variableInfo* variable) {
    std::uint64_t key = reinterpret_cast<std::uintptr_t>(variable);
    std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>((key * 11400714819323198485ull) >> (64 - bits_));
    while (slots_[at].variable && slots_[at].variable != variable) at = (at + 1) & mask;
    return slots_[at];
  }
  std::vector<slot> slots_ = std::vector<slot>(16);
  unsigned bits_ = 4;
  bool severalRegistrations_ = false;
};

// Working lists of the calculation, kept from clause to clause so that it allocates only while
// clauses grow. The calculation never runs inside itself.
struct scratchLists {
  std::vector<std::pair<const variableInfo*, const branch*>> store;
  registrationTable registrations;
  std::vector<std::pair<branch*, bool>> pending;
  std::vector<branch::binding> providers, consumers;
};
scratchLists theScratchLists;
scratchLists& scratch() {
  return theScratchLists;
}

// The store's order: by variable, then by branch.
struct storeOrder {
  bool operator()(const std::pair<const variableInfo*, const branch*>& x,
                  const std::pair<const variableInfo*, const branch*>& y) const {
    std::less<const void*> before;
    return x.first != y.first ? before(x.first, y.first) : before(x.second, y.second);
  }
};

// True when the two variables were registered in a common branch: a branch of the first's entries
// is also among the second's. Asked only of a store that is not empty (an empty one means that no
// variable was registered in several branches, so no two were registered together).
bool registeredTogether(const std::vector<std::pair<const variableInfo*, const branch*>>& store,
                        const variableInfo* a, const variableInfo* b) {
  auto first = std::lower_bound(store.begin(), store.end(), std::pair{a, static_cast<const branch*>(nullptr)},
                                storeOrder{});
  for (; first != store.end() && first->first == a; ++first)
    if (std::binary_search(store.begin(), store.end(), std::pair{b, first->second}, storeOrder{}))
      return true;
  return false;
}
} // namespace

branch::branch(branchKind kind, branch* parent) {
  renew(kind, parent);
}

bool branch::holdsAmongSeveral(const variableInfo* variable) const {
  return std::any_of(bindings_.begin(), bindings_.end(),
                     [&](const binding& x) { return x.variable == variable; });
}

bool branch::holdsEqualByChains(const binding& b) const {
  return containsEqual(bindings_, b);
}

// The bindings of this branch equal to none of `other`'s, newest first.
void branch::newestFirstWithoutEqualTo(const branch& other, std::vector<binding>& result) const {
  result.clear();
  for (const binding& b : std::views::reverse(bindings_))
    if (!other.holdsEqual(b)) result.push_back(b);
}

namespace {
[[gnu::noinline]] bool chainsMeet(variableInfo* a, variableInfo* b) {
  return anyInChain(a,
                    [&](variableInfo* x) { return anyInChain(b, [&](variableInfo* y) { return x == y; }); });
}
} // namespace

// The same variable, or two variables that share with nobody, are answered at once.
bool branch::bindingsEqual(const binding& a, const binding& b) {
  if (a.variable == b.variable) return true;
  return (a.variable->sharedVariableOpt || b.variable->sharedVariableOpt) &&
         chainsMeet(a.variable, b.variable);
}

// A variable that shares a slot, or a branch holding one: equality walks the sharing chains.
void branch::registerBindingWithChains(variableInfo* variable, std::uint32_t size) {
  binding b{variable, size};
  if (containsEqual(bindings_, b)) return;
  treeState& tree = treeRoot_->tree_;
  if (variable->gen_branchMarks.tree == treeRoot_->stamp_) tree.severalRegistrations = true;
  if (variable->sharedVariableOpt) tree.chainsRegistered = true;
  putNewest(b);
}

void branch::calculateBranches(bool top) {
  noSharingStore& store = scratch().store;
  store.clear();
  treeState& tree = treeRoot_->tree_;
  tree.marksDecide = top && treeRoot_ == this && !tree.calculated && !tree.chainsRegistered;
  if (top) calculateNoSharedVariables(store);
  calculateBranches_internal(store);
  store.clear();
  tree.marksDecide = false;
  tree.calculated = true;
}

void branch::calculateNoSharedVariables(noSharingStore& store) const {
  // Before the first calculation the branches hold exactly the registrations: the root knows
  // whether a variable was registered in several branches.
  if (treeRoot_ == this && !tree_.calculated && !tree_.severalRegistrations) return;
  // The tree is walked with an explicit stack: it is as deep as the clause's nesting.
  std::vector<std::pair<branch*, bool>>& pending = scratch().pending;
  pending.clear();
  pending.push_back({const_cast<branch*>(this), false});
  while (!pending.empty()) {
    const branch* b = pending.back().first;
    pending.pop_back();
    for (const binding& own : b->bindings_) store.emplace_back(own.variable, b);
    for (branch* child : b->children_) pending.push_back({child, false});
  }
  registrationTable& registrations = scratch().registrations;
  registrations.reset(store.size());
  for (const auto& [variable, where] : store) {
    registrations.add(variable, where);
    if (registrations.severalRegistrations()) break;
  }
  // Only a variable registered in several branches needs the sorted store. Otherwise no two
  // variables of sibling branches (the only ones asked about) were registered together: every
  // binding of a branch comes from a registration in its own subtree, and each variable has one.
  if (registrations.severalRegistrations())
    std::sort(store.begin(), store.end(), storeOrder{});
  else
    store.clear();
}

// Post-order with an explicit stack, children newest first: the deepest groups are settled first
// and a group's largest alternative is lifted before its enclosing group is settled.
void branch::calculateBranches_internal(const noSharingStore& store) {
  if (treeRoot_ == this) {
    // A branch is made after its parent and before its later siblings, so the order of making,
    // backwards, is that post-order.
    for (auto made = tree_.made.rbegin(); made != tree_.made.rend(); ++made)
      if ((*made)->children_.size() >= 2) (*made)->settleGroup(store);
    return;
  }
  std::vector<std::pair<branch*, bool>>& pending = scratch().pending;
  pending.clear();
  pending.push_back({this, false});
  while (!pending.empty()) {
    auto [b, childrenDone] = pending.back();
    pending.pop_back();
    if (!childrenDone) {
      pending.push_back({b, true});
      for (branch* child : b->children_) pending.push_back({child, false}); // the newest on top
      continue;
    }
    b->settleGroup(store);
  }
}

void branch::settleGroup(const noSharingStore& store) {
  if (children_.size() < 2) return;
  branch* largest = calculateMaxChild();
  for (branch* child : std::views::reverse(children_))
    if (child != largest) shareBranchStackSpace(store, *largest, *child);
}

// The child with the largest stack size, the one entered last among equals; unless this branch is
// the root, its bindings are lifted into the parent so that the enclosing group counts them.
branch* branch::calculateMaxChild() {
  if (children_.empty())
    throw std::logic_error("calculateMaxChild_internal: Illegal calculation of maximum for branch");
  branch* largest = children_.back();
  for (branch* child : std::views::reverse(children_))
    if (child->stackSize_ > largest->stackSize_) largest = child;
  if (parent_ != this)
    for (const binding& b : std::views::reverse(largest->bindings_))
      if (!parent_->holdsEqual(b)) parent_->putNewest(b);
  return largest;
}

[[gnu::always_inline]] inline void
branch::shareBranchStackSpace(const noSharingStore& store, const branch& provider, const branch& consumer) {
  // Without a binding on either side no slot is shared.
  if (provider.bindings_.empty() || consumer.bindings_.empty()) return;
  // One binding on each side (alternatives that bind one variable each): the lists below would be
  // that binding each, or nothing when the two are equal.
  if (provider.bindings_.size() == 1 && consumer.bindings_.size() == 1) {
    const binding& p = provider.bindings_.front();
    const binding& c = consumer.bindings_.front();
    if (consumer.holdsEqual(p) || provider.holdsEqual(c)) return;
    if (c.variable->isStackReusingEnabled && fits(store, p, c)) takeSlot(c.variable, p);
    return;
  }
  scratchLists& lists = scratch();
  provider.newestFirstWithoutEqualTo(consumer, lists.providers);
  consumer.newestFirstWithoutEqualTo(provider, lists.consumers);
  reuseProviderStackSpace(store, lists.providers, lists.consumers);
}

void branch::reuseProviderStackSpace(const noSharingStore& store, std::vector<binding>& providers,
                                     const std::vector<binding>& consumers) {
  for (const binding& consumer : consumers) {
    if (providers.empty()) return;
    variableInfo* cv = consumer.variable;
    if (!cv->isStackReusingEnabled) continue;
    auto found = std::find_if(providers.begin(), providers.end(),
                              [&](const binding& p) { return fits(store, p, consumer); });
    if (found == providers.end()) continue;
    binding chosen = *found;
    if (!takeSlot(cv, chosen)) continue;
    providers.erase(std::find_if(providers.begin(), providers.end(),
                                 [&](const binding& p) { return bindingsEqual(p, chosen); }));
  }
}

// Whether the consumer may take the provider's slot: both allow it, the slot is large enough, the
// two were never registered in a common branch, and the provider does not already share the
// consumer's slot.
[[gnu::always_inline]] inline bool branch::fits(const noSharingStore& store, const binding& provider,
                                                const binding& consumer) {
  variableInfo* pv = provider.variable;
  variableInfo* cv = consumer.variable;
  if (!pv->isStackReusingEnabled || provider.size < consumer.size) return false;
  if (pv != cv && !store.empty() && registeredTogether(store, pv, cv)) return false;
  return !anyInChain(pv->sharedVariableOpt, [&](variableInfo* x) { return x == cv; });
}

// The consumer's variable takes the chosen provider's slot. One that shares another slot already
// shares none at all from now on; false then, and the provider stays free.
bool branch::takeSlot(variableInfo* consumer, const binding& chosen) {
  if (consumer->sharedVariableOpt && consumer->sharedVariableOpt != chosen.variable) {
    consumer->isStackReusingEnabled = false;
    return false;
  }
  if (!consumer->sharedVariableOpt) {
    consumer->sharedVariableOpt = chosen.variable;
    chosen.variable->gen_branchMarks.provider = true;
  }
  return true;
}

} // namespace cvx::compiler::Generation
