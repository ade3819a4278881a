// Literal values of constants, followed through names and term references in loops (a constant
// defined by the name of another is followed as far as the chain goes, a cycle ends).
#include "cvxc/eTree/eTools/eConstantValues.h"

#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"

#include <unordered_set>

namespace cvx::compiler::eTree::eTools {

const eTerm* _getDereferencedTerm(const eTerm* term) {
  // Accelerate the common case: no reference to follow, no set of the references passed.
  if (!is<eTerm::termreference>(term)) return term;
  std::unordered_set<const eTerm*> seen;
  while (is<eTerm::termreference>(term)) {
    if (!seen.insert(term).second) return term;
    term = as<eTerm::termreference>(term).info->term();
  }
  return term;
}

const eTerm* _getActualConstantValue(eConstantInfo& constant) {
  constant.setUsed(eMemberInfo::isUsedState::usedstate);
  if (std::optional<calculate::termValue> value = constant._tryGetValue();
      value && value->kind == calculate::termValue::Kind::value && value->term)
    return _getDereferencedTerm(value->term);
  return _getDereferencedTerm(constant._getValueTerm());
}

const eLiteral* _tryGetConstantValue_eTerm(const eTerm* term) {
  // Accelerate the common cases: a literal, or a term that names no member.
  if (is<eTerm::constant>(term)) return as<eTerm::constant>(term).literal;
  if (!is<eTerm::namedterm>(term)) return nullptr;
  std::unordered_set<const eConstantInfo*> passed;
  for (;;) {
    if (is<eTerm::constant>(term)) return as<eTerm::constant>(term).literal;
    if (!is<eTerm::namedterm>(term)) return nullptr;
    const eSelector* selector = as<eTerm::namedterm>(term).selector;
    const eMemberDeclaration* member = selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
    if (!member || !is<eMemberDeclaration::constant>(member)) return nullptr;
    auto* constant = static_cast<eConstantInfo*>(member->info);
    if (!passed.insert(constant).second) return nullptr;
    term = _getActualConstantValue(*constant);
  }
}

const eLiteral::string* _tryGetStringLiteral_eTerm(const eTerm* term) {
  if (!term || !is<eTerm::constant>(term)) return nullptr;
  const eLiteral* literal = as<eTerm::constant>(term).literal;
  return is<eLiteral::string>(literal) ? &as<eLiteral::string>(literal) : nullptr;
}

} // namespace cvx::compiler::eTree::eTools
