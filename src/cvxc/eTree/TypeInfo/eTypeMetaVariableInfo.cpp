// Type meta-variables: binding with the occurs check, bounds saved and restored per undo source,
// tests and sub- and supertype records.
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"

#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eSideFields.h"
#include "cvxc/eTree/entityException.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace cvx::compiler::eTree {

// Several are made per source line: the field order must leave no padding (on 64-bit hosts).
static_assert(sizeof(void*) != 8 || sizeof(eTypeMetaVariableInfo) <= 136);

eTypeMetaVariableInfo* eTypeMetaVariableInfo::_new(eText name, std::uint32_t number) {
  return currentRegion().make<eTypeMetaVariableInfo>(currentRegion().copyText(name), number);
}

const eTypeExpression* eTypeMetaVariableInfo::_getType() const {
  if (const auto* type = type_.tryGet()) return *type;
  std::u16string text = u"Type not set (";
  text += name();
  text += u"$";
  for (char c : std::to_string(number_)) text += char16_t(c);
  text += u")";
  raiseEntityException(classNameText, u"getType", text);
}

bool eTypeMetaVariableInfo::occursIn(const eTypeExpression* type) const {
  std::vector<const eTypeExpression*> pending{type};
  while (!pending.empty()) {
    const eTypeExpression* t = pending.back();
    pending.pop_back();
    using K = eTypeExpression::Kind;
    switch (static_cast<K>(t->kind)) {
    case K::formallynamedtype:
      pending.push_back(as<eTypeExpression::formallynamedtype>(t).type);
      break;
    case K::boxtype:
      pending.push_back(as<eTypeExpression::boxtype>(t).type);
      break;
    case K::typelibtype:
      pending.push_back(as<eTypeExpression::typelibtype>(t).type);
      break;
    case K::typemetavariable: {
      const eTypeMetaVariableInfo* w = as<eTypeExpression::typemetavariable>(t).info;
      if (w == this) return true;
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

void eTypeMetaVariableInfo::dropRuns() {
  dropRun(memberRun_);
  dropRun(readRuns_[0]);
  dropRun(readRuns_[1]);
  memberRun_ = 0;
  readRuns_[0] = readRuns_[1] = 0;
}

void eTypeMetaVariableInfo::joinMemberRun(std::uint64_t run) {
  if (memberRun_ != run) dropRun(memberRun_);
  memberRun_ = static_cast<std::uint32_t>(run);
}

void eTypeMetaVariableInfo::joinMergeRun(std::uint64_t run) {
  if (mergeRun_ != run) dropRun(mergeRun_);
  mergeRun_ = static_cast<std::uint32_t>(run);
}

void eTypeMetaVariableInfo::joinReadRun(std::uint64_t run) {
  if (readRuns_[0] == run || readRuns_[1] == run) return;
  const auto number = static_cast<std::uint32_t>(run);
  if (readRuns_[0] == 0) {
    readRuns_[0] = number;
  } else if (readRuns_[1] == 0) {
    readRuns_[1] = number;
  } else {
    dropRun(readRuns_[0]);
    readRuns_[0] = readRuns_[1];
    readRuns_[1] = number;
  }
}

void eTypeMetaVariableInfo::touch() {
  changedAt_ = ++clock();
  leaveRuns();
}

void eTypeMetaVariableInfo::logRelink() {
  if (mergeRun_) {
    dropRun(mergeRun_);
    mergeRun_ = 0;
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
    --as<eTypeExpression::typemetavariable>(*type).info->linksHere_;
    self->logRelink();
  }
  self->type_.clear();
  self->touch();
}

bool eTypeMetaVariableInfo::trySetType(eUndoSource& source, const eTypeExpression* type) {
  if (occursIn(type)) return false;
  source.addActionListener({&unbindListener, this});
  type_.set(*this, type, "type_fact");
  touch();
  if (is<eTypeExpression::typemetavariable>(type)) {
    ++as<eTypeExpression::typemetavariable>(type).info->linksHere_;
    logRelink();
  }
  return true;
}

const eTypeExpression* eTypeMetaVariableInfo::_mk_type() {
  if (const eTypeExpression* bound = _tryGetType()) return bound;
  regionGuard guard(holderRegion());
  return mkTypeExpression::typemetavariable(this, name(), number_);
}

void eTypeMetaVariableInfo::boundsRestoreListener(void* object, eUndoSource& source) {
  auto* self = static_cast<eTypeMetaVariableInfo*>(object);
  const savedBounds* newest = self->saved_.back();
  if (!newest) raiseEntityException(classNameText, u"boundsRestoreListener", u"No saved bounds");
  if (newest->source != source.identity())
    raiseEntityException(classNameText, u"correctUndoOrder", u"Incorrect undo order");
  const savedBounds restored = *newest;
  self->saved_.removeBack();
  source.removeActionListener({&boundsRestoreListener, self});
  self->bounds_ = restored.bounds;
  self->touch();
}

void eTypeMetaVariableInfo::setBounds(eUndoSource& source, boundList lower, boundList upper) {
  bool saved = false;
  // Sources are told apart by identity, not address: a source built where one that was never sent
  // stood must save the bounds again.
  for (const savedBounds& s : saved_) saved = saved || s.source == source.identity();
  if (!saved) {
    source.addActionListener({&boundsRestoreListener, this});
    saved_.add(*this, recordRegion(), savedBounds{source.identity(), bounds_}, "savedbounds_fact");
  }
  bounds_ = boundPair::of(lower, upper);
  touch();
}

void eTypeMetaVariableInfo::getBounds(boundList& lower, boundList& upper) const {
  lower = bounds_.lower();
  upper = bounds_.upper();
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
  if (const listField<test>* tests = testsOrNull())
    for (const test& t : *tests)
      if (!yield(t)) return;
}

void eTypeMetaVariableInfo::removeFactTypeTestsAll() {
  if (listField<test>* tests = testsOrNull())
    tests->removeIf([](const test& t) { return t.kind == test::Kind::facttype; });
  touch();
}

void eTypeMetaVariableInfo::addRecord(listField<variableRecord>& records, const variableRecord& record) {
  if (record.variable == this) return;
  for (const variableRecord& r : records)
    if (r.literal == record.literal && r.mode == record.mode && r.variable == record.variable &&
        r.position == record.position)
      return;
  records.add(*this, recordRegion(), record, "subtypevariable_fact");
  touch();
}

void eTypeMetaVariableInfo::addSubtypeVariable(literalSubtype literal, boxUnbox mode,
                                               eTypeMetaVariableInfo* variable, const cursor& position) {
  addRecord(subtypes_, variableRecord{literal, mode, variable, position});
}

void eTypeMetaVariableInfo::addSupertypeVariable(literalSubtype literal, boxUnbox mode,
                                                 eTypeMetaVariableInfo* variable, const cursor& position) {
  addRecord(supertypes_, variableRecord{literal, mode, variable, position});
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

// Moves whatever of the variable lies in the record region to its own region, cells and lists
// alike (a list may be partly older): an unbound variable may still be read by a later item.
void eTypeMetaVariableInfo::keepClauseRecords() {
  eRegion& own = holderRegion();
  auto copyPair = [&](const boundPair& pair) {
    return boundPair::of(copyBoundList(own, pair.lower()), copyBoundList(own, pair.upper()));
  };
  bounds_ = copyPair(bounds_);
  std::vector<savedBounds> saved;
  for (const savedBounds& s : saved_) saved.push_back(s);
  saved_.clear();
  for (const savedBounds& s : saved)
    saved_.add(*this, own, savedBounds{s.source, copyPair(s.bounds)}, "savedbounds_fact");
  for (listField<variableRecord>* records : {&subtypes_, &supertypes_}) {
    std::vector<variableRecord> kept;
    for (const variableRecord& r : *records) kept.push_back(r);
    records->clear();
    for (const variableRecord& r : kept) records->add(*this, own, r, "subtypevariable_fact");
  }
}

void eTypeMetaVariableInfo::releaseClauseRecords() {
  for (eTypeMetaVariableInfo* v : clauseNoted_) {
    v->setSpareBits(v->spareBits() & ~notedForClauseBit);
    if (v->_tryGetType()) {
      v->bounds_ = {};
      v->saved_.clear();
      v->subtypes_.clear();
      v->supertypes_.clear();
    } else {
      v->keepClauseRecords();
    }
  }
  clauseNoted_.clear();
}

void eTypeMetaVariableInfo::yieldResolved(const listField<variableRecord>& records,
                                          eYield<const variableRecord&> yield) const {
  for (const variableRecord& r : records) {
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
  yieldResolved(subtypes_, yield);
}

void eTypeMetaVariableInfo::getSupertypeVariable_nd(eYield<const variableRecord&> yield) const {
  yieldResolved(supertypes_, yield);
}

void eTypeMetaVariableInfo::dumpFields(eInfoDump& out) const {
  if (const auto* type = type_.tryGet())
    out.node("type", *type);
  else
    out.unset("type");
  out.text("name", name());
  out.number("number", number_);
  out.number("printNumber", printNumber_);
  out.beginList("lower", bounds_.lowerCount);
  for (const bound* b : bounds_.lower()) out.node("type", b->type);
  out.endList();
  out.beginList("upper", bounds_.upperCount);
  for (const bound* b : bounds_.upper()) out.node("type", b->type);
  out.endList();
  const listField<test>* tests = testsOrNull();
  out.number("tests", static_cast<std::int64_t>(tests ? tests->size() : 0));
  out.beginList("subtypes", subtypes_.size());
  for (const variableRecord& r : subtypes_) out.ref("variable", r.variable);
  out.endList();
  out.beginList("supertypes", supertypes_.size());
  for (const variableRecord& r : supertypes_) out.ref("variable", r.variable);
  out.endList();
  out.flag("isFactTypeRepresentation", isFactTypeRepresentation());
}

} // namespace cvx::compiler::eTree
