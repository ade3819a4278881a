// Every occurrence of a named variable: first binding, rebinding or further occurrence, the one
// shared variable object of each clause variable, the states before and after, the reports of
// illegal reuse, use outside a trap handler and incomplete binding; and the usage check at the end
// of a clause or anonymous predicate.

#include "cvxc/BindAnalysis/bindAnalysisTools.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"

namespace cvx::compiler::bindAnalysis {

namespace {
// Settles for each occurrence of a name which variable object it stands for and how its binding
// state changes there. bind_variable consults the seen map of the current path, then the names
// visible in the branch, then seenByName_, which knows the variables of the clause whatever path
// bound them. It stores the outcome on the occurrence and returns the map for the code that
// follows. New variables enter allseen_ and seenByName_ together, tagged with the current
// anonymous predicate, and forgetVariables drops them from both. checkVariableUsage relies on the
// usages gathered on the way, so it comes last for a context.
bool isThis(eSymbol name) {
  static const eSymbol self = runtime::InsertSymbol(u"this");
  return name == self;
}
} // namespace

// There are four outcomes: visible but not in the map gives beingrebound, in the map gives
// boundtobound, known only by its variable object gives beingbound on that object, and unknown
// creates a variable. For example, when both branches of an `or` bind X, the second starts from a
// map without X, yet finds the first branch's object and is marked beingbound on it.
seen bindAnalysis_clause::bind_variable(eVariableInfo* occurrence, eName name, contextBS context, seen map) {
  const eBindingState* state = _getContextBS(context);
  const auto sourceName = [&] { return std::u16string(name.text); };
  // A report does not end the work: the occurrence is still resolved below, so it gets its
  // variable and states.
  for (const illegalReuse& entry : illegalreuse_) {
    if (std::find(entry.names.begin(), entry.names.end(), name.symbol) == entry.names.end()) continue;
    clauseinfo_->errorAndContinue(occurrence->_getCursor(),
                                  entry.context == illegalReuseContext::finallyarg
                                      ? message::illegalreuseofvariableinfinally(sourceName())
                                      : message::illegalreuseofvariableoutsidefindall(sourceName()));
    const auto* named = seenByName_.find(name.symbol);
    if (!named) continue;
    for (std::size_t k = named->size(); k-- > 0;) {
      // Code dropped after a fail term reaches the usages without a transition: no place to show.
      (*named)[k].variable->_getUsageList([&](eVariableInfo* usage) {
        const auto transition = usage->_tryGetBindingTransition();
        if (transition && *transition == eVariableInfo::bindingTransition::beingbound)
          messageMgr::seeAlso(usage->_getCursor());
        return true;
      });
    }
  }
  for (const eLocation* trapped : checkreusetraplocation_) {
    if (!is<eLocation::variablename>(trapped) ||
        as<eLocation::variablename>(trapped).name.symbol != name.symbol)
      continue;
    clauseinfo_->errorAndContinue(occurrence->_getCursor(), message::traplocationoutsidetrap(sourceName()));
    messageMgr::seeAlso(trapped->info->_getCursor());
  }

  variableInfo* variable = _tryGetActualVariableInfo_withCheckForClauseArgument(name.symbol);
  const eBindingState* current = bindAnalysisSeenMap::_tryLookUp(map, name.symbol);
  // Looked up only when the map lacks the name and a variable exists, so a non-null `visible` also
  // guarantees the `variable` used below. It must be read before checkBeingBoundVariable queues
  // the new state for the same name.
  const eBindingState* visible =
      current || !variable ? nullptr : bindAnalysisSeenMap::_tryLookUp(visibleInBranch(), name.symbol);
  // Arises among arguments bound side by side: in `f(X, X)` both start from the same map, so the
  // second X is missing there but already visible from the first.
  if (visible) {
    checkBeingBoundVariable(occurrence, name.symbol, name.text, state, false);
    setEVariableInfo(occurrence, variable, eVariableInfo::bindingTransition::beingrebound, visible, state);
    addUsage_SeenVariable(variable, occurrence);
    return bindAnalysisSeenMap::_insert(map, name.symbol, state);
  }
  if (current && variable) {
    // A bound variable used where a bound value is wanted keeps the bound state it has. The new
    // one would differ in its cursor only, which no result reads (states are told apart by kind;
    // a call's input flow keeps the cursor, which only an internal error names), and keeping the
    // state leaves the map as it was, so that the unions after the use cost nothing.
    const bool stillBound = is<eBindingState::boundbs>(current) && is<eBindingState::boundbs>(state);
    // A use never makes the variable less bound: a bound X used where a free state is wanted stays
    // bound.
    const eBindingState* best = stillBound ? current : _bestBinding(current, state);
    setEVariableInfo(occurrence, variable, eVariableInfo::bindingTransition::boundtobound, current, best);
    addUsage_SeenVariable(variable, occurrence);
    return bindAnalysisSeenMap::_replacePresent(map, name.symbol, current, best);
  }
  if (variable) {
    checkBeingBoundVariable(occurrence, name.symbol, name.text, state, true);
    setEVariableInfo(occurrence, variable, eVariableInfo::bindingTransition::beingbound,
                     mkBindingState::freebs(eBaseInfo::_new_info(*occurrence)), state);
    if (isRegisteredClauseArgument_inCurrentContext(name.symbol)) variable->addUsage(occurrence);
    return bindAnalysisSeenMap::_insert(map, name.symbol, state);
  }
  // The first occurrence is recorded as a usage while the variable is created, so it is not added
  // again here.
  variable = _newUserVariable(occurrence, name.symbol, name.text);
  checkBeingBoundVariable(occurrence, name.symbol, name.text, state, true);
  setEVariableInfo(occurrence, variable, eVariableInfo::bindingTransition::beingbound,
                   mkBindingState::freebs(eBaseInfo::_new_info(*occurrence)), state);
  return bindAnalysisSeenMap::_insert(map, name.symbol, state);
}

// A registered argument is looked up in the current context only and gives null until it has a
// variable there, so it becomes a new one even if another context has the name. Other names take
// the newest entry of whatever context, which lets the body of an anonymous predicate share
// variables of the enclosing clause.
variableInfo* bindAnalysis_clause::_tryGetActualVariableInfo_withCheckForClauseArgument(eSymbol name) const {
  if (isRegisteredClauseArgument_inCurrentContext(name)) return _tryGetVariableInfo_inCurrentContext(name);
  const auto* named = seenByName_.find(name);
  if (!named || named->empty()) return nullptr;
  return named->back().variable;
}

variableInfo* bindAnalysis_clause::_tryGetVariableInfo_inCurrentContext(eSymbol name) const {
  const auto* named = seenByName_.find(name);
  if (!named) return nullptr;
  for (std::size_t k = named->size(); k-- > 0;)
    if ((*named)[k].context == anonymouspredicatecontext_) return (*named)[k].variable;
  return nullptr;
}

void bindAnalysis_clause::addUsage_SeenVariable(variableInfo* variable, eVariableInfo* occurrence) {
  if (isreturnvaluebinding_)
    variable->addUsage_withPossibleCursorUpdate(occurrence);
  else
    variable->addUsage(occurrence);
}

// Callers pass null when the place imposes no state of its own.
const eBindingState* bindAnalysis_clause::_getContextBS(contextBS context) const {
  return context ? context : defaultbs_;
}

// Keeps the compound structure and turns its leaves into bound ones: `p(free, q(free))` becomes
// `p(bound, q(bound))`, and a plain free state becomes bound.
const eBindingState* bindAnalysis_clause::_toGrounded(const eBindingState* state) {
  if (!is<eBindingState::compoundbs>(state)) return mkBindingState::boundbs(state->info);
  const auto& c = as<eBindingState::compoundbs>(state);
  std::vector<const eBindingState*> components;
  for (const eBindingState* component : c.components) {
    // A state as deep as a long list's: each level on the deep stack.
    const eBindingState* grounded = nullptr;
    deepStack::call([&] { grounded = _toGrounded(component); });
    components.push_back(grounded);
  }
  return mkBindingState::compoundbs(c.info, c.functor,
                                    mkList<eBindingState>(std::span<const eBindingState* const>(components)));
}

// Gives the state after a variable in state `old` is used where `context` is wanted. For an old
// state that is not compound, a bound context wins, a free one changes nothing, and a compound one
// is taken over in grounded form, so that its structure is known but nothing in it is free.
const eBindingState* bindAnalysis_clause::_bestBinding(const eBindingState* old,
                                                       const eBindingState* context) {
  using K = eBindingState::Kind;
  const K a = static_cast<K>(old->kind);
  const K b = static_cast<K>(context->kind);
  if (a != K::compoundbs) {
    if (b == K::boundbs) return context;
    if (b == K::freebs) return old;
    return _toGrounded(context);
  }
  if (b != K::compoundbs) return _toGrounded(old);
  const auto& ca = as<eBindingState::compoundbs>(old);
  const auto& cb = as<eBindingState::compoundbs>(context);
  // Components can only be paired under the same functor and the same number of them; otherwise
  // the old structure is kept and grounded.
  if (ca.functor->name.symbol != cb.functor->name.symbol || ca.components.size() != cb.components.size())
    return _toGrounded(old);
  // Old `p(bound, free)` used as `p(free, bound)` gives `p(bound, bound)`: the first component
  // keeps its old state, the second takes the wanted one. Free against free stays free, so a
  // compound may remain partly free.
  std::vector<const eBindingState*> components;
  for (std::uint32_t i = 0; i < ca.components.size(); ++i) {
    const eBindingState* best = nullptr;
    deepStack::call([&] { best = _bestBinding(ca.components[i], cb.components[i]); });
    components.push_back(best);
  }
  return mkBindingState::compoundbs(cb.info, cb.functor,
                                    mkList<eBindingState>(std::span<const eBindingState* const>(components)));
}

void bindAnalysis_clause::setEVariableInfo(eVariableInfo* occurrence, variableInfo* variable,
                                           eVariableInfo::bindingTransition transition,
                                           const eBindingState* before, const eBindingState* after) {
  occurrence->setVariableInfo(variable);
  occurrence->setBindingTransition(transition);
  occurrence->setBindingStateBefore(before);
  occurrence->setBindingStateAfter(after);
}

variableInfo* bindAnalysis_clause::_newUserVariable(eVariableInfo* occurrence, eSymbol name,
                                                    eText sourceName) {
  // The first character alone decides: a name such as `#x` is made by `_new`, `X` by
  // `_newUserVariable`. Inside an anonymous predicate, clauseinfo_ is that predicate's own clause
  // info.
  const bool internal = name[0] == u'#' || name[0] == u'@';
  variableInfo* variable =
      internal ? variableInfo::_new(name, *clauseinfo_) : variableInfo::_newUserVariable(name, *clauseinfo_);
  newVariable_variableInfo(occurrence, variable, name, sourceName);
  return variable;
}

// Both containers get the same entry in order of creation, which the lookups through `back()` rely
// on to find the newest. The first occurrence counts as a usage, so a total of one later means
// that the variable is bound but not used again.
void bindAnalysis_clause::newVariable_variableInfo(eVariableInfo* occurrence, variableInfo* variable,
                                                   eSymbol name, eText sourceName) {
  allseen_.push_back({name, variable, anonymouspredicatecontext_});
  seenByName_[name].push_back(allseen_.back());
  variable->addUsage(occurrence);
  variableInfo_deb* debug = variable->_getDebugInfo();
  // The warnings on usage show this place and this name, not the symbol.
  debug->sourceCursor(occurrence->_getCursor());
  debug->originalName(sourceName);
}

void bindAnalysis_clause::checkBeingBoundVariable(eVariableInfo* occurrence, eSymbol name, eText sourceName,
                                                  const eBindingState* state, bool beingBound) {
  // Comes before the early return: the name becomes visible to later occurrences in the branch
  // even when grounded checks are off or the name is `this`.
  maybeAddToVisibleInBranch(name, state);
  if (!checkgrounded_ || isThis(name)) return;
  // A bound state, the common one, holds nothing free: answered without the general test.
  const bool grounded = is<eBindingState::boundbs>(state) || eTools::isGroundedBinding(state);
  // Two cases are reported: a state with a free part, such as `p(free)`, and a first binding
  // inside the collected term of a findall, even with a bound state. A rebinding passes
  // `beingBound` as false and so only meets the first test.
  if (!grounded || (beingBound && insidefindalliterator_))
    clauseinfo_->errorAndContinue(occurrence->_getCursor(),
                                  message::notgroundedflowinbody(std::u16string(sourceName)));
}

void bindAnalysis_clause::maybeAddToVisibleInBranch(eSymbol name, const eBindingState* state) {
  // "_" and "..." never become visible: told by their characters, without measuring every name.
  if (name[0] == u'_' && name[1] == 0) return;
  // The tests run left to right and stop at the first mismatch, so a shorter name is not read
  // beyond its closing zero.
  if (name[0] == u'.' && name[1] == u'.' && name[2] == u'.' && name[3] == 0) return;
  // Only queued here; the insertion into the map waits until visibleInBranch() is asked, which
  // many bindings never lead to.
  visiblepending_.push_back({name, state});
}

void bindAnalysis_clause::setVisibleInBranch(seen map) {
  visibleinbranch_ = map;
  // Queued names belong to the branch being left. If they stayed, the next visibleInBranch() would
  // add them to the new map, and the other branch would see them as its own.
  visiblepending_.clear();
}

// Adds the queued names in the order they were bound and empties the queue, so that a repeated
// call has nothing left to insert. Reading visibleinbranch_ directly would miss the names still
// queued.
bindAnalysisSeenMap::seen bindAnalysis_clause::visibleInBranch() {
  for (const auto& [name, state] : visiblepending_)
    visibleinbranch_ = bindAnalysisSeenMap::_insert(visibleinbranch_, name, state);
  visiblepending_.clear();
  return visibleinbranch_;
}

// Handles only the variables of the current context, so anonymouspredicatecontext_ must still be
// the one being finished.
void bindAnalysis_clause::checkVariableUsage(bool forgetChecked) {
  smallVector<seenVariable, 32> finished;
  for (std::size_t k = allseen_.size(); k-- > 0;)
    if (allseen_[k].context == anonymouspredicatecontext_) finished.push_back(allseen_[k]);
  // `finished` holds copies of the entries, so the reports below still work once the containers
  // have dropped them.
  if (forgetChecked) forgetVariables(anonymouspredicatecontext_);
  for (const seenVariable& entry : finished) {
    // Only whether there are one, two or more usages matters here: the count stops at two.
    std::size_t usages = 0;
    entry.variable->_getUsageList([&](eVariableInfo*) { return ++usages < 2; });
    // Set before the name is looked at, so it also marks variables for which no warning follows,
    // such as one that isUndescoredName accepts.
    if (usages == 1 && entry.variable->getVariableKind() == variableInfo::variableKind::vk_userdefined)
      entry.variable->isUnusedVariable = true;
    const std::u16string_view text(entry.name);
    if (text == u"...") continue;
    if (isThis(entry.name)) {
      checkThisUsage(entry.variable);
      continue;
    }
    // For these names the rule is turned round: a single usage is expected and silent, and a
    // second one brings the warning.
    if (eTools::isUndescoredName(text)) {
      if (usages < 2) continue;
      variableInfo_deb* debug = entry.variable->_getDebugInfo();
      messageMgr::warning(debug->sourceCursor(),
                          message::variableisusedmorethanonce(std::u16string(debug->originalName())));
      entry.variable->_getUsageList([&](eVariableInfo* usage) {
        const auto transition = usage->_tryGetBindingTransition();
        // The warning already points to the place where the variable was created, so usages that
        // bind it are left out; those without a transition are shown.
        if (!(transition && *transition == eVariableInfo::bindingTransition::beingbound))
          messageMgr::seeAlso(usage->_getCursor());
        return true;
      });
      continue;
    }
    if (usages < 2) reportUnusedVariable_IfNeed(entry.name, entry.variable);
  }
}

void bindAnalysis_clause::forgetVariables(eAnonymousPredicateTermInfo* context) {
  auto ofContext = [&](const seenVariable& entry) { return entry.context == context; };
  // seenByName_ is cleaned first because the names to visit come from allseen_, which the last
  // step shortens. A name with two entries of the context is filtered twice, the second time
  // without effect.
  for (const seenVariable& entry : allseen_)
    if (entry.context == context)
      seenByName_[entry.name].filter([&](const seenVariable& named) { return !ofContext(named); });
  allseen_.filter([&](const seenVariable& entry) { return !ofContext(entry); });
}

bool bindAnalysis_clause::isVariableUsedInBoundnessOperation(eSymbol name) const {
  for (const namedInContext& entry : boundnessoperation_)
    if (entry.name == name && entry.context == anonymouspredicatecontext_) return true;
  return false;
}

void bindAnalysis_clause::reportUnusedVariable_IfNeed(eSymbol name, variableInfo* variable) {
  // An argument whose only other mention is a boundness test in the same context counts as used.
  // Both conditions are needed: a local variable that is merely tested still gets the warning.
  if (isVariableUsedInBoundnessOperation(name) && isRegisteredClauseArgument_inCurrentContext(name)) return;
  variableInfo_deb* debug = variable->_getDebugInfo();
  messageMgr::warning(debug->sourceCursor(), message::unusedvariable(std::u16string(debug->originalName())));
}

void bindAnalysis_clause::registerClauseArgument_IfNeed(const eTerm* term, seen map) {
  if (!registerclausearguments_ || !is<eTerm::location>(term)) return;
  const eLocation* where = as<eTerm::location>(term).where;
  eSymbol name = nullptr;
  if (is<eLocation::variablename>(where)) name = as<eLocation::variablename>(where).name.symbol;
  if (is<eLocation::ellipsis>(where)) name = runtime::InsertSymbol(u"...");
  if (!name) return;
  for (const namedInContext& entry : clauseargument_)
    if (entry.name == name) return;
  // A name already in the map belongs to a variable bound before this argument. Left unregistered,
  // it resolves to that variable through seenByName_ instead of getting a new one.
  if (bindAnalysisSeenMap::_tryLookUp(map, name)) return;
  clauseargument_.push_back({name, anonymouspredicatecontext_});
}

// The context is compared as well, so an argument of the enclosing clause does not count as one
// inside an anonymous predicate.
bool bindAnalysis_clause::isRegisteredClauseArgument_inCurrentContext(eSymbol name) const {
  for (const namedInContext& entry : clauseargument_)
    if (entry.name == name && entry.context == anonymouspredicatecontext_) return true;
  return false;
}

} // namespace cvx::compiler::bindAnalysis
