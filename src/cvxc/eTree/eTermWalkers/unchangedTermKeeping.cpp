// What a conjunction rebuilt with other parts tells its information.
#include "cvxc/eTree/eTermWalkers/unchangedTermKeeping.h"

#include "cvxc/eTree/ClauseInfo/eTermInfo.h"

namespace cvx::compiler::eTree {

void unchangedTermKeeping::markChangedConjunction(const eTerm* walked, const eFormulaInfo* info,
                                                  const eTerm* left, const eTerm* right) {
  if (!walked || !is<eTerm::andterm>(walked)) return;
  const auto& conjunction = as<eTerm::andterm>(walked);
  if (conjunction.info == info && (conjunction.left != left || conjunction.right != right))
    conjunction.info->partsChanged();
}

} // namespace cvx::compiler::eTree
