// The base attribute's fields for dumps.
#include "cvxc/eTree/attribute/attribute.h"

#include "cvxc/eTree/eInfoDump.h"

namespace cvx::compiler {

void attribute::dumpFields(eTree::eInfoDump& out) const {
  eValidityInfo::dumpFields(out);
  out.node("attributeTerm", attributeTerm_);
  out.flag("calculationStopped", calculationStopped_);
}

void argumentAttribute::dumpFields(eTree::eInfoDump& out) const {
  attribute::dumpFields(out);
  out.number("argumentNumber", argumentNumber_);
}

} // namespace cvx::compiler
