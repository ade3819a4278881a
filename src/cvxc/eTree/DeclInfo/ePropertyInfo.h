// The information of one accessor of a property: the set accessor (input flow) or the get
// accessor (output flow), described as the predicate it is, with the arrow type such a predicate
// has. On request it makes the plain predicate information and the `predicate` declaration that
// implement the accessor (unless a fact variable of the class implementation implements the
// property), and decides the accessors' calling convention and the boxing of wide number types.
#pragma once

#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"

#include <utility>

namespace cvx::compiler::eTree {

class ePropertyInfo : public ePredicateInfo {
public:
  ePropertyInfo(const cursor& position, eText name, eScope* scope, const eTypeExpression* type,
                const eFlow* flow, eList<attribute> attributes);
  ePropertyInfo(const ePropertyInfo& other, copyTag);
  ePropertyInfo(const ePropertyInfo& other, const cursor& position, copyTag);

  static ePropertyInfo* _new(const cursor& position, eText name, eScope* scope, const eTypeExpression* type,
                             const eFlow* flow, eList<attribute> attributes = {});
  static ePropertyInfo* _new_copy(const ePropertyInfo& other);
  static ePropertyInfo* _new_copyWithCursor(const ePropertyInfo& other, const cursor& position);

  const eTypeExpression* _getPredicateArrowType() const { return predicateArrowType_; }
  // 0 for a get accessor, 1 for a set accessor.
  std::int32_t _getPredicateArity() const { return isReadOnly_ ? 0 : 1; }
  // Also retypes the implementation predicate information when there is one.
  void resetPredicateArrowType(const eTypeExpression* type);
  // Made on first request and kept: a plain copy typed with the accessor's arrow type, linked back
  // to this property, with the accessor's arity and the native arrow type as original type.
  ePredicateInfo* _getImplementationPredicateInfo();
  ePredicateInfo* _tryGetImplementationPredicateInfo() const { return implementation_; }
  // Makes, stores and adds to the property's scope the accessor's predicate declaration when one
  // is needed (see isDeclarationNeeded).
  void createPredicateDeclaration_IfNeed(const eMemberName* name, eMemberKind kind);
  // A declaration when one is needed, neither stored nor added; null otherwise.
  const eMemberDeclaration* _tryCreatePropertyPredicateDeclaration(const eMemberName* name, eMemberKind kind);
  const eMemberDeclaration* _tryGetPredicateDeclaration() const { return predicateDeclaration_; }
  // A set accessor serves an assignment to the property, a get accessor every other use.
  bool isPropertyForSelector(const eNamedTermInfo& use) const;
  void setNativeArrowType(const eTypeExpression* type) { nativeArrowType_ = type; }
  const eTypeExpression* _tryGetNativeArrowType() const { return nativeArrowType_; }
  bool isReadOnly() const { return isReadOnly_; }
  void roPropertyOpt(ePropertyInfo* getAccessor) { roProperty_ = getAccessor; }
  ePropertyInfo* roPropertyOpt() const { return roProperty_; }
  void inversedFlowPropertyExists(bool value) { inversedFlowPropertyExists_ = value; }
  bool inversedFlowPropertyExists() const { return inversedFlowPropertyExists_; }
  // The property's type and whether it needs boxing (a number wider than 4 bytes, a 4-byte real,
  // or a box of either); boxing switches the accessors' arrow types to the language's convention.
  std::pair<const eTypeExpression*, bool> box_GetMaybeUpdatedType();

  static bool requiresBoxing(const eTypeExpression* type);

  CVX_INFO_CLASS(ePropertyInfo)

private:
  void initiate(const eTypeExpression* type, const eFlow* flow);
  void copyData(const ePropertyInfo& other);
  bool isDeclarationNeeded(eScope* scope, const eMemberName* name) const;
  const eMemberDeclaration* makeDeclaration(eScope* scope, const eMemberName* name, eMemberKind kind);
  void setCallingConvention(eCallingConvention convention);

  const eTypeExpression* predicateArrowType_ = nullptr;
  const eMemberDeclaration* predicateDeclaration_ = nullptr;
  ePredicateInfo* implementation_ = nullptr;
  const eTypeExpression* nativeArrowType_ = nullptr;
  bool isReadOnly_ = false;
  ePropertyInfo* roProperty_ = nullptr;
  bool inversedFlowPropertyExists_ = false;
};

} // namespace cvx::compiler::eTree
