// The information of a domain declaration: how it is defined from another type (synonym,
// subtype, unique type), the shape of its terms (functors, functorless, enumeration, union,
// inline), alignment and sizes, numeric properties, type parameters with their type-library
// indexes, and the object-file symbols of its type library (per file).
#pragma once

#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/eSideFields.h"
#include "cvxc/eTree/eYield.h"

#include <optional>
#include <utility>

namespace cvx::compiler::eTree {

class eDomainInfo : public eMemberInfo {
public:
  eDomainInfo* asDomainInfo() override { return this; }
  using eMemberInfo::asDomainInfo;
  enum class domainKind : std::uint8_t { synonymtypeof = 1, subtypeof, uniqueof };
  struct numericProperties {
    enum class Kind : std::uint8_t { integralproperties = 1, floatproperties };
    Kind kind;
    basicTypes::compileTimeInt_ex integralMin, integralMax;
    std::uint32_t bitSize;
    double floatMin, floatMax;
    std::uint32_t digits;
    std::uint32_t sizeInBytes;
  };

  eDomainInfo(const cursor& position, std::int32_t arity, eText name, eScope* scope,
              const eTypeExpression* type, eList<attribute> attributes = {})
      : eMemberInfo(position, arity, name, scope, type, attributes) {}
  static eDomainInfo* _new(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                           const eTypeExpression* type, eList<attribute> attributes = {});
  // A class or object fact database domain.
  static eDomainInfo* _new_FactDB(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                                  const eTypeExpression* type, eMemberKind kind);
  // An inline domain of the given size in type elements.
  static eDomainInfo* _new_inline(const cursor& position, eText name, eScope* scope,
                                  const eTypeExpression* type, std::uint32_t size);
  // The domain an interface defines: its type is the interface's object type over the variables,
  // recorded also as its synonym type.
  static eDomainInfo* _new_interfaceDomain(const cursor& position, std::int32_t arity, eText name,
                                           eScope* scope, eScope* interfaceScope,
                                           eList<eTypeVariable> variables, eList<attribute> attributes = {});
  // A compound domain: the type must be a compoundtype (internal error "Compound type expected").
  static eDomainInfo* _new_compound(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                                    const eTypeExpression* type, std::int32_t functorCount,
                                    eList<attribute> attributes = {});

  bool isFunctorlessOrUnion() const { return isFunctorless_ || isFunctorlessUnion_; }
  bool isInline() const { return inlinedSize_ != 0; }
  void setSynonymType(const eTypeExpression* type);
  const eTypeExpression* _tryGetSynonymType() const {
    return kindAndType_ && kindAndType_->kind == domainKind::synonymtypeof ? kindAndType_->type : nullptr;
  }
  void setSuperType(const eTypeExpression* type);
  const eTypeExpression* _tryGetSuperType() const;
  void setUniqueType(const eTypeExpression* type);
  const eTypeExpression* _tryGetBaseType() const { return kindAndType_ ? kindAndType_->type : nullptr; }
  bool setUnfolding_dt();
  bool isUnfolded_dt() const { return kindAndType_.has_value(); }
  // The end of the chain of super and synonym types that name domains: the base domain.
  const eDomainInfo* _getInfoOfBaseDomain() const;
  eDomainInfo* _getInfoOfBaseDomain() {
    return const_cast<eDomainInfo*>(static_cast<const eDomainInfo*>(this)->_getInfoOfBaseDomain());
  }
  // The base domain's defining type; internal error "Missing base type" without one.
  const eTypeExpression* _getBaseType_rec() const;
  bool isFactDB() const { return factDbKind_.has_value(); }
  bool isClassFactDB() const { return factDbKind_ == eMemberKind::classmember; }
  bool isObjectFactDB() const { return factDbKind_ == eMemberKind::objectmember; }
  // Few domains are numeric: their properties lie in the side-field table.
  const numericProperties* _tryGetNumericProperties() const {
    return hasNumeric_
               ? static_cast<const numericProperties*>(sideFieldValue(*this, sideField::domainNumeric))
               : nullptr;
  }
  // Internal error "No numeric properties for domain" when none are set.
  const numericProperties& _getNumericProperties() const;
  void setNumericProperties(const numericProperties& properties);
  // The information of the single functor of a functorless domain; internal error otherwise.
  eFunctorInfo* _getStructureFunctorInfo() const;
  // The type descriptor is the member's own symbol; the type library's symbol is made once per
  // file ("<external name>$type_library$" when the domain has an external name).
  referedEntity* _gen_GetTypeDescriptorReferedEntity() { return gen_GetReferedEntity(); }
  referedEntity* _gen_GetTypeLibraryReferedEntity();
  // Whether the current object file refers to the type descriptor or the type library.
  bool gen_IsReferredTo() const { return gen_TryGetReferedEntity() || typeLibraryEntity_.peek(); }
  // The domain whose type library serves this one: a functorless union itself, else the base.
  eDomainInfo* _gen_GetTypeLibraryOwner();
  // That owner when its type library can be made statically (a union, an arity-0 base or a
  // predicate type); nullptr for a generic base domain of another type.
  eDomainInfo* _gen_NeedsStaticTypeLibraryCreation();
  runtime::TypeKind _gen_GetRunTimeTypeDescriptorKind_compoundType() const;
  // The name without its type-parameter part (when generic) and the arity.
  std::pair<std::u16string, std::int32_t> deb_GetNameAndArity() const;
  // Warns once per domain (653) that its layout is unsafe for the predicate's calling convention.
  void unsafeTypeUsageInPredicate(const cursor& position, const ePredicateInfo& predicate,
                                  eCallingConvention convention);
  // Before any functor layout: a functorless union gets its single dummy functor (declared in
  // the scope); every other compound domain becomes the owner of its functors.
  void sem_initialUpdate(const eMemberDeclaration* self);
  // After the component layouts: the union's size is the largest component's, and each
  // component's structure functor is padded up to it.
  void sem_calculateUnion();

  void isSemanticDone(bool v) { isSemanticDone_ = v; }
  bool isSemanticDone() const { return isSemanticDone_; }
  void isSemanticStarted(bool v) { isSemanticStarted_ = v; }
  bool isSemanticStarted() const { return isSemanticStarted_; }
  // A type for type checking only (the literal types, the fact-database carrier): no run-time
  // value has it.
  void isCompileTimeType(bool v) { isCompileTimeType_ = v; }
  bool isCompileTimeType() const { return isCompileTimeType_; }
  void isDefaultFactDBDomain(bool v) { isDefaultFactDBDomain_ = v; }
  bool isDefaultFactDBDomain() const { return isDefaultFactDBDomain_; }
  void offsetOfFactDatabase(std::int32_t offset) { offsetOfFactDatabase_ = offset; }
  std::int32_t offsetOfFactDatabase() const { return offsetOfFactDatabase_; }
  bool isEnumeric() const { return isEnumeric_; }
  std::int32_t functorArity() const { return functorArity_.get(*this, "functorArity"); }
  void unifyOperationKind(basicTypes::unifyOperationKind kind) {
    unifyKind_.set(*this, kind, "unifyOperationKind");
  }
  basicTypes::unifyOperationKind unifyOperationKind() const {
    return unifyKind_.get(*this, "unifyOperationKind");
  }
  std::uint32_t inlinedSizeInTypeElements() const { return inlinedSize_; }
  void effectiveAlignment(std::uint32_t alignment) { effectiveAlignment_ = alignment; }
  std::uint32_t effectiveAlignment() const { return effectiveAlignment_; }
  void isUserDefinedAlignment(bool v) { isUserDefinedAlignment_ = v; }
  bool isUserDefinedAlignment() const { return isUserDefinedAlignment_; }
  bool isFunctorless() const { return isFunctorless_; }
  void isFunctorlessUnion(bool v) { isFunctorlessUnion_ = v; }
  bool isFunctorlessUnion() const { return isFunctorlessUnion_; }
  void unionComponents(eList<eDomainInfo> components) { unionComponents_ = components; }
  eList<eDomainInfo> unionComponents() const { return unionComponents_; }
  void unionSelfDomainLinkOpt(eDomainInfo* link);
  eDomainInfo* unionSelfDomainLinkOpt() const { return unionSelfLink_; }
  std::uint32_t unionSizeInBytes() const { return unionSize_; }
  void isUnsafeForNotRavave(bool v) { isUnsafeForNotRavave_ = v; }
  bool isUnsafeForNotRavave() const { return isUnsafeForNotRavave_; }
  // A functor argument named by this domain, as the functor layout found it: its size in the term
  // and whether the term holds a pointer to it, by whether the functor boxes its arguments. The
  // layout keeps its answers here once they can no longer change; sizes from 64 on are not kept.
  bool knownFunctorArgument(bool boxed, std::uint32_t& size, bool& pointer) const;
  void keepFunctorArgument(bool boxed, std::uint32_t size, bool pointer);

  // Type parameters get the indexes 1, 2, ... in the order they are added.
  void addParameter(const eTypeVariable* variable);
  void addParameter_list(eList<eTypeVariable> variables);
  std::uint32_t _getTypeLibraryIndex(const eTypeVariable* variable) const;
  // The type parameters in order of addition.
  void typeParameters_nd(eYield<const eTypeVariable*> yield) const;
  eList<eTypeVariable> _getTypeParameterList() const;
  // The declared type parameters and the declaring scope's parameters that the definition uses:
  // a type library of the domain holds one type library for each.
  std::uint32_t typeParameterCount() const;

  std::u16string _gen_GetExternalName() const override;
  // Written straight into the symbol's name when the name is not kept yet.
  referedEntity* _gen_CreateNamedReferedEntity() const override;
  void finish_compile1Source() override;

  CVX_INFO_CLASS(eDomainInfo)

private:
  struct kindAndType {
    domainKind kind;
    const eTypeExpression* type;
  };
  struct parameterEntry {
    const eTypeVariable* variable;
    std::uint32_t index;
  };
  void setCompoundProperties(const eTypeExpression* type, std::int32_t functorCount);

  // The small fields first (the flags fill the base's last word), then the words: 256 bytes with
  // the base.
  bool isSemanticDone_ = false;
  bool isSemanticStarted_ = false;
  bool isCompileTimeType_ = false;
  bool isEnumeric_ = false;
  bool isDefaultFactDBDomain_ = false;
  bool isUserDefinedAlignment_ = false;
  bool isFunctorless_ = false;
  bool isFunctorlessUnion_ = false;
  bool isUnsafeForNotRavave_ = false;
  bool isNotifiedAboutUnsafety_ = false;
  bool isUnfolding_ = false;
  bool hasNumeric_ = false;
  // By boxing: 0 while unknown, else knownArgument, pointerArgument and the size.
  std::uint8_t functorArguments_[2] = {0, 0};
  std::optional<eMemberKind> factDbKind_;
  requiredField<basicTypes::unifyOperationKind> unifyKind_;
  std::int32_t offsetOfFactDatabase_ = 0;
  std::uint32_t inlinedSize_ = 0;
  std::uint32_t effectiveAlignment_ = 4;
  std::uint32_t unionSize_ = 0;
  std::uint32_t nextIndex_ = 1;
  requiredField<std::int32_t> functorArity_;
  eList<eDomainInfo> unionComponents_;
  eDomainInfo* unionSelfLink_ = nullptr;
  // The external name, made once in the holder's region.
  eText externalNameText() const;
  mutable eText externalName_; // computed once, in the holder's region
  objectFileSymbol typeLibraryEntity_;
  listField<parameterEntry> parameters_;
  std::optional<kindAndType> kindAndType_;
};

} // namespace cvx::compiler::eTree
