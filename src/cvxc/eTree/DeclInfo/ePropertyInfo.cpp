// Property accessors: their arrow types and calling convention, the implementation predicate
// information and declaration made on demand, the boxing rule, and copies.
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"

#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

namespace cvx::compiler::eTree {

// Gives a property the arrow type of its accessor and, when first asked for, a predicate
// information that implements it. Construction derives the accessor from the value type and the
// flow; _getImplementationPredicateInfo then builds the implementation from that type and caches
// it, and the declaration methods wrap this one object in a member declaration. The accessor type
// and the implementation's type have to agree, so resetPredicateArrowType and setCallingConvention
// update both.
ePropertyInfo::ePropertyInfo(const cursor& position, eText name, eScope* scope, const eTypeExpression* type,
                             const eFlow* flow, eList<attribute> attributes)
    : ePredicateInfo(position, 0, name, scope, type, attributes) {
  initiate(type, flow);
}

ePropertyInfo::ePropertyInfo(const ePropertyInfo& other, copyTag) : ePredicateInfo(other, copyTag{}) {
  copyData(other);
}

ePropertyInfo::ePropertyInfo(const ePropertyInfo& other, const cursor& position, copyTag)
    : ePredicateInfo(other, position, copyTag{}) {
  copyData(other);
}

ePropertyInfo* ePropertyInfo::_new(const cursor& position, eText name, eScope* scope,
                                   const eTypeExpression* type, const eFlow* flow,
                                   eList<attribute> attributes) {
  return currentRegion().make<ePropertyInfo>(position, name, scope, type, flow, attributes);
}

ePropertyInfo* ePropertyInfo::_new_copy(const ePropertyInfo& other) {
  return currentRegion().make<ePropertyInfo>(other, copyTag{});
}

ePropertyInfo* ePropertyInfo::_new_copyWithCursor(const ePropertyInfo& other, const cursor& position) {
  return currentRegion().make<ePropertyInfo>(other, position, copyTag{});
}

// Needs the own scope and so runs after the base constructor. Input flow gives a procedure with
// one argument and no result, any other flow one without arguments that returns the value. For a
// property of type T: input yields (T) with arity 1, otherwise () -> T with arity 0 and
// isReadOnly_ true.
void ePropertyInfo::initiate(const eTypeExpression* type, const eFlow* flow) {
  const cursor at = eTools::_getCursor_eTypeExpression(type);
  eScope* scope = getOwnScope();
  // A value whose type is a type variable, or a property in a monitor scope, takes cc_ravave; the
  // rest take cc_stdcall. Without a scope only the type decides.
  const bool ravave = is<eTypeExpression::typevariable>(type) || (scope && scope->isMonitor());
  eArrowTypeInfo* arrow =
      eArrowTypeInfo::_new(at, basicTypes::predicateMode::pm_procedure,
                           ravave ? eCallingConvention::cc_ravave : eCallingConvention::cc_stdcall);
  if (is<eFlow::input>(flow)) {
    arrow->originalArity(1);
    isReadOnly_ = false;
    predicateArrowType_ = mkTypeExpression::arrowtype(
        arrow, eTypeExpressionList::_fixed(mkList<eTypeExpression>({type})), mkEllipsisType::noellipsis(),
        mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern(mkList<eFlow>({flow})));
  } else {
    isReadOnly_ = true;
    arrow->originalArity(0);
    predicateArrowType_ =
        mkTypeExpression::arrowtype(arrow, eTypeExpressionList::_fixed({}), mkEllipsisType::noellipsis(),
                                    type, mkFlowPattern::flowpattern({}));
  }
}

// The accessor type is copied from the other and not rebuilt by initiate, so a type put in by
// resetPredicateArrowType carries over.
void ePropertyInfo::copyData(const ePropertyInfo& other) {
  isReadOnly_ = other.isReadOnly_;
  predicateArrowType_ = eTools::_copyTypeExpression(other.predicateArrowType_);
  if (other.implementation_) {
    // The copied implementation gets a type of its own too (the copied accessor type when the
    // two shared one), so that changing the copy's convention leaves the original alone.
    implementation_ = ePredicateInfo::_new_copy(*other.implementation_);
    const eTypeExpression* type = other.implementation_->_getType();
    implementation_->setType(type == other.predicateArrowType_ ? predicateArrowType_
                                                               : eTools::_copyTypeExpression(type));
  }
  if (other.predicateDeclaration_) predicateDeclaration_ = eTools::_copyMember(other.predicateDeclaration_);
  if (other.nativeArrowType_) nativeArrowType_ = eTools::_copyTypeExpression(other.nativeArrowType_);
  // The read-only companion is copied in depth through this same constructor, so its own
  // implementation and types are copied with it.
  if (other.roProperty_) roProperty_ = _new_copy(*other.roProperty_);
  inversedFlowPropertyExists_ = other.inversedFlowPropertyExists_;
}

// Afterwards the property and its implementation share one type object again. The implementation's
// original type is not rebuilt.
void ePropertyInfo::resetPredicateArrowType(const eTypeExpression* type) {
  predicateArrowType_ = type;
  if (implementation_) implementation_->setType(type);
}

ePredicateInfo* ePropertyInfo::_getImplementationPredicateInfo() {
  // One object per property: later calls return the same pointer, so changes made through it are
  // seen by everyone who asked before.
  if (implementation_) return implementation_;
  // Made lazily, perhaps by a later pass while the run region is current: it goes where the
  // property lives, as do the types it is given.
  regionGuard guard(holderRegion());
  // Copies only the predicate part of the property, giving a plain predicate information. The
  // lines below replace what describes a value with what describes an accessor.
  ePredicateInfo* p = ePredicateInfo::_new_copy(*this);
  p->setType(predicateArrowType_);
  p->typeVariables(typeVariables());
  p->implementationOfPropertyOpt(this);
  // The copy came with the property's own arity, which its constructor sets to 0.
  p->setArity(_getPredicateArity());
  // The native arrow type: the accessor's arrow with the property's original type in place of the
  // value (the declared type when no original type was recorded).
  const eTypeExpression* value = originalType() ? originalType() : _getType();
  // Expects the accessor type to be an arrow, as initiate makes it. Its info is reused below, so a
  // later change of the calling convention in place shows in the native arrow type too.
  const auto& arrow = as<eTypeExpression::arrowtype>(predicateArrowType_);
  p->originalType(isReadOnly_ ? mkTypeExpression::arrowtype(arrow.info, eTypeExpressionList::_fixed({}),
                                                            arrow.ellipsis, value, arrow.flowPattern)
                              : mkTypeExpression::arrowtype(
                                    arrow.info, eTypeExpressionList::_fixed(mkList<eTypeExpression>({value})),
                                    arrow.ellipsis, mkTypeExpression::notypeexpression(), arrow.flowPattern));
  implementation_ = p;
  return p;
}

// No declaration is needed after an error, when one exists in this very scope, or when a class
// implementation has a fact variable of that name which implements the property. A declaration in
// another scope does not count, and a null scope skips the fact test.
bool ePropertyInfo::isDeclarationNeeded(eScope* scope, const eMemberName* name) const {
  if (errorFlag()) return false;
  if (predicateDeclaration_ && eTools::_getMemberInfo(predicateDeclaration_)->getOwnScope() == scope)
    return false;
  if (eClassImplementation* implementation = scope ? scope->_isClassImplementation() : nullptr) {
    if (eFactInfo* fact = implementation->_tryGetFactVariableByName(name->name.symbol);
        fact && fact->isPropertyImplementation(this))
      return false;
  }
  return true;
}

// Moves the shared implementation information to the given scope, so its owner is the scope of the
// latest call.
const eMemberDeclaration* ePropertyInfo::makeDeclaration(eScope* scope, const eMemberName* name,
                                                         eMemberKind kind) {
  ePredicateInfo* info = _getImplementationPredicateInfo();
  info->setOwnScope(scope);
  return mkMemberDeclaration::predicate(info, name, kind, mkTerm::noterm());
}

// The property must have an owning scope here, since the member is added to it.
void ePropertyInfo::createPredicateDeclaration_IfNeed(const eMemberName* name, eMemberKind kind) {
  eScope* scope = getOwnScope();
  if (!isDeclarationNeeded(scope, name)) return;
  // Set before the declaration is made, because the scope is what will hold it.
  const holderRegionGuard withScope(scope);
  predicateDeclaration_ = makeDeclaration(scope, name, kind);
  // Where the scope has a support object the member is added through it; otherwise the scope adds
  // it with its own check.
  if (eScopeSupport* support = scope->_scopeSupport())
    support->addMember(predicateDeclaration_);
  else
    scope->addMember_withCheck(predicateDeclaration_);
}

// Unlike the method above, this neither remembers the declaration nor adds it to the scope; that
// is left to the caller. A second call can thus return another declaration, built on the same
// implementation information.
const eMemberDeclaration* ePropertyInfo::_tryCreatePropertyPredicateDeclaration(const eMemberName* name,
                                                                                eMemberKind kind) {
  eScope* scope = getOwnScope();
  if (!isDeclarationNeeded(scope, name)) return nullptr;
  return makeDeclaration(scope, name, kind);
}

// An assignment, or use as a fact variable, needs the property that takes a value; any other use
// needs the read-only one.
bool ePropertyInfo::isPropertyForSelector(const eNamedTermInfo& use) const {
  return use.isFactVariableOrPropertyAssign() ? !isReadOnly_ : isReadOnly_;
}

// Looks through nested box types first, so a boxed value is judged by what it contains.
bool ePropertyInfo::requiresBoxing(const eTypeExpression* type) {
  while (is<eTypeExpression::boxtype>(type)) type = as<eTypeExpression::boxtype>(type).type;
  return eTypeTools::isNumericType_withSizeGreaterThanDWORD(type) || eTypeTools::isFloat4Type(type);
}

// The type comes back as declared; the flag tells whether boxing is needed. In that case the
// accessor's convention is switched to cc_ravave, so the call is more than a query.
std::pair<const eTypeExpression*, bool> ePropertyInfo::box_GetMaybeUpdatedType() {
  const eTypeExpression* type = _getType();
  if (!requiresBoxing(type)) return {type, false};
  setCallingConvention(eCallingConvention::cc_ravave);
  return {type, true};
}

// Changes the arrow information in place, which reaches every type that shares it. When property
// and implementation share one, the second reset just repeats the value; when the implementation
// has a type of its own, as it may after a copy, the second reset keeps the two in step.
void ePropertyInfo::setCallingConvention(eCallingConvention convention) {
  if (is<eTypeExpression::arrowtype>(predicateArrowType_))
    as<eTypeExpression::arrowtype>(predicateArrowType_).info->resetCallingConvention(convention);
  if (implementation_ && is<eTypeExpression::arrowtype>(implementation_->_getType()))
    as<eTypeExpression::arrowtype>(implementation_->_getType()).info->resetCallingConvention(convention);
}

} // namespace cvx::compiler::eTree
