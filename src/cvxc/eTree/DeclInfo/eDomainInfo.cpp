// Domain information: constructors, the defining type, compound properties, type parameters and
// the external name.
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"

#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/generation.h"

#include <algorithm>
#include <charconv>
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler::eTree {

namespace {
// The domain a (defining) type names, or nullptr.
const eDomainInfo* namedDomain_(const eTypeExpression* type) {
  // Lets null through, so the results of the tryGet methods can be passed in directly.
  return type ? eTypeTools::_tryGetNamedDomainInfo(type) : nullptr;
}

// "scope::name/arity" of a member for messages.
std::u16string memberText(const eMemberInfo& member) {
  std::u16string out;
  // A member without a scope is shown without the prefix, and arity 0 without the slash:
  // "core::list/1", but "core::string".
  if (member.getOwnScope()) out += member.getOwnScope()->_message() + u"::";
  out += member.originalName();
  if (member.getArity() > 0) out += u"/" + decimalText(member.getArity());
  return out;
}
} // namespace

eDomainInfo* eDomainInfo::_new(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                               const eTypeExpression* type, eList<attribute> attributes) {
  return currentRegion().make<eDomainInfo>(position, arity, name, scope, type, attributes);
}

eDomainInfo* eDomainInfo::_new_FactDB(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                                      const eTypeExpression* type, eMemberKind kind) {
  eDomainInfo* info = _new(position, arity, name, scope, type);
  info->factDbKind_ = kind;
  return info;
}

eDomainInfo* eDomainInfo::_new_inline(const cursor& position, eText name, eScope* scope,
                                      const eTypeExpression* type, std::uint32_t size) {
  eDomainInfo* info = _new(position, 1, name, scope, type);
  info->inlinedSize_ = size;
  // Sets by hand what setCompoundProperties would derive for a single functor, as no compound type
  // is examined for an inline domain.
  info->functorArity_.set(*info, 1, "functorArity");
  info->isFunctorless_ = true;
  info->browse_isOverloadedOrInternalName(true);
  return info;
}

eDomainInfo* eDomainInfo::_new_interfaceDomain(const cursor& position, std::int32_t arity, eText name,
                                               eScope* scope, eScope* interfaceScope,
                                               eList<eTypeVariable> variables, eList<attribute> attributes) {
  std::vector<const eTypeExpression*> parameters;
  for (const eTypeVariable* v : variables) parameters.push_back(mkTypeExpression::typevariable(v));
  const eTypeExpression* type = mkTypeExpression::objecttype(
      interfaceScope, mkList<eTypeExpression>(std::span<const eTypeExpression* const>(parameters)));
  eDomainInfo* info = _new(position, arity, name, scope, type, attributes);
  // The object type serves as declared type and as synonym. With a defining type in place,
  // setUniqueType is refused and setUnfolding_dt returns false.
  info->setSynonymType(type);
  return info;
}

eDomainInfo* eDomainInfo::_new_compound(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                                        const eTypeExpression* type, std::int32_t functorCount,
                                        eList<attribute> attributes) {
  eDomainInfo* info = _new(position, arity, name, scope, type, attributes);
  if (!is<eTypeExpression::compoundtype>(type))
    messageMgr::internalErrorf(position, u"%s::%s: Compound type expected: '%s'", u"eDomainInfo",
                               u"new_compound", eTools::_typeExpression2Message(type));
  // Has to follow the test of the type, which it casts to a compound type without asking again.
  info->setCompoundProperties(type, functorCount);
  return info;
}

void eDomainInfo::setCompoundProperties(const eTypeExpression* type, std::int32_t functorCount) {
  functorArity_.set(*this, functorCount, "functorArity");
  // A single functor needs no tag to tell it from others, so the domain is functorless whatever
  // its arity, and the tests below don't apply.
  if (functorCount == 1) {
    isFunctorless_ = true;
    return;
  }
  // With several functors, only a domain without type parameters can become enumeric or a
  // functorless union here.
  if (getArity() != 0) return;
  bool anyArguments = false;
  for (const eMemberDeclaration* functor : as<eTypeExpression::compoundtype>(type).functors)
    anyArguments = anyArguments || functor->info->getArity() > 0;
  // The functors a(), b() and c() make the domain enumeric; one argument anywhere, as in
  // b(integer), prevents it. A type without functors ends up here as well.
  if (!anyArguments) {
    isEnumeric_ = true;
    return;
  }
  // The attribute is looked at only when some functor has arguments, so it has no effect on an
  // enumeric domain.
  for (const attribute* a : attributeList())
    if (a->isFunctorlessUnion()) isFunctorlessUnion_ = true;
}

void eDomainInfo::setSynonymType(const eTypeExpression* type) {
  checkFieldStore(*this, type, "kindandtype_db");
  // Kind and type share one field, so a domain is at most one of synonym, subtype and unique type,
  // and this store replaces an earlier one of any kind.
  kindAndType_ = kindAndType{domainKind::synonymtypeof, type};
}

void eDomainInfo::setSuperType(const eTypeExpression* type) {
  checkFieldStore(*this, type, "kindandtype_db");
  kindAndType_ = kindAndType{domainKind::subtypeof, type};
}

const eTypeExpression* eDomainInfo::_tryGetSuperType() const {
  return kindAndType_ && kindAndType_->kind == domainKind::subtypeof ? kindAndType_->type : nullptr;
}

void eDomainInfo::setUniqueType(const eTypeExpression* type) {
  // Stricter than the synonym and super type setters: any defining type already present is an
  // internal error.
  if (kindAndType_)
    messageMgr::internalErrorf(_getCursor(), u"%s: Defining type already set", u"eDomainInfo::setUniqueType");
  checkFieldStore(*this, type, "kindandtype_db");
  kindAndType_ = kindAndType{domainKind::uniqueof, type};
}

bool eDomainInfo::setUnfolding_dt() {
  // Only a domain with neither a defining type nor the mark gets it. The result tells the caller
  // whether the unfolding is its job or has been started or settled already.
  if (kindAndType_ || isUnfolding_) return false;
  isUnfolding_ = true;
  return true;
}

const eDomainInfo* eDomainInfo::_getInfoOfBaseDomain() const {
  // A chain of named super and synonym types; a bound on its length stops a cyclic definition,
  // which the domain semantics reports on its own.
  const eDomainInfo* domain = this;
  for (int steps = 0; steps < 100000; ++steps) {
    // If a is a subtype of b and b a synonym of c, whose type names no further domain, the walk
    // from a ends at c. A domain that leads to itself ends the walk at once.
    const eDomainInfo* next = namedDomain_(domain->_tryGetSuperType());
    if (!next) next = namedDomain_(domain->_tryGetSynonymType());
    if (!next || next == domain) return domain;
    domain = next;
  }
  return domain;
}

const eTypeExpression* eDomainInfo::_getBaseType_rec() const {
  // The type is read from the last domain of the chain, but a failure is reported at this domain's
  // position, where the lookup began.
  const eTypeExpression* type = _getInfoOfBaseDomain()->_tryGetBaseType();
  if (!type) messageMgr::internalErrorf(_getCursor(), u"%s: Missing base type", u"getBaseType_rec");
  return type;
}

const eDomainInfo::numericProperties& eDomainInfo::_getNumericProperties() const {
  const numericProperties* properties = _tryGetNumericProperties();
  if (!properties)
    messageMgr::internalErrorf(
        _getCursor(), u"%s: No numeric properties for domain '%s::%s", u"eDomainInfo::getNumericProperties",
        getOwnScope() ? getOwnScope()->_message() : std::u16string(), std::u16string(originalName()));
  return *properties;
}

eFunctorInfo* eDomainInfo::_getStructureFunctorInfo() const {
  // Looks through to the effective type, so the functor is also found when the domain's own type
  // only names another. Exactly one functor is accepted; with several, no single one would
  // describe the structure.
  const eTypeExpression* type = eTools::_getEffectiveType(_getMayBeNormalizedType());
  if (is<eTypeExpression::compoundtype>(type)) {
    const eList<eMemberDeclaration> functors = as<eTypeExpression::compoundtype>(type).functors;
    if (functors.size() == 1 && is<eMemberDeclaration::functor>(functors[0]))
      return static_cast<eFunctorInfo*>(functors[0]->info);
  }
  messageMgr::internalErrorf(_getCursor(), u"%s: Illegal not-functorless type '%s' for domain '%s'",
                             u"eDomainInfo::getStructureFunctorInfo", eTools::_typeExpression2Message(type),
                             memberText(*this));
}

// "<external name>$type_library$". The descriptor's symbol, when the object file has it already, is
// named by the external name, so its name is reused rather than made again. The descriptor's
// symbol is not made here: that would change the order of the file's named symbols.
referedEntity* eDomainInfo::_gen_GetTypeLibraryReferedEntity() {
  // The function runs when no entity is kept yet; the result then serves later calls until
  // finish_compile1Source forgets it.
  return typeLibraryEntity_.get([this] {
    // Without an external name there is nothing to build the symbol's name from, so an unnamed
    // entity is made.
    if (!hasExternalName()) return cgen::GEN_CreateUmNamedReferedEntity();
    constexpr std::u16string_view suffix = u"$type_library$";
    const referedEntity* descriptor = gen_TryGetReferedEntity();
    if (descriptor == nullptr || !descriptor->named)
      return cgen::GEN_CreateNamedReferedEntity(_gen_GetExternalName() + std::u16string(suffix));
    const std::u16string_view base = descriptor->name;
    // Asks for room for exactly both parts, which the next line fills: the inner copy returns the
    // position after the base name, where the suffix begins.
    auto [entity, name] = cgen::GEN_CreateNamedReferedEntityToFill(base.size() + suffix.size());
    std::copy(suffix.begin(), suffix.end(), std::copy(base.begin(), base.end(), name));
    return entity;
  });
}

eDomainInfo* eDomainInfo::_gen_GetTypeLibraryOwner() {
  // Synonyms and subtypes share the type library of their base domain, while a functorless union
  // has its own.
  return isFunctorlessUnion_ ? this : _getInfoOfBaseDomain();
}

eDomainInfo* eDomainInfo::_gen_NeedsStaticTypeLibraryCreation() {
  eDomainInfo* owner = _gen_GetTypeLibraryOwner();
  if (isFunctorlessUnion_) return owner;
  // Null means that no static creation is needed: that is the answer for an owner with type
  // parameters, unless its type is an arrow type.
  if (owner->getArity() == 0 || eTypeTools::is_ArrowType(owner->_getType())) return owner;
  return nullptr;
}

runtime::TypeKind eDomainInfo::_gen_GetRunTimeTypeDescriptorKind_compoundType() const {
  using R = runtime::TypeKind;
  // The order of the tests matters. _new_inline sets isFunctorless_ too, so an inline domain must
  // be caught before that flag leads to _getStructureFunctorInfo, which demands a compound type
  // with one functor.
  if (isInline()) return R::inlineType;
  if (isEnumeric_) return R::enumericType;
  if (isClassFactDB()) return R::classFactsDatabaseType;
  if (isObjectFactDB()) return R::objectFactsDatabaseType;
  if (isFunctorless_) return _getStructureFunctorInfo()->_gen_GetRunTimeTypeDescriptorKind_functorless();
  if (isFunctorlessUnion_) return R::functorlessUnionType;
  return R::compoundType;
}

std::pair<std::u16string, std::int32_t> eDomainInfo::deb_GetNameAndArity() const {
  std::u16string name(originalName());
  // A generic domain's name drops its type-parameter part ("list{T}" is "list").
  if (getArity() > 0) name = name.substr(0, std::min(name.find(u'{'), name.size()));
  return {name, getArity()};
}

void eDomainInfo::unsafeTypeUsageInPredicate(const cursor& position, const ePredicateInfo& predicate,
                                             eCallingConvention convention) {
  // The mark belongs to the domain, so only the first unsafe use is reported; later ones are
  // silent even for other predicates.
  if (isNotifiedAboutUnsafety_) return;
  isNotifiedAboutUnsafety_ = true;
  messageMgr::warning(position,
                      message::useravavealigneddomainfornotravave(
                          memberText(*this), std::u16string(eTools::callingConventionText(convention)),
                          memberText(predicate)));
  // Belongs to the warning just given and so must follow it; it leads the reader to the domain's
  // declaration.
  messageMgr::seeAlso(_getCursor());
}

void eDomainInfo::sem_initialUpdate(const eMemberDeclaration* self) {
  const eTypeExpression* type = _getType();
  if (!is<eTypeExpression::compoundtype>(type)) return;
  if (!isFunctorlessUnion_) {
    const eList<eMemberDeclaration> functors = as<eTypeExpression::compoundtype>(type).functors;
    functorArity_.set(*this, static_cast<std::int32_t>(functors.size()), "functorArity");
    // Gives each functor the way back to its domain, which it can't know before the domain's
    // declaration exists.
    for (const eMemberDeclaration* functor : functors)
      static_cast<eFunctorInfo*>(functor->info)->setDomain(self);
    return;
  }
  // The union's terms are built by one functor of its own, declared with the domain.
  regionGuard guard(holderRegion());
  std::u16string name;
  // Only ASCII letters are lowered and all others are kept, so a domain "uValue" gets the functor
  // "uvalue_$$$".
  for (char16_t c : originalName()) name += static_cast<char16_t>(c < 0x80 ? std::towlower(c) : c);
  name += u"_$$$";
  // The functor keeps the text beyond this call, while the local string ends with it.
  const eText text = holderRegion().copyText(name);
  eArrowTypeInfo* arrow =
      eArrowTypeInfo::_new(_getCursor(), basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_c);
  arrow->originalArity(0);
  const eTypeExpression* functorType = mkTypeExpression::arrowtype(
      arrow, eTypeExpressionList::_fixed({}), mkEllipsisType::noellipsis(),
      mkTypeExpression::notypeexpression(), mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(_getCursor())));
  eFunctorInfo* functor = eFunctorInfo::_new(_getCursor(), 0, text, getOwnScope(), functorType);
  functor->setDomain(self);
  const eMemberDeclaration* declaration = mkMemberDeclaration::functor(functor, mk_eMemberName(mkName(text)));
  if (getOwnScope()) getOwnScope()->addMember_withCheck(declaration);
  functorArity_.set(*this, 1, "functorArity");
  // Replaces the list of alternatives by the one new functor. _getStructureFunctorInfo accepts
  // only a single functor, and sem_calculateUnion asks for it on the union itself.
  setType(mkTypeExpression::compoundtype(mkList<eMemberDeclaration>({declaration}), mkTerm::noterm()));
}

void eDomainInfo::sem_calculateUnion() {
  // The largest size has to be known before any gap can be worked out, hence two passes over the
  // components. Sizes 8, 24 and 16 give a union of 24 with gaps of 16, 0 and 8.
  for (const eDomainInfo* component : unionComponents_)
    unionSize_ = std::max(unionSize_, component->_getStructureFunctorInfo()->sizeInBytes());
  _getStructureFunctorInfo()->sizeInBytes(unionSize_);
  for (const eDomainInfo* component : unionComponents_) {
    eFunctorInfo* structure = component->_getStructureFunctorInfo();
    // The gap must be taken before the next line overwrites the component's own size. For the same
    // reason the calculation is meant to run once: afterwards all sizes are equal and every gap
    // would come out as 0.
    structure->gapSizeInBytes(unionSize_ - structure->sizeInBytes());
    structure->sizeInBytes(unionSize_);
  }
}

void eDomainInfo::unionSelfDomainLinkOpt(eDomainInfo* link) {
  checkFieldStore(*this, link, "unionSelfDomainLinkOpt");
  unionSelfLink_ = link;
}

namespace {
// One byte holds a whole answer: the top bit says that it is known, the next that the argument is
// a pointer, and the low six bits give the size, up to 63.
constexpr std::uint8_t knownArgument = 0x80, pointerArgument = 0x40, argumentSizes = 0x3F;
} // namespace

bool eDomainInfo::knownFunctorArgument(bool boxed, std::uint32_t& size, bool& pointer) const {
  const std::uint8_t known = functorArguments_[boxed];
  // Nothing has been kept yet; size and pointer are left as the caller had them.
  if (!(known & knownArgument)) return false;
  size = known & argumentSizes;
  pointer = (known & pointerArgument) != 0;
  return true;
}

void eDomainInfo::keepFunctorArgument(bool boxed, std::uint32_t size, bool pointer) {
  // A size of 64 or more would run into the pointer bit, so it isn't kept and the caller has to
  // work it out again. Size 8 with a pointer is kept as 0xC8.
  if (size > argumentSizes) return;
  functorArguments_[boxed] =
      static_cast<std::uint8_t>(knownArgument | (pointer ? pointerArgument : 0) | size);
}

void eDomainInfo::setNumericProperties(const numericProperties& properties) {
  if (hasNumeric_) raiseFieldAlreadySet("numericproperties_db", className());
  // The side field holds a pointer, so the properties are copied into the region of this
  // information and don't depend on the caller's object.
  setSideFieldValue(*this, sideField::domainNumeric, holderRegion().make<numericProperties>(properties));
  hasNumeric_ = true;
}

void eDomainInfo::addParameter(const eTypeVariable* variable) {
  // Refused here so that each entry is a named variable; the lookups below cast entries to names
  // without testing.
  if (is<eTypeVariable::anonymous>(variable))
    messageMgr::internalError(as<eTypeVariable::anonymous>(variable).info->_getCursor(),
                              u"Anonymous type variable not allowed");
  const auto& named = as<eTypeVariable::name>(variable);
  for (const parameterEntry& e : parameters_) {
    const auto& other = as<eTypeVariable::name>(e.variable);
    // A scope parameter and a domain parameter of the same name are different variables and get an
    // entry each. A repeated variable returns before nextIndex_ is raised, so the indices stay
    // consecutive.
    if (other.variable.symbol == named.variable.symbol && other.isScopeParameter == named.isScopeParameter)
      return;
  }
  parameters_.add(*this, parameterEntry{variable, nextIndex_++}, "typelibraryindex_fact");
}

void eDomainInfo::addParameter_list(eList<eTypeVariable> variables) {
  for (const eTypeVariable* v : variables) addParameter(v);
}

eList<eTypeVariable> eDomainInfo::_getTypeParameterList() const {
  std::vector<const eTypeVariable*> variables;
  for (const parameterEntry& e : parameters_) variables.push_back(e.variable);
  // The list is made in the region of the information, whatever region is current, so it can be
  // kept as long as the domain.
  regionGuard guard(holderRegion());
  return mkList<eTypeVariable>(std::span<const eTypeVariable* const>(variables));
}

std::uint32_t eDomainInfo::_getTypeLibraryIndex(const eTypeVariable* variable) const {
  if (is<eTypeVariable::name>(variable)) {
    const auto& named = as<eTypeVariable::name>(variable);
    for (const parameterEntry& e : parameters_) {
      const auto& other = as<eTypeVariable::name>(e.variable);
      // The same test as in addParameter, so a variable is found under the entry it was added
      // with, even through another object for that variable.
      if (other.variable.symbol == named.variable.symbol && other.isScopeParameter == named.isScopeParameter)
        return e.index;
    }
  }
  // Reached by unknown names and by any anonymous variable; the position comes from whichever kind
  // it is.
  const cursor position = is<eTypeVariable::name>(variable)
                              ? as<eTypeVariable::name>(variable).info->_getCursor()
                              : as<eTypeVariable::anonymous>(variable).info->_getCursor();
  messageMgr::internalErrorf(
      position, u"%s: '%s' is not a bound type variable", u"eDomainInfo::getTypeLibraryIndex",
      is<eTypeVariable::name>(variable) ? std::u16string(as<eTypeVariable::name>(variable).variable.text)
                                        : std::u16string(u"_"));
}

std::uint32_t eDomainInfo::typeParameterCount() const {
  // The arity already covers the domain's own parameters, so only scope parameters are added from
  // the list. Arity 1 with two scope parameters gives 3.
  std::uint32_t count = static_cast<std::uint32_t>(getArity());
  for (const parameterEntry& e : parameters_)
    if (is<eTypeVariable::name>(e.variable) && as<eTypeVariable::name>(e.variable).isScopeParameter) ++count;
  return count;
}

void eDomainInfo::typeParameters_nd(eYield<const eTypeVariable*> yield) const {
  for (const parameterEntry& e : parameters_)
    if (!yield(e.variable)) return;
}

std::u16string eDomainInfo::_gen_GetExternalName() const {
  return std::u16string(externalNameText());
}

eText eDomainInfo::externalNameText() const {
  // The name is made on the first request and then kept, so whatever it is built from has to be
  // settled by then.
  if (!externalName_.empty()) return externalName_;
  // Made in a buffer kept for the next domain (a unit names thousands), then kept in the region;
  // taken out while in use, so that a name made meanwhile gets a buffer of its own.
  thread_local std::u16string buffer;
  std::u16string base = std::move(buffer);
  // Removes the previous domain's name but keeps the room it took, which is the point of reusing
  // the buffer.
  base.clear();
  if (isCompileTimeType_) {
    // A literal type names the built-in domain it stands for, declared beside it.
    std::u16string_view standsFor;
    if (originalName() == u"$integerUnsignedLiteral") standsFor = u"unsigned";
    if (originalName() == u"$integerUnsigned64Literal") standsFor = u"unsigned64";
    const std::u16string scope = getOwnScope() ? getOwnScope()->_message() : std::u16string();
    if (standsFor.empty())
      messageMgr::internalErrorf(_getCursor(), u"Illegal usage of compile-time type '%::%'", scope,
                                 std::u16string(originalName()));
    // For "$integerUnsignedLiteral" in a scope "core" this gives "$unsigned$core$0$domain$", the
    // name of the built-in domain itself.
    base = u"$" + std::u16string(standsFor) + u"$" + scope + u"$0$domain$";
  } else {
    appendExternalName(base);
    base += u'$';
    appendDecimal(base, getArity());
    base += std::u16string_view(u"$domain$");
  }
  // Copied into the region before the buffer goes back, as the next name made on this thread
  // overwrites it.
  externalName_ = holderRegion().copyText(base);
  buffer = std::move(base);
  return externalName_;
}

// "$<name>$<scope>$<arity>$domain$", laid once, in the symbol's own room: a unit names thousands
// of domains, and the symbol is all the object file needs. A domain of a generic scope (whose text
// is made from its parameters), a name kept already and a literal type's name are copied.
referedEntity* eDomainInfo::_gen_CreateNamedReferedEntity() const {
  eScope* own = getOwnScope();
  const eScopeSupport* support = own ? own->_scopeSupport() : nullptr;
  // The shortcut below must give the same letters as externalNameText, since both name the same
  // symbol; cases with a text of another form are left to that method.
  if (!externalName_.empty() || isCompileTimeType_ ||
      (own && (!support || !support->parameterList().empty())))
    return cgen::GEN_CreateNamedReferedEntity(externalNameText());
  // Without a scope the text is empty and two dollar signs stand side by side.
  const eText scope = support ? support->nameWithNamespaceText() : eText();
  char digits[24];
  // The digits get no closing zero, so their end has to be remembered. The buffer has room for any
  // 64-bit number with its sign.
  const char* digitsEnd = std::to_chars(digits, digits + sizeof digits, std::int64_t(getArity())).ptr;
  constexpr std::u16string_view suffix = u"$domain$";
  const eText name = originalName();
  // The 3 counts the dollar signs before name, scope and arity; the suffix brings its own.
  // "string" in "core" with arity 0 gives 3 + 6 + 4 + 1 + 8 = 22, the length of
  // "$string$core$0$domain$". A change to the pieces written below must be made here too.
  const std::size_t length = 3 + name.size() + scope.size() + std::size_t(digitsEnd - digits) + suffix.size();
  auto [entity, text] = cgen::GEN_CreateNamedReferedEntityToFill(length);
  *text++ = u'$';
  // Each copy returns the position after its last character, where the next piece goes on.
  text = std::copy(name.begin(), name.end(), text);
  *text++ = u'$';
  text = std::copy(scope.begin(), scope.end(), text);
  *text++ = u'$';
  text = std::copy(static_cast<const char*>(digits), digitsEnd, text);
  std::copy(suffix.begin(), suffix.end(), text);
  return entity;
}

void eDomainInfo::finish_compile1Source() {
  eMemberInfo::finish_compile1Source();
  // The entity belongs to the source just finished; once it is forgotten, the next request makes a
  // new one.
  typeLibraryEntity_.forget();
}

} // namespace cvx::compiler::eTree
