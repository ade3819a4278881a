// Predicate information.
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/externalName/predicateInfoNameSource.h"

namespace cvx::compiler::eTree {

// Builds predicate information in its several kinds and decides whether a predicate's symbol gets
// a name. The factories allocate in the current region and then set what distinguishes the kind.
// Each object links to an original predicate information: itself when newly made, the source's
// original when copied, or one given by the caller. The end-of-file cleanup follows that link, so
// a chain of originals has to end in an object that links to itself.
ePredicateInfo::ePredicateInfo(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                               const eTypeExpression* type, eList<attribute> attributes)
    : eMemberInfo(position, arity, name, scope, type, attributes) {
  // Starts as true only for an arrow type. The constructor with infoTag does not look at the type
  // and keeps the field's default, true.
  weakModeWarnings_ = is<eTypeExpression::arrowtype>(type);
  originalPredicateInfo_.set(*this, this, "originalpredicateinfo");
}

ePredicateInfo::ePredicateInfo(const eCursorInfo& base, std::int32_t arity, eText name, eScope* scope,
                               const eTypeExpression* type, infoTag)
    : eMemberInfo(base, arity, name, scope, type) {
  // Linking to itself marks the object as an original; finish_compile1Source relies on this to
  // stop.
  originalPredicateInfo_.set(*this, this, "originalpredicateinfo");
}

ePredicateInfo::ePredicateInfo(const ePredicateInfo& other, copyTag) : eMemberInfo(other, copyTag{}) {
  set_ePredicateInfo(other);
}

ePredicateInfo::ePredicateInfo(const ePredicateInfo& other, const cursor& position, copyTag)
    : eMemberInfo(other, position, copyTag{}) {
  set_ePredicateInfo(other);
}

void ePredicateInfo::fromComponentNameOpt(std::optional<eText> name) {
  // With no name given and none stored, the side-field table is not touched, which is the usual
  // path for copies of predicates without such a name.
  if (!name && !hasFromComponentName_) return;
  // A null value stands for "no name" in the table. The eText object is made in the holder's
  // region because the table keeps only a pointer to it. The flag is updated afterwards, as
  // readers trust it before they look in the table.
  setSideFieldValue(*this, sideField::predicateFromComponentName,
                    name ? holderRegion().make<eText>(*name) : nullptr);
  hasFromComponentName_ = name.has_value();
}

// Copies the predicate's own part after the base has copied its part. The link name is not taken
// over, so a copy starts without one and can still be given its own.
void ePredicateInfo::set_ePredicateInfo(const ePredicateInfo& other) {
  isDefaultConstructor_ = other.isDefaultConstructor();
  isConstructor_ = other.isConstructor();
  if (other.speciallyHandledPredicateOpt())
    messageMgr::internalErrorf(other._getCursor(), u"%s: Dont copy special predicates",
                               u"set_ePredicateInfo");
  fromComponentNameOpt(other.fromComponentNameOpt());
  isClonedViaAnyFlow(other.isClonedViaAnyFlow());
  implementationOfPropertyOpt(other.implementationOfPropertyOpt());
  typeVariables_ = other.typeVariables();
  isStackCheckOnCallRequired_ = other.isStackCheckOnCallRequired();
  weakModeWarnings_ = other.weakModeWarnings();
  // Takes the other's original, not the other itself. If B is a copy of A and C a copy of B, both
  // B and C link to A.
  originalPredicateInfo_.set(*this, other.originalPredicateInfo(), "originalpredicateinfo");
  isAnonymous_ = other.isAnonymous();
}

ePredicateInfo* ePredicateInfo::_new(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                                     const eTypeExpression* type, eList<attribute> attributes) {
  return currentRegion().make<ePredicateInfo>(position, arity, name, scope, type, attributes);
}

ePredicateInfo* ePredicateInfo::_new_constructor(const cursor& position, std::int32_t arity, eText name,
                                                 eScope* scope, const eTypeExpression* type,
                                                 eList<attribute> attributes) {
  ePredicateInfo* info = _new(position, arity, name, scope, type, attributes);
  info->isConstructor_ = true;
  return info;
}

// Sets only the browse flag, not isInternal, so the predicate is hidden as an overloaded or
// internal name without counting as internal.
ePredicateInfo* ePredicateInfo::_new_anonymous(const cursor& position, std::int32_t arity, eText name,
                                               eScope* scope, const eTypeExpression* type) {
  ePredicateInfo* info = _new(position, arity, name, scope, type);
  info->isAnonymous_ = true;
  info->browse_isOverloadedOrInternalName(true);
  return info;
}

// The constructor has already linked the object to itself; the given original replaces that link.
ePredicateInfo* ePredicateInfo::_new_withOriginalInfo(const cursor& position, std::int32_t arity, eText name,
                                                      eScope* scope, const eTypeExpression* type,
                                                      ePredicateInfo* original) {
  ePredicateInfo* info = _new(position, arity, name, scope, type);
  info->originalPredicateInfo_.set(*info, original, "originalpredicateinfo");
  return info;
}

ePredicateInfo* ePredicateInfo::_new_info(const eCursorInfo& base, std::int32_t arity, eText name,
                                          eScope* scope, const eTypeExpression* type) {
  return currentRegion().make<ePredicateInfo>(base, arity, name, scope, type, infoTag{});
}

// Information made here cannot be copied later: set_ePredicateInfo reports an internal error when
// special_ has a value.
ePredicateInfo* ePredicateInfo::_new_SpecialPredicate(const cursor& position, std::int32_t arity, eText name,
                                                      eScope* scope, const eTypeExpression* type,
                                                      basicTypes::speciallyHandledPredicates special) {
  ePredicateInfo* info = _new(position, arity, name, scope, type);
  info->special_ = special;
  return info;
}

ePredicateInfo* ePredicateInfo::_new_copy(const ePredicateInfo& other) {
  return currentRegion().make<ePredicateInfo>(other, copyTag{});
}

ePredicateInfo* ePredicateInfo::_new_copyWithCursor(const ePredicateInfo& other, const cursor& position) {
  return currentRegion().make<ePredicateInfo>(other, position, copyTag{});
}

void ePredicateInfo::setLinkName(const eTerm* term) {
  if (is<eTerm::noterm>(term)) return;
  linkName_.set(*this, term, "linkname_det");
}

// Passes on its own original, so a copy made from a copy still leads to the first information. A
// link name can be set here without meeting an earlier one, because the object is new.
ePredicateInfo* ePredicateInfo::_mk_LocalCopyForInterfacePredicate(eScope* scope) {
  ePredicateInfo* copy = _new_withOriginalInfo(_getCursor(), getArity(), originalName(), scope, _getType(),
                                               originalPredicateInfo());
  // The constructor derived locality from the scope given; the copy must count as non-local
  // whatever that scope says, which also makes hasExternalName true for it.
  copy->isLocal(false);
  if (const eTerm* link = _tryGetLinkName()) copy->setLinkName(link);
  if (implementationOfProperty_) copy->implementationOfPropertyOpt(implementationOfProperty_);
  return copy;
}

// Brings over what became known after the copy was made. A normalised type the copy already has is
// kept, while the property link is overwritten whenever this side has one.
void ePredicateInfo::update_LocalInfoForInterfacePredicate(ePredicateInfo& copy) const {
  if (!copy._tryGetNormalizedType() && _tryGetNormalizedType())
    copy.setNormalizedType(_tryGetNormalizedType());
  if (implementationOfProperty_) copy.implementationOfPropertyOpt(implementationOfProperty_);
}

void ePredicateInfo::setPredicatesFromOriginalInfo(ePredicateInfo* original) {
  predicatesFromOriginal_.set(*this, original, "predicatesfromoriginalinfo_db");
}

ePredicateInfo* ePredicateInfo::_tryGetPredicatesFromOriginalInfo() const {
  // tryGet gives the address of the stored pointer, or null when nothing was stored, hence the
  // second dereference.
  const auto* original = predicatesFromOriginal_.tryGet();
  return original ? *original : nullptr;
}

eInterfaceDefinition* ePredicateInfo::_tryGetPredicateOwnerInterface() const {
  return getOwnScope() ? getOwnScope()->_isInterfaceDefinition() : nullptr;
}

void ePredicateInfo::implementationOfPropertyOpt(ePropertyInfo* property) {
  checkFieldStore(*this, property, "implementationofpropertyopt");
  implementationOfProperty_ = property;
}

void ePredicateInfo::isClonedViaAnyFlow(eAnyflowInfo* anyflow) {
  checkFieldStore(*this, anyflow, "isclonedviaanyflow");
  clonedViaAnyflow_ = anyflow;
}

void ePredicateInfo::setUsed(isUsedState state) {
  eMemberInfo::setUsed(state);
  // Runs on each usedstate call, even when the base returned early because the member was already
  // used, so a link name set after the first use is still marked.
  if (state == isUsedState::usedstate)
    if (const eTerm* link = _tryGetLinkName()) eTools::markAsUsed_eTerm(link);
}

void ePredicateInfo::finish_compile1Source() {
  eMemberInfo::finish_compile1Source();
  // A copy clears its original as well, so that neither keeps a symbol from the finished file. The
  // comparison with this ends the recursion.
  if (ePredicateInfo* original = originalPredicateInfo(); original != this) original->finish_compile1Source();
}

namespace {
// Accepts ASCII letters, digits and underscore, with no digit in front: _x1 passes, while 1x and
// the empty name fail.
bool isValidName(eText name) {
  if (name.empty()) return false;
  auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; };
  if (!letter(name[0])) return false;
  for (char16_t c : name)
    if (!letter(c) && !(c >= u'0' && c <= u'9')) return false;
  return true;
}
} // namespace

std::u16string ePredicateInfo::_gen_GetExternalName() const {
  return externalName::_gen_GetExternalName(const_cast<ePredicateInfo&>(*this));
}

// A predicate that is not local has a name. A local one gets a name if it has a link name, a name
// that isValidName rejects, external resolution, or the cc_apicall convention; otherwise only when
// some debug setting is on. So a local predicate called helper with none of these gets an unnamed
// symbol in a build without debug.
bool ePredicateInfo::hasExternalName() const {
  if (eMemberInfo::hasExternalName() || _tryGetLinkName() || !isValidName(originalName()) ||
      isResolvedExternally_)
    return true;
  if (const eTypeExpression* type = _getMayBeNormalizedType(); is<eTypeExpression::arrowtype>(type)) {
    const auto convention = as<eTypeExpression::arrowtype>(type).info->_tryGetCallingConvention();
    if (convention == eCallingConvention::cc_apicall) return true;
  }
  return compilerState::isAnyDebugOn();
}

} // namespace cvx::compiler::eTree
