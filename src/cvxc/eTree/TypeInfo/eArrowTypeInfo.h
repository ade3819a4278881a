// The information of an arrow (predicate) type: its determinism mode and calling convention, the
// attributes written on its arguments, its declared arity and the predicate domain that stands
// for it. Type analysis unifies instance arrow types with declared ones; what a unification
// stores can be undone through the undo source.
#pragma once

#include "cvxc/eTree/attribute/attribute.h"
#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eListField.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eUndoSource.h"
#include "cvxc/eTree/eYield.h"

#include <optional>

namespace cvx::compiler::eTree {

class eArrowTypeInfo : public eBaseInfo {
public:
  using predicateMode = basicTypes::predicateMode;

  eArrowTypeInfo(const cursor& position, predicateMode mode, eCallingConvention convention);
  struct instanceTag {};
  eArrowTypeInfo(const cursor& position, instanceTag);
  eArrowTypeInfo(const cursor& position, eCallingConvention convention, instanceTag);
  explicit eArrowTypeInfo(const eArrowTypeInfo& other);
  static eArrowTypeInfo* _new(const cursor& position, predicateMode mode, eCallingConvention convention);
  static eArrowTypeInfo* _new_instance(const cursor& position);
  static eArrowTypeInfo* _new_instance(const cursor& position, eCallingConvention convention);
  static eArrowTypeInfo* _new_info(const eArrowTypeInfo& other);

  bool isInstance() const { return isInstance_; }
  // The own mode, else the linked one's; nullopt when neither has one.
  std::optional<predicateMode> _tryGetMode() const;
  // Internal error "eArrowTypeInfo::getMode: Mode is not set" without one.
  predicateMode _getMode() const;
  void setMode(predicateMode mode);
  void setMode_undo(eUndoSource& source, predicateMode mode);
  std::optional<eCallingConvention> _tryGetCallingConvention() const;
  eCallingConvention _getCallingConvention() const;
  void setCallingConvention_undo(eUndoSource& source, eCallingConvention convention);
  void resetCallingConvention(eCallingConvention convention);
  // Makes the modes and calling conventions of the two sides agree (this side's mode at most the
  // other's); false, with nothing stored, when they cannot.
  bool tryUnify(eUndoSource& source, eArrowTypeInfo& other);

  void argumentAttributeList(eList<argumentAttribute> attributes) { attributes_.set(*this, attributes); }
  eList<argumentAttribute> argumentAttributeList() const { return attributes_.get(); }
  void originalArity(std::uint32_t arity) { originalArity_ = arity; }
  std::uint32_t originalArity() const { return originalArity_; }
  void originalPredicateDomainOpt(const eMemberDeclaration* domain);
  const eMemberDeclaration* originalPredicateDomainOpt() const {
    return hasOriginalPredicateDomain_ ? storedOriginalPredicateDomain() : nullptr;
  }
  void onGenerateUse_Arguments(const eTypeExpression* type, eList<eTerm> arguments);
  void calculateAttributes(const eMemberDeclaration* declaration);
  void initialAttributesSemantic(const eMemberDeclaration* declaration);
  void _getArgumentValidAttribute_nd(basicTypes::argumentNumber argument,
                                     eYield<argumentAttribute*> yield) const;

  // The order of modes: m1 at most m2.
  static bool modeLessThan(predicateMode m1, predicateMode m2);
  static bool tryUnify_eCallingConvention(eCallingConvention c1, eCallingConvention c2);

  CVX_INFO_CLASS(eArrowTypeInfo)

private:
  static void removeModeListener(void* object, eUndoSource& source);
  static void removeCallingConventionListener(void* object, eUndoSource& source);
  static void resetEqInfoListener(void* object, eUndoSource& source);
  void setEqInfo(eUndoSource& source, eArrowTypeInfo& other);
  const eMemberDeclaration* storedOriginalPredicateDomain() const;

  // The small fields first: the two byte pairs fill the base's last word, the others the next.
  // The original predicate domain, which only the arrows of predicate domains have, is a side
  // field (one arrow is made for every call that type analysis meets).
  atMostOneField<predicateMode> mode_;
  atMostOneField<eCallingConvention> callingConvention_;
  std::uint32_t originalArity_ = 0;
  bool isInstance_ = false;
  bool hasOriginalPredicateDomain_ = false;
  atMostOneField<eArrowTypeInfo*> eqInfo_;
  eListField<argumentAttribute> attributes_;
};

} // namespace cvx::compiler::eTree
