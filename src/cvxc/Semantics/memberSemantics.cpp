// The member semantics in force: one installed implementation, else the member semantics'
// own implementation.
#include "cvxc/Semantics/memberSemantics.h"

namespace cvx::compiler {

namespace {
memberSemantics* installed = nullptr;
} // namespace

memberSemantics& installedMemberSemantics() {
  return installed ? *installed : memberSemanticsInForce();
}

memberSemantics* installMemberSemantics(memberSemantics* semantics) {
  memberSemantics* previous = installed;
  installed = semantics;
  return previous;
}

} // namespace cvx::compiler
