// The validity flag.
#include "cvxc/eTree/eValidityInfo.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eInfoDump.h"

namespace cvx::compiler::eTree {

// Makes validity information in the current region, at a position or from another object's cursor,
// with the flag clear in both cases.
eValidityInfo* eValidityInfo::_new(const cursor& position) {
  return currentRegion().make<eValidityInfo>(position);
}

eValidityInfo* eValidityInfo::_new_info(const eCursorInfo& other) {
  return currentRegion().make<eValidityInfo>(other);
}

void eValidityInfo::errorAndContinue(const cursor& position, const message::message& m) {
  // Set first, so the flag stands even if the reporting call raises.
  errorFlag_ = true;
  messageMgr::errorAndContinueNoValidity(position, m);
}

} // namespace cvx::compiler::eTree
