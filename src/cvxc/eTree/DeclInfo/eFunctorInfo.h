// The information of a functor of a compound domain (or of the functor that stands for a fact):
// its owning domain, its number, and the layout of a term built with it: argument offsets, block
// size, the padding of a C-compatible layout, and the pointer bitmap of the allocator.
#pragma once

#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/eYield.h"

#include <span>

namespace cvx::compiler::eTree {

class eFunctorInfo : public eMemberInfo {
public:
  eFunctorInfo* asFunctorInfo() override { return this; }
  using eMemberInfo::asFunctorInfo;
  static constexpr basicTypes::functorValue noFunctorValue = 2147483647;
  static constexpr std::uint16_t fullDescription = 0xFFFF;

  eFunctorInfo(const cursor& position, std::int32_t arity, eText name, eScope* scope,
               const eTypeExpression* type);
  static eFunctorInfo* _new(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                            const eTypeExpression* type);
  static eFunctorInfo* _new_FactOrFactVariable(const cursor& position, std::int32_t arity, eText name,
                                               eScope* scope, const eTypeExpression* type, eFactInfo* fact);

  bool hasFunctorValue() const;
  bool isListFunctor() const { return originalName() == u"|"; }
  bool isNilFunctor() const { return originalName() == u"[]"; }
  // Internal error "Domain reference already asserted" for a second call.
  void setDomain(const eMemberDeclaration* domain);
  const eMemberDeclaration* _getDomain() const;
  const eMemberDeclaration* _tryGetDomain() const { return domain_; }
  // The functors of the owning domain's compound type; nullptr when the owner is no such domain.
  const eList<eMemberDeclaration>* _tryGetFunctorList() const;
  // Stores the number and lays the functor's terms out in the domain.
  void calculateFunctor(eDomainInfo& domain, basicTypes::functorValue number);
  eList<eTypeExpression> _getArgumentTypes() const;
  // Type-library descriptors of a generic functor's arguments, in the order added.
  void addArgLibDescriptor(std::uint32_t number, const eArgumentLibraryDescriptor* descriptor);
  void _getArgLibDescriptor_nd(eYield<std::uint32_t, const eArgumentLibraryDescriptor*> yield) const;
  eFactInfo* _tryGet_FactInfo() const { return fact_; }
  eFactInfo* _getFactInfo() const;
  void updateType_withInlineArguments(const eTypeExpression* type);
  void sem_unionComponentUpdate(const eTypeExpression* type);
  std::int32_t _gen_GetArgumentOffset(basicTypes::argumentNumber argument) const;
  std::uint32_t _gen_GetSizeInBytesForMemoryAllocation() const;
  runtime::TypeKind _gen_GetRunTimeTypeDescriptorKind_functorless() const;
  // raw false: a small bitmap counted from the word after the functor number.
  std::uint16_t _gen_GetAllocationDescriptor(bool raw) const;
  // For a generic functor whose argument terms (in argument order) all have known concrete
  // context types: the descriptor for those types; else the stored one (raw). A context type is
  // known when the term's information holds one that is, through bound meta-variables, neither
  // an unbound meta-variable nor a type variable; asking makes no meta-variable.
  std::uint16_t _gen_maybeUpdateAllocationDescriptorForPolymorphicContext(eList<eTerm> arguments) const;
  void sizeInBytes(std::uint32_t size) { sizeInBytes_ = size; }
  std::uint32_t sizeInBytes() const { return sizeInBytes_; }
  eList<std::int32_t> argumentOffsets() const { return offsets_; }
  bool isBoxingRequired() const { return isBoxingRequired_; }
  bool hasInlineArguments() const { return hasInlineArguments_; }
  basicTypes::functorValue functorValue() const { return functorValue_; }
  void gapSizeInBytes(std::uint32_t gap) { gapSizeInBytes_ = gap; }
  std::uint32_t gapSizeInBytes() const { return gapSizeInBytes_; }
  bool isUnionComponent() const { return isUnionComponent_; }

  std::u16string _gen_GetExternalName() const override;
  bool needs_onUse() const override { return false; }
  void onUse(const eMemberDeclaration* declaration, const eCursorInfo& user,
             std::span<const attribute::attributeKind> inForce) override;

  CVX_INFO_CLASS(eFunctorInfo)

private:
  // What the layout asks of an argument's type: its size in the term and whether the term holds
  // a pointer to it.
  struct argumentLayout {
    std::uint32_t size;
    bool pointer;
  };
  argumentLayout argumentLayoutOf(const eTypeExpression* type) const;
  void layoutCCompatible(eDomainInfo& domain, eList<eTypeExpression> types,
                         std::span<const argumentLayout> arguments);
  void layoutOrdinary(eDomainInfo& domain, eList<eTypeExpression> types,
                      std::span<const argumentLayout> arguments);
  // The pointer bitmap of terms whose arguments have these types; `arguments` holds, argument by
  // argument, whether it is held as a pointer and, when not, its size.
  std::uint16_t allocationDescriptor(std::span<const eTypeExpression* const> types,
                                     std::span<const argumentLayout> arguments) const;
  std::uint32_t argumentAlignment(const eTypeExpression* type, std::uint32_t size) const;
  struct argLibEntry {
    std::uint32_t number;
    const eArgumentLibraryDescriptor* descriptor;
  };
  void storeOffsets(std::span<const std::int32_t> offsets);

  const eMemberDeclaration* domain_ = nullptr;
  listField<argLibEntry> argLibDescriptors_;
  eFactInfo* fact_ = nullptr;
  std::uint16_t allocationDescriptor_ = 0;
  bool hasTypeVariables_ = false;
  std::uint32_t sizeInBytes_ = 0;
  eList<std::int32_t> offsets_;
  bool isBoxingRequired_ = false;
  bool hasInlineArguments_ = false;
  basicTypes::functorValue functorValue_ = noFunctorValue;
  std::uint32_t gapSizeInBytes_ = 0;
  bool isUnionComponent_ = false;
};

} // namespace cvx::compiler::eTree
