// Answers of the subtype rules between two names of declared domains that are no synonyms, kept
// while type analysis runs. For such a pair the rules read only what the two domains' declarations
// fix (literal rows, basic kinds, equality domains, declared parents), whichever names of them are
// asked about, so an answer found once holds for the whole run; the candidate filters ask the same
// few pairs (a bound against every candidate's argument) many thousand times. The remembered
// answers of the tree tools serve while types are settled; these hold while meta-variables change,
// as no meta-variable takes part. The answers live in a small table of fixed size, each slot
// marked with the run it was filled in (so that a new run starts with every slot empty without
// clearing the table): a slot taken by another pair only means that the rules decide again. The
// look-up is inline, as the filters ask it for every candidate.
#pragma once

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTree.h"

#include <array>
#include <cstdint>
#include <optional>

namespace cvx::compiler::namedSubtypeAnswers {

using literalSubtype = eTree::eTypeMetaVariableInfo::literalSubtype;

// The pair a kept answer is for: the two domains and the mark.
struct namedPair {
  const eTree::eDomainInfo* sub;
  const eTree::eDomainInfo* super;
  literalSubtype mark;
};

namespace detail {

struct slot {
  const eTree::eDomainInfo* sub = nullptr;
  const eTree::eDomainInfo* super = nullptr;
  std::uint64_t run = 0; // 0: never filled
  literalSubtype mark = literalSubtype::normal;
  bool answer = false;
};

inline constexpr unsigned slotBits = 10;

struct table {
  std::array<slot, std::size_t{1} << slotBits> slots{};
  std::uint64_t run = 0; // the present run's number, counted from 1
  bool keeping = false;  // a scope lives
};

inline table answers;

inline slot& slotOf(const namedPair& pair) {
  const auto sub = reinterpret_cast<std::uintptr_t>(pair.sub);
  const auto super = reinterpret_cast<std::uintptr_t>(pair.super);
  const std::uint64_t mixed =
      (sub * 0x9E3779B97F4A7C15ull) ^ (super * 0xC2B2AE3D27D4EB4Full) ^ static_cast<std::uint64_t>(pair.mark);
  return answers.slots[(mixed * 0x9E3779B97F4A7C15ull) >> (64 - slotBits)];
}

// The domain the type names when it is a declared domain that unfolds to itself (no synonym):
// then every rule reads the domain, whichever name of it is asked about.
inline const eTree::eDomainInfo* plainDomainOf(const eTree::eTypeExpression* type) {
  if (!eTree::is<eTree::eTypeExpression::typename_>(type)) return nullptr;
  const eTree::eTypeName* name = eTree::as<eTree::eTypeExpression::typename_>(type).name;
  if (!name || !name->info || !name->info->isDeclared()) return nullptr;
  const eTree::eDomainInfo* domain = name->info->domainInfo();
  return domain->errorFlag() || !domain->_tryGetSynonymType() ? domain : nullptr;
}

} // namespace detail

// Keeps answers while it lives (one run of type analysis, which fixes the declarations; an inner
// scope keeps the outer one's answers); without one nothing is kept.
class keepingScope {
public:
  keepingScope() : owns_(!detail::answers.keeping) {
    if (!owns_) return;
    ++detail::answers.run;
    detail::answers.keeping = true;
  }
  ~keepingScope() {
    if (owns_) detail::answers.keeping = false;
  }
  keepingScope(const keepingScope&) = delete;
  keepingScope& operator=(const keepingScope&) = delete;

private:
  bool owns_;
};

// The pair of the two types while a scope lives and both name declared domains without synonyms
// (not boxed); none otherwise.
inline std::optional<namedPair> pairOf(literalSubtype mark, const eTree::eTypeExpression* sub,
                                       const eTree::eTypeExpression* super) {
  if (!detail::answers.keeping) return std::nullopt;
  const eTree::eDomainInfo* subDomain = detail::plainDomainOf(sub);
  const eTree::eDomainInfo* superDomain = subDomain ? detail::plainDomainOf(super) : nullptr;
  if (!superDomain) return std::nullopt;
  return namedPair{subDomain, superDomain, mark};
}

// The answer kept for the pair, if any.
inline std::optional<bool> find(const namedPair& pair) {
  const detail::slot& s = detail::slotOf(pair);
  if (s.run != detail::answers.run || s.sub != pair.sub || s.super != pair.super || s.mark != pair.mark)
    return std::nullopt;
  return s.answer;
}

// Keeps the answer (a pair is made only while a scope lives).
inline void keep(const namedPair& pair, bool answer) {
  detail::slotOf(pair) = detail::slot{pair.sub, pair.super, detail::answers.run, pair.mark, answer};
}

} // namespace cvx::compiler::namedSubtypeAnswers
