// The information of a declared predicate or constructor: the type variables of a generic one,
// what kind of predicate it is, links to the property, anyflow clone origin and the predicate it
// copies, the link name, two switches of later passes, and the local copies that class
// implementations make of interface predicates.
#pragma once

#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/eSideFields.h"

#include <optional>

namespace cvx::compiler::eTree {

// Adds to the member base what sets predicates apart, and overrides the base's usage, naming and
// end-of-file steps. Objects are normally obtained from the static factories, which allocate in
// the current region; the setters then fill in what later passes find out. Three links to other
// predicate information or terms differ in strictness: the original must be present when read,
// while the link name and the database original may be missing.
class ePredicateInfo : public eMemberInfo {
public:
  // This override would hide the base's const overload of the same name, so the using declaration
  // brings that one back.
  ePredicateInfo* asPredicateInfo() override { return this; }
  using eMemberInfo::asPredicateInfo;
  ePredicateInfo(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                 const eTypeExpression* type, eList<attribute> attributes);
  // Selects the constructor that takes its position from another information object and has no
  // attributes.
  struct infoTag {};
  ePredicateInfo(const eCursorInfo& base, std::int32_t arity, eText name, eScope* scope,
                 const eTypeExpression* type, infoTag);
  // A copy (new_copy, new_copyWithCursor): internal error for a specially handled predicate.
  ePredicateInfo(const ePredicateInfo& other, copyTag);
  // As the plain copy, but placed at the given position, for a copy that belongs to another place
  // in the source.
  ePredicateInfo(const ePredicateInfo& other, const cursor& position, copyTag);

  static ePredicateInfo* _new(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                              const eTypeExpression* type, eList<attribute> attributes = {});
  static ePredicateInfo* _new_constructor(const cursor& position, std::int32_t arity, eText name,
                                          eScope* scope, const eTypeExpression* type,
                                          eList<attribute> attributes = {});
  static ePredicateInfo* _new_anonymous(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                                        const eTypeExpression* type);
  // The original given here replaces the link to itself that a new object starts with.
  static ePredicateInfo* _new_withOriginalInfo(const cursor& position, std::int32_t arity, eText name,
                                               eScope* scope, const eTypeExpression* type,
                                               ePredicateInfo* original);
  static ePredicateInfo* _new_info(const eCursorInfo& base, std::int32_t arity, eText name, eScope* scope,
                                   const eTypeExpression* type);
  // The result must not be passed to the copying factories.
  static ePredicateInfo* _new_SpecialPredicate(const cursor& position, std::int32_t arity, eText name,
                                               eScope* scope, const eTypeExpression* type,
                                               basicTypes::speciallyHandledPredicates special);
  static ePredicateInfo* _new_copy(const ePredicateInfo& other);
  static ePredicateInfo* _new_copyWithCursor(const ePredicateInfo& other, const cursor& position);

  void typeVariables(eList<eTypeVariable> variables) { typeVariables_ = variables; }
  eList<eTypeVariable> typeVariables() const { return typeVariables_; }
  // Null when no link name was set; the field holds a pointer, so an unset field and a stored term
  // are told apart before dereferencing.
  const eTerm* _tryGetLinkName() const { return linkName_.tryGet() ? *linkName_.tryGet() : nullptr; }
  // noterm changes nothing; a second link name is run-time error 311.
  void setLinkName(const eTerm* term);
  // Makes a non-local copy in the given scope that shares this one's original, link name and
  // property link.
  ePredicateInfo* _mk_LocalCopyForInterfacePredicate(eScope* scope);
  // Call this once the normalised type is known, since the local copy may have been made before
  // that.
  void update_LocalInfoForInterfacePredicate(ePredicateInfo& copy) const;
  void setPredicatesFromOriginalInfo(ePredicateInfo* original);
  ePredicateInfo* _tryGetPredicatesFromOriginalInfo() const;
  // Null both without an owning scope and when that scope is not an interface definition.
  eInterfaceDefinition* _tryGetPredicateOwnerInterface() const;
  bool isAnonymous() const { return isAnonymous_; }
  void isDefaultConstructor(bool v) { isDefaultConstructor_ = v; }
  bool isDefaultConstructor() const { return isDefaultConstructor_; }
  void isConstructor(bool v) { isConstructor_ = v; }
  bool isConstructor() const { return isConstructor_; }
  // A wrap constructor is left out of onUse handling, see needs_onUse.
  void isWrapConstructor(bool v) { isWrapConstructor_ = v; }
  bool isWrapConstructor() const { return isWrapConstructor_; }
  void implementationOfPropertyOpt(ePropertyInfo* property);
  ePropertyInfo* implementationOfPropertyOpt() const { return implementationOfProperty_; }
  void isClonedViaAnyFlow(eAnyflowInfo* anyflow);
  eAnyflowInfo* isClonedViaAnyFlow() const { return clonedViaAnyflow_; }
  void isStackCheckOnCallRequired(bool v) { isStackCheckOnCallRequired_ = v; }
  bool isStackCheckOnCallRequired() const { return isStackCheckOnCallRequired_; }
  void isFunctionToPredicate(bool v) { isFunctionToPredicate_ = v; }
  bool isFunctionToPredicate() const { return isFunctionToPredicate_; }
  // Only exported predicates have it: the name lies in the side-field table.
  void fromComponentNameOpt(std::optional<eText> name);
  // The table is read only when the flag is set, and its entry is dereferenced without a null
  // check. The flag and the entry must therefore change together, which fromComponentNameOpt's
  // setter does.
  std::optional<eText> fromComponentNameOpt() const {
    if (!hasFromComponentName_) return std::nullopt;
    return *static_cast<const eText*>(sideFieldValue(*this, sideField::predicateFromComponentName));
  }
  // When true, the symbol gets a name even if the predicate is local.
  void isResolvedExternally(bool v) { isResolvedExternally_ = v; }
  bool isResolvedExternallyValue() const { return isResolvedExternally_; }
  std::optional<basicTypes::speciallyHandledPredicates> speciallyHandledPredicateOpt() const {
    return special_;
  }
  void weakModeWarnings(bool v) { weakModeWarnings_ = v; }
  bool weakModeWarnings() const { return weakModeWarnings_; }
  // Never null for an object whose constructor has finished, unless a null original was passed in:
  // new objects link to themselves, copies to the source's original.
  ePredicateInfo* originalPredicateInfo() const {
    return originalPredicateInfo_.get(*this, "originalpredicateinfo");
  }

  // Also marks what the link name's term refers to.
  void setUsed(isUsedState state) override;
  // The remaining conditions, no error flag and not retired, come from the base.
  bool needs_onUse() const override { return !isWrapConstructor_ && eMemberInfo::needs_onUse(); }
  void finish_compile1Source() override;
  bool hasExternalName() const override;
  // The object-file name by the external-name rules (link name, decorations, C++-style name,
  // fallback).
  std::u16string _gen_GetExternalName() const override;

  CVX_INFO_CLASS(ePredicateInfo)

private:
  void set_ePredicateInfo(const ePredicateInfo& other);

  // The words first, then the small fields together (192 bytes with the base).
  eList<eTypeVariable> typeVariables_;
  // Set on the accessor predicate made for a property; null for ordinary predicates.
  ePropertyInfo* implementationOfProperty_ = nullptr;
  eAnyflowInfo* clonedViaAnyflow_ = nullptr;
  // Equal to this for an original; callers compare the two to find out whether they hold a copy.
  requiredField<ePredicateInfo*> originalPredicateInfo_;
  atMostOneField<ePredicateInfo*> predicatesFromOriginal_;
  atMostOneField<const eTerm*> linkName_;
  bool isDefaultConstructor_ = false;
  bool isConstructor_ = false;
  bool isWrapConstructor_ = false;
  bool isAnonymous_ = false;
  // On by default; a predicate must be exempted explicitly, and copies inherit the exemption.
  bool isStackCheckOnCallRequired_ = true;
  bool isFunctionToPredicate_ = false;
  bool isResolvedExternally_ = false;
  bool weakModeWarnings_ = true;
  // Says whether the side-field table has an entry for this object, which spares the lookup for
  // the many predicates without one.
  bool hasFromComponentName_ = false;
  // Empty for ordinary predicates; a value prevents copying.
  std::optional<basicTypes::speciallyHandledPredicates> special_;
};

} // namespace cvx::compiler::eTree
