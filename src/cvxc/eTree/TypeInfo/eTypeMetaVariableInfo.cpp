// Type meta-variables: binding with the occurs check, bounds saved and restored per undo source,
// tests and sub- and supertype records.
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"

#include "cvxc/Support/decimalText.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/metaVariableNames.h"
#include "cvxc/eTree/TypeInfo/variableRecordIndex.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eSideFields.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/entityException.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace cvx::compiler::eTree {

const eTypeMetaVariableInfo::solverRecord eTypeMetaVariableInfo::noRecord_{};

// Several are made per source line: the field order must leave no padding (on 64-bit hosts).
static_assert(sizeof(void*) != 8 || sizeof(eTypeMetaVariableInfo) <= 48);

eTypeMetaVariableInfo::eTypeMetaVariableInfo(eText name, std::uint32_t number) {
  term_.ntype = eTypeExpression::nodeTypeTag;
  term_.kind = static_cast<std::uint8_t>(eTypeExpression::typemetavariable::tag);
  term_.number = number;
  term_.info = this;
  term_.nameNumber = metaVariableNames::numberFor(name, &term_);
}

eTypeMetaVariableInfo* eTypeMetaVariableInfo::_new(eText name, std::uint32_t number) {
  return currentRegion().make<eTypeMetaVariableInfo>(name, number);
}

const eTypeExpression* eTypeMetaVariableInfo::_getType() const {
  if (const auto* type = type_.tryGet()) return *type;
  std::u16string text = u"Type not set (";
  text += name();
  text += u"$";
  appendDecimal(text, number());
  text += u")";
  raiseEntityException(classNameText, u"getType", text);
}

namespace {
// Whether the variable occurs in the parts of the type, walked without machine recursion; apart
// from occursIn, so that its shortcut takes no room for the walk.
[[gnu::noinline]] bool occursInParts(const eTypeMetaVariableInfo* variable, const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  // Types nest a few levels deep: the pending ones fit inside the vector.
  smallVector<const eTypeExpression*, 16> pending{type};
  while (!pending.empty()) {
    const eTypeExpression* t = pending.back();
    pending.pop_back();
    if (const eTypeExpression* inner = eTypeTools::_wrappedType(t)) {
      pending.push_back(inner);
      continue;
    }
    switch (static_cast<K>(t->kind)) {
    case K::typemetavariable: {
      const eTypeMetaVariableInfo* w = as<eTypeExpression::typemetavariable>(t).info;
      if (w == variable) return true;
      if (const eTypeExpression* bound = w->_tryGetType()) pending.push_back(bound);
      break;
    }
    case K::typeapplication:
      for (const eTypeExpression* a : as<eTypeExpression::typeapplication>(t).parameters)
        pending.push_back(a);
      break;
    case K::objecttype:
      for (const eTypeExpression* a : as<eTypeExpression::objecttype>(t).parameters) pending.push_back(a);
      break;
    case K::arrowtype: {
      const auto& arrow = as<eTypeExpression::arrowtype>(t);
      pending.push_back(arrow.returnType);
      if (arrow.arguments)
        for (const eTypeExpression* a : arrow.arguments->_getListOrEmpty()) pending.push_back(a);
      break;
    }
    default:
      break;
    }
  }
  return false;
}
} // namespace

bool eTypeMetaVariableInfo::occursIn(const eTypeExpression* type) const {
  using K = eTypeExpression::Kind;
  // Accelerate a type that holds no other type (most bindings are to a domain name or to a free
  // meta-variable): no meta-variable occurs in it but itself.
  switch (static_cast<K>(type->kind)) {
  case K::typemetavariable: {
    const eTypeMetaVariableInfo* w = as<eTypeExpression::typemetavariable>(type).info;
    if (w == this) return true;
    if (!w->_tryGetType()) return false;
    break;
  }
  case K::typeapplication:
  case K::objecttype:
  case K::arrowtype:
  case K::formallynamedtype:
  case K::boxtype:
  case K::typelibtype:
    break;
  default:
    return false;
  }
  return occursInParts(this, type);
}

namespace {
eTypeMetaVariableInfo::relinks& relinkRecord() {
  static eTypeMetaVariableInfo::relinks log;
  return log;
}
} // namespace

const eTypeMetaVariableInfo::relinks& eTypeMetaVariableInfo::relinkLog() {
  return relinkRecord();
}

namespace {
// Starts at one: a time read from it is never zero, the value that stands for "never".
std::uint64_t& clock() {
  static std::uint64_t time = 1;
  return time;
}
} // namespace

std::uint64_t eTypeMetaVariableInfo::changeClock() {
  return clock();
}

std::uint64_t eTypeMetaVariableInfo::newMarkToken() {
  static std::uint64_t token = 0;
  return ++token;
}

namespace {
void dropRun(std::uint64_t run) {
  if (eTypeMetaVariableInfo::runRecord* r = eTypeMetaVariableInfo::tryGetRun(run)) r->held = false;
}
} // namespace

namespace {
std::unordered_map<std::uint64_t, eTypeMetaVariableInfo::runSummary>& runSummaries() {
  static std::unordered_map<std::uint64_t, eTypeMetaVariableInfo::runSummary> summaries;
  return summaries;
}
} // namespace

eTypeMetaVariableInfo::runSummary* eTypeMetaVariableInfo::tryGetRunSummary(std::uint64_t run) {
  if (!tryGetRun(run)) return nullptr;
  return &runSummaries()[run];
}

std::uint64_t eTypeMetaVariableInfo::newRun() {
  if (runRecords_.size() >= (1u << 22)) {
    firstRun_ = nextRun_;
    runRecords_.clear();
    runSummaries().clear();
  }
  if (nextRun_ >= 0xFFFFFFFFu) return 0; // no more runs: numbers stay below 2^32
  runRecords_.emplace_back();
  return nextRun_++;
}

void eTypeMetaVariableInfo::dropRuns(solverRecord& r) {
  dropRun(r.memberRun);
  dropRun(r.readRuns[0]);
  dropRun(r.readRuns[1]);
  r.memberRun = 0;
  r.readRuns[0] = r.readRuns[1] = 0;
}

void eTypeMetaVariableInfo::joinMemberRun(std::uint64_t run) {
  solverRecord& r = record();
  if (r.memberRun != run) dropRun(r.memberRun);
  r.memberRun = static_cast<std::uint32_t>(run);
}

void eTypeMetaVariableInfo::joinMergeRun(std::uint64_t run) {
  solverRecord& r = record();
  if (r.mergeRun != run) dropRun(r.mergeRun);
  r.mergeRun = static_cast<std::uint32_t>(run);
}

void eTypeMetaVariableInfo::joinReadRun(std::uint64_t run) {
  solverRecord& r = record();
  if (r.readRuns[0] == run || r.readRuns[1] == run) return;
  const auto number = static_cast<std::uint32_t>(run);
  if (r.readRuns[0] == 0) {
    r.readRuns[0] = number;
  } else if (r.readRuns[1] == 0) {
    r.readRuns[1] = number;
  } else {
    dropRun(r.readRuns[0]);
    r.readRuns[0] = r.readRuns[1];
    r.readRuns[1] = number;
  }
}

eTypeMetaVariableInfo::solverRecord& eTypeMetaVariableInfo::makeRecord() {
  const bool inClause = clauseRecords_ != nullptr;
  record_ = recordRegion().make<solverRecord>();
  if (inClause) setSpareBits(spareBits() | recordInClauseBit);
  return *record_;
}

void eTypeMetaVariableInfo::touch() {
  solverRecord& r = record();
  r.changedAt = ++clock();
  leaveRuns(r);
}

void eTypeMetaVariableInfo::logRelink() {
  solverRecord& r = record();
  if (r.mergeRun) {
    dropRun(r.mergeRun);
    r.mergeRun = 0;
  }
  relinks& log = relinkRecord();
  if (log.entries.size() >= (1u << 20)) {
    log.entries.clear();
    ++log.epoch;
  }
  log.entries.push_back(this);
}

void eTypeMetaVariableInfo::unbindListener(void* object, eUndoSource&) {
  auto* self = static_cast<eTypeMetaVariableInfo*>(object);
  if (const auto* type = self->type_.tryGet(); type && is<eTypeExpression::typemetavariable>(*type)) {
    --as<eTypeExpression::typemetavariable>(*type).info->record().linksHere;
    self->logRelink();
  }
  self->type_.clear();
  self->touch();
  typeAnswers::forgetAll();
}

bool eTypeMetaVariableInfo::trySetType(eUndoSource& source, const eTypeExpression* type) {
  if (occursIn(type)) return false;
  source.addActionListener({&unbindListener, this});
  type_.set(*this, type, "type_fact");
  touch();
  // What the type queries remember about a type that holds this variable no longer holds.
  typeAnswers::forgetAll();
  if (is<eTypeExpression::typemetavariable>(type)) {
    ++as<eTypeExpression::typemetavariable>(type).info->record().linksHere;
    logRelink();
  }
  return true;
}

const eTypeExpression* eTypeMetaVariableInfo::_mk_type() {
  if (const eTypeExpression* bound = _tryGetType()) return bound;
  return term();
}

void eTypeMetaVariableInfo::boundsRestoreListener(void* object, eUndoSource& source) {
  auto* self = static_cast<eTypeMetaVariableInfo*>(object);
  solverRecord& r = self->record();
  const savedBounds* newest = r.saved.back();
  if (!newest) raiseEntityException(classNameText, u"boundsRestoreListener", u"No saved bounds");
  if (newest->source != source.identity())
    raiseEntityException(classNameText, u"correctUndoOrder", u"Incorrect undo order");
  const savedBounds restored = *newest;
  r.saved.removeBack();
  source.removeActionListener({&boundsRestoreListener, self});
  r.bounds = restored.bounds;
  self->touch();
}

void eTypeMetaVariableInfo::setBounds(eUndoSource& source, boundList lower, boundList upper) {
  solverRecord& r = record();
  // Sources are told apart by identity, not address: a source built where one that was never sent
  // stood must save the bounds again. A source made for good never restores: nothing is saved.
  const auto isSaved = [&] {
    for (const savedBounds& s : r.saved)
      if (s.source == source.identity()) return true;
    return false;
  };
  if (!source.isForGood() && !isSaved()) {
    source.addActionListener({&boundsRestoreListener, this});
    r.saved.add(*this, recordRegion(), savedBounds{source.identity(), r.bounds}, "savedbounds_fact");
  }
  r.bounds = boundPair::of(lower, upper);
  touch();
}

void eTypeMetaVariableInfo::getBounds(boundList& lower, boundList& upper) const {
  lower = state().bounds.lower();
  upper = state().bounds.upper();
}

// The list lies apart from the variable: a reader of the variable may still add to it.
listField<eTypeMetaVariableInfo::test>* eTypeMetaVariableInfo::testsOrNull() const {
  if (!(spareBits() & hasTestsBit)) return nullptr;
  return static_cast<listField<test>*>(
      const_cast<void*>(sideFieldValue(*this, sideField::metaVariableTests)));
}

void eTypeMetaVariableInfo::addTest(const test& t) {
  listField<test>* tests = testsOrNull();
  if (!tests) {
    tests = holderRegion().make<listField<test>>();
    setSideFieldValue(*this, sideField::metaVariableTests, tests);
    setSpareBits(spareBits() | hasTestsBit);
  }
  tests->add(*this, t, "test_fact");
  touch();
}

void eTypeMetaVariableInfo::_getTest_nd(eYield<const test&> yield) const {
  _getTest_nd(yield, lastingCounts{0, 0, UINT32_MAX});
}

void eTypeMetaVariableInfo::_getTest_nd(eYield<const test&> yield, const lastingCounts& upTo) const {
  std::uint32_t left = upTo.tests;
  if (const listField<test>* tests = testsOrNull())
    for (const test& t : *tests)
      if (left-- == 0 || !yield(t)) return;
}

eTypeMetaVariableInfo::lastingCounts eTypeMetaVariableInfo::lasting() const {
  const listField<test>* tests = testsOrNull();
  return {static_cast<std::uint32_t>(state().subtypes.size()),
          static_cast<std::uint32_t>(state().supertypes.size()),
          static_cast<std::uint32_t>(tests ? tests->size() : 0)};
}

// A list left empty is dropped with the bit, so that hasTests stays exact.
void eTypeMetaVariableInfo::removeFactTypeTestsAll() {
  ++testRemovals_;
  if (listField<test>* tests = testsOrNull()) {
    tests->removeIf([](const test& t) { return t.kind == test::Kind::facttype; });
    if (tests->empty()) {
      setSideFieldValue(*this, sideField::metaVariableTests, nullptr);
      setSpareBits(spareBits() & ~hasTestsBit);
    }
  }
  touch();
}

void eTypeMetaVariableInfo::addRecord(listField<variableRecord>& records, const variableRecord& record) {
  if (record.variable == this) return;
  if (variableRecordIndex::holds(records, record)) return;
  records.add(*this, recordRegion(), record, "subtypevariable_fact");
  variableRecordIndex::appended(records, record);
  touch();
}

void eTypeMetaVariableInfo::addSubtypeVariable(literalSubtype literal, boxUnbox mode,
                                               eTypeMetaVariableInfo* variable, const cursor& position) {
  addRecord(record().subtypes, variableRecord{literal, mode, variable, position});
}

void eTypeMetaVariableInfo::addSupertypeVariable(literalSubtype literal, boxUnbox mode,
                                                 eTypeMetaVariableInfo* variable, const cursor& position) {
  addRecord(record().supertypes, variableRecord{literal, mode, variable, position});
}

void eTypeMetaVariableInfo::setClauseRecordRegion(eRegion* region) {
  clauseRecords_ = region;
}

eRegion* eTypeMetaVariableInfo::clauseRecordRegion() {
  return clauseRecords_;
}

eRegion& eTypeMetaVariableInfo::recordRegion() {
  if (!clauseRecords_) return holderRegion();
  if (!(spareBits() & notedForClauseBit)) {
    setSpareBits(spareBits() | notedForClauseBit);
    clauseNoted_.push_back(this);
  }
  return *clauseRecords_;
}

namespace {
// A copy of the list and of its bounds in `region`.
eTypeMetaVariableInfo::boundList copyBoundList(eRegion& region, eTypeMetaVariableInfo::boundList list) {
  if (list.empty()) return list;
  using bound = eTypeMetaVariableInfo::bound;
  auto** items =
      static_cast<const bound**>(region.allocate(list.size() * sizeof(const bound*), alignof(const bound*)));
  for (std::uint32_t k = 0; k < list.size(); ++k) items[k] = region.make<bound>(*list[k]);
  return {items, list.size()};
}
} // namespace

// Moves whatever of the variable lies in the record region to its own region, the record, cells
// and lists alike (a list may be partly older): an unbound variable may still be read by a later
// item.
void eTypeMetaVariableInfo::keepClauseRecords() {
  eRegion& own = holderRegion();
  solverRecord& from = *record_;
  if (spareBits() & recordInClauseBit) {
    record_ = own.make<solverRecord>();
    setSpareBits(spareBits() & ~recordInClauseBit);
  }
  copyRecords(*record_, from, own);
}

// The solver state of `from` into `to` (which may be the same record), each list and bound made
// anew in `region`.
void eTypeMetaVariableInfo::copyRecords(solverRecord& to, const solverRecord& from, eRegion& region) {
  auto copyPair = [&](const boundPair& pair) {
    return boundPair::of(copyBoundList(region, pair.lower()), copyBoundList(region, pair.upper()));
  };
  to.changedAt = from.changedAt;
  to.reducedAt = from.reducedAt;
  to.mark = from.mark;
  to.linksHere = from.linksHere;
  to.memberRun = from.memberRun;
  to.readRuns[0] = from.readRuns[0];
  to.readRuns[1] = from.readRuns[1];
  to.mergeRun = from.mergeRun;
  to.printNumber = from.printNumber;
  to.bounds = copyPair(from.bounds);
  // The old cells stay where they are while the new list is built (`to` may be `from`, and
  // clearing a list only forgets its ends), so they are read in place, without a copy.
  const auto savedEnd = from.saved.end();
  auto savedAt = from.saved.begin();
  to.saved.clear();
  for (; savedAt != savedEnd; ++savedAt)
    to.saved.add(*this, region, savedBounds{(*savedAt).source, copyPair((*savedAt).bounds)},
                 "savedbounds_fact");
  for (auto field : {&solverRecord::subtypes, &solverRecord::supertypes}) {
    const auto end = (from.*field).end();
    auto at = (from.*field).begin();
    (to.*field).clear();
    for (; at != end; ++at) (to.*field).add(*this, region, *at, "subtypevariable_fact");
  }
}

void eTypeMetaVariableInfo::releaseClauseRecords() {
  // The lists are emptied or copied, and their region given back.
  variableRecordIndex::forgetAll();
  for (eTypeMetaVariableInfo* v : clauseNoted_) {
    v->setSpareBits(v->spareBits() & ~notedForClauseBit);
    if (!v->record_) continue; // noted for bound lists that were never set
    if (!v->_tryGetType()) {
      v->keepClauseRecords();
    } else if (v->spareBits() & recordInClauseBit) {
      v->record_ = nullptr;
      v->setSpareBits(v->spareBits() & ~recordInClauseBit);
    } else {
      solverRecord& r = *v->record_;
      r.bounds = {};
      r.saved.clear();
      r.subtypes.clear();
      r.supertypes.clear();
    }
  }
  clauseNoted_.clear();
}

void eTypeMetaVariableInfo::yieldResolved(const listField<variableRecord>& records,
                                          eYield<const variableRecord&> yield, std::size_t count) const {
  for (const variableRecord& r : records) {
    if (count-- == 0) return;
    eTypeMetaVariableInfo* v = r.variable;
    bool skip = false;
    while (const eTypeExpression* bound = v->_tryGetType()) {
      if (!is<eTypeExpression::typemetavariable>(bound)) {
        skip = true;
        break;
      }
      v = as<eTypeExpression::typemetavariable>(bound).info;
    }
    if (skip) continue;
    variableRecord resolved = r;
    resolved.variable = v;
    if (!yield(resolved)) return;
  }
}

void eTypeMetaVariableInfo::getSubtypeVariable_nd(eYield<const variableRecord&> yield) const {
  yieldResolved(state().subtypes, yield);
}

void eTypeMetaVariableInfo::getSupertypeVariable_nd(eYield<const variableRecord&> yield) const {
  yieldResolved(state().supertypes, yield);
}

void eTypeMetaVariableInfo::getSubtypeVariable_nd(eYield<const variableRecord&> yield,
                                                  const lastingCounts& upTo) const {
  yieldResolved(state().subtypes, yield, upTo.subtypes);
}

void eTypeMetaVariableInfo::getSupertypeVariable_nd(eYield<const variableRecord&> yield,
                                                    const lastingCounts& upTo) const {
  yieldResolved(state().supertypes, yield, upTo.supertypes);
}

} // namespace cvx::compiler::eTree
