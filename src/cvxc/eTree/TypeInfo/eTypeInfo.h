// The information objects of type names, type variables and integral and floating-point type
// expressions: the domain a type name resolves to with the substitution in force where it was
// resolved, whether a type variable is used, the numbers of anonymous type variables, whether an
// integral type follows the platform, and a floating-point type's size.
#pragma once

#include "cvxc/eTree/attribute/attribute.h"
#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eListField.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eSideFields.h"
#include "cvxc/eTree/eTree.h"

#include <span>

namespace cvx::compiler::eTree {

class eTypeNameInfo : public eBaseInfo {
public:
  explicit eTypeNameInfo(const cursor& position);
  // The other's cursor, declaration (without the attribute check), substitution and by-value mark.
  explicit eTypeNameInfo(const eTypeNameInfo& other);
  static eTypeNameInfo* _new(const cursor& position);
  static eTypeNameInfo* _new_info(const eTypeNameInfo& other);

  // The domain's information; run-time error 329 while the name is undeclared.
  eDomainInfo* domainInfo() const { return domainInfo_.get(*this, "domaininfo"); }
  const eMemberName* memberName() const { return memberName_; }
  eList<eTypeVariable> parameters() const { return parameters_.get(); }
  void setTypeSubstitution(typeSubstitution* substitution);
  // The substitution in force where the name was resolved (the empty one unless another is set).
  typeSubstitution* getTypeSubstitution() const {
    if (hasTypeSubstitution_)
      return static_cast<typeSubstitution*>(
          const_cast<void*>(sideFieldValue(*this, sideField::typeNameSubstitution)));
    typeSubstitution* empty = runContext().nullSubstitution;
    return empty ? empty : emptySubstitution();
  }
  void setDeclSubst(const declSubst* declaration);
  void setDeclSubst_withAttributeCheck(const declSubst* declaration,
                                       std::span<const attribute::attributeKind> inForce);
  // D must be a domain declaration (internal error "Only domain declarations allowed" otherwise);
  // a second call replaces the declaration.
  void setDeclaration(const eMemberDeclaration* declaration);
  void setDeclaration_withAttributeCheck(const eMemberDeclaration* declaration,
                                         std::span<const attribute::attributeKind> inForce);
  // A new domain declaration node of the resolved domain, or nullptr while undeclared.
  const eMemberDeclaration* _tryGetDeclaration() const;
  bool isDeclared() const { return domainInfo_.isSet(); }
  // The synonym's definition with the substitution applied, then the domain's parameters
  // replaced by the arguments; nullptr when undeclared, erroneous or no synonym.
  const eTypeExpression* _tryUnfoldSynonymTypeName(eList<eTypeExpression> arguments) const;
  void isByValue(bool value) { isByValue_ = value; }
  bool isByValue() const { return isByValue_; }

  CVX_INFO_CLASS(eTypeNameInfo)

private:
  static typeSubstitution* emptySubstitution();

  // The flags first: they fill the base's last word. Most names are resolved under the empty
  // substitution: another one is a side field.
  bool isByValue_ = false;
  bool hasTypeSubstitution_ = false;
  requiredField<eDomainInfo*> domainInfo_;
  const eMemberName* memberName_;
  eListField<eTypeVariable> parameters_;
};

class eTypeVariableInfo : public eBaseInfo {
public:
  explicit eTypeVariableInfo(const cursor& position) : eBaseInfo(position) {}
  // The other's cursor only: a copy starts unused.
  explicit eTypeVariableInfo(const eTypeVariableInfo& other) : eBaseInfo(other, copiedCursor{}) {}
  static eTypeVariableInfo* _new(const cursor& position);
  static eTypeVariableInfo* _new_info(const eTypeVariableInfo& other);

  void isUsed(bool value) { isUsed_ = value; }
  bool isUsed() const { return isUsed_; }

  CVX_INFO_CLASS(eTypeVariableInfo)

private:
  bool isUsed_ = false;
};

class eAnonymousTypeVariableInfo : public eBaseInfo {
public:
  // Draws the next number of the run context's counter.
  explicit eAnonymousTypeVariableInfo(const cursor& position);
  // The other's number and cursor; no number is drawn.
  explicit eAnonymousTypeVariableInfo(const eAnonymousTypeVariableInfo& other);
  static eAnonymousTypeVariableInfo* _new(const cursor& position);
  static eAnonymousTypeVariableInfo* _new_info(const eAnonymousTypeVariableInfo& other);
  // Numbers start again at 1 (at each predicate or constructor declaration).
  static void resetCount();

  std::uint32_t _getSequenceNumber() const { return sequenceNumber_; }

  CVX_INFO_CLASS(eAnonymousTypeVariableInfo)

private:
  std::uint32_t sequenceNumber_;
};

class eIntegralTypeInfo : public eBaseInfo {
public:
  explicit eIntegralTypeInfo(const cursor& position) : eBaseInfo(position) {}
  static eIntegralTypeInfo* _new(const cursor& position);

  void isPlatformDependent(bool value) { isPlatformDependent_ = value; }
  bool isPlatformDependent() const { return isPlatformDependent_; }

  CVX_INFO_CLASS(eIntegralTypeInfo)

private:
  bool isPlatformDependent_ = false;
};

class eFloatTypeInfo : public eBaseInfo {
public:
  explicit eFloatTypeInfo(const cursor& position) : eBaseInfo(position) {}
  static eFloatTypeInfo* _new(const cursor& position);

  void sizeInBytes(basicTypes::size value) { sizeInBytes_ = value; }
  basicTypes::size sizeInBytes() const { return sizeInBytes_; }

  CVX_INFO_CLASS(eFloatTypeInfo)

private:
  basicTypes::size sizeInBytes_ = 8;
};

} // namespace cvx::compiler::eTree
