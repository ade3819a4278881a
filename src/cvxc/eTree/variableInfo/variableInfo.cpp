// Shared variable information.
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler {

using namespace eTree;

variableInfo::variableInfo(eSymbol name, variableKind kind)
    : placeKeeper(std::nullopt, std::u16string_view(name)), name_(name), kind_(kind) {}

variableInfo* variableInfo::_new(eSymbol name) {
  return currentRegion().make<variableInfo>(name, variableKind::vk_internal);
}

variableInfo* variableInfo::_new(eSymbol name, eClauseInfo& clause) {
  variableInfo* v = _new(name);
  clause.addVariableInfo(v);
  return v;
}

variableInfo* variableInfo::_newUserVariable(eSymbol name, eClauseInfo& clause) {
  variableInfo* v = _new(name, clause);
  v->kind_ = variableKind::vk_userdefined;
  if (std::u16string_view(name) != u"_" && compilerState::isDebugFull()) {
    v->needs2DebugInfo_ = true;
    v->debugInfo_ = v->holderRegion().make<variableInfo_deb>();
  }
  return v;
}

variableInfo* variableInfo::_newTemporaryLocalVariable(eSymbol name) {
  return currentRegion().make<variableInfo>(name, variableKind::vk_tempforgeneration);
}

void variableInfo::setPlace(const place& where) {
  placeKeeper::setPlace(where);
  if (const auto* stack = std::get_if<cgen::placeKeeper::stack>(&where))
    _getDebugInfo()->stackOffset(stack->offset);
}

void variableInfo::setType(const eTypeExpression* type) {
  if (const auto* stored = type_.tryGet()) {
    messageMgr::internalErrorf(eTools::_getCursor_eTypeExpression(type), u"%s: Type already set: %s (new: %)",
                               u"variableInfo::setType", eTools::_typeExpression2Message(*stored),
                               eTools::_typeExpression2Message(type));
  }
  type_.set(*this, type, "type_db");
}

void variableInfo::resetType(const eTypeExpression* type) {
  type_.clear();
  if (!is<eTypeExpression::notypeexpression>(type)) type_.set(*this, type, "type_db");
}

const eTypeExpression* variableInfo::_getType() {
  if (const auto* type = type_.tryGet()) return *type;
  regionGuard guard(holderRegion());
  const eTypeExpression* made = eTools::_mk_eTypeMetaVariable(name_);
  type_.set(*this, made, "type_db");
  return made;
}

const eTypeExpression* variableInfo::_tryGetType() const {
  const auto* type = type_.tryGet();
  return type ? *type : nullptr;
}

void variableInfo::setSameAsLocation(const eLocation* location) {
  if (sameAsLocation_) return;
  checkFieldStore(*this, location, "sameaslocation_db");
  sameAsLocation_ = location;
}

void variableInfo::breakSameAsLocationLink_IfAny() {
  sameAsLocation_ = nullptr;
  isLocationBoundToArgument = false;
}

void variableInfo::setTypeLibLocation(const eLocation* location) {
  typeLibLocation_.set(*this, location, "typeliblocation");
}

const eLocation* variableInfo::_tryGetTypeLibLocation() const {
  // The same-as chain is followed in a loop; a cycle (which no pass makes) ends the walk.
  const variableInfo* at = this;
  for (std::uint32_t steps = 0; steps < 1000000; ++steps) {
    if (const auto* own = at->typeLibLocation_.tryGet()) return *own;
    if (!at->sameAsLocation_) return nullptr;
    at = eTools::_getVariableInfo(at->sameAsLocation_);
    if (at == this) return nullptr;
  }
  return nullptr;
}

variableInfo_deb* variableInfo::_getDebugInfo() {
  if (!debugInfo_) debugInfo_ = holderRegion().make<variableInfo_deb>();
  return debugInfo_;
}

variableInfo_deb* variableInfo::_needs2DebugInfo() const {
  return needs2DebugInfo_ ? debugInfo_ : nullptr;
}

void variableInfo::addUsage(eVariableInfo* occurrence) {
  checkFieldStore(*this, occurrence, "usagelist");
  usages_ = holderRegion().make<usageCell>(usageCell{occurrence, usages_});
}

void variableInfo::addUsage_withPossibleCursorUpdate(eVariableInfo* occurrence) {
  addUsage(occurrence);
  if (variableInfo_deb* debug = _needs2DebugInfo()) debug->maybeUpdateStartCursor(occurrence->_getCursor());
}

void variableInfo::_getUsageList(eYield<eVariableInfo*> yield) const {
  for (const usageCell* c = usages_; c; c = c->next)
    if (!yield(c->occurrence)) return;
}

void variableInfo::setOriginalNameAndCursor_IfNeed(eText name, const cursor& position) {
  if (name == u"_" || !needs2DebugInfo_ || !debugInfo_) return;
  debugInfo_->originalName(name);
  debugInfo_->sourceCursor(position);
}

void variableInfo::deb_updateDeletedVariable(const eTerm* term) {
  if (_needs2DebugInfo() && !valueOpt) valueOpt = term;
}

void variableInfo::dumpFields(eInfoDump& out) const {
  out.text("name", name_);
  out.number("variableKind", static_cast<int>(kind_));
  out.node("type", _tryGetType());
  out.ref("debugInfo", debugInfo_);
  out.node("sameAsLocation", sameAsLocation_);
  out.node("typeLibLocation", typeLibLocation_.tryGet() ? *typeLibLocation_.tryGet() : nullptr);
  out.flag("needs2DebugInfo", needs2DebugInfo_);
  out.flag("isConverted2FunctorComponent", isConverted2FunctorComponent);
  out.flag("needsNoAllocation", needsNoAllocation);
  out.flag("isStackReusingEnabled", isStackReusingEnabled);
}

} // namespace cvx::compiler
