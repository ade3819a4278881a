// The information of one occurrence of a variable: how the occurrence changes the variable's
// binding, the binding states before and after it, its type-library term, and the link to the
// variable's shared object, through which it answers the type and place questions.
#pragma once

#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eSideFields.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

namespace cvx::compiler::eTree {

class eVariableInfo : public eBaseInfo {
public:
  enum class bindingTransition : std::uint8_t { beingbound = 1, beingrebound, boundtobound };

  explicit eVariableInfo(const cursor& position) : eBaseInfo(position) {}
  eVariableInfo(const cursor& position, const eBindingState* before, const eBindingState* after);
  // Another occurrence of the same variable with the other's data.
  explicit eVariableInfo(const eVariableInfo& other);
  static eVariableInfo* _new(const cursor& position);
  static eVariableInfo* _new(const cursor& position, const eBindingState* before, const eBindingState* after);
  static eVariableInfo* _new_info(const eVariableInfo& other);

  void set_eVariableInfo(eVariableInfo& target) const;
  // Replaces the link.
  void setVariableInfo(variableInfo* shared);
  variableInfo* _getVariableInfo() const { return variableInfo_.get(*this, "variableinfo"); }
  bool isVariableInfoSet() const { return variableInfo_.isSet(); }
  void setBindingTransition(bindingTransition transition);
  void resetBindingTransition(bindingTransition transition);
  // The exception "bindingTransistion not set" while none is set.
  bindingTransition _getBindingTransition() const;
  std::optional<bindingTransition> _tryGetBindingTransition() const;
  void resetBindingStateBefore(const eBindingState* state);
  void setBindingStateBefore(const eBindingState* state);
  const eBindingState* _getBindingStateBefore() const;
  void setBindingStateAfter(const eBindingState* state);
  const eBindingState* _getBindingStateAfter() const;
  // Counts every change of an occurrence's binding transition or state before it, on this thread:
  // what was worked out from occurrences' bindings holds while the count stays the same.
  static std::uint64_t bindingChanges() { return bindingChanges_; }
  void setType(const eTypeExpression* type) { _getVariableInfo()->setType(type); }
  void resetType(const eTypeExpression* type) { _getVariableInfo()->resetType(type); }
  const eTypeExpression* _getType() const { return _getVariableInfo()->_getType(); }
  placeKeeper::place _gen_GetPlace() const { return _getVariableInfo()->getPlace(); }
  std::optional<placeKeeper::place> _gen_TryGetPlace() const { return _getVariableInfo()->_tryGetPlace(); }
  placeKeeper& _gen_GetPlaceKeeper() const { return *_getVariableInfo(); }
  void typeLibTermOpt(const eTerm* term);
  const eTerm* typeLibTermOpt() const {
    return hasTypeLibTerm_ ? static_cast<const eTerm*>(sideFieldValue(*this, sideField::variableTypeLibTerm))
                           : nullptr;
  }

  CVX_INFO_CLASS(eVariableInfo)

private:
  static constinit thread_local std::uint64_t bindingChanges_;
  atMostOneField<bindingTransition> transition_;
  // Only occurrences in polymorphic clauses get a type-library term: it is a side field.
  bool hasTypeLibTerm_ = false;
  atMostOneField<const eBindingState*> after_;
  atMostOneField<const eBindingState*> before_;
  requiredField<variableInfo*> variableInfo_;
};

} // namespace cvx::compiler::eTree
