// What headers need to know about a domain that a type names, worked out once per unit and then
// looked up: the C++ reference to the domain and the answers that choose " const " and " * " for
// its values. None of it depends on the header that names the domain, and a unit's headers name
// the same few domains again and again.
#pragma once

#include "cvxc/Support/reusableTable.h"
#include "cvxc/cvx2c/headerText.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTree.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler::cvx2c {

class domainFacts {
public:
  // Appends the reference to the domain the type name names: "_builtIn_class::integer",
  // "geo_class::shape", "geo::canvas_interface*"; "void*" for an undeclared name.
  void appendReference(textBuffer& out, const eTree::eTypeName* name);
  // How a parameter of a domain is written before its formal name: an input one with " const " when
  // tailed, its reference and " * " when wide and boxed (or " " otherwise); an output one as its
  // reference and " * ". A predicate's result is written as " const " when tailed (or " ") and its
  // reference; a field as its reference and " * " when wide and boxed (or " ").
  enum class parameterForm : std::uint8_t { input, boxedInput, output, result, field, boxedField };
  // Appends the text of a parameter of `type`, a domain name bare or under one formal name whose
  // inner type is `name`, up to its formal name; the text is kept per domain, form and way of
  // naming. Appends nothing and answers false for a name whose text is not kept (undeclared, an
  // object type with type arguments, a built-in domain named bare by another name).
  // The text kept already is appended here; its first making, and every other case, out of line.
  bool appendParameterType(textBuffer& out, const eTree::eTypeExpression* type, const eTree::eTypeName* name,
                           parameterForm form) {
    if (name->info && name->info->isDeclared()) {
      if (appendKeptParameterType(out, factsOf(name->info->domainInfo()), name, form)) return true;
    }
    return appendParameterTypeAfterMiss(out, type, name, form);
  }
  // The test of a C++ form and the text in one look-up, for a declared name: when the name's base
  // domain is known to have a C++ form, the same as appendParameterType; false, with nothing
  // appended, when it is not known to have one.
  [[gnu::always_inline]] bool appendTextIfKnownCppForm(textBuffer& out, const eTree::eTypeExpression* type,
                                                       const eTree::eTypeName* name, parameterForm form) {
    facts& known = factsOf(name->info->domainInfo());
    if (!known.base) [[unlikely]]
      known.base = &baseFactsOf(name->info->domainInfo());
    if (!known.base->hasCppForm) return false;
    return appendKeptParameterType(out, known, name, form) ||
           appendParameterTypeAfterMiss(out, type, name, form);
  }
  // Whether values of the type are passed as pointers to their data: texts, symbols, binaries and
  // compound values other than enumerations.
  bool isTailedValue(const eTree::eTypeExpression* type);
  // Whether the type is represented by value and is wider than an address of the target.
  bool isWideByValue(const eTree::eTypeExpression* type);
  // Whether every type the domain's type reaches is known to have a C++ form: set when a walk
  // that went through the domain found nothing without one.
  bool isKnownToHaveCppForm(const eTree::eDomainInfo* domain);
  // The same for the base domain of the domain (the domain a name's base domain is asked for once).
  bool isBaseKnownToHaveCppForm(const eTree::eDomainInfo* domain);
  void recordHasCppForm(const eTree::eDomainInfo* domain);

private:
  // A text kept in the unit's arena of texts, by its place there (the arena moves as it grows).
  struct keptText {
    static constexpr std::uint32_t none = UINT32_MAX;
    std::uint32_t start = none;
    std::uint32_t size = 0;
    bool isKept() const { return start != none; }
  };

  // Nothing to destroy: the texts live in the arena, the bare name in the unit's memory.
  struct facts {
    // The reference by the domain's owner; for a built-in domain also the one by its bare name,
    // made from `bareName` (the built-in class's own name of the domain).
    keptText reference;
    keptText bareReference;
    std::u16string_view bareName;
    std::int8_t tailed = -1; // -1 while not known
    std::int8_t wideByValue = -1;
    bool hasCppForm = false;
    // The facts of the domain's base domain, once asked for.
    facts* base = nullptr;
    // The parameter texts of appendParameterType, by way of naming (by the owner, by the bare
    // built-in name) and form.
    keptText parameterTypes[2][6];
  };

  std::u16string_view textOf(keptText kept) const { return {arena_.view().data() + kept.start, kept.size}; }
  // Appends a kept text to the arena itself.
  void keepAgain(keptText kept);
  // Keeps what was appended to the arena since `start`.
  keptText keptSince(std::size_t start) const {
    return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(arena_.size() - start)};
  }

  bool appendParameterTypeAfterMiss(textBuffer& out, const eTree::eTypeExpression* type,
                                    const eTree::eTypeName* name, parameterForm form);
  // Equal texts, compared bytewise.
  static bool sameText(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           (a.data() == b.data() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
  }

  // Makes the reference by the domain's owner and, for a built-in domain, the one by the bare
  // name it is named by here.
  void makeReferences(facts& known, const eTree::eDomainInfo* domain, const eTree::eTypeName* name);

  // The facts of the domain a type names directly or under formal names; null for other types.
  facts* factsOfType(const eTree::eTypeExpression* type);
  struct recentSlot {
    const eTree::eDomainInfo* domain = nullptr;
    facts* known = nullptr;
  };
  // The facts of the domain: a look at the slot of the recently asked domains first, the table
  // of all of them after it.
  facts& factsOf(const eTree::eDomainInfo* domain) {
    recentSlot& slot = recent_[mixedHash(reinterpret_cast<std::uintptr_t>(domain)) % recent_.size()];
    if (slot.domain == domain) return *slot.known;
    return factsOfAfterMiss(domain, slot);
  }
  facts& factsOfAfterMiss(const eTree::eDomainInfo* domain, recentSlot& slot);
  // The facts of the domain's base domain.
  facts& baseFactsOf(const eTree::eDomainInfo* domain);
  // The parameter text the domain's facts keep for this name and form, appended; false, with
  // nothing appended, when none is kept (or the name is spelt otherwise than the kept bare name).
  [[gnu::always_inline]] bool appendKeptParameterType(textBuffer& out, const facts& known,
                                                      const eTree::eTypeName* name, parameterForm form) {
    const bool bare = known.bareReference.isKept() && eTree::is<eTree::eScopeExprOpt::noscope>(name->scope);
    const keptText kept = known.parameterTypes[bare][static_cast<int>(form)];
    if (!kept.isKept() || (bare && !sameText(name->name.text, known.bareName))) return false;
    out += textOf(kept);
    return true;
  }

  std::array<recentSlot, 256> recent_{};
  reusablePointerMap<const eTree::eDomainInfo*, facts*> index_;
  // The facts in blocks that stay where they are while more are added.
  static constexpr std::size_t blockSize = 256;
  std::vector<std::unique_ptr<facts[]>> blocks_;
  std::size_t usedInLastBlock_ = blockSize;
  textBuffer arena_;
};

} // namespace cvx::compiler::cvx2c
