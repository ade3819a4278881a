/*
 * Spells domains as C++ type texts and remembers, per domain, what it has worked out. Texts are
 * appended once to a shared arena and kept as positions in it; later requests copy them to the
 * output. Each domain has one facts record, found through an index and holding its references, its
 * parameter forms and the answers that decide on "const" and "*". A reference must be made before
 * the parameter texts that are built from it. Object types with type arguments bypass the kept
 * texts.
 */
#include "cvxc/cvx2c/domainFacts.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/cvx2c/scopeNameOf.h"
#include "cvxc/cvx2c/typeTexts.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

#include <cstring>

namespace cvx::compiler::cvx2c {

using namespace std::string_view_literals;
namespace {

using namespace eTree;
using T = eTypeExpression;

bool isOwnedByBuiltInClass(const eDomainInfo* domain) {
  eScope* owner = domain->getOwnScope();
  return owner && builtIn::embeddedScopesBuilder::isBuiltInClassDeclaration(owner);
}

void appendBareBuiltInReference(textBuffer& out, std::u16string_view name) {
  out += u"_builtIn_class::"sv;
  appendAvoidingCppKeywords(out, name);
}

// The reference through the domain's owner: its scope's C++ name and the domain's own name.
void appendOwnerReference(textBuffer& out, const eDomainInfo* domain) {
  const T* type = domain->_getType();
  if (is<T::objecttype>(type)) {
    appendObjectTypeText(out, as<T::objecttype>(type));
    return;
  }
  if (eScope* owner = domain->getOwnScope()) {
    appendTypeScopeName(out, *owner);
    out += u"::"sv;
  }
  appendAvoidingCppKeywords(out, domain->originalName());
}

// Strings, symbols, binaries and compound domains that are not plain enumerations count as tailed;
// parameter texts put "const" before them.
bool computeTailedValue(const T* type) {
  using namespace eTypeTools;
  // The built-in kind is looked up once, not once per kind asked about.
  if (const eTypeAttributes* attributes = _tryGet_eTypeAttributes(type)) {
    using K = runtime::TypeKind;
    const K kind = attributes->runtimeKind;
    if (kind == K::stringType || kind == K::symbolType || kind == K::string8Type || kind == K::binaryType)
      return true;
  }
  return is_CompoundType(type) && !is_EnumericType(type);
}

// The comparison is strict and uses the target's address size: an 8-byte value is wide where
// addresses take 4 bytes, but not where they take 8.
bool computeWideByValue(const T* type) {
  return eTypeTools::is_TypeRepresentedByValue(type) &&
         eTypeTools::_getTypeSize_InMemory(type) > compilerState::target().addressSizeInBytes();
}

} // namespace

// An undeclared name becomes "void*". Unlike the parameter path, this one reads name->info without
// a null test, so it must be set.
void domainFacts::appendReference(textBuffer& out, const eTypeName* name) {
  if (!name->info->isDeclared()) {
    out += u"void*"sv;
    return;
  }
  const eDomainInfo* domain = name->info->domainInfo();
  const T* type = domain->_getType();
  // An object type with type arguments is reported each time it is named.
  if (is<T::objecttype>(type) && !as<T::objecttype>(type).parameters.empty()) {
    appendObjectTypeText(out, as<T::objecttype>(type));
    return;
  }
  facts& known = factsOf(domain);
  if (!known.reference.isKept()) makeReferences(known, domain, name);
  // The bare form exists just for domains of the built-in class and serves names written without a
  // scope. A spelling other than the kept one is written afresh and not remembered.
  if (known.bareReference.isKept() && is<eScopeExprOpt::noscope>(name->scope)) {
    // A built-in domain named bare is referred to by the name it is named by.
    if (sameText(name->name.text, known.bareName))
      out += textOf(known.bareReference);
    else
      appendBareBuiltInReference(out, name->name.text);
    return;
  }
  out += textOf(known.reference);
}

// The source text lies in the arena that is being extended, so room is reserved before the view is
// taken; growing during the append could move the text being copied.
void domainFacts::keepAgain(keptText kept) {
  arena_.reserve(kept.size);
  arena_ += textOf(kept);
}

void domainFacts::makeReferences(facts& known, const eDomainInfo* domain, const eTypeName* name) {
  const std::size_t start = arena_.size();
  appendOwnerReference(arena_, domain);
  known.reference = keptSince(start);
  // Object types get no bare form, because appendOwnerReference has already written them whole.
  if (!is<T::objecttype>(domain->_getType()) && isOwnedByBuiltInClass(domain)) {
    known.bareName = name->name.text; // the unit's own text, which outlives its generation
    const std::size_t bareStart = arena_.size();
    appendBareBuiltInReference(arena_, known.bareName);
    known.bareReference = keptSince(bareStart);
  }
}

// Gives false with `out` untouched when no kept text can serve: the name is undeclared, the object
// type has type arguments, or a bare name is spelled differently. The caller must then write the
// type itself.
bool domainFacts::appendParameterTypeAfterMiss(textBuffer& out, const T* type, const eTypeName* name,
                                               parameterForm form) {
  if (!name->info || !name->info->isDeclared()) return false;
  const eDomainInfo* domain = name->info->domainInfo();
  facts& known = factsOf(domain);
  if (!known.reference.isKept()) [[unlikely]] {
    const T* domainType = domain->_getType();
    if (is<T::objecttype>(domainType) && !as<T::objecttype>(domainType).parameters.empty()) return false;
    makeReferences(known, domain, name);
  }
  const bool bare = known.bareReference.isKept() && is<eScopeExprOpt::noscope>(name->scope);
  if (bare && !sameText(name->name.text, known.bareName)) return false;
  // The text depends on the kind of reference as well as on the form, hence the two indexes;
  // `bare` selects 0 or 1.
  keptText& kept = known.parameterTypes[bare][static_cast<int>(form)];
  if (!kept.isKept()) [[unlikely]] {
    const keptText reference = bare ? known.bareReference : known.reference;
    // The spaces belong to the text. For a reference R, output gives "R * ", a tailed result "
    // const R", a plain field "R ", a tailed input " const R " and a wide boxed input that is not
    // tailed " R * ".
    const std::size_t start = arena_.size();
    if (form == parameterForm::output) {
      keepAgain(reference);
      arena_ += u" * "sv;
    } else if (form == parameterForm::result) {
      arena_ += isTailedValue(type) ? u" const "sv : u" "sv;
      keepAgain(reference);
    } else if (form == parameterForm::field || form == parameterForm::boxedField) {
      const bool star = form == parameterForm::boxedField && isWideByValue(type);
      keepAgain(reference);
      arena_ += star ? u" * "sv : u" "sv;
    } else {
      const bool tailed = isTailedValue(type);
      const bool star = form == parameterForm::boxedInput && isWideByValue(type);
      arena_ += tailed ? u" const "sv : u" "sv;
      keepAgain(reference);
      arena_ += star ? u" * "sv : u" "sv;
    }
    kept = keptSince(start);
  }
  out += textOf(kept);
  return true;
}

// A negative `tailed` means not yet worked out; after that it holds 0 or 1. Types without a facts
// record are computed on every call. isWideByValue works the same way.
bool domainFacts::isTailedValue(const T* type) {
  facts* known = factsOfType(type);
  if (!known) return computeTailedValue(type);
  if (known->tailed < 0) known->tailed = computeTailedValue(type);
  return known->tailed != 0;
}

bool domainFacts::isWideByValue(const T* type) {
  facts* known = factsOfType(type);
  if (!known) return computeWideByValue(type);
  if (known->wideByValue < 0) known->wideByValue = computeWideByValue(type);
  return known->wideByValue != 0;
}

// False means that no form has been recorded so far, not that there is none.
bool domainFacts::isKnownToHaveCppForm(const eDomainInfo* domain) {
  return factsOf(domain).hasCppForm;
}

// The base's record is remembered rather than its answer, so a form recorded for the base later is
// still seen.
bool domainFacts::isBaseKnownToHaveCppForm(const eDomainInfo* domain) {
  facts& known = factsOf(domain);
  if (!known.base) known.base = &baseFactsOf(domain);
  return known.base->hasCppForm;
}

domainFacts::facts& domainFacts::baseFactsOf(const eDomainInfo* domain) {
  return factsOf(domain->_getInfoOfBaseDomain());
}

void domainFacts::recordHasCppForm(const eDomainInfo* domain) {
  factsOf(domain).hasCppForm = true;
}

// Formal names are stripped first, so a named argument shares the record of its type. Null means
// the type is not a declared domain name.
domainFacts::facts* domainFacts::factsOfType(const T* type) {
  while (is<T::formallynamedtype>(type)) type = as<T::formallynamedtype>(type).type;
  if (!is<T::typename_>(type)) return nullptr;
  const eTypeName* name = as<T::typename_>(type).name;
  if (!name->info || !name->info->isDeclared()) return nullptr;
  return &factsOf(name->info->domainInfo());
}

// Records sit in blocks of fixed size that stay put when another block is added, so references and
// pointers to them, such as `base`, remain valid while new domains come in.
domainFacts::facts& domainFacts::factsOfAfterMiss(const eDomainInfo* domain, recentSlot& slot) {
  bool added = false;
  facts*& known = index_.findOrAdd(domain, &added);
  if (added) {
    if (usedInLastBlock_ == blockSize) {
      blocks_.push_back(std::make_unique<facts[]>(blockSize));
      usedInLastBlock_ = 0;
    }
    known = &blocks_.back()[usedInLastBlock_++];
  }
  // The slot is overwritten whether the record was found or added, so it now pairs this domain
  // with its record.
  slot = {domain, known};
  return *known;
}

} // namespace cvx::compiler::cvx2c
