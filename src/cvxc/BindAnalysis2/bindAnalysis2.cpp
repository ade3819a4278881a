// The driver of phase 10 and what it does with the walk's result: the best-binding algebra, the
// completeness check (c609), the rebuilt variable lists and the same-name check of full debug
// information.

#include "cvxc/BindAnalysis2/bindAnalysis2.h"

#include "cvxc/BindAnalysis2/joinedCells.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <tuple>
#include <vector>

namespace cvx::compiler::bindAnalysis2 {

namespace {

// A step without a declaration counts as 0, so two such steps are told apart by their index alone.
std::uint32_t stepNumber(const component& c) {
  return c.declaration ? c.declaration->info->creationNumber() : 0;
}

bool samePath(const pathCell* a, const pathCell* b) {
  for (; a && b; a = a->next, b = b->next)
    if (stepNumber(a->step) != stepNumber(b->step) || a->step.index != b->step.index) return false;
  // Both paths must end together: a path that is the beginning of a longer one names a different
  // part, and two null paths match as the whole variable.
  return !a && !b;
}

// INT_MAX stands for a variable that is not the same as any head argument, so two such variables
// get equal positions; the caller has to test for that value separately.
std::uint32_t argumentPosition(const variableInfo* variable) {
  const eLocation* place = variable->_tryGetSameAsLocation();
  if (place && is<eLocation::argument>(place))
    return static_cast<std::uint32_t>(as<eLocation::argument>(place).index);
  return INT_MAX;
}

} // namespace

// A strict order for keys: the occurrence first, then the paths step by step, comparing the
// functor's number before the index. Steps (40, 1) sort before (40, 2), and both before (41, 1).
bool byOccurrenceAndPath::operator()(const boundFunctorKey& a, const boundFunctorKey& b) const {
  if (a.occurrence != b.occurrence) return a.occurrence < b.occurrence;
  const pathCell* x = a.path;
  const pathCell* y = b.path;
  for (; x && y; x = x->next, y = y->next) {
    if (stepNumber(x->step) != stepNumber(y->step)) return stepNumber(x->step) < stepNumber(y->step);
    if (x->step.index != y->step.index) return x->step.index < y->step.index;
  }
  // With all shared steps equal, the shorter path sorts first. Equal paths give false both ways,
  // as an ordered container needs to see them as one key.
  return !x && y;
}

bestBinding _mkBestBinding(variableInfo* variable, eText name, eVariableInfo* occurrence,
                           const eBindingState* state) {
  // A bound state (the common one) holds nothing free and a free state is free: only a compound
  // takes the general test.
  const bool grounded = is<eBindingState::boundbs>(state) ||
                        (!is<eBindingState::freebs>(state) && eTools::isGroundedBinding(state));
  return bestBinding{variable, name, occurrence, state, grounded};
}

// Works on a copy that shares the old cells and tree, so other holders of this set see no change.
// A grounded record does not remove a loose one of the same variable: if 7 is loose and then gets
// a grounded cell, both remain and the readers let the grounded one win.
bestBindings bestBindings::with(const bestBinding& record) const {
  bestBindings result = *this;
  const std::uint32_t number = record.variable->creationNumber();
  if (record.grounded)
    result.grounded_ = currentRegion().make<keyCell>(keyCell{number, false, grounded_, nullptr});
  else
    result.loose_ = loose_.insert(number, record,
                                  [](const bestBinding& existing, const bestBinding&) { return existing; });
  return result;
}

bestBindings bestBindings::unite(const bestBindings& first, const bestBindings& second) {
  bestBindings result;
  // When both sides have the same cells, or one has none, no join is made. Alternatives that
  // ground nothing new thus keep the identity of the set they started from, which the comparisons
  // by identity rely on.
  if (!second.grounded_ || first.grounded_ == second.grounded_)
    result.grounded_ = first.grounded_;
  else if (!first.grounded_)
    result.grounded_ = second.grounded_;
  else
    result.grounded_ = currentRegion().make<keyCell>(keyCell{0, true, first.grounded_, second.grounded_});
  // The trees are joined without looking at the cells, so a variable loose on one side and
  // grounded on the other is in both parts of the result and counts as grounded.
  result.loose_ = decltype(loose_)::unite(first.loose_, second.loose_,
                                          [](const bestBinding&, const bestBinding& b) { return b; });
  return result;
}

numberSet bestBindings::groundedNumbers() const {
  numberSet numbers;
  // Join cells carry the number 0, which is no variable, so they are filtered out here. The same
  // variable may have several cells; the set merges them.
  eachJoinedCell(
      grounded_, [](const keyCell& c) { return !c.join; },
      [&](const keyCell& c) { numbers.insert(c.number); });
  return numbers;
}

// Compares the two sets in full. With 1 grounded and 2 loose before, and 1 and 2 grounded and 3
// loose after, the result holds 2 as grounded and 3 as loose; the loose record of 2 is skipped
// because its cell outranks it.
bestBindings bestBindings::newIn(const bestBindings& after, const bestBindings& before) {
  const numberSet groundedBefore = before.groundedNumbers();
  const numberSet groundedAfter = after.groundedNumbers();
  bestBindings fresh;
  numberSet added;
  eachJoinedCell(
      after.grounded_, [](const keyCell& c) { return !c.join; },
      [&](const keyCell& c) {
        // The insert into the set of added numbers keeps a variable with several cells from
        // getting several in the result.
        if (!groundedBefore.contains(c.number) && added.insert(c.number))
          fresh.grounded_ = currentRegion().make<keyCell>(keyCell{c.number, false, fresh.grounded_, nullptr});
      });
  after.loose_.forEach([&](std::uint32_t number, const bestBinding& record) {
    if (groundedAfter.contains(number)) return;
    // A variable grounded before but loose now has no old record to match, so its record counts as
    // new.
    const bestBinding* old = groundedBefore.contains(number) ? nullptr : before.loose_.find(number);
    if (!groundedBefore.contains(number) && old && old->occurrence == record.occurrence &&
        old->state == record.state && old->name == record.name)
      return;
    fresh.loose_ =
        fresh.loose_.insert(number, record, [](const bestBinding& a, const bestBinding&) { return a; });
  });
  return fresh;
}

bestBindings bestBindings::newIn(const bestBindings& after, const bestBindings& before,
                                 const groundedTest& groundedBefore, groundedSince& groundedAfter) {
  // Cleared first because the caller's object may still hold an earlier answer, and the numbers
  // read below are added to it.
  groundedAfter = groundedSince{};
  std::vector<std::uint32_t> read;
  groundedAfter.extends = eachJoinedCellSince(
      after.grounded_, before.grounded_, [](const keyCell& c) { return !c.join; },
      [&](const keyCell& c) {
        // The numbers are also listed in the order read, without repeats, for the loop that builds
        // the new cells.
        if (groundedAfter.added.insert(c.number)) read.push_back(c.number);
      });
  // If the cells read did not reach the earlier set, the numbers read are the whole grounded set,
  // and asking the earlier test would wrongly add variables that this set does not ground.
  const auto groundedNow = [&](std::uint32_t number) {
    return groundedAfter.added.contains(number) || (groundedAfter.extends && groundedBefore(number));
  };
  bestBindings fresh;
  // A cell made since may ground a variable again that was grounded before, so the earlier test
  // still filters here.
  for (const std::uint32_t number : read)
    if (!groundedBefore(number))
      fresh.grounded_ = currentRegion().make<keyCell>(keyCell{number, false, fresh.grounded_, nullptr});
  const auto keep = [&](std::uint32_t number, const bestBinding& record) {
    fresh.loose_ =
        fresh.loose_.insert(number, record, [](const bestBinding& a, const bestBinding&) { return a; });
  };
  if (groundedAfter.extends) {
    // Every variable grounded before is grounded after: a record both hold is not new.
    decltype(loose_)::eachDifference(after.loose_, before.loose_,
                                     [&](std::uint32_t number, const bestBinding& record) {
                                       if (!groundedNow(number)) keep(number, record);
                                     });
    return fresh;
  }
  // Without the extension, a variable grounded before may be loose now, so every loose record is
  // compared, as in the full comparison.
  after.loose_.forEach([&](std::uint32_t number, const bestBinding& record) {
    if (groundedNow(number)) return;
    const bestBinding* old = groundedBefore(number) ? nullptr : before.loose_.find(number);
    if (!groundedBefore(number) && old && old->occurrence == record.occurrence &&
        old->state == record.state && old->name == record.name)
      return;
    keep(number, record);
  });
  return fresh;
}

bestBindings _insertBestBinding(const bestBinding& record, bestBindings list) {
  return list.with(record);
}

bestBindings _union_bestBinding(bestBindings first, bestBindings second) {
  return bestBindings::unite(first, second);
}

// Joins the ends of two alternatives. An unreachable side puts no limit on the met variables: the
// other side's are taken as they are. If both are reachable, a variable is met only when both met
// it: {1, 2} and {2, 3} give {2}. Bindings and uses are joined in either case, and the result is
// unreachable only if both sides are.
analysisValues unionOf(const analysisValues& first, const analysisValues& second) {
  analysisValues joined;
  if (first.unreachable) {
    joined.unreachable = second.unreachable;
    joined.met = second.met;
  } else if (second.unreachable) {
    joined.met = first.met;
  } else {
    joined.met = localVariableSet::intersect(first.met, second.met);
  }
  joined.best = _union_bestBinding(first.best, second.best);
  joined.uses = useSet::unite(first.uses, second.uses);
  return joined;
}

void clauseAnalysis::checkBestBinding(const cutMode::mode& mode, const bestBindings& best,
                                      const useSet& uses) {
  if (!mode.SucceedPreCut && !mode.SucceedPostCut) return;
  // The uses are held by pointer for the length of this check, and the gathered list belongs to
  // them; both are cleared at the end so that a later check cannot read the uses of this one.
  checkeduses_ = &uses;
  gathereduses_.reset();
  best.forEachLoose([&](const bestBinding& record) {
    if (!isGroundedBinding(record.state, nullptr, record.occurrence))
      report(record.occurrence->_getCursor(), message::notgroundedflowinbody(std::u16string(record.name)));
  });
  checkeduses_ = nullptr;
  gathereduses_.reset();
}

bool clauseAnalysis::reportedOrder::operator()(const reportedMessage& a, const reportedMessage& b) const {
  if (a.position.file != b.position.file)
    return std::less<decltype(a.position.file)>()(a.position.file, b.position.file);
  // The tuple holds references into the two records, so comparing copies no message arguments.
  const auto key = [](const reportedMessage& r) {
    return std::tie(r.position.start, r.position.end, r.reported.kind, r.reported.arguments);
  };
  return key(a) < key(b);
}

void clauseAnalysis::report(const cursor& position, const message::message& m) {
  // A spoiled summary stops here; the full walk that follows reports in order.
  if (spoiled_) return;
  // The message is remembered before it is passed on; a repeat at the same position with the same
  // kind and arguments ends here.
  if (!reported_.insert(reportedMessage{position, m}).second) return;
  clauseinfo_.errorAndContinue(position, m);
}

// Decides whether a state is bound once the uses are counted. For a compound with a bound first
// and a free second component, the second is looked up under the path (functor, 2); the compound
// is bound if some use covers that part.
bool clauseAnalysis::isGroundedBinding(const eBindingState* state, const pathCell* path,
                                       eVariableInfo* occurrence) const {
  switch (static_cast<eBindingState::Kind>(state->kind)) {
  case eBindingState::Kind::boundbs:
    return true;
  case eBindingState::Kind::freebs:
    return isFunctorComponentBound(occurrence, path);
  case eBindingState::Kind::compoundbs:
    break;
  }
  const auto& compound = as<eBindingState::compoundbs>(state);
  const eMemberDeclaration* declaration = compound.functor->info->_getMemberDeclaration();
  for (std::uint32_t k = 0; k < compound.components.size(); ++k) {
    // The step lives on the stack and links to the caller's path, so it is valid just during the
    // recursive call and must not be stored.
    const pathCell step{{declaration, k + 1}, path};
    if (!isGroundedBinding(compound.components[k], &step, occurrence)) return false;
  }
  return true;
}

bool clauseAnalysis::isFunctorComponentBound(eVariableInfo* occurrence, const pathCell* path) const {
  if (!checkeduses_) return false;
  // Gathered at the first free part and reused for the rest of the check, so a check without free
  // parts never pays for it.
  if (!gathereduses_) gathereduses_ = checkeduses_->gather();
  return std::any_of(gathereduses_->begin(), gathereduses_->end(), [&](const use& record) {
    // A use covers the free part if it has the same path, belongs to the same variable, and at
    // least one of the four states, before or after either occurrence, is not free.
    if (!samePath(record.path, path)) return false;
    if (record.occurrence->_getVariableInfo() != occurrence->_getVariableInfo()) return false;
    const eBindingState* states[] = {
        occurrence->_getBindingStateBefore(), occurrence->_getBindingStateAfter(),
        record.occurrence->_getBindingStateBefore(), record.occurrence->_getBindingStateAfter()};
    return std::any_of(std::begin(states), std::end(states),
                       [](const eBindingState* s) { return !is<eBindingState::freebs>(s); });
  });
}

clauseAnalysis::clauseAnalysis(eClauseInfo& clause)
    : clauseinfo_(clause), debugfull_(compilerState::isDebugFull()) {
  localnumbers_.reserve(clause.variableInfos().size());
}

// Needs the finished walk, since a variable counts as met by having a local number.
void clauseAnalysis::setAllVariables() {
  // The listed variables the walk did not meet are deleted, in the list's order, and unlinked
  // from it; the met ones stay, in creation order.
  bool inCreationOrder = true;
  const variableInfo* previous = nullptr;
  std::size_t kept = 0;
  clauseinfo_.removeVariableInfoIf([&](variableInfo* variable) {
    if (previous && previous->creationNumber() >= variable->creationNumber()) inCreationOrder = false;
    previous = variable;
    if (localnumbers_.find(variable->creationNumber())) {
      ++kept;
      return false;
    }
    clauseinfo_.addDeletedVariableInfo(variable);
    return true;
  });
  // When every met variable is listed and the list was in creation order, what is left is the
  // met variables sorted; else the list is made anew from them.
  if (!inCreationOrder || kept != met_.size()) {
    std::sort(met_.begin(), met_.end(), [](const variableInfo* a, const variableInfo* b) {
      return a->creationNumber() < b->creationNumber();
    });
    clauseinfo_.resetVariableInfo();
    for (variableInfo* variable : met_) clauseinfo_.addVariableInfo(variable);
  }
  deb_CheckHomonymousVariables();
}

void clauseAnalysis::deb_maybeSaveHomonymousVar(eSymbol name, variableInfo* variable) {
  if (!debugfull_ || variable->getVariableKind() != variableInfo::variableKind::vk_userdefined ||
      std::u16string_view(name) == u"_")
    return;
  // The key is a view of the symbol's text, not a copy, so that text must outlive the store.
  deb_homonymous_store_[std::u16string_view(name)].push_back(variable);
}

void clauseAnalysis::deb_CheckHomonymousVariables() {
  for (auto& [name, variables] : deb_homonymous_store_) {
    if (variables.size() < 2) continue;
    const std::uint32_t position = argumentPosition(variables.front());
    const bool another = std::any_of(variables.begin() + 1, variables.end(),
                                     [&](const variableInfo* v) { return argumentPosition(v) != position; });
    // Two variables both at argument 2 can share it: the first stays and the other is hidden.
    // Positions 1 and 2 hide both, and so does a shared INT_MAX, where there is no argument to
    // share.
    if (another || position == INT_MAX) {
      for (variableInfo* v : variables) v->deb_isDisabledInHead = true;
    } else {
      for (auto it = variables.begin() + 1; it != variables.end(); ++it) (*it)->deb_isDisabledInHead = true;
    }
  }
}

void bind_eClause(const eClause* clause, eRegion& scratch) {
  eClauseInfo& info = *clause->info;
  if (info.errorFlag()) return;
  {
    // The walk's values live for the clause only: they go to the scratch region, which is
    // released after it, so that memory is reused from clause to clause.
    regionGuard guard(scratch);
    // Declared after the guard and inside the block, so the analysis and the values it holds are
    // gone before the region is released.
    clauseAnalysis analysis(info);
    cutMode::mode bodyMode;
    const analysisValues result = analysis.bind_eBody(clause->body, bodyMode);
    analysis.setAllVariables();
    analysis.checkBestBinding(bodyMode, result.best, result.uses);
  }
  scratch.release();
}

void bind_eClause(const eClause* clause) {
  eRegion scratch(regionKind::file, 64u << 10);
  bind_eClause(clause, scratch);
}

// All calls share the one static region, which is released after each analysed clause, so calls
// must not overlap.
void bindAnalyze2(eCompilationUnit& unit) {
  // Kept for the run: the phase runs once per class implementation when they run one at a time,
  // and a region made each time would map and unmap its memory each time.
  static eRegion scratch(regionKind::file, 256u << 10);
  unit._getClassImplementation_nd([&](eClassImplementation* implementation) {
    implementation->_getClause_nd([&](const eClause* clause) {
      bind_eClause(clause, scratch);
      return true;
    });
    return true;
  });
}

} // namespace cvx::compiler::bindAnalysis2
