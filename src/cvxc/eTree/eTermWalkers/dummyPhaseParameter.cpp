// The phase parameter whose every operation is a fault of the pass that calls it.
#include "cvxc/eTree/eTermWalkers/phaseParameter.h"
#include "cvxc/eTree/entityException.h"

namespace cvx::compiler::eTree {

namespace {
// The noreturn promise is what lets the operations below that have a result type end without a
// return statement. It holds only as long as raiseEntityException leaves by an exception. The
// operation's name is passed along, so the fault tells which call was made.
[[noreturn]] void notProvided(std::u16string_view operation) {
  raiseEntityException(dummyPhaseParameter::classNameText, operation, u"dummyPhaseParameter call");
}
} // namespace

void dummyPhaseParameter::addVariableInfoBind(variableInfo*) {
  notProvided(u"addVariableInfoBind");
}
bool dummyPhaseParameter::isVariableInfoBindedOnce(variableInfo*) {
  notProvided(u"isVariableInfoBindedOnce");
}
void dummyPhaseParameter::disableVariableAdditional() {
  notProvided(u"disableVariableAdditional");
}
void dummyPhaseParameter::enableVariableAdditional() {
  notProvided(u"enableVariableAdditional");
}
void dummyPhaseParameter::addVariableUsed(variableInfo*) {
  notProvided(u"addVariableUsed");
}
// The reported name drops the leading underscore of the method, as in the other underscored
// operations here.
std::uint32_t dummyPhaseParameter::_getUseNumber(variableInfo*) {
  notProvided(u"getUseNumber");
}
// An empty list is not offered as a neutral answer, so a pass given this parameter must not ask at
// all.
eList<optimizeVarsSecondPassParam::variableBind> dummyPhaseParameter::_getVariableList() {
  notProvided(u"getVariableList");
}
eList<optimizeVarsSecondPassParam::excessivePair> dummyPhaseParameter::_getExcessiveList() {
  notProvided(u"getExcessiveList");
}
void dummyPhaseParameter::addExcessive(const eLocation*, const eLocation*) {
  notProvided(u"addExcessive");
}
const eLocation* dummyPhaseParameter::_isExcessive(const eLocation*) {
  notProvided(u"isExcessive");
}
void dummyPhaseParameter::addVariable(const eLocation*, const eTerm*) {
  notProvided(u"addVariable");
}
// Copying raises too, so a walk that copies its parameter cannot run with this one even if it uses
// no other operation.
std::unique_ptr<phaseParameter> dummyPhaseParameter::_copy() {
  notProvided(u"copy");
}
void dummyPhaseParameter::addVarBind(variableInfo*) {
  notProvided(u"addVarBind");
}
eList<variableInfo> dummyPhaseParameter::getBindList() {
  notProvided(u"getBindList");
}
// The exception leaves before the yield is called, so the caller receives no solution.
void dummyPhaseParameter::_getVarBind_nd(eYield<variableInfo*>) {
  notProvided(u"getVarBind_nd");
}
void dummyPhaseParameter::addVarUse(variableInfo*) {
  notProvided(u"addVarUse");
}
eList<variableInfo> dummyPhaseParameter::getUseList() {
  notProvided(u"getUseList");
}
void dummyPhaseParameter::_getVarUse_nd(eYield<variableInfo*>) {
  notProvided(u"getVarUse_nd");
}
void dummyPhaseParameter::absorb(optimizeTermCreationPlacesParam&) {
  notProvided(u"absorb");
}
bool dummyPhaseParameter::wasNonRavaveCCMeet() {
  notProvided(u"wasNonRavaveCCMeet");
}
void dummyPhaseParameter::setNonRavaveCCMeet() {
  notProvided(u"setNonRavaveCCMeet");
}

} // namespace cvx::compiler::eTree
