// The member information base: construction and copies, symbols per object file, usage, and
// the attribute protocol.
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"

#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxcgen/backend/generation.h"

#include <vector>

namespace cvx::compiler::eTree {

// Keeps what is known about a declared member and turns it into a symbol of the current object
// file. The constructors and copies fill the fields, and the type setters clear notes that held
// for an earlier type. A symbol request enters at gen_GetReferedEntity and runs through the
// virtual hasExternalName, _gen_CreateNamedReferedEntity and _gen_GetExternalName, so a derived
// class can change the naming at each of these points. Attribute passes walk the member's own
// attributes, and some go on to those of its arrow type.
eMemberInfo::eMemberInfo(const cursor& position, std::int32_t arity, eText name, eScope* ownScope,
                         const eTypeExpression* type, eList<attribute> attributes)
    : eValidityInfo(position), isLocal_(ownScope && ownScope->_membersAreLocal()), arity_(arity),
      originalName_(name), originalType_(type), attributes_(attributes), ownScope_(ownScope) {
  type_.set(*this, type, "type");
}

eMemberInfo::eMemberInfo(const eCursorInfo& base, std::int32_t arity, eText name, eScope* ownScope,
                         const eTypeExpression* type)
    : eMemberInfo(base._getCursor(), arity, name, ownScope, type) {}

eMemberInfo::eMemberInfo(const eMemberInfo& other, copyTag) : eValidityInfo(other, copiedCursor{}) {
  copyData(other);
}

eMemberInfo::eMemberInfo(const eMemberInfo& other, const cursor& position, copyTag)
    : eValidityInfo(position) {
  copyData(other);
}

// The types go through the setters, so the store checks run against the new object. The linker's
// notes on the types are not taken over: they stay false, which means "not known", and the copy's
// types are examined afresh. Locality comes from the other member and is not derived from the
// scope again.
void eMemberInfo::copyData(const eMemberInfo& other) {
  arity_ = other.getArity();
  originalName_ = other.originalName();
  ownScope_ = other.getOwnScope();
  isLocal_ = other.isLocal();
  setType(other._getType());
  if (const eTypeExpression* normalized = other._tryGetNormalizedType()) setNormalizedType(normalized);
  originalType(other.originalType());
  attributes_ = other.attributeList();
  isInternal_ = other.isInternal();
  browseOverloaded_ = other.browse_isOverloadedOrInternalName();
}

referedEntity* eMemberInfo::gen_GetReferedEntity() {
  return referedEntity_.get([this] {
    // A member without an external name still gets a symbol, an unnamed one, and no name is
    // computed for it.
    if (!hasExternalName()) return cgen::GEN_CreateUmNamedReferedEntity();
    return _gen_CreateNamedReferedEntity();
  });
}

referedEntity* eMemberInfo::_gen_CreateNamedReferedEntity() const {
  return cgen::GEN_CreateNamedReferedEntity(_gen_GetExternalName());
}

std::u16string eMemberInfo::_gen_GetExternalName() const {
  std::u16string name;
  appendExternalName(name);
  return name;
}

// For the name foo this adds $foo$ and then the scope's text; without a scope it ends at the
// second dollar sign. Text already in the string is kept.
void eMemberInfo::appendExternalName(std::u16string& name) const {
  name += u'$';
  name += originalName_;
  name += u'$';
  if (ownScope_) ownScope_->appendMessage(name);
}

void eMemberInfo::setType(const eTypeExpression* type) {
  type_.set(*this, type, "type");
  typeHoldsNoVariable_ = false;
  typeHoldsNoArgumentAttribute_ = false;
  typeIsPlainForDeclarationChecks_ = false;
}

// typeHoldsNoVariable_ stays as it is, because it speaks of the type in type_, while the two notes
// cleared here speak of the normalised type when there is one.
void eMemberInfo::setNormalizedType(const eTypeExpression* type) {
  checkFieldStore(*this, type, "normalizedtype_det");
  normalizedType_ = type;
  typeHoldsNoArgumentAttribute_ = false;
  typeIsPlainForDeclarationChecks_ = false;
}

void eMemberInfo::originalType(const eTypeExpression* type) {
  checkFieldStore(*this, type, "originaltype");
  originalType_ = type;
}

// States other than usedstate are simply stored, even over usedstate; a later usedstate then marks
// the type once more.
void eMemberInfo::setUsed(isUsedState state) {
  if (state != isUsedState::usedstate) {
    usage_ = state;
    return;
  }
  if (usage_ == isUsedState::usedstate) return;
  // Stored before the type is walked, so that a walk leading back to this member stops at the
  // check above.
  usage_ = isUsedState::usedstate;
  eTools::markAsUsed_eTypeExpression(_getType());
}

// Overwrites the browse flag too. To give the two different values, set the browse flag after this
// call; copyData writes both fields directly for that reason.
void eMemberInfo::isInternal(bool value) {
  isInternal_ = value;
  browseOverloaded_ = value;
}

void eMemberInfo::onUse(const eMemberDeclaration* declaration, const eCursorInfo& user,
                        std::span<const attribute::attributeKind> inForce) {
  for (const attribute* a : attributes_)
    const_cast<attribute*>(a)->onUse(declaration, user, inForce.data(), inForce.size());
}

namespace {
// Null for a null type as well as for one that is not an arrow, so callers need a single test.
eArrowTypeInfo* arrowInfoOf(const eTypeExpression* type) {
  return type && is<eTypeExpression::arrowtype>(type) ? as<eTypeExpression::arrowtype>(type).info : nullptr;
}
} // namespace

void eMemberInfo::onGenerateCall(eList<eTerm> arguments) {
  const eTypeExpression* type = _getMayBeNormalizedType();
  if (eArrowTypeInfo* arrow = arrowInfoOf(type)) arrow->onGenerateUse_Arguments(type, arguments);
}

bool eMemberInfo::isDeprecated() const {
  for (const attribute* a : attributes_)
    if (a->isDeprecated()) return true;
  return false;
}

bool eMemberInfo::isRetired() const {
  for (const attribute* a : attributes_)
    if (a->isRetired()) return true;
  return false;
}

// The member's own attributes come first, then those held by the arrow of the normalised type, or
// of the declared type when none is normalised.
void eMemberInfo::calculateAttributes(const eMemberDeclaration* declaration) {
  for (const attribute* a : attributes_) const_cast<attribute*>(a)->onCalculate(declaration);
  if (eArrowTypeInfo* arrow = arrowInfoOf(_getMayBeNormalizedType())) arrow->calculateAttributes(declaration);
}

void eMemberInfo::initialAttributesSemantic(const eMemberDeclaration* declaration) {
  for (const attribute* a : attributes_) const_cast<attribute*>(a)->initialSemantic(declaration);
  if (eArrowTypeInfo* arrow = arrowInfoOf(_getMayBeNormalizedType()))
    arrow->initialAttributesSemantic(declaration);
}

void eMemberInfo::finish_compile1Source() {
  referedEntity_.forget();
  localMemberFirstClause_ = nullptr;
}

} // namespace cvx::compiler::eTree
