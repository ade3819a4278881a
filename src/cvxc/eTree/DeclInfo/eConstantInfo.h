// The information of a named constant (its defining term and the value calculated from it) and
// of a reserved term of the built-in scope (the specially handled predicate it stands for).
#pragma once

#include "cvxc/eTree/DeclInfo/eMemberInfo.h"

#include <optional>

namespace cvx::compiler::calculate {
// The compile-time value of a term.
struct termValue {
  enum class Kind : std::uint8_t { nocalculate = 1, fatalerror, value, succeedvalue, failurevalue };
  Kind kind;
  const eTree::eTerm* term = nullptr; // nocalculate, fatalerror, value
};
} // namespace cvx::compiler::calculate

namespace cvx::compiler::eTree {

class eConstantInfo : public eMemberInfo {
public:
  eConstantInfo(const cursor& position, eText name, eScope* scope, const eTypeExpression* type,
                const eTerm* valueTerm, eList<attribute> attributes);
  static eConstantInfo* _new(const cursor& position, eText name, eScope* scope, const eTypeExpression* type,
                             const eTerm* valueTerm, eList<attribute> attributes = {});

  const eTerm* _getValueTerm() const;
  const eTerm* _tryGetValueTerm() const { return valueTerm_; }
  void setValueTerm(const eTerm* term);
  std::optional<calculate::termValue> _tryGetValue() const { return value_; }
  // Once; resetValue replaces.
  void setValue(const calculate::termValue& value);
  void resetValue(const calculate::termValue& value) { value_ = value; }
  void isTypeChecked(bool v) { isTypeChecked_ = v; }
  bool isTypeChecked() const { return isTypeChecked_; }
  bool isTypeDefinedExplicitly() const { return isTypeDefinedExplicitly_; }

  std::u16string _gen_GetExternalName() const override {
    return eMemberInfo::_gen_GetExternalName() + u"$constant$";
  }
  // Marks the constant (and its type) used before the attributes see the use.
  void onUse(const eMemberDeclaration* declaration, const eCursorInfo& user,
             std::span<const attribute::attributeKind> inForce) override;

  CVX_INFO_CLASS(eConstantInfo)

private:
  std::optional<calculate::termValue> value_;
  const eTerm* valueTerm_;
  bool isTypeChecked_ = false;
  bool isTypeDefinedExplicitly_;
};

class eReservedTermInfo : public eMemberInfo {
public:
  eReservedTermInfo(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                    const eTypeExpression* type)
      : eMemberInfo(position, arity, name, scope, type) {}
  static eReservedTermInfo* _new(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                                 const eTypeExpression* type) {
    return currentRegion().make<eReservedTermInfo>(position, arity, name, scope, type);
  }

  // Once (run-time error 311 for a second value).
  void setSpeciallyHandledPredicates(basicTypes::speciallyHandledPredicates value) {
    special_.set(*this, value, "speciallyhandledpredicates_db");
  }
  std::optional<basicTypes::speciallyHandledPredicates> _tryGetSpeciallyHandledPredicates() const {
    return special_.tryGet() ? std::optional(*special_.tryGet()) : std::nullopt;
  }

  CVX_INFO_CLASS(eReservedTermInfo)

private:
  atMostOneField<basicTypes::speciallyHandledPredicates> special_;
};

} // namespace cvx::compiler::eTree
