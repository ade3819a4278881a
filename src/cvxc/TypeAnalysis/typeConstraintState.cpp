// The constraint state: finding and merging the isles a constraint touches, putting the reduced
// isle back, and resolving every isle at the end of the item.
#include "cvxc/TypeAnalysis/typeConstraintState.h"

#include "cvxc/TypeAnalysis/lentVectors.h"
#include "cvxc/TypeAnalysis/traceTypeConstraint/traceTypeConstraint.h"
#include "cvxc/TypeAnalysis/twoEndedList.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/TypeInfo/variableRecordIndex.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace cvx::compiler::typeConstraintState {

namespace tci = typeConstraintIsle;
namespace vs = eTypeMetaVariableInfoSet;
using eTree::as;
using eTree::is;
using TE = eTypeExpression;
using eTree::eTypeMetaVariableInfo;

isle emptyIsle() {
  return isle::working({}, {}, {});
}

state::state(const state& other) : isles_(other.isles_ ? new islesOfItem(*other.isles_) : nullptr) {}

state& state::operator=(const state& other) {
  if (this != &other) *this = state(other);
  return *this;
}

state::islesOfItem::islesOfItem(const islesOfItem& other)
    : slots_(other.slots_), live_(other.live_), liveCount_(other.liveCount_), conflict_(other.conflict_),
      storedVariables_(other.storedVariables_),
      index_(other.index_ ? std::make_unique<lookupIndex>(*other.index_) : nullptr) {}

void state::islesOfItem::clear() {
  slots_.clear();
  live_.clear();
  liveCount_ = 0;
  conflict_ = false;
  storedVariables_ = 0;
  index_.reset();
}

std::unique_ptr<state::islesOfItem>& state::spareIsles() {
  static thread_local std::unique_ptr<islesOfItem> spare;
  return spare;
}

state::islesOfItem& state::made() {
  if (!isles_) {
    std::unique_ptr<islesOfItem>& spare = spareIsles();
    isles_ = spare ? spare.release() : new islesOfItem;
  }
  return *isles_;
}

void state::giveBack(islesOfItem* isles) {
  std::unique_ptr<islesOfItem> given(isles);
  std::unique_ptr<islesOfItem>& spare = spareIsles();
  if (spare && spare->slotRoom() >= given->slotRoom()) return;
  given->clear();
  spare = std::move(given);
}

void state::dropSpareSlots() {
  spareIsles().reset();
}

std::vector<isle> state::isles() const {
  std::vector<isle> result;
  if (isles_) result.reserve(isles_->liveCount());
  forEachIsle([&](const isle& i) { result.push_back(i); });
  return result;
}

namespace {
// Calls the visit with every variable on the chain from the stored one to its effective one.
template <class Visit> eTypeMetaVariableInfo* walkChain(eTypeMetaVariableInfo* stored, Visit visit) {
  eTypeMetaVariableInfo* v = stored;
  for (;;) {
    visit(v);
    eTypeMetaVariableInfo* next = vs::_effective_var_step(v);
    if (next == v) return v;
    v = next;
  }
}
} // namespace

void state::islesOfItem::index(std::size_t slot) {
  lookupIndex& x = *index_;
  x.rests[slot].passes = inIndex;
  for (eTypeMetaVariableInfo* stored : slots_[slot].variables) {
    eTypeMetaVariableInfo* effective = walkChain(stored, [&](eTypeMetaVariableInfo* v) { ++x.chains[v]; });
    x.holders[effective].push_back(holder{stored, slot});
  }
}

void state::islesOfItem::forgetChains(std::size_t slot) {
  for (eTypeMetaVariableInfo* stored : slots_[slot].variables)
    walkChain(stored, [&](eTypeMetaVariableInfo* v) {
      auto found = index_->chains.find(v);
      if (found != index_->chains.end() && --found->second == 0) index_->chains.erase(found);
    });
}

void state::islesOfItem::compact() {
  std::size_t kept = 0;
  for (std::size_t k = 0; k < slots_.size(); ++k)
    if (live_[k]) {
      if (kept != k) {
        slots_[kept] = std::move(slots_[k]);
        if (indexed()) index_->rests[kept] = index_->rests[k];
      }
      ++kept;
    }
  slots_.resize(kept);
  live_.assign(kept, 1);
  if (indexed()) index_->rests.resize(kept);
}

void state::islesOfItem::rebuild() {
  compact();
  lookupIndex& x = *index_;
  x.holders.clear();
  x.chains.clear();
  x.unindexed.clear();
  for (std::size_t k = 0; k < slots_.size(); ++k)
    if (x.rests[k].passes == inIndex)
      index(k);
    else
      x.unindexed.push_back(k);
  const eTypeMetaVariableInfo::relinks& log = eTypeMetaVariableInfo::relinkLog();
  x.logEpoch = log.epoch;
  x.logPosition = log.entries.size();
}

void state::islesOfItem::startIndex() {
  index_ = std::make_unique<lookupIndex>();
  index_->rests.assign(slots_.size(), rest{inIndex, {}});
  rebuild();
}

std::uint64_t state::islesOfItem::markAll(const vs::set& variables) {
  const std::uint64_t token = eTypeMetaVariableInfo::newMarkToken();
  for (eTypeMetaVariableInfo* v : variables) v->setMark(token);
  return token;
}

state::islesOfItem::putTime state::islesOfItem::now() {
  const eTypeMetaVariableInfo::relinks& log = eTypeMetaVariableInfo::relinkLog();
  return putTime{eTree::runContext().typeMetaVariableCounter, log.epoch, log.entries.size()};
}

bool state::islesOfItem::chainsUnchangedSincePut(std::size_t slot) const {
  const putTime& put = index_->rests[slot].put;
  const eTypeMetaVariableInfo::relinks& log = eTypeMetaVariableInfo::relinkLog();
  // The numbers start again with each compilation; a log emptied since has lost its entries.
  if (eTree::runContext().typeMetaVariableCounter < put.lastVariable || log.epoch != put.logEpoch)
    return false;
  for (std::size_t k = put.logPosition; k < log.entries.size(); ++k)
    if (log.entries[k]->number() <= put.lastVariable) return false;
  return true;
}

bool state::islesOfItem::touches(std::size_t slot, std::uint64_t marked) const {
  const auto& stored = slots_[slot].variables;
  const auto isTouched = [&](eTypeMetaVariableInfo* v) { return vs::_effective_var(v)->isMarked(marked); };
  // Read from both ends towards the middle: the variable a constraint shares with a long isle is
  // mostly one of its newest (which a reduction puts in front) or one of its oldest (behind), so
  // that the isle a chain of conjuncts grows is found touched after a few variables, not after
  // passing over all of them.
  std::size_t front = 0;
  std::size_t back = stored.size();
  while (front < back) {
    if (isTouched(stored[front++])) return true;
    if (front < back && isTouched(stored[--back])) return true;
  }
  return false;
}

void state::islesOfItem::passOver(const vs::set& variables, std::vector<std::size_t>& touched) {
  const std::uint64_t marked = markAll(variables);
  for (std::size_t k = 0; k < slots_.size(); ++k)
    if (live_[k] && touches(k, marked)) touched.push_back(k);
}

void state::islesOfItem::lookUp(const vs::set& variables, std::vector<std::size_t>& touched) {
  sync();
  lookupIndex& x = *index_;
  for (eTypeMetaVariableInfo* v : variables) {
    const auto found = x.holders.find(v);
    if (found == x.holders.end()) continue;
    for (const holder& h : found->second)
      if (live_[h.slot] && vs::_effective_var(h.stored) == v) touched.push_back(h.slot);
  }
  std::size_t kept = 0;
  const std::uint64_t marked = markAll(variables);
  std::uint32_t oldest = std::numeric_limits<std::uint32_t>::max(); // of the variables
  for (eTypeMetaVariableInfo* v : variables) oldest = std::min(oldest, v->number());
  for (std::size_t slot : x.unindexed) {
    if (!live_[slot]) continue;
    const bool madeLater = oldest > x.rests[slot].put.lastVariable && chainsUnchangedSincePut(slot);
    if (!madeLater && touches(slot, marked)) {
      touched.push_back(slot);
    } else if (++x.rests[slot].passes >= passesBeforeIndex) {
      index(slot);
      continue;
    }
    x.unindexed[kept++] = slot;
  }
  x.unindexed.resize(kept);
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
}

void state::islesOfItem::sync() {
  lookupIndex& x = *index_;
  const eTypeMetaVariableInfo::relinks& log = eTypeMetaVariableInfo::relinkLog();
  bool moved = log.epoch != x.logEpoch;
  if (!moved)
    for (std::size_t k = x.logPosition; k < log.entries.size() && !moved; ++k)
      moved = x.chains.count(log.entries[k]) != 0;
  x.logEpoch = log.epoch;
  x.logPosition = log.entries.size();
  if (moved) rebuild();
}

void state::islesOfItem::put(isle i) {
  if (!indexed()) {
    storedVariables_ += i.variables.size();
    slots_.push_back(std::move(i));
    live_.push_back(1);
    ++liveCount_;
    if (liveCount_ > smallStateIsles || storedVariables_ > smallStateVariables)
      startIndex();
    else if (slots_.size() > 2 * liveCount_ + 64)
      compact();
    return;
  }
  slots_.push_back(std::move(i));
  live_.push_back(1);
  ++liveCount_;
  index_->rests.push_back(rest{0, now()});
  index_->unindexed.push_back(slots_.size() - 1);
  // Taken isles leave holes; past a half the slots are compacted. The isles not indexed yet stay
  // so: the isle that a chain of conjuncts takes out again at every step is never indexed.
  if (slots_.size() > 2 * liveCount_ + 64) rebuild();
}

isle _takeIsle_isle2(const eTypeExpression* a, const eTypeExpression* b, state& s) {
  isle built = isle::working({}, {}, {});
  vs::addVariablesInPlace(a, built.variables);
  vs::addVariablesInPlace(b, built.variables);
  // The types' variables, read before any isle is merged into the built one.
  const vs::set& variables = built.variables;
  // A state that never held an isle has none to give.
  if (!s.isles_) return built;
  state::islesOfItem& x = *s.isles_;
  lentVectors::lentVector<std::size_t> lentTouched;
  std::vector<std::size_t>& touched = *lentTouched;
  if (x.conflict_) {
    for (std::size_t k = 0; k < x.slots_.size(); ++k)
      if (x.live_[k]) touched.push_back(k);
  } else if (!x.indexed()) {
    // A small state: passing over its isles costs less than keeping an index.
    x.passOver(variables, touched);
  } else {
    x.lookUp(variables, touched);
  }
  // The oldest first, each merged in front of what the newer ones built.
  std::uint64_t work = 1 + variables.size();
  // The slots' variables are read before the merge takes their lists.
  for (std::size_t slot : touched) {
    if (x.indexed()) {
      if (x.index_->rests[slot].passes == state::islesOfItem::inIndex) x.forgetChains(slot);
    } else
      x.storedVariables_ -= x.slots_[slot].variables.size();
  }
  for (std::size_t slot : touched) tci::_mergeIsle_inPlace(std::move(x.slots_[slot]), built, work);
  typeConstraint::countReductionWork(typeConstraint::settledPieceWork * work);
  for (std::size_t slot : touched) {
    // Emptied in place: the merge may have left the slot's lists with their room.
    std::destroy_at(&x.slots_[slot]);
    std::construct_at(&x.slots_[slot]);
    x.live_[slot] = 0;
    --x.liveCount_;
  }
  if (x.liveCount_ == 0) x.conflict_ = false;
  return built;
}

state _addIsle(isle i, state s) {
  if (i.isConflict()) {
    state failed;
    failed.made().put(std::move(i));
    failed.isles_->conflict_ = true;
    return failed;
  }
  if (tci::isEmpty_isle(i)) return s;
  s.made().put(std::move(i));
  return s;
}

namespace {
// A formula in a place that expects one (every call used as a goal): the constraint holds and
// binds nothing, so a working state stays as it is, without an isle taken and reduced.
bool isFormulaInFormulaPlace(const eTypeExpression* sub, const eTypeExpression* super, const state& s) {
  return !s.isFailed() && is<TE::notypeexpression>(sub) && is<TE::notypeexpression>(super);
}

// The work the general path counts for it: an isle taken with no variable in it, then one
// unification.
void countFormulaInFormulaPlace() {
  typeConstraint::countReductionWork(typeConstraint::settledPieceWork);
  typeConstraint::countReductionWork(typeConstraint::pieceWork);
}
} // namespace

state _addSubType_cursor_literal(literalSubtype flag, const cursor& position, const eTypeExpression* sub,
                                 const eTypeExpression* super, state s) {
  if (isFormulaInFormulaPlace(sub, super, s)) {
    countFormulaInFormulaPlace();
    return s;
  }
  isle i = _takeIsle_isle2(sub, super, s);
  return _addIsle(typeConstraint::_reduceIsle_subType(flag, position, sub, super, std::move(i)),
                  std::move(s));
}

state _addSubType_info_literal(literalSubtype flag, eTree::eTermInfo& term, const eTypeExpression* sub,
                               const eTypeExpression* super, state s) {
  term.setType(sub);
  term.setContextType(super);
  return _addSubType_cursor_literal(flag, term._getCursor(), sub, super, std::move(s));
}

state addSubtype_info(eTree::eTermInfo& term, const eTypeExpression* sub, const eTypeExpression* super,
                      state s) {
  return _addSubType_info_literal(literalSubtype::normal, term, sub, super, std::move(s));
}

state addLiteralSubtype_info(eTree::eTermInfo& term, const eTypeExpression* sub, const eTypeExpression* super,
                             state s) {
  return _addSubType_info_literal(literalSubtype::literal, term, sub, super, std::move(s));
}

state addSubtype_cursor(const cursor& position, const eTypeExpression* sub, const eTypeExpression* super,
                        state s) {
  return _addSubType_cursor_literal(literalSubtype::normal, position, sub, super, std::move(s));
}

state addLiteralSubtype_cursor(const cursor& position, const eTypeExpression* sub,
                               const eTypeExpression* super, state s) {
  return _addSubType_cursor_literal(literalSubtype::literal, position, sub, super, std::move(s));
}

state addObjectSelector(const eTree::eTerm* term, const eTypeExpression* objectType,
                        const eTree::eSelector* selector, const eTypeExpression* memberType, state s) {
  isle i = _takeIsle_isle2(objectType, memberType, s);
  eTree::eUndoSource kept(eTree::eUndoSource::forGood); // what the reduction binds here stays
  return _addIsle(
      typeConstraint::_reduceIsle_objectSelector(kept, term, objectType, selector, memberType, std::move(i)),
      std::move(s));
}

state _unifyOneOf(eTree::eNamedTermInfo& name, const eTree::eTerm* term, eTree::eSymbol symbol,
                  const eTypeExpression* type, state s) {
  const eTypeExpression* effective = eTree::eTools::_getEffectiveType(type);
  isle i = _takeIsle_isle2(eTree::eTools::_getContextType(term), effective, s);
  // A single candidate is applied for good.
  eTree::eUndoSource kept(eTree::eUndoSource::forGood);
  return _addIsle(typeConstraint::_unifyOneof_isle(kept, name, term, symbol, effective, std::move(i)),
                  std::move(s));
}

state _mustUnify(const cursor& position, const eTypeExpression* a, const eTypeExpression* b, state s) {
  isle i = _takeIsle_isle2(a, b, s);
  eTree::eUndoSource kept(eTree::eUndoSource::forGood); // what the reduction binds here stays
  return _addIsle(typeConstraint::_mustUnify_isle(kept, position, a, b, std::move(i)), std::move(s));
}

const eTypeExpression* expectFactDomain(const eTree::eTerm* term) {
  const eTypeExpression* fact = eTree::eTools::_mk_eTypeMetaVariable(u"FactType");
  eTypeMetaVariableInfo* v = as<TE::typemetavariable>(fact).info;
  eTypeMetaVariableInfo::test t{};
  t.kind = eTypeMetaVariableInfo::test::Kind::facttype;
  t.position = eTree::eTools::_getCursor_eTerm(term);
  const eTree::eSelector* selector = eTree::eTools::_tryGetSelector_eTerm_full(term);
  t.namedTerm = selector ? selector->info : nullptr;
  v->addTest(t);
  v->set_isFactTypeRepresentation();
  return fact;
}

state _expectTypeConversionPossible(const eTree::eTerm* term, const eTypeExpression* termType,
                                    const eTypeExpression* conversionType, eTree::eConversionInfo& conversion,
                                    const eTypeExpression* target, state s) {
  const eTypeExpression* type = eTree::eTools::_getEffectiveType(termType);
  if (is<TE::typemetavariable>(type)) {
    eTypeMetaVariableInfo::test t{};
    t.kind = eTypeMetaVariableInfo::test::Kind::conversionpossible;
    t.conversion = &conversion;
    t.from = conversionType;
    t.to = target;
    t.term = term;
    isle i = _takeIsle_isle2(type, conversionType, s);
    return _addIsle(tci::_addTest_isle(as<TE::typemetavariable>(type).info, t, std::move(i)), std::move(s));
  }
  if (auto d = typeConstraintSupport::_tryGetConflict_test_conversionPossible_type(
          type, conversion, conversionType, target, term))
    return _addIsle(isle::failed(std::move(*d)), std::move(s));
  return s;
}

void resolveAnyflows(const std::function<void(eTree::eClauseFamily)>& listener) {
  typeConstraint::resolveAnyflows(listener);
}

void clear() {
  typeConstraint::clear();
  eTree::variableRecordIndex::forgetAll();
  state::dropSpareSlots();
  twoEnded::spareBuffers<eTypeMetaVariableInfo*>::drop();
  twoEnded::spareBuffers<tci::oneof>::drop();
  tci::releaseSolverLists();
}

void resolveState(const state& s) {
  if (traceTypeConstraint::isTracing()) traceTypeConstraint::traceState(u"Resolve state", s.isles());
  s.forEachIsle([](const isle& i) { typeConstraint::resolveIsle(i); });
}

} // namespace cvx::compiler::typeConstraintState
