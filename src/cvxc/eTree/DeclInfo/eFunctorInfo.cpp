// Functor information: owning domain, numbers and term layouts with allocation descriptors.
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

#include <algorithm>
#include <vector>

namespace cvx::compiler::eTree {

namespace {
// The target's word sizes: every size of the target comes from its description, here the
// 32-bit one (4-byte addresses and functor numbers).
constexpr std::uint32_t addressSize = 4;
// Doubles as the smallest block: _gen_GetSizeInBytesForMemoryAllocation returns it for a term
// whose laid-out size is 0.
constexpr std::uint32_t functorSize = 4;

// Accepts a null type and answers false for it; a type that is not an arrow also gives false, so
// the convention is read from an arrow's information alone.
bool ravaveArrow(const eTypeExpression* type) {
  return type && is<eTypeExpression::arrowtype>(type) &&
         as<eTypeExpression::arrowtype>(type).info->_tryGetCallingConvention() ==
             eCallingConvention::cc_ravave;
}
} // namespace

// Boxing starts from the calling convention of the type given here. It can be overridden later, by
// the fact factory or by the two type updates, and calculateFunctor reads whatever value stands
// then.
eFunctorInfo::eFunctorInfo(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                           const eTypeExpression* type)
    : eMemberInfo(position, arity, name, scope, type), isBoxingRequired_(ravaveArrow(type)) {}

eFunctorInfo* eFunctorInfo::_new(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                                 const eTypeExpression* type) {
  return currentRegion().make<eFunctorInfo>(position, arity, name, scope, type);
}

// A fact's functor is boxed whatever its arrow's calling convention says, so the flag set by the
// constructor is overwritten. The back reference to the fact is what _getFactInfo later demands.
eFunctorInfo* eFunctorInfo::_new_FactOrFactVariable(const cursor& position, std::int32_t arity, eText name,
                                                    eScope* scope, const eTypeExpression* type,
                                                    eFactInfo* fact) {
  eFunctorInfo* info = _new(position, arity, name, scope, type);
  checkFieldStore(*info, fact, "factinfo_db");
  info->fact_ = fact;
  info->isBoxingRequired_ = true;
  return info;
}

// Decides whether a term starts with a word for the functor number. A fact database says yes
// before its functor count is looked at; a compound domain needs at least two functors, since a
// single one needs no number to tell it apart. Without a domain, or with an owner that is no
// domain, the answer is false.
bool eFunctorInfo::hasFunctorValue() const {
  if (!domain_ || !is<eMemberDeclaration::domain>(domain_)) return false;
  const auto* d = static_cast<const eDomainInfo*>(domain_->info);
  if (d->isFactDB()) return true;
  if (d->isFunctorlessOrUnion()) return false;
  return is<eTypeExpression::compoundtype>(d->_getType()) && d->functorArity() > 1;
}

// The owner is set once: a second call is an internal error even when it passes the same domain.
void eFunctorInfo::setDomain(const eMemberDeclaration* domain) {
  if (domain_)
    messageMgr::internalErrorf(_getCursor(), u"Domain reference already asserted: %",
                               eTools::_member2Message(domain_));
  checkFieldStore(*this, domain, "domain_det");
  domain_ = domain;
}

const eMemberDeclaration* eFunctorInfo::_getDomain() const {
  if (!domain_) messageMgr::internalError(_getCursor(), u"Domain reference not asserted");
  return domain_;
}

// Fails with an internal error when the type is not an arrow, so callers must not use it on a
// functor that was declared without one.
eList<eTypeExpression> eFunctorInfo::_getArgumentTypes() const {
  const eTypeExpression* type = _getMayBeNormalizedType();
  if (!is<eTypeExpression::arrowtype>(type))
    messageMgr::internalErrorf(_getCursor(), u"%s: Arrow type expected: '%s'",
                               u"eFunctorInfo::getArgumentTypes", eTools::_typeExpression2Message(type));
  return as<eTypeExpression::arrowtype>(type).arguments->list();
}

eFactInfo* eFunctorInfo::_getFactInfo() const {
  if (!fact_) messageMgr::internalErrorf(_getCursor(), u"%s: Not a database functor", u"getFactInfo");
  return fact_;
}

// Must run before calculateFunctor: clearing the boxing flag changes the argument sizes asked for,
// and lets a functorless domain or a union take the C-compatible layout without a user-defined
// alignment.
void eFunctorInfo::updateType_withInlineArguments(const eTypeExpression* type) {
  setType(type);
  // The domain's note covers its functors' types.
  if (domain_) domain_->info->typeHoldsNoVariable(false);
  hasInlineArguments_ = true;
  isBoxingRequired_ = false;
}

// Clears the boxing flag for the same effect on the layout; the component mark then makes the
// run-time kind an aligned one, whatever the offsets are.
void eFunctorInfo::sem_unionComponentUpdate(const eTypeExpression* type) {
  setType(type);
  isBoxingRequired_ = false;
  isUnionComponent_ = true;
}

// A functor's arguments are few: its offsets are gathered inside the layout, not on the heap.
using offsetList = smallVector<std::int32_t, 8>;

// Copies the offsets out of the caller's local buffer into this information's own region, because
// the stored list refers to its elements by address.
void eFunctorInfo::storeOffsets(std::span<const std::int32_t> offsets) {
  auto* values = static_cast<std::int32_t*>(
      holderRegion().allocate(offsets.size() * sizeof(std::int32_t), alignof(std::int32_t)));
  smallVector<const std::int32_t*, 8> pointers;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    values[i] = offsets[i];
    pointers.push_back(values + i);
  }
  // Makes the holder's region current while the list is built, so that the list lives as long as
  // the values it points to.
  regionGuard guard(holderRegion());
  offsets_ = mkList<std::int32_t>(std::span<const std::int32_t* const>(pointers.begin(), pointers.size()));
}

namespace {
// The domain a plain type name names, under a formal argument name or not; null for any other type.
eDomainInfo* plainlyNamedDomain(const eTypeExpression* type) {
  // Takes off one formal argument name, so that a named argument and an unnamed one of the same
  // domain share the kept answers.
  if (is<eTypeExpression::formallynamedtype>(type)) type = as<eTypeExpression::formallynamedtype>(type).type;
  if (!is<eTypeExpression::typename_>(type)) return nullptr;
  const eTypeNameInfo* name = as<eTypeExpression::typename_>(type).name->info;
  // A type name not yet declared gives null, and the caller then computes the answers without
  // keeping them.
  return name && name->isDeclared() ? name->domainInfo() : nullptr;
}
} // namespace

// Functors of many domains take arguments of the same few domains (integer, string, a domain of
// the scope): a plain domain name's answers are kept in its domain once its base is calculated,
// after which nothing they are read from changes.
eFunctorInfo::argumentLayout eFunctorInfo::argumentLayoutOf(const eTypeExpression* type) const {
  eDomainInfo* named = plainlyNamedDomain(type);
  argumentLayout layout{};
  // The boxing flag is part of the key, because the same domain may be sized or held differently
  // in boxed and unboxed functors.
  if (named && named->knownFunctorArgument(isBoxingRequired_, layout.size, layout.pointer)) return layout;
  layout = {eTypeTools::_getTypeSize_InCompoundTerm(*this, type),
            eTypeTools::isFunctorArgumentTreatedAsPointer(type, isBoxingRequired_)};
  // An answer computed before the base domain is finished is returned but not kept; keeping it
  // would fix a size that may still change.
  if (named && eTypeTools::_getInfoOfBaseDomain(named)->isSemanticDone())
    named->keepFunctorArgument(isBoxingRequired_, layout.size, layout.pointer);
  return layout;
}

// Control runs in a fixed order: the number, the size and pointer answers for the arguments, one
// of two layouts, then the pointer bitmap. The owning domain must already be set, as the ordinary
// layout asks hasFunctorValue.
void eFunctorInfo::calculateFunctor(eDomainInfo& domain, basicTypes::functorValue number) {
  functorValue_ = number;
  // Such a union gets its number and nothing more: offsets, size and descriptor keep their initial
  // values.
  if (domain.isFunctorlessUnion()) return;
  const eList<eTypeExpression> types = _getArgumentTypes();
  // Looks at the arguments themselves, not inside them. The flag lets the descriptor be refined
  // later from the context types of actual arguments.
  if (domain.getArity() > 0)
    for (const eTypeExpression* t : types)
      hasTypeVariables_ = hasTypeVariables_ || eTypeTools::isTypeVariable(t);
  smallVector<argumentLayout, 8> arguments;
  for (const eTypeExpression* t : types) arguments.push_back(argumentLayoutOf(t));
  const std::span<const argumentLayout> layouts(arguments.begin(), arguments.size());
  // A boxed functor still gets the C-compatible layout when the user chose the alignment.
  const bool cCompatible =
      domain.isFunctorlessOrUnion() && (!isBoxingRequired_ || domain.isUserDefinedAlignment());
  if (cCompatible)
    layoutCCompatible(domain, types, layouts);
  else
    layoutOrdinary(domain, types, layouts);
  // Has to follow the layout, since the bitmap is computed from the stored offsets.
  allocationDescriptor_ =
      allocationDescriptor(std::span<const eTypeExpression* const>(types.begin(), types.size()), layouts);
}

// The result points into the domain's type rather than to a copy, so it is valid as long as that
// type is.
const eList<eMemberDeclaration>* eFunctorInfo::_tryGetFunctorList() const {
  if (!domain_ || !is<eMemberDeclaration::domain>(domain_)) return nullptr;
  const eTypeExpression* type = domain_->info->_getType();
  if (!is<eTypeExpression::compoundtype>(type)) return nullptr;
  return &as<eTypeExpression::compoundtype>(type).functors;
}

void eFunctorInfo::addArgLibDescriptor(std::uint32_t number, const eArgumentLibraryDescriptor* descriptor) {
  argLibDescriptors_.add(*this, argLibEntry{number, descriptor}, "arglibdesc_fact");
}

// Stops as soon as the receiver returns false.
void eFunctorInfo::_getArgLibDescriptor_nd(
    eYield<std::uint32_t, const eArgumentLibraryDescriptor*> yield) const {
  for (const argLibEntry& e : argLibDescriptors_)
    if (!yield(e.number, e.descriptor)) return;
}

// The alignment of an argument in a C-compatible layout: an inline structure aligns as its
// domain, another inline value as one element; anything else as its own size.
std::uint32_t eFunctorInfo::argumentAlignment(const eTypeExpression* type, std::uint32_t size) const {
  if (const auto inlined = eTypeTools::tryGetInlinedTypeInfo(type)) {
    const eDomainInfo* d = eTypeTools::_tryGetNamedDomainInfo(inlined->elementType);
    // Reads the alignment that layoutCCompatible raises, so the inlined domain has to be laid out
    // before the one that contains it.
    if (d && d->isFunctorlessOrUnion()) return d->effectiveAlignment();
    return eTypeTools::_getSizeOfTypeElement(inlined->elementType);
  }
  return size;
}

// Example with plain arguments of 1, 4 and 2 bytes in a domain aligned to at most 4: the offsets
// are 0, 4 and 8, the data ends at 10, the size is rounded up to 12 and the gap is 2.
void eFunctorInfo::layoutCCompatible(eDomainInfo& domain, eList<eTypeExpression> types,
                                     std::span<const argumentLayout> arguments) {
  offsetList offsets;
  std::uint32_t offset = 0, largest = 1;
  for (std::uint32_t i = 0; i < types.size(); ++i) {
    const std::uint32_t size = arguments[i].size;
    // The lower bound of 1 keeps the rounding below from dividing by zero for an argument of size
    // 0.
    const std::uint32_t alignment = std::max<std::uint32_t>(argumentAlignment(types[i], size), 1);
    const std::uint32_t at = offset == 0 ? 0 : (offset + alignment - 1) / alignment * alignment;
    offsets.push_back(static_cast<std::int32_t>(at));
    offset = at + size;
    largest = std::max(largest, alignment);
  }
  // The result is written back to the domain and can raise its alignment but not lower it, so
  // several functors laid out in turn end with the largest.
  const std::uint32_t alignment = std::max(domain.effectiveAlignment(), largest);
  domain.effectiveAlignment(alignment);
  sizeInBytes_ = (offset + alignment - 1) / alignment * alignment;
  gapSizeInBytes_ = sizeInBytes_ - offset;
  storeOffsets(std::span<const std::int32_t>(offsets.begin(), offsets.size()));
}

// Arguments follow the functor number when there is one, so the first offset is 4, otherwise 0.
// The gap size is left untouched here.
void eFunctorInfo::layoutOrdinary(eDomainInfo& domain, eList<eTypeExpression> types,
                                  std::span<const argumentLayout> arguments) {
  const bool withFunctorValue = hasFunctorValue();
  if (!withFunctorValue) {
    // Two narrow arguments in a row cannot be laid out as a C structure would be.
    bool previousNarrow = false;
    for (const argumentLayout& argument : arguments) {
      // Sizes such as 2 or 6 are narrow, 4 and 8 are not. Sizes 2, 4, 2 leave the domain unmarked,
      // while 2, 2 mark it.
      const bool narrow = argument.size < addressSize || argument.size % addressSize != 0;
      if (narrow && previousNarrow) domain.isUnsafeForNotRavave(true);
      previousNarrow = narrow;
    }
  }
  offsetList offsets;
  std::uint32_t offset = withFunctorValue ? functorSize : 0;
  const std::uint32_t alignment = domain.effectiveAlignment();
  // Cleared after the first hit, so a functor reports the default alignment at most once however
  // many small arguments it has.
  bool warn = domain.isFunctorless() && !domain.isUserDefinedAlignment();
  for (std::uint32_t i = 0; i < types.size(); ++i) {
    const std::uint32_t size = arguments[i].size;
    if (warn && size < 4) {
      messageMgr::warning(eTools::_getCursor_eTypeExpression(types[i]), message::defaultalignmentisused());
      warn = false;
    }
    offsets.push_back(static_cast<std::int32_t>(offset));
    offset += size + (size < alignment ? alignment - size : size % alignment);
  }
  sizeInBytes_ = offset;
  storeOffsets(std::span<const std::int32_t>(offsets.begin(), offsets.size()));
}

// Bit k stands for the word at byte 4k of the term, the functor number included. With a number, an
// integer and a pointer at offsets 0, 4 and 8, the pointer sets bit 2 and the result is 4. What
// does not fit in bits 0 to 6 becomes fullDescription.
std::uint16_t eFunctorInfo::allocationDescriptor(std::span<const eTypeExpression* const> types,
                                                 std::span<const argumentLayout> arguments) const {
  if (types.size() != offsets_.size())
    messageMgr::internalErrorf(_getCursor(), u"%s: Not synchronized input lists: % and %",
                               u"eFunctorInfo::calculateFAD_all", types.size(), offsets_.size());
  std::uint32_t result = 0;
  // Adds the bits of `bits` from the argument's word on; a bit at word 7 or beyond cannot be
  // described in the small form.
  const auto addBits = [&result](std::uint32_t bits, std::uint32_t word) {
    // Shifts the inner bitmap to its place: 5 (words 0 and 2) at word 2 sets bits 2 and 4, adding
    // 20. An inner 64 at word 1 would need bit 7 and gives the full description instead.
    for (std::uint32_t k = 0; bits != 0; ++k, bits >>= 1) {
      if (!(bits & 1)) continue;
      if (word + k >= 7) {
        result = fullDescription;
        return;
      }
      result |= 1u << (word + k);
    }
  };
  for (std::uint32_t i = 0; i < types.size() && result != fullDescription; ++i) {
    const eTypeExpression* t = types[i];
    const std::uint32_t word = static_cast<std::uint32_t>(*offsets_[i]) / addressSize;
    if (arguments[i].pointer) {
      addBits(1, word);
      continue;
    }
    const auto inlined = eTypeTools::tryGetInlinedTypeInfo(t);
    // A value under one word cannot hold a 4-byte address, and one that is neither a pointer nor
    // inline adds no bits.
    if (arguments[i].size < addressSize || !inlined) continue;
    const eTypeExpression* element = inlined->elementType;
    // An inline value: its own pointers are described from its first word.
    const eDomainInfo* d = eTypeTools::_tryGetNamedDomainInfo(element);
    if (d && d->isFunctorless() && is<eTypeExpression::compoundtype>(d->_getType()) &&
        as<eTypeExpression::compoundtype>(d->_getType()).functors.size() == 1) {
      // The raw form is needed, as the inner bits must count from the structure's own first word.
      // The inlined domain's functor must already be calculated, or its descriptor would still
      // read 0.
      const std::uint16_t inner = d->_getStructureFunctorInfo()->_gen_GetAllocationDescriptor(true);
      if (inner == fullDescription)
        result = fullDescription;
      else if (inner <= 127)
        addBits(inner, word);
      else
        result = fullDescription;
      continue;
    }
    if (eTypeTools::inlineTypeMustHaveExplicitSize(element)) continue;
    if (d && d->isFunctorlessUnion()) {
      // One bitmap cannot say which component a term holds, so a component with a nonzero
      // descriptor forces the full description. A union whose components are all 0 adds nothing.
      for (const eDomainInfo* component : d->unionComponents())
        if (component->_getStructureFunctorInfo()->_gen_GetAllocationDescriptor(true) != 0)
          result = fullDescription;
      continue;
    }
    // Other inline values have no known word-by-word description.
    result = fullDescription;
  }
  return result <= 127 ? static_cast<std::uint16_t>(result) : fullDescription;
}

namespace {
// The argument's context type when it is known and concrete (see the header), else nullptr.
const eTypeExpression* knownConcreteContextType(const eTerm* argument) {
  // Tests for a context type before asking for it, so that the query leaves the term's information
  // unchanged.
  const eFormulaInfo* info = eTools::_tryGetTermInfo(argument);
  if (!info || !info->_tryGetContextType()) return nullptr;
  const eTypeExpression* type = eTools::_getEffectiveType(eTools::_getContextType(argument));
  if (is<eTypeExpression::notypeexpression>(type) || is<eTypeExpression::typemetavariable>(type) ||
      eTypeTools::isTypeVariable(type))
    return nullptr;
  return type;
}
} // namespace

std::uint16_t
eFunctorInfo::_gen_maybeUpdateAllocationDescriptorForPolymorphicContext(eList<eTerm> arguments) const {
  // Returns the raw value here as on the other paths; the shift for the functor word is not
  // applied.
  if (!hasTypeVariables_ || allocationDescriptor_ == 0) return allocationDescriptor_;
  std::vector<const eTypeExpression*> types;
  std::vector<argumentLayout> layouts;
  types.reserve(arguments.size());
  layouts.reserve(arguments.size());
  for (const eTerm* argument : arguments) {
    const eTypeExpression* type = knownConcreteContextType(argument);
    // One argument without a known concrete type is enough to fall back to the stored descriptor,
    // since a partly refined bitmap would mix two views of the term.
    if (!type) return allocationDescriptor_;
    types.push_back(type);
    // The size counts only for an argument not held as a pointer.
    const bool pointer = eTypeTools::isFunctorArgumentTreatedAsPointer(type, isBoxingRequired_);
    layouts.push_back({pointer ? 0 : eTypeTools::_getTypeSize_InCompoundTerm(*this, type), pointer});
  }
  // Combines the concrete types with the offsets laid out for the generic functor, so the number
  // of argument terms must equal the number of offsets; a mismatch is an internal error.
  return allocationDescriptor(types, layouts);
}

// With raw false, 4 (bit 2) becomes 2 (bit 1), while 0 and fullDescription come back unchanged. In
// a term without a functor number bit 0 belongs to the first argument, and the shift would drop
// it; use raw true there.
std::uint16_t eFunctorInfo::_gen_GetAllocationDescriptor(bool raw) const {
  if (!raw && allocationDescriptor_ >= 1 && allocationDescriptor_ <= 127)
    return static_cast<std::uint16_t>(allocationDescriptor_ >> 1);
  return allocationDescriptor_;
}

// Arguments count from 1: argument 1 reads the first offset, and 0 or a number past the last is an
// internal error.
std::int32_t eFunctorInfo::_gen_GetArgumentOffset(basicTypes::argumentNumber argument) const {
  if (argument < 1 || static_cast<std::uint32_t>(argument) > offsets_.size())
    messageMgr::internalErrorf(_getCursor(), u"%s: No argument %", u"eFunctorInfo::gen_GetArgumentOffset",
                               argument);
  return *offsets_[static_cast<std::uint32_t>(argument - 1)];
}

std::uint32_t eFunctorInfo::_gen_GetSizeInBytesForMemoryAllocation() const {
  return sizeInBytes_ > 0 ? sizeInBytes_ : functorSize;
}

runtime::TypeKind eFunctorInfo::_gen_GetRunTimeTypeDescriptorKind_functorless() const {
  using R = runtime::TypeKind;
  const bool userAligned = domain_ && is<eMemberDeclaration::domain>(domain_) &&
                           static_cast<const eDomainInfo*>(domain_->info)->isUserDefinedAlignment();
  // These marks win over the boxing flag tested next, so the order of the two tests matters.
  if (hasInlineArguments_ || isUnionComponent_ || userAligned) return R::alignedFunctorlessType;
  if (isBoxingRequired_) return R::functorlessType;
  // Plain functorless terms have one word per argument: offsets 0, 4, 8 with size 12 qualify.
  // Offsets 0, 8 do not, and neither do 0, 4 with size 16, where the last argument is wider than a
  // word.
  for (std::uint32_t i = 0; i < offsets_.size(); ++i)
    if (*offsets_[i] != static_cast<std::int32_t>(4 * i)) return R::alignedFunctorlessType;
  return sizeInBytes_ <= 4 * offsets_.size() ? R::functorlessType : R::alignedFunctorlessType;
}

std::u16string eFunctorInfo::_gen_GetExternalName() const {
  return eMemberInfo::_gen_GetExternalName() + u"$functor$";
}

void eFunctorInfo::onUse(const eMemberDeclaration* declaration, const eCursorInfo& user,
                         std::span<const attribute::attributeKind> inForce) {
  eMemberInfo::onUse(declaration, user, inForce);
  // A use of the functor also counts as a use of its domain, so attributes placed on the domain
  // take effect; a domain without attributes is skipped.
  if (domain_ && !domain_->info->attributeList().empty()) domain_->info->onUse(declaration, user, inForce);
}

} // namespace cvx::compiler::eTree
