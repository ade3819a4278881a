// The attributes of whole declarations (see declarationAttributes.h).
#include "cvxc/eTree/attribute/declarationAttributes.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/eRegion.h"

namespace cvx::compiler {

using namespace eTree;

// --- deprecated and retired -------------------------------------------------------------------

deprecateAttribute::deprecateAttribute(const eTerm* term, bool retired)
    : attribute(term, eTools::_getCursor_eTerm(term)), retired_(retired) {
  // The base constructor has already stored the term that _getArgument_string reads. If the term
  // lacks its single string literal, the object leaves the constructor with its error flag set and
  // an empty reason, and makeAttributeList then drops it.
  reason_ = currentRegion().copyText(_getArgument_string());
}

deprecateAttribute* deprecateAttribute::_new_deprecated(const eTerm* term) {
  return currentRegion().make<deprecateAttribute>(term, false);
}

deprecateAttribute* deprecateAttribute::_new_retired(const eTerm* term) {
  return currentRegion().make<deprecateAttribute>(term, true);
}

void deprecateAttribute::onUse(const eMemberDeclaration* declaration, const eCursorInfo& user,
                               const attributeKind* inForce, std::size_t inForceCount) {
  // A use is silent where the same kind is in force at the using place. The kinds are not
  // interchangeable: a retired member used where only the deprecated kind applies is still
  // reported.
  const attributeKind own = isRetired() ? attributeKind::ak_retired : attributeKind::ak_deprecated;
  for (std::size_t i = 0; i < inForceCount; ++i)
    if (inForce[i] == own) return;
  if (errorFlag()) return;
  // Users are compared by address, so one using item gets one message however often it uses the
  // member, while another item gets its own. The list keeps the pointer, so a user must stay alive
  // as long as further uses can arrive.
  for (const usage* u = registeredUsage_; u; u = u->next)
    if (u->user == &user) return;
  registeredUsage_ = currentRegion().make<usage>(usage{&user, registeredUsage_});
  const std::u16string text = eTools::_member2Message(declaration);
  // The two kinds share everything up to here and differ only in severity: an error for retired, a
  // warning for deprecated.
  if (retired_)
    messageMgr::errorAndContinue(user._getCursor(), message::retiredentity(text, std::u16string(reason_)));
  else
    messageMgr::warning(user._getCursor(), message::deprecatedentity(text, std::u16string(reason_)));
}

// --- union ------------------------------------------------------------------------------------

functorlessUnionAttribute* functorlessUnionAttribute::_new(const eTerm* term) {
  return currentRegion().make<functorlessUnionAttribute>(term, eTools::_getCursor_eTerm(term));
}

namespace {
// The kind is tested before the cast, because info may be treated as an eDomainInfo only for a
// domain. Callers must handle the null given for other declarations.
eDomainInfo* domainInfoOf(const eMemberDeclaration* declaration) {
  if (declaration->kind != static_cast<std::uint8_t>(eMemberDeclaration::Kind::domain)) return nullptr;
  return static_cast<eDomainInfo*>(declaration->info);
}
} // namespace

bool functorlessUnionAttribute::isLegalAttribute(const eMemberDeclaration* declaration) const {
  eDomainInfo* domain = domainInfoOf(declaration);
  if (!domain) return false;
  const eTypeExpression* type = domain->_getType();
  // All conditions must hold together, and the type is tested for null before its form. A
  // functorArity() of 1 is refused, while 2 passes if the rest holds.
  return type && is<eTypeExpression::compoundtype>(type) && domain->functorArity() > 1 &&
         !domain->isEnumeric() && !domain->isFactDB() && domain->getArity() == 0;
}

void functorlessUnionAttribute::initialSemantic(const eMemberDeclaration* declaration) {
  // Success here guarantees a domain with a compound type, which the unchecked pointer and cast
  // below depend on.
  if (isLegalAttribute(declaration)) {
    eDomainInfo* domain = domainInfoOf(declaration);
    const auto& compound = as<eTypeExpression::compoundtype>(domain->_getType());
    // An absent alignment has two forms, a null pointer or a noterm, and both must be caught. The
    // error is placed at the domain, with a see-also leading to the attribute.
    if (!compound.alignment || is<eTerm::noterm>(compound.alignment)) {
      errorFlag(true);
      domain->errorAndContinue(domain->_getCursor(),
                               message::unionshouldbealigned(std::u16string(domain->originalName())));
      messageMgr::seeAlso(_getCursor());
    }
  } else {
    reportUnsupportedAttribute();
    // The declaration may be no domain at all, so the info is fetched again and tested. For a
    // domain the union mark is taken back, so that a refused attribute does not leave it treated
    // as a union.
    if (eDomainInfo* domain = domainInfoOf(declaration)) domain->isFunctorlessUnion(false);
  }
  stopCalculation();
}

// --- used ---------------------------------------------------------------------------------------

usedEntityAttribute* usedEntityAttribute::_new(const eTerm* term) {
  return currentRegion().make<usedEntityAttribute>(term, eTools::_getCursor_eTerm(term));
}

// Replaces the base calculation, so no legality test takes place. The mark is set on the member's
// info once, and not at all for an erroneous attribute.
void usedEntityAttribute::onCalculate(const eMemberDeclaration* declaration) {
  if (!tryStartCalculation()) return;
  eTools::_getMemberInfo(declaration)->setUsed(eMemberInfo::isUsedState::usedstate);
  stopCalculation();
}

// --- nodefaultconstructor ---------------------------------------------------------------------------

noDefaultConstructorAttribute* noDefaultConstructorAttribute::_new(const eTerm* term) {
  return currentRegion().make<noDefaultConstructorAttribute>(term, eTools::_getCursor_eTerm(term));
}

bool noDefaultConstructorAttribute::isLegalScopeAttribute(eScope* scope) const {
  return scope->_isClassDeclaration() != nullptr;
}

// The check is made here for scopes, and stopping afterwards in both cases keeps
// tryStartCalculation from succeeding later.
void noDefaultConstructorAttribute::initialSemanticScope(eScope* scope) {
  if (!isLegalScopeAttribute(scope)) reportUnsupportedAttribute();
  stopCalculation();
}

// --- unknown --------------------------------------------------------------------------------------

userAttribute* userAttribute::_new(const eTerm* term) {
  return currentRegion().make<userAttribute>(term, eTools::_getCursor_eTerm(term));
}

// The report leaves the error flag clear, so stopping is what ends the processing of an unknown
// attribute.
void userAttribute::initialSemantic(const eMemberDeclaration*) {
  reportUnknownAttribute();
  stopCalculation();
}

void userAttribute::initialSemanticScope(eScope*) {
  reportUnknownAttribute();
  stopCalculation();
}

} // namespace cvx::compiler
