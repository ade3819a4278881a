// The information every declared member carries: its name as written, declared and normalised
// type, arity, attributes, owning scope and locality, usage state, flags of later passes, the
// first clause of a local member and the member's symbol in the current object file. The last
// two are per-file state, forgotten by finish_compile1Source.
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/attribute/attribute.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eValidityInfo.h"
#include "cvxc/eTree/objectFileSymbols.h"

#include <span>
#include <string>

namespace cvx::cgen {
struct TReferedEntity;
}

namespace cvx::compiler::eTree {

using referedEntity = cgen::TReferedEntity;

class eMemberInfo : public eValidityInfo {
public:
  enum class isUsedState : std::uint8_t { unknownstate = 1, usedstate, unusedstate };

  eMemberInfo(const cursor& position, std::int32_t arity, eText name, eScope* ownScope,
              const eTypeExpression* type, eList<attribute> attributes = {});
  eMemberInfo(const eCursorInfo& base, std::int32_t arity, eText name, eScope* ownScope,
              const eTypeExpression* type);
  // A copy of the other's data (not its delay, recursion flag, first clause, symbol or usage).
  struct copyTag {};
  eMemberInfo(const eMemberInfo& other, copyTag);
  eMemberInfo(const eMemberInfo& other, const cursor& position, copyTag);

  void setArity(std::int32_t arity) { arity_ = arity; }
  std::int32_t getArity() const { return arity_; }
  void setOwnScope(eScope* scope) { ownScope_ = scope; }
  eScope* getOwnScope() const { return ownScope_; }
  void isLocal(bool value) { isLocal_ = value; }
  bool isLocal() const { return isLocal_; }
  // The symbol of the current object file, made on first request (named when the member has an
  // external name).
  referedEntity* gen_GetReferedEntity();
  // That symbol when the current object file has it already; null otherwise (nothing is made).
  referedEntity* gen_TryGetReferedEntity() const { return referedEntity_.peek(); }
  // The symbol is forgotten with the object file (objectFileSymbols.h).
  void gen_ResetReferedEntity(referedEntity* entity) { referedEntity_.set(entity); }
  // "$<name>$<scope>" in this base.
  virtual std::u16string _gen_GetExternalName() const;
  // A new symbol of the current object file named by that text (gen_GetReferedEntity makes it
  // once per object file).
  virtual referedEntity* _gen_CreateNamedReferedEntity() const;
  // Appends this member's part of external names: "$name$" and the owning scope's text.
  void appendExternalName(std::u16string& name) const;
  virtual bool hasExternalName() const { return !isLocal_; }
  // A new type forgets the notes of the linker (type variables, argument attributes, declaration
  // checks).
  void setType(const eTypeExpression* type);
  const eTypeExpression* _getType() const { return type_.get(*this, "type"); }
  // Whether the current type is known to hold no type variable and no qualified type name (for a
  // compound domain: the types of its functors): the linker notes it while it walks the type, so
  // that the checks of type variables need not walk it again.
  bool typeHoldsNoVariable() const { return typeHoldsNoVariable_; }
  void typeHoldsNoVariable(bool value) { typeHoldsNoVariable_ = value; }
  // Whether the type the attributes are calculated on (the normalised type, else the type) is
  // known to carry no argument attributes at its top: the linker notes it, so that the attribute
  // pass need not read the type and its arrow information. An arrow's argument attributes are
  // fixed when the arrow is made; a new type or normalised type forgets the note.
  bool typeHoldsNoArgumentAttribute() const { return typeHoldsNoArgumentAttribute_; }
  void typeHoldsNoArgumentAttribute(bool value) { typeHoldsNoArgumentAttribute_ = value; }
  // Whether that type is known to give the declaration checks of predicates nothing to look at
  // in it: no arrow, or an arrow without ellipsis whose calling convention (if any) is not a
  // foreign one. The linker notes it; a new type or normalised type forgets the note. (Later a
  // property's predicates may be reset to the default convention, which keeps the note true.)
  bool typeIsPlainForDeclarationChecks() const { return typeIsPlainForDeclarationChecks_; }
  void typeIsPlainForDeclarationChecks(bool value) { typeIsPlainForDeclarationChecks_ = value; }
  // Nothing to calculate: no attributes of its own and, as noted, none on its type's arguments.
  bool hasNoAttributesToCalculate() const { return attributes_.empty() && typeHoldsNoArgumentAttribute_; }
  // A new normalised type forgets the notes on argument attributes and declaration checks.
  void setNormalizedType(const eTypeExpression* type);
  const eTypeExpression* _tryGetNormalizedType() const { return normalizedType_; }
  const eTypeExpression* _getMayBeNormalizedType() const {
    return normalizedType_ ? normalizedType_ : _getType();
  }
  eText originalName() const { return originalName_.view(); }
  void originalType(const eTypeExpression* type);
  const eTypeExpression* originalType() const { return originalType_; }
  void recursionFlag(std::uint32_t value) { recursionFlag_ = value; }
  std::uint32_t recursionFlag() const { return recursionFlag_; }
  // Per-file: unchecked, cleared by finish_compile1Source.
  void localMemberFirstClauseOpt(eClauseInfo* clause) { localMemberFirstClause_ = clause; }
  eClauseInfo* localMemberFirstClauseOpt() const { return localMemberFirstClause_; }
  virtual void setUsed(isUsedState state);
  isUsedState _getUsed() const { return usage_; }
  eList<attribute> attributeList() const { return attributes_; }
  void isDelayed(bool value) { isDelayed_ = value; }
  bool isDelayed() const { return isDelayed_; }
  // Also sets browse_isOverloadedOrInternalName.
  void isInternal(bool value);
  bool isInternal() const { return isInternal_; }
  void browse_isOverloadedOrInternalName(bool value) { browseOverloaded_ = value; }
  bool browse_isOverloadedOrInternalName() const { return browseOverloaded_; }
  virtual void onUse(const eMemberDeclaration* declaration, const eCursorInfo& user,
                     std::span<const attribute::attributeKind> inForce);
  // A call of the member with these arguments, met before code generation: its argument
  // attributes check them.
  void onGenerateCall(eList<eTerm> arguments);
  virtual bool needs_onUse() const { return !errorFlag() && !isRetired(); }
  bool isDeprecated() const;
  bool isRetired() const;
  void calculateAttributes(const eMemberDeclaration* declaration);
  void initialAttributesSemantic(const eMemberDeclaration* declaration);
  // The end of a source file: forgets the symbol and the first clause.
  virtual void finish_compile1Source();
  // The information as one of the classes the passes ask for most often (what dynamic_cast
  // answers, for a virtual call), or null.
  virtual ePredicateInfo* asPredicateInfo() { return nullptr; }
  const ePredicateInfo* asPredicateInfo() const { return const_cast<eMemberInfo*>(this)->asPredicateInfo(); }
  virtual eDomainInfo* asDomainInfo() { return nullptr; }
  const eDomainInfo* asDomainInfo() const { return const_cast<eMemberInfo*>(this)->asDomainInfo(); }
  virtual eFunctorInfo* asFunctorInfo() { return nullptr; }
  const eFunctorInfo* asFunctorInfo() const { return const_cast<eMemberInfo*>(this)->asFunctorInfo(); }

  CVX_INFO_CLASS(eMemberInfo)

private:
  void copyData(const eMemberInfo& other);

  // Ordered so that the small fields share words (the flags, one bit each, and the usage fill
  // the base's last word, the two counts the next one): 120 bytes with the base.
  bool isLocal_ : 1 = false;
  bool isDelayed_ : 1 = false;
  bool isInternal_ : 1 = false;
  bool typeHoldsNoVariable_ : 1 = false;
  bool browseOverloaded_ : 1 = false;
  bool typeHoldsNoArgumentAttribute_ : 1 = false;
  bool typeIsPlainForDeclarationChecks_ : 1 = false;
  isUsedState usage_ = isUsedState::unknownstate;
  std::uint32_t recursionFlag_ = 0;
  std::int32_t arity_ = 0;
  eNameText originalName_;
  const eTypeExpression* originalType_ = nullptr;
  eList<attribute> attributes_;
  eClauseInfo* localMemberFirstClause_ = nullptr; // per file
  objectFileSymbol referedEntity_;
  eScope* ownScope_ = nullptr;
  requiredField<const eTypeExpression*> type_;
  const eTypeExpression* normalizedType_ = nullptr;
};

} // namespace cvx::compiler::eTree
