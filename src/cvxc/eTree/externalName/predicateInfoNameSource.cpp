// The name queries answered from the entity classes (see predicateInfoNameSource.h). Types are
// followed through their type names to the domains' definitions; the size of a parameter is that
// of a stack slot (4 bytes) for outputs and references, and the value's size rounded up to whole
// slots for numbers and other values passed by value.
#include "cvxc/eTree/externalName/predicateInfoNameSource.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

namespace cvx::compiler::eTree::externalName {
namespace {

// Answers what the external-name rules ask about one predicate, from its ePredicateInfo and the
// eTools and eTypeTools functions. The free functions at the end build a source for the length of
// one call and hand it to _gen_GetExternalName_internal; the ANSI and DLL forms then pass the same
// source on together with that result. Questions about a type resolve it first, through
// _getEffectiveType or _definingType, and a type of another shape gives null, false or an empty
// optional instead of an error. The helpers here do the two shared jobs: walking from a type to
// its domain, and measuring values for parametersSize.
constexpr std::uint32_t stackSlot = 4;

// A plain type name and an application of a parameterized type both carry an eTypeName; the other
// alternatives give null, which domainOf passes on.
const eTypeName* typeNameOf(const eTypeExpression* type) {
  if (is<eTypeExpression::typename_>(type)) return as<eTypeExpression::typename_>(type).name;
  if (is<eTypeExpression::typeapplication>(type)) return as<eTypeExpression::typeapplication>(type).name;
  return nullptr;
}

// Null when the effective type has no type name, or the name has no information or is not
// declared. The tests run in this order because domainInfo() is asked for declared names only.
eDomainInfo* domainOf(const eTypeExpression* type) {
  const eTypeName* name = typeNameOf(eTools::_getEffectiveType(type));
  return name && name->info && name->info->isDeclared() ? name->info->domainInfo() : nullptr;
}

// The type a domain is defined by: its base type once known, else its own type.
const eTypeExpression* definitionOf(const eDomainInfo& domain) {
  const eTypeExpression* base = domain._tryGetBaseType();
  return base ? base : domain._getMayBeNormalizedType();
}

// The early return gives a value of 0 bytes a whole slot too. Above one slot the integer division
// rounds up: 5 bytes give (5 + 3) / 4 * 4 = 8, and 8 bytes stay 8.
std::uint32_t roundUpToSlots(std::uint32_t bytes) {
  return bytes <= stackSlot ? stackSlot : (bytes + stackSlot - 1) / stackSlot * stackSlot;
}

// Bytes of a value: the bits of an integral type, the size of a real, a built-in size; a
// reference for everything else.
std::uint32_t valueSize(const eTypeExpression* type) {
  const eTypeExpression* t = eTypeTools::_definingType(type);
  if (is<eTypeExpression::integraltype>(t)) {
    const eTerm* bits = as<eTypeExpression::integraltype>(t).sizeInBits;
    // A constant bit count is divided down to bytes: 64 bits give 8, while 1 bit gives 0, which
    // roundUpToSlots raises to one slot. A size that is not an integral constant counts as one
    // slot.
    if (is<eTerm::constant>(bits) && is<eLiteral::integral>(as<eTerm::constant>(bits).literal))
      return static_cast<std::uint32_t>(
          as<eLiteral::integral>(as<eTerm::constant>(bits).literal).value.value / 8);
    return stackSlot;
  }
  return eTypeTools::_getTypeSize_InMemory(t);
}

} // namespace

// declaration_ stays null here, so linkName() has no declaration to fall back on and answers from
// the information alone.
predicateInfoNameSource::predicateInfoNameSource(ePredicateInfo& info) : info_(&info) {}

// The other methods use info_ without testing it, so a declaration that has no predicate
// information is reported here, where the declaration is still at hand for the message.
predicateInfoNameSource::predicateInfoNameSource(const eMemberDeclaration* declaration)
    : declaration_(declaration), info_(eTools::_tryGetPredicateInfo(declaration)) {
  if (!info_)
    messageMgr::internalErrorf(basicTypes::_createPredefinedCursor(),
                               u"%s: Predicate declaration expected: %s", u"predicateInfoNameSource",
                               eTools::_member2Message(declaration));
}

eText predicateInfoNameSource::name() const {
  return info_->originalName();
}

cursor predicateInfoNameSource::position() const {
  return info_->_getCursor();
}

const eTerm* predicateInfoNameSource::linkName() const {
  const eTerm* term = info_->_tryGetLinkName();
  // A null term and a noterm both mean that the information has no link name. The declaration is
  // then asked, by its alternative, since predicates and constructors each hold their own
  // linkName.
  if ((!term || is<eTerm::noterm>(term)) && declaration_) {
    if (is<eMemberDeclaration::predicate>(declaration_))
      term = as<eMemberDeclaration::predicate>(declaration_).linkName;
    else if (is<eMemberDeclaration::constructor>(declaration_))
      term = as<eMemberDeclaration::constructor>(declaration_).linkName;
  }
  // Turns noterm into null, so that callers have a single value to test for "no link name".
  return term && !is<eTerm::noterm>(term) ? term : nullptr;
}

cursor predicateInfoNameSource::cursorOf(const eTerm* term) const {
  return eTools::_getCursor_eTerm(term);
}

std::u16string predicateInfoNameSource::termText(const eTerm* term) const {
  return eTools::_term2Message(term);
}

// Goes from the named term to its selector, the member declaration and the value term, and gives
// up with nullopt at the first step that does not fit. The value term must itself be a string
// literal; a constant with a literal of another kind gives nullopt.
std::optional<std::u16string> predicateInfoNameSource::constantStringOf(const eTerm* namedTerm) const {
  if (!is<eTerm::namedterm>(namedTerm)) return std::nullopt;
  const eNamedTermInfo* selector = as<eTerm::namedterm>(namedTerm).selector->info;
  const eMemberDeclaration* member = selector ? selector->_tryGetMemberDeclaration() : nullptr;
  if (!member || !is<eMemberDeclaration::constant>(member)) return std::nullopt;
  // The cast relies on the test above: the member is a constant declaration, so its info is taken
  // to be an eConstantInfo.
  const auto* constant = static_cast<const eConstantInfo*>(member->info);
  const eTerm* value = constant->_tryGetValueTerm();
  if (!value || !is<eTerm::constant>(value)) return std::nullopt;
  const eLiteral* literal = as<eTerm::constant>(value).literal;
  if (!is<eLiteral::string>(literal)) return std::nullopt;
  return std::u16string(as<eLiteral::string>(literal).value);
}

const eTypeExpression* predicateInfoNameSource::normalizedType() const {
  return info_->_tryGetNormalizedType();
}

const eTypeExpression* predicateInfoNameSource::currentType() const {
  return info_->_getMayBeNormalizedType();
}

// The original predicate is asked as well, so a predicate made from another one answers true when
// either of the two is a function turned into a predicate.
bool predicateInfoNameSource::isFunctionToPredicate() const {
  if (info_->isFunctionToPredicate()) return true;
  const ePredicateInfo* original = info_->originalPredicateInfo();
  return original && original->isFunctionToPredicate();
}

eScope* predicateInfoNameSource::ownScope() const {
  return info_->getOwnScope();
}

std::optional<runtime::TypeKind>
predicateInfoNameSource::typeAttributesKind(const eTypeExpression* type) const {
  if (const eTypeAttributes* attributes = eTypeTools::_tryGet_eTypeAttributes(type))
    return attributes->runtimeKind;
  return std::nullopt;
}

// Gives the element type only for an inline domain applied to exactly one parameter. The effective
// type is taken first, so that the application is found behind whatever _getEffectiveType
// resolves.
const eTypeExpression* predicateInfoNameSource::inlineElementType(const eTypeExpression* type) const {
  const eTypeExpression* t = eTools::_getEffectiveType(type);
  if (!is<eTypeExpression::typeapplication>(t)) return nullptr;
  const eDomainInfo* domain = domainOf(t);
  const auto& application = as<eTypeExpression::typeapplication>(t);
  return domain && domain->isInline() && application.parameters.size() == 1 ? application.parameters[0]
                                                                            : nullptr;
}

// Answers for a compound type with exactly one alternative, which must be a functor, must not
// belong to a fact and must have an arrow type. The arguments come from that arrow type and may be
// an empty list.
std::optional<predicateNameSource::structureFunctor>
predicateInfoNameSource::singleStructureFunctor(const eTypeExpression* type) const {
  const eTypeExpression* t = eTypeTools::_definingType(type);
  if (!is<eTypeExpression::compoundtype>(t)) return std::nullopt;
  const auto& compound = as<eTypeExpression::compoundtype>(t);
  // The count is tested first because functors[0] is read right after it.
  if (compound.functors.size() != 1 || !is<eMemberDeclaration::functor>(compound.functors[0]))
    return std::nullopt;
  const auto* functor = static_cast<const eFunctorInfo*>(compound.functors[0]->info);
  if (functor->_tryGet_FactInfo()) return std::nullopt;
  const eTypeExpression* functorType = functor->_getMayBeNormalizedType();
  if (!is<eTypeExpression::arrowtype>(functorType)) return std::nullopt;
  return structureFunctor{functor, as<eTypeExpression::arrowtype>(functorType).arguments->_getListOrEmpty()};
}

// Adds up the slots of the parameters, where arguments[i] and flows[i] describe the same
// parameter. For a foreign predicate with a 16-bit input, a 64-bit input and one output this gives
// 4 + 8 + 4 = 16 bytes.
std::uint32_t predicateInfoNameSource::parametersSize(eList<eTypeExpression> arguments,
                                                      const std::vector<const eFlow*>& flows,
                                                      bool foreign) const {
  // The loop indexes flows by the position in arguments, so lists of different lengths are
  // reported before it starts.
  if (arguments.size() != flows.size())
    messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s::%s: Not synchronized input lists",
                               u"eTree/eTypeTools", u"getParametersSize");
  std::uint32_t total = 0;
  for (std::uint32_t i = 0; i < arguments.size(); ++i) {
    // Tested before the type is looked at: an output takes one slot whatever its type, for foreign
    // predicates too.
    if (is<eFlow::output>(flows[i])) {
      total += stackSlot;
      continue;
    }
    // For a foreign predicate each input is counted at its value's size, even where
    // is_TypeRepresentedByValue would make it a one-slot reference.
    const bool byValue = foreign || eTypeTools::is_TypeRepresentedByValue(arguments[i]);
    total += byValue ? roundUpToSlots(valueSize(arguments[i])) : stackSlot;
  }
  return total;
}

std::uint32_t predicateInfoNameSource::addressSize() const {
  return compilerState::target().addressSizeInBytes();
}

// The qualified call runs eMemberInfo's own version, without virtual dispatch, whatever
// ePredicateInfo may define under that name.
std::u16string predicateInfoNameSource::baseExternalName() const {
  return info_->eMemberInfo::_gen_GetExternalName();
}

// The first matching test decides. A missing scope and a scope of none of the three kinds both
// give the plain "$".
std::u16string predicateInfoNameSource::scopeKindImage() const {
  eScope* scope = info_->getOwnScope();
  if (!scope) return u"$";
  if (scope->_isClassImplementation()) return u"$c$";
  if (scope->_isInterfaceDefinition()) return u"$i$";
  if (scope->_isClassDeclaration()) return u"$b$";
  return u"$";
}

// Yields one boolean per member declaration of the original predicate's scope, true for the
// original itself. Nothing is yielded when there is no original, no scope or no scope support.
void predicateInfoNameSource::originalScopeMembers_nd(eYield<bool> isTheOriginalPredicate) const {
  const ePredicateInfo* original = info_->originalPredicateInfo();
  eScope* scope = original ? original->getOwnScope() : nullptr;
  eScopeSupport* support = scope ? scope->_scopeSupport() : nullptr;
  if (!support) return;
  support->_getMemberDeclaration_nd([&](const eMemberDeclaration* member) {
    // Members are matched by the identity of their information object, not by name, so overloads
    // with the same name stay apart. The result of the yield goes back to the enumeration.
    return isTheOriginalPredicate(is<eMemberDeclaration::predicate>(member) && member->info == original);
  });
}

// The effective type is taken again after the synonym is unfolded, because the unfolded type may
// itself need resolving.
const eTypeExpression* predicateInfoNameSource::effectiveType(const eTypeExpression* type) const {
  return eTools::_getEffectiveType(eTools::_unfoldSynonymType(eTools::_getEffectiveType(type)));
}

eCallingConvention predicateInfoNameSource::callingConvention(const eTypeExpression::arrowtype& arrow) const {
  return arrow.info->_getCallingConvention();
}

eList<eTypeExpression> predicateInfoNameSource::argumentTypes(const eTypeExpression::arrowtype& arrow) const {
  return arrow.arguments->_getListOrEmpty();
}

// An undeclared name answers false before its domain is asked for. Otherwise the domain's
// definition is followed to its defining type, so a domain that is compound through its base type
// counts too.
bool predicateInfoNameSource::hasCompoundBaseDomain(const eTypeName& name) const {
  if (!name.info || !name.info->isDeclared()) return false;
  return is<eTypeExpression::compoundtype>(eTypeTools::_definingType(definitionOf(*name.info->domainInfo())));
}

eScope* predicateInfoNameSource::declaringScope(const eTypeName& name) const {
  return name.info && name.info->isDeclared() ? name.info->domainInfo()->getOwnScope() : nullptr;
}

std::u16string predicateInfoNameSource::typeText(const eTypeExpression* type) const {
  return eTools::_typeExpression2Message(type);
}

std::u16string _gen_GetExternalName(const eMemberDeclaration* predicate) {
  return _gen_GetExternalName_internal(predicateInfoNameSource(predicate));
}

// Without a declaration, the link name can come only from the predicate information, unlike in the
// overload above.
std::u16string _gen_GetExternalName(ePredicateInfo& predicate) {
  return _gen_GetExternalName_internal(predicateInfoNameSource(predicate));
}

// One source serves both steps, so the name and its ANSI form are made from the same answers.
std::string externalName_ANSI(const eMemberDeclaration* predicate) {
  const predicateInfoNameSource source(predicate);
  return externalName_ANSI(source, _gen_GetExternalName_internal(source));
}

std::string externalName_ForLoadingFromDLL(const eMemberDeclaration* predicate) {
  const predicateInfoNameSource source(predicate);
  return externalName_ForLoadingFromDLL(source, _gen_GetExternalName_internal(source));
}

} // namespace cvx::compiler::eTree::externalName
