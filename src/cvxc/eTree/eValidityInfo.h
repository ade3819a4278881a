// The error flag of a part of the program: an information object with a cursor that remembers
// whether an error was reported against it. Clause, member, unify-term and attribute information
// and the scopes carry it; reporting through it sets the flag, and compilation goes on.
#pragma once

#include "cvxc/Support/message/message.h"
#include "cvxc/eTree/eBaseInfo.h"

namespace cvx::compiler::eTree {

class eValidityInfo : public eBaseInfo {
public:
  explicit eValidityInfo(const cursor& position) : eBaseInfo(position) {}
  explicit eValidityInfo(const eCursorInfo& other) : eBaseInfo(other) {}
  eValidityInfo(const eValidityInfo& other, copiedCursor) : eBaseInfo(other, copiedCursor{}) {}
  static eValidityInfo* _new(const cursor& position);
  static eValidityInfo* _new_info(const eCursorInfo& other);

  void errorFlag(bool value) { errorFlag_ = value; }
  bool errorFlag() const { return errorFlag_; }
  // Sets the flag, then records the message as an error at the given cursor; returns.
  void errorAndContinue(const cursor& position, const message::message& m);

  CVX_INFO_CLASS(eValidityInfo)

private:
  bool errorFlag_ = false;
};

} // namespace cvx::compiler::eTree
