// Installs type analysis's own equality and subtype tests where the tree tools ask for them.
#include "cvxc/TypeAnalysis/typeAnalysisServices.h"

#include "cvxc/TypeAnalysis/typeConstraintSupport.h"
#include "cvxc/eTree/eTools/eGenericParameters.h"
#include "cvxc/eTree/eTools/eSubtypes.h"

namespace cvx::compiler::typeAnalysis {
namespace {
bool normalSubtype(const eTree::eTypeExpression* sub, const eTree::eTypeExpression* super) {
  return typeConstraintSupport::isSubType(typeConstraintSupport::literalSubtype::normal, sub, super);
}
} // namespace

void installTypeAnalysisServices() {
  eTree::eTypeTools::setEqualWithoutBinding(&typeUnification::isEqualWithoutBinding);
  eTree::eTypeTools::setIsSubtype(&normalSubtype);
}

} // namespace cvx::compiler::typeAnalysis
