// Constant information.
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eInfoDump.h"

namespace cvx::compiler::eTree {

namespace {
// The default constant type: the meta-variable named "CT".
bool isDefaultConstantType(const eTypeExpression* type) {
  // The kind is tested first because the name can be read only from a meta-variable.
  return is<eTypeExpression::typemetavariable>(type) &&
         as<eTypeExpression::typemetavariable>(type).name() == u"CT";
}
} // namespace

eConstantInfo::eConstantInfo(const cursor& position, eText name, eScope* scope, const eTypeExpression* type,
                             const eTerm* valueTerm, eList<attribute> attributes)
    : eMemberInfo(position, 0, name, scope, type, attributes), valueTerm_(valueTerm),
      isTypeDefinedExplicitly_(!isDefaultConstantType(type)) {
  // The initialiser stores the term without setValueTerm, so the check of that store is made here.
  // Whether the type counts as explicit is settled at construction too, and a later change of type
  // doesn't alter it.
  checkFieldStore(*this, valueTerm, "valueterm");
}

eConstantInfo* eConstantInfo::_new(const cursor& position, eText name, eScope* scope,
                                   const eTypeExpression* type, const eTerm* valueTerm,
                                   eList<attribute> attributes) {
  return currentRegion().make<eConstantInfo>(position, name, scope, type, valueTerm, attributes);
}

const eTerm* eConstantInfo::_getValueTerm() const {
  // A constant may exist without a term; callers prepared for that use _tryGetValueTerm, which
  // gives null.
  if (!valueTerm_) messageMgr::internalError(_getCursor(), u"eConstantInfo::getValueTerm: no defining term");
  return valueTerm_;
}

void eConstantInfo::setValueTerm(const eTerm* term) {
  checkFieldStore(*this, term, "valueterm");
  valueTerm_ = term;
}

void eConstantInfo::setValue(const calculate::termValue& value) {
  // A second value is an internal error, so a repeated calculation can't pass unnoticed;
  // deliberate replacement goes through resetValue.
  if (value_) messageMgr::internalError(_getCursor(), u"eConstantInfo::setValue: value already set");
  // The term is null for the succeed and failure kinds, which carry none.
  checkFieldStore(*this, value.term, "value_db");
  value_ = value;
}

void eConstantInfo::onUse(const eMemberDeclaration* declaration, const eCursorInfo& user,
                          std::span<const attribute::attributeKind> inForce) {
  setUsed(isUsedState::usedstate);
  eMemberInfo::onUse(declaration, user, inForce);
}

} // namespace cvx::compiler::eTree
