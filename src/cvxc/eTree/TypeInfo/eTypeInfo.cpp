// Type-name, type-variable, integral and floating-point type information.
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "runtimeCore/coreError.h"

namespace cvx::compiler::eTree {

// One per type name written: the flags fill the base's last word, then three pointers.
static_assert(sizeof(void*) != 8 || sizeof(eTypeNameInfo) == 48);

namespace {
// The one placeholder name that every type name made from a cursor holds until setDeclaration
// replaces it, so memberName() gives a usable node even while the name is undeclared. It is built
// on the first call and has static storage, so the pointer outlives any region.
const eMemberName* dummyName() {
  static const eMemberName* name = [] {
    static eMemberName n{};
    n.ntype = eMemberName::nodeTypeTag;
    n.name = eName{runtime::InsertSymbol(u"dummy"), u"dummy"};
    return &n;
  }();
  return name;
}
} // namespace

// The first type name makes the empty substitution, as it always did (its creation number is in
// the dumps).
eTypeNameInfo::eTypeNameInfo(const cursor& position) : eBaseInfo(position), memberName_(dummyName()) {
  emptySubstitution();
}

eTypeNameInfo::eTypeNameInfo(const eTypeNameInfo& other)
    : eBaseInfo(other, copiedCursor{}), isByValue_(other.isByValue_), memberName_(other.memberName_) {
  parameters_.set(*this, other.parameters());
  // The declaration as the other resolved it, without a second attribute check.
  if (const auto* domain = other.domainInfo_.peekValue()) domainInfo_.set(*this, *domain, "domaininfo");
  // Goes through the setter because the substitution is not a plain member: a non-empty one needs
  // its own side field entry for this object. When the other has the empty one, the setter returns
  // early and no entry is made.
  setTypeSubstitution(other.getTypeSubstitution());
}

typeSubstitution* eTypeNameInfo::emptySubstitution() {
  return typeSubstitution::null();
}

eTypeNameInfo* eTypeNameInfo::_new(const cursor& position) {
  return currentRegion().make<eTypeNameInfo>(position);
}

eTypeNameInfo* eTypeNameInfo::_new_info(const eTypeNameInfo& other) {
  return currentRegion().make<eTypeNameInfo>(other);
}

// Keeps the flag and the side field in step, since getTypeSubstitution reads the side field only
// when the flag is set. Setting S stores S and raises the flag; setting the empty substitution
// then stores nullptr and lowers it; setting the empty one again returns at once.
void eTypeNameInfo::setTypeSubstitution(typeSubstitution* substitution) {
  checkFieldStore(*this, substitution, "typesubstitution");
  const bool other = substitution != runContext().nullSubstitution;
  if (!other && !hasTypeSubstitution_) return;
  setSideFieldValue(*this, sideField::typeNameSubstitution, other ? substitution : nullptr);
  hasTypeSubstitution_ = other;
}

// Replaces domain, name and parameters together but leaves the substitution alone: a name resolved
// again under another substitution needs setDeclSubst.
void eTypeNameInfo::setDeclaration(const eMemberDeclaration* declaration) {
  if (!is<eMemberDeclaration::domain>(declaration))
    messageMgr::internalErrorf(_getCursor(), u"%s::%s: Only domain declarations allowed: %", classNameText,
                               u"setDeclaration", eTools::_member2Message(declaration));
  const auto& domain = as<eMemberDeclaration::domain>(declaration);
  domainInfo_.set(*this, static_cast<eDomainInfo*>(domain.info), "domaininfo");
  checkFieldStore(*this, domain.name, "membername");
  memberName_ = domain.name;
  parameters_.set(*this, domain.parameters);
}

void eTypeNameInfo::setDeclaration_withAttributeCheck(const eMemberDeclaration* declaration,
                                                      std::span<const attribute::attributeKind> inForce) {
  setDeclaration(declaration);
  // Runs after the declaration is stored, so onUse receives this object already resolved.
  eTools::_getMemberInfo(declaration)->onUse(declaration, *this, inForce);
}

void eTypeNameInfo::setDeclSubst(const declSubst* declaration) {
  setDeclaration(declaration->declaration);
  setTypeSubstitution(declaration->substitution);
}

void eTypeNameInfo::setDeclSubst_withAttributeCheck(const declSubst* declaration,
                                                    std::span<const attribute::attributeKind> inForce) {
  // The attribute check happens inside this call, so while it runs getTypeSubstitution still gives
  // the earlier substitution.
  setDeclaration_withAttributeCheck(declaration->declaration, inForce);
  setTypeSubstitution(declaration->substitution);
}

const eMemberDeclaration* eTypeNameInfo::_tryGetDeclaration() const {
  const auto* domain = domainInfo_.peekValue();
  if (!domain) return nullptr;
  // The node is built from the stored parts on each call, so two calls give different pointers.
  // The guard has it made in this object's own region, not in whichever region the caller has
  // current.
  regionGuard guard(holderRegion());
  return mkMemberDeclaration::domain(*domain, memberName_, parameters_.get());
}

const eTypeExpression* eTypeNameInfo::_tryUnfoldSynonymTypeName(eList<eTypeExpression> arguments) const {
  // Must come first: domainInfo() raises an error while the name is undeclared.
  if (!isDeclared()) return nullptr;
  const eDomainInfo* domain = domainInfo();
  if (domain->errorFlag()) return nullptr;
  const eTypeExpression* synonym = domain->_tryGetSynonymType();
  if (!synonym) return nullptr;
  // The substitution goes first so that it rewrites only the definition, not the arguments. With
  // parameter A, argument X and a substitution of T by Y, a definition holding A and T becomes A
  // and Y, then X and Y; a T inside the argument itself would stay T.
  const eTypeExpression* substituted = getTypeSubstitution()->_substitute(synonym);
  return eTools::_substituteTypeVariables(arguments, parameters_.get(), substituted);
}

eTypeVariableInfo* eTypeVariableInfo::_new(const cursor& position) {
  return currentRegion().make<eTypeVariableInfo>(position);
}

eTypeVariableInfo* eTypeVariableInfo::_new_info(const eTypeVariableInfo& other) {
  return currentRegion().make<eTypeVariableInfo>(other);
}

namespace {
std::uint32_t drawAnonymousNumber() {
  std::uint32_t& counter = runContext().anonymousTypeVariableCounter;
  // Raises instead of wrapping round to numbers already given out. The draw at 0xFFFFFFFE still
  // succeeds and leaves the counter at the limit; the next one fails.
  if (counter == 0xFFFFFFFFu) runtime::raiseCoreError(runtime::ErrorCode::integerOverflow);
  return counter++;
}
} // namespace

eAnonymousTypeVariableInfo::eAnonymousTypeVariableInfo(const cursor& position)
    : eBaseInfo(position), sequenceNumber_(drawAnonymousNumber()) {}

eAnonymousTypeVariableInfo::eAnonymousTypeVariableInfo(const eAnonymousTypeVariableInfo& other)
    : eBaseInfo(other, copiedCursor{}), sequenceNumber_(other.sequenceNumber_) {}

eAnonymousTypeVariableInfo* eAnonymousTypeVariableInfo::_new(const cursor& position) {
  return currentRegion().make<eAnonymousTypeVariableInfo>(position);
}

eAnonymousTypeVariableInfo* eAnonymousTypeVariableInfo::_new_info(const eAnonymousTypeVariableInfo& other) {
  return currentRegion().make<eAnonymousTypeVariableInfo>(other);
}

// Numbers repeat after this call, so they tell anonymous variables apart only between two resets.
void eAnonymousTypeVariableInfo::resetCount() {
  runContext().anonymousTypeVariableCounter = 1;
}

eIntegralTypeInfo* eIntegralTypeInfo::_new(const cursor& position) {
  return currentRegion().make<eIntegralTypeInfo>(position);
}

// The size starts at 8 bytes; a type of another size needs a call of sizeInBytes afterwards.
eFloatTypeInfo* eFloatTypeInfo::_new(const cursor& position) {
  return currentRegion().make<eFloatTypeInfo>(position);
}

} // namespace cvx::compiler::eTree
