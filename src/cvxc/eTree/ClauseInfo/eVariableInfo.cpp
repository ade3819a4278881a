// Occurrence information of variables.
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"

#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/entityException.h"

namespace cvx::compiler::eTree {

// One per variable occurrence: the small fields fill the base's last word, then three pointers.
static_assert(sizeof(void*) != 8 || sizeof(eVariableInfo) == 48);

// Raised by the set and reset methods of the transition and of the state before, and so also by
// the constructor that takes states. Each thread counts its own changes, so only two readings
// taken on one thread can be compared.
constinit thread_local std::uint64_t eVariableInfo::bindingChanges_ = 0;

eVariableInfo::eVariableInfo(const cursor& position, const eBindingState* before, const eBindingState* after)
    : eBaseInfo(position) {
  // The states go through the setters rather than an initialiser list, so the store of the state
  // before is counted like a later one.
  setBindingStateBefore(before);
  setBindingStateAfter(after);
}

eVariableInfo::eVariableInfo(const eVariableInfo& other) : eBaseInfo(other, copiedCursor{}) {
  // The source writes itself into the new object, so set_eVariableInfo alone decides which fields
  // a copy gets.
  other.set_eVariableInfo(*this);
}

eVariableInfo* eVariableInfo::_new(const cursor& position) {
  return currentRegion().make<eVariableInfo>(position);
}

eVariableInfo* eVariableInfo::_new(const cursor& position, const eBindingState* before,
                                   const eBindingState* after) {
  return currentRegion().make<eVariableInfo>(position, before, after);
}

eVariableInfo* eVariableInfo::_new_info(const eVariableInfo& other) {
  return currentRegion().make<eVariableInfo>(other);
}

void eVariableInfo::set_eVariableInfo(eVariableInfo& target) const {
  // Each field is looked at without demanding a value: what is unset here is skipped, and the
  // target keeps what it had. Pointers are handed over as they are, so both occurrences then refer
  // to the same shared object and the same states.
  if (const auto* shared = variableInfo_.peekValue()) target.setVariableInfo(*shared);
  if (const auto* transition = transition_.tryGet()) target.setBindingTransition(*transition);
  if (const auto* after = after_.tryGet()) target.setBindingStateAfter(*after);
  if (const auto* before = before_.tryGet()) target.setBindingStateBefore(*before);
  // Unlike the fields above, the term is passed on even when there is none: null takes away a term
  // the target held.
  target.typeLibTermOpt(typeLibTermOpt());
}

void eVariableInfo::setVariableInfo(variableInfo* shared) {
  variableInfo_.set(*this, shared, "variableinfo");
}

void eVariableInfo::setBindingTransition(bindingTransition transition) {
  // Counted before the store and without comparing values, so storing an equal transition moves
  // the count too. For a reader that costs at most a needless recalculation.
  ++bindingChanges_;
  transition_.set(*this, transition, "transition");
}

void eVariableInfo::resetBindingTransition(bindingTransition transition) {
  ++bindingChanges_;
  transition_.reset(*this, transition, "transition");
}

eVariableInfo::bindingTransition eVariableInfo::_getBindingTransition() const {
  const auto* transition = transition_.tryGet();
  if (!transition)
    raiseEntityException(classNameText, u"getBindingTransition", u"bindingTransistion not set");
  return *transition;
}

std::optional<eVariableInfo::bindingTransition> eVariableInfo::_tryGetBindingTransition() const {
  // For callers to whom an unset transition is an ordinary case; _getBindingTransition raises for
  // it.
  const auto* transition = transition_.tryGet();
  return transition ? std::optional(*transition) : std::nullopt;
}

void eVariableInfo::resetBindingStateBefore(const eBindingState* state) {
  ++bindingChanges_;
  before_.reset(*this, state, "bindingstatebefore");
}

void eVariableInfo::setBindingStateBefore(const eBindingState* state) {
  ++bindingChanges_;
  before_.set(*this, state, "bindingstatebefore");
}

const eBindingState* eVariableInfo::_getBindingStateBefore() const {
  const auto* state = before_.tryGet();
  if (!state) raiseEntityException(classNameText, u"getBindingStateBefore", u"bindingStateBefore not set");
  return *state;
}

void eVariableInfo::setBindingStateAfter(const eBindingState* state) {
  // Leaves bindingChanges_ alone: a result that depends on the state after can't be judged current
  // by that count.
  after_.set(*this, state, "bindingstateafter");
}

const eBindingState* eVariableInfo::_getBindingStateAfter() const {
  const auto* state = after_.tryGet();
  if (!state) raiseEntityException(classNameText, u"getBindingStateAfter", u"bindingStateAfter not set");
  return *state;
}

void eVariableInfo::typeLibTermOpt(const eTerm* term) {
  checkFieldStore(*this, term, "typelibtermopt");
  // With no term given and none held there is nothing to overwrite, so the side field isn't
  // touched for the many occurrences without one.
  if (!term && !hasTypeLibTerm_) return;
  setSideFieldValue(*this, sideField::variableTypeLibTerm, term);
  // The reader tests this flag before it looks up the side field, so the two have to change
  // together.
  hasTypeLibTerm_ = term != nullptr;
}

} // namespace cvx::compiler::eTree
