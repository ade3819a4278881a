// Head-argument places, the frame layout, branch bookkeeping and temporaries of a clause.
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"

#include "cvxc/Generation/generationError.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "runtimeCore/symbolTable.h"

#include <new>
#include <string>

namespace cvx::compiler::Generation {

using namespace eTree;
// Gives stack places to a clause's head arguments, variables and temporaries, and keeps the
// records the frame layout is built from. Between startClause and stopClause the generated body
// adds to two of them: the branch tree, which receives bindings, and temporaries_, whose entries
// are lent out, handed back and lent again. calculateVariables reads both, so it has to run before
// clear drops them. Every slot comes from assignNewPlace, which moves currentFrameOffset_ down and
// localStaticSize_ up by the same amount. The current context, a clause or a local subroutine,
// decides which released temporaries may be lent again.
constexpr std::u16string_view unitName = u"Generation/CodesGeneration/variablesManagement";

namespace variablesManagementState {
variablesManagement theVariables;
}

void variablesManagement::clear() {
  // Sizes are remembered by the address of the type, so they must not outlive the clause: a later
  // type could have the same address. localStaticSize_ is left alone and stays readable until the
  // next calculateVariables.
  typeSizes_.clear();
  lastTypeSize_ = {nullptr, 0};
  releaseBranches();
  releaseAllTempVariables();
}

// --- Clause and local subroutines --------------------------------------------------------------

void variablesManagement::startClause(eClauseInfo* clause) {
  // Must come first: entering a branch does nothing while the facility is off, and the clause
  // would then have no root.
  branchFacilityOn_ = true;
  enterRootBranch();
  if (currentContext_) enclosingContexts_.push_back(currentContext_);
  currentContext_ = clause;
}

void variablesManagement::stopClause() {
  // Used here only to go back to the enclosing context, or to none. leaveBranch has to precede the
  // switch-off below, since it returns at once when the facility is off.
  stopLocalSubroutine();
  leaveBranch();
  branchFacilityOn_ = false;
}

void variablesManagement::startLocalSubroutine(const void* owner) {
  // Bindings made inside a local subroutine are not recorded in the clause's branch tree.
  // stopLocalSubroutine restores the context but does not turn the facility on again.
  branchFacilityOn_ = false;
  if (currentContext_) enclosingContexts_.push_back(currentContext_);
  currentContext_ = owner;
}

void variablesManagement::stopLocalSubroutine() {
  if (enclosingContexts_.empty()) {
    // With no context, createTemporary reports an internal error instead of lending a temporary
    // that belongs to nobody.
    currentContext_ = nullptr;
    return;
  }
  currentContext_ = enclosingContexts_.back();
  enclosingContexts_.pop_back();
}

// --- Head arguments ----------------------------------------------------------------------------

namespace {
variableInfo* argumentVariable(const eTerm* argument) {
  if (is<eTerm::location>(argument)) {
    const eLocation* where = as<eTerm::location>(argument).where;
    if (is<eLocation::argument>(where)) return where->info->_getVariableInfo();
  }
  messageMgr::internalErrorf(eTools::_getCursor_eTerm(argument),
                             u"%s::%s: Argument location is expected in the clause head: '%s'", unitName,
                             u"ha_GetArgumentVariableInfo", eTools::_term2Message(argument));
}

// The numbers are what was left of each list when they fell out of step, not their lengths. Three
// arguments against two types and two flows without an ellipsis give 1, 0 and 0.
[[noreturn]] void notSynchronized(std::uint32_t arguments, std::uint32_t types, std::uint32_t flows) {
  messageMgr::internalErrorf(compilerState::programTreeCursor(),
                             u"%s::%s: Not synchronized input lists: args='%', types='%', flows='%'",
                             unitName, u"ha_SetPlace_All", arguments, types, flows);
}
} // namespace

// Walks arguments, types and flows in step. With sizes 4, 8 and 4, the reversed conventions give
// the places 8, 12 and 20, and the others give -4, -12 and -16: going down, the second argument
// covers -12 to -5, and its place is the lower end.
void variablesManagement::calculateHeadArguments(const genTools::calledTypeProperties& properties,
                                                 eList<eTerm> headArguments) {
  eCallingConvention convention = properties.callingConvention();
  bool reversed = genTools::language_with_reverse_args(convention);
  bool ravave = convention == eCallingConvention::cc_ravave;
  std::int32_t offset = reversed ? 8 : -4;
  std::uint32_t types = properties.argumentTypes.size(), flows = properties.flows.size();
  std::uint32_t count = headArguments.size();
  std::uint32_t i = 0;
  for (; i < count; ++i) {
    std::uint32_t left = count - i;
    if (i >= types || i >= flows) {
      // Exactly one argument left over a type ending in an ellipsis: the ellipsis block.
      if (left == 1 && i == types && i == flows && properties.hasEllipsis()) {
        // The block takes the running offset as it stands, because no type tells its size. Types
        // and flows are both used up here, so returning past the check after the loop loses
        // nothing.
        argumentVariable(headArguments[i])->setPlace(cgen::placeKeeper::stack{offset});
        return;
      }
      notSynchronized(left, types > i ? types - i : 0, flows > i ? flows - i : 0);
    }
    const eTypeExpression* type = properties.argumentTypes[i];
    const eFlow* flow = properties.flows[i];
    variableInfo* variable = argumentVariable(headArguments[i]);
    std::uint32_t size;
    // The choice settles both the flag and the size, which is asked for in the matching mode. An
    // output argument is marked as such only when it is not forced by value, and under cc_ravave
    // none is forced.
    if (!ravave && eTypeTools::isParameterForcedByValue(type, flow)) {
      variable->isByValueArgument = true;
      size = eTypeTools::_getTypeSize_InParameters(type, flow, true);
    } else {
      size = eTypeTools::_getTypeSize_InParameters(type, flow, false);
      if (is<eFlow::output>(flow)) variable->isOutputArgument = true;
    }
    // An argument's place is its lowest address, so that a value of several words is read from
    // the place upward: below the frame base that is the running offset minus the size plus a word.
    std::int32_t place =
        reversed ? offset : checkedAdd(checkedSubtract(offset, size, "argument place"), 4u, "argument place");
    variable->setPlace(cgen::placeKeeper::stack{place});
    offset = reversed ? checkedAdd(offset, size, "argument offset")
                      : checkedSubtract(offset, size, "argument offset");
  }
  // Reached when the arguments ran out first. A type list ending in an ellipsis is an error here
  // too, since the ellipsis needs an argument of its own and that case has returned above.
  if (i < types || i < flows || properties.hasEllipsis())
    notSynchronized(0, types > i ? types - i : 0, flows > i ? flows - i : 0);
}

// --- Frame -------------------------------------------------------------------------------------

[[gnu::always_inline]] inline bool variablesManagement::needsNoVariableAllocation(variableInfo* variable) {
  // A stored place is final: head arguments, and variables already placed through another's
  // sharing chain, pass here without taking frame bytes again.
  if (variable->needsNoAllocation || variable->_hasStoredPlace()) return true;
  if (variable->isLocationBoundToArgument) {
    const eLocation* sameAs = variable->_tryGetSameAsLocation();
    if (sameAs && is<eLocation::argument>(sameAs)) {
      // More than a test: a variable bound to a head argument takes that argument's place here, so
      // that placeSharingChain can hand it on to the variables that share it.
      variable->setPlace(sameAs->info->_gen_GetPlace());
      return true;
    }
  }
  return false;
}

[[gnu::always_inline]] inline void variablesManagement::assignNewPlace(variableInfo* variable,
                                                                       std::uint32_t size) {
  // The offset is lowered before it is used, so the place is the slot's lowest address. From 0,
  // sizes 4 and 8 give the places -4 and -12 and a total of 12. Both results are computed before
  // any member changes.
  std::int32_t offset = checkedSubtract(currentFrameOffset_, size, "frame offset");
  std::uint32_t total = checkedAdd(localStaticSize_, size, "frame size");
  variable->setPlace(cgen::placeKeeper::stack{offset});
  if (auto* debug = variable->_needs2DebugInfo()) debug->offsetsFromFunctor({});
  currentFrameOffset_ = offset;
  localStaticSize_ = total;
}

// The rule for one variable, walking its sharing chain without recursion: the first variable of
// the chain that needs no slot of its own, or gets one, gives its place to those before it. Most
// variables share no slot: their chain is themselves, and the rule is inline in the frame's loops.
[[gnu::always_inline]] inline void variablesManagement::placeVariable(variableInfo* variable) {
  if (variable->sharedVariableOpt) return placeSharingChain(variable);
  if (!needsNoVariableAllocation(variable)) assignNewPlace(variable, stackSizeOf(variable));
}

void variablesManagement::placeSharingChain(variableInfo* variable) {
  // A chain of two, whose second shares no slot (an alternative's variable on the provider's
  // slot, the usual chain): the rule below without its list.
  if (variableInfo* provider = variable->sharedVariableOpt; !provider->sharedVariableOpt) {
    // The variable itself is asked first: if it needs no slot, its provider is not placed on its
    // account.
    if (needsNoVariableAllocation(variable)) return;
    if (!needsNoVariableAllocation(provider)) assignNewPlace(provider, stackSizeOf(provider));
    // Holds whether the provider was placed just now or earlier. If the provider gets -8 here, the
    // variable gets -8 too, and when the frame's loops meet the provider later, it already has its
    // place and costs nothing more.
    variable->setPlace(provider->getPlace());
    if (auto* debug = variable->_needs2DebugInfo()) debug->offsetsFromFunctor({});
    return;
  }
  std::vector<variableInfo*>& sharing = sharingChain_;
  sharing.clear();
  variableInfo* current = variable;
  // For A sharing B sharing C, A and B are collected and C is placed; both then receive C's place.
  // The walk stops early at a variable that already has a place, so a chain partly placed before
  // is not given a second slot.
  while (!needsNoVariableAllocation(current)) {
    if (!current->sharedVariableOpt) {
      assignNewPlace(current, stackSizeOf(current));
      break;
    }
    sharing.push_back(current);
    current = current->sharedVariableOpt;
    if (sharing.size() > temporaries_.size() + 1000000) break; // a chain in a circle: report below
  }
  for (auto it = sharing.rbegin(); it != sharing.rend(); ++it) {
    (*it)->setPlace(current->getPlace());
    if (auto* debug = (*it)->_needs2DebugInfo()) debug->offsetsFromFunctor({});
  }
}

std::uint32_t variablesManagement::stackSizeOfType(variableInfo* variable) {
  const eTypeExpression* type = variable->_getType();
  // Types are compared by address, so equal types held in different nodes are sized separately.
  if (type == lastTypeSize_.type) return lastTypeSize_.size;
  constexpr std::size_t scanned = 8; // the newest few, so that a clause of many types stays linear
  for (std::size_t i = typeSizes_.size(), seen = 0; i > 0 && seen < scanned; --i, ++seen)
    if (typeSizes_[i - 1].type == type) {
      lastTypeSize_ = typeSizes_[i - 1];
      return lastTypeSize_.size;
    }
  std::uint32_t size = eTypeTools::_getTypeSize_InStack(type);
  // A type older than the entries scanned is computed and added again. The duplicate carries the
  // same size, so it costs a little memory but changes no result.
  typeSizes_.push_back({type, size});
  lastTypeSize_ = typeSizes_.back();
  return size;
}

void variablesManagement::calculateVariables(eClauseInfo& clause,
                                             const genTools::calledTypeProperties& properties,
                                             std::uint32_t argumentsSize) {
  // Has to precede all placing, because placeVariable follows the sharing that the tree works out.
  if (root_) root_->calculateBranches(true);
  localStaticSize_ = 0;
  // In the conventions that go down, head arguments lie below the frame base too, so variables
  // start beneath them: with 12 bytes of arguments the first 4-byte variable lands at -16. Those
  // 12 bytes are not counted in localStaticSize_.
  currentFrameOffset_ = genTools::language_with_reverse_args(properties.callingConvention())
                            ? 0
                            : checkedSubtract(0, argumentsSize, "arguments size");
  if (clause.isObjectMember()) {
    variableInfo* self = clause.thisVariableInfoOpt();
    if (!self)
      messageMgr::internalErrorf(clause._getCursor(), u"%s::%s: Match failure: core::some(ThisVariableInfo)",
                                 unitName, u"cv_CalculateTHIS_IfAny");
    placeVariable(self);
    // Cleared only after placeVariable has read it; the other way round, a THIS marked as needing
    // no allocation would be given a slot.
    self->needsNoAllocation = false;
  }
  for (variableInfo* v : clause.variableInfos()) placeVariable(v);
  for (variableInfo* v : clause.deletedVariableInfos()) placeVariable(v);
  // The recorded size is used, not the type's, because releasing a temporary resets its type. Free
  // ones get slots as well: they were in use earlier in the body.
  for (const temporary& t : temporaries_) assignNewPlace(t.location->info->_getVariableInfo(), t.size);
}

// --- Branches ----------------------------------------------------------------------------------

void variablesManagement::enterFirstOrNewBranch(branch::branchKind kind) {
  branch* made;
  // Branches made for earlier clauses are renewed before new ones are made. The vector holds
  // pointers, so its growth does not move the branches that root_, current_ and parents point to.
  if (branchesInUse_ < branches_.size()) {
    made = branches_[branchesInUse_].get();
    made->renew(kind, current_);
  } else {
    made = branches_.emplace_back(std::make_unique<branch>(kind, current_)).get();
  }
  ++branchesInUse_;
  // The first branch after releaseBranches becomes the root whatever its kind; later ones hang
  // under the current branch. This is why the tree must be released between clauses.
  if (!root_) {
    root_ = made;
    thisName_ = thisSymbol();
  } else {
    current_->addChild(made);
  }
  current_ = made;
}

eSymbol variablesManagement::thisSymbol() {
  // Made at the first root branch rather than with the global instance, which is constructed
  // before main. Registration compares a variable's name with this symbol to leave THIS out.
  static const eSymbol name = runtime::InsertSymbol(u"this"); // symbols live as long as the process
  return name;
}

void variablesManagement::noCurrentBranch(std::u16string_view operation) {
  messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s::%s: The current branch has no value",
                             unitName, operation);
}

void variablesManagement::releaseBranches() {
  // Kept for the next clause and renewed as they are entered again, unless an unusually large
  // clause made many: their memory is given back.
  constexpr std::size_t keptBranches = 4096;
  // The branches may be destroyed only because root_ and current_ are reset below, before anyone
  // can follow them.
  if (branches_.size() > keptBranches) branches_.clear();
  branchesInUse_ = 0;
  root_ = current_ = nullptr;
  branchFacilityOn_ = true;
}

// --- Temporaries -------------------------------------------------------------------------------

// The temporary "@T_<index + 1>" as new: the pool's object of that number renewed in place while
// the file region still holds it, otherwise made (and pooled). Clause after clause, a file's
// clauses reuse the same few temporaries instead of filling its region with new ones.
const eLocation* variablesManagement::pooledTemporary(std::size_t index) {
  regionGuard guard(fileRegion());
  // A changed count means the region was released and the pooled objects are gone, so both tables
  // are dropped before any pointer in them is followed.
  if (poolRegionReleases_ != fileRegion().releaseCount()) {
    pool_.clear();
    indexOf_.clear();
    poolRegionReleases_ = fileRegion().releaseCount();
  }
  if (index < pool_.size()) {
    const eLocation* location = pool_[index];
    eVariableInfo* occurrence = location->info;
    variableInfo* variable = occurrence->_getVariableInfo();
    // Read before the variable is rebuilt, as the name is the one thing carried over.
    eSymbol symbol = variable->name();
    // Nothing of the previous clause survives: both objects are made again in their own memory.
    variable = ::new (variable) variableInfo(symbol, variableInfo::variableKind::vk_tempforgeneration);
    // Rebuilding at the same address keeps the pooled location and the key in indexOf_ valid. The
    // new occurrence knows no variable until it is linked again below. No destructor runs for the
    // old objects, so neither type may come to own something that needs one.
    occurrence = ::new (occurrence) eVariableInfo(basicTypes::_createPredefinedCursor());
    occurrence->setVariableInfo(variable);
    return location;
  }
  // Index 0 gives "@T_1". Indices are asked for in rising order from 0 in each clause, so the new
  // entry lands in pool_ at its own index.
  std::u16string name = u"@T_";
  appendDecimal(name, index + 1);
  eSymbol symbol = runtime::InsertSymbol(name.c_str());
  variableInfo* variable = variableInfo::_newTemporaryLocalVariable(symbol);
  eVariableInfo* occurrence = eVariableInfo::_new(basicTypes::_createPredefinedCursor());
  occurrence->setVariableInfo(variable);
  const eLocation* location = mkLocation::variablename(occurrence, eName{symbol, symbol});
  indexOf_.emplace(occurrence, index);
  pool_.push_back(location);
  return location;
}

const eLocation* variablesManagement::createTemporary(std::uint32_t size, const eTypeExpression* type) {
  // Temporaries can be made only between startClause or startLocalSubroutine and the matching
  // stop.
  if (!currentContext_)
    messageMgr::internalErrorf(compilerState::programTreeCursor(),
                               u"%s::%s: The current context has no value", unitName, u"tv_Create_internal");
  // The free temporary of the lowest number among those of the context large enough: the top of
  // each such size's list.
  temporary* chosen = nullptr;
  freeList* chosenList = nullptr;
  for (std::size_t k = 0; k < freeListsInUse_; ++k) {
    freeList& list = freeLists_[k];
    // A temporary goes back only to the context that made it, so a local subroutine and its clause
    // never share one. Larger sizes qualify: if number 1 of 8 bytes and number 3 of 4 bytes are
    // free, a request for 4 bytes gets number 1.
    if (list.context != currentContext_ || list.size < size || list.lowestFirst.empty()) continue;
    if (!chosen || list.lowestFirst.front() < chosenList->lowestFirst.front()) {
      chosen = &temporaries_[list.lowestFirst.front()];
      chosenList = &list;
    }
  }
  if (chosen) {
    // The comparison must be the one used when releasing; otherwise the front would no longer be
    // the lowest index.
    std::pop_heap(chosenList->lowestFirst.begin(), chosenList->lowestFirst.end(), std::greater<>());
    chosenList->lowestFirst.pop_back();
  } else {
    // The count of temporaries in this clause is the new one's index, which ties its position here
    // to its position in the pool.
    const eLocation* location = pooledTemporary(temporaries_.size());
    chosen = &temporaries_.emplace_back(temporary{location, size, true, currentContext_});
  }
  chosen->free = false;
  if (type) chosen->location->info->_getVariableInfo()->resetType(type);
  return chosen->location;
}

const eLocation* variablesManagement::_createTempVariable(std::uint32_t size) {
  return createTemporary(size, nullptr);
}
const eLocation* variablesManagement::_createAddressTempVariable() {
  return createTemporary(compilerState::target().addressSizeInBytes(), nullptr);
}
const eLocation* variablesManagement::_createDWordTempVariable() {
  return createTemporary(4, nullptr);
}
const eLocation* variablesManagement::_createFunctorTempVariable() {
  return createTemporary(compilerState::target().functorSizeInBytes(), nullptr);
}
const eLocation* variablesManagement::_createTypedTempVariable(std::uint32_t size,
                                                               const eTypeExpression* type) {
  return createTemporary(size, type);
}

void variablesManagement::releaseTempVariable(const eLocation* location) {
  auto found = indexOf_.find(location->info);
  // indexOf_ also knows numbers made by earlier clauses, so the index must lie within this
  // clause's temporaries. A second release of the same temporary fails the last test and ends in
  // the error below.
  if (found != indexOf_.end() && found->second < temporaries_.size() && !temporaries_[found->second].free) {
    temporary& t = temporaries_[found->second];
    t.location->info->_getVariableInfo()->resetType(mkTypeExpression::notypeexpression());
    t.free = true;
    // The list is chosen by the temporary's own context and size, not by the current context.
    std::vector<std::size_t>& list = freeListOf(t.context, t.size).lowestFirst;
    list.push_back(found->second);
    std::push_heap(list.begin(), list.end(), std::greater<>());
    return;
  }
  messageMgr::internalErrorf(
      compilerState::programTreeCursor(), u"%s: Cannot find temp variable '%s' to release",
      u"variablesManagement::releaseTempVariable", eTools::_location2Message(location));
}

variablesManagement::freeList& variablesManagement::freeListOf(const void* context, std::uint32_t size) {
  for (std::size_t k = 0; k < freeListsInUse_; ++k)
    if (freeLists_[k].context == context && freeLists_[k].size == size) return freeLists_[k];
  // A list left from an earlier clause is taken over and emptied, keeping its memory. Adding one
  // may move the others, so the returned reference is good only until the next call.
  if (freeListsInUse_ == freeLists_.size()) freeLists_.emplace_back();
  freeList& list = freeLists_[freeListsInUse_++];
  list.context = context;
  list.size = size;
  list.lowestFirst.clear();
  return list;
}

void variablesManagement::releaseAllTempVariables() {
  // The free lists hold indices into temporaries_, so both must be emptied together. The pool is
  // kept, and its objects are rebuilt when their numbers are next asked for.
  temporaries_.clear();
  freeListsInUse_ = 0;
  currentContext_ = nullptr;
  enclosingContexts_.clear();
}

} // namespace cvx::compiler::Generation
