// Stand-in for the member writers: a scope without members has an empty body; a scope with
// members is reported as not implemented and gets no header, never one with members left out.
#include "cvxc/Support/cvx2c/scopeBody.h"
#include "cvxc/compiler/Support/message/message.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"

namespace cvx::compiler::cvx2c {

bool canWriteScopeBody(eTree::eScope& scope) {
  bool empty = true;
  if (eTree::eScopeSupport* support = scope._scopeSupport())
    support->_getMemberDeclaration_nd([&](auto&&...) { return empty = false; });
  if (empty) return true;
  messageMgr::errorAndContinue(scope._getCursor(), message::notimplemented(u"C++ header of the members of '" +
                                                                           scope._message() + u"'"));
  return false;
}

void writeScopeBody(eTree::eScope& /*scope*/, headerText& /*out*/) {}

} // namespace cvx::compiler::cvx2c
