// Type analysis's own equality and subtype tests, given to the tree tools.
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

void addTreeServices(eTree::treeServices& services) {
  services.equalWithoutBinding = &typeUnification::isEqualWithoutBinding;
  services.isSubtype = &normalSubtype;
}

} // namespace cvx::compiler::typeAnalysis
