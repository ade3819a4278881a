// The table of kept subtype answers: one slot per hash of the pair, marked with the run it was
// filled in, so that a new run starts with every slot empty without clearing the table.
#include "cvxc/TypeAnalysis/namedSubtypeAnswers.h"

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTree.h"

#include <array>

namespace cvx::compiler::namedSubtypeAnswers {
namespace {

using eTree::as;
using eTree::is;
using TE = eTree::eTypeExpression;

struct slot {
  const void* sub = nullptr;
  const void* super = nullptr;
  std::uint64_t run = 0; // 0: never filled
  literalSubtype mark = literalSubtype::normal;
  bool answer = false;
};

constexpr unsigned slotBits = 10;

struct table {
  std::array<slot, std::size_t{1} << slotBits> slots{};
  std::uint64_t run = 0; // the present run's number, counted from 1
  bool keeping = false;  // a scope lives
};

table& answers() {
  static table t;
  return t;
}

slot& slotOf(const namedPair& pair) {
  const auto sub = reinterpret_cast<std::uintptr_t>(pair.sub);
  const auto super = reinterpret_cast<std::uintptr_t>(pair.super);
  const std::uint64_t mixed =
      (sub * 0x9E3779B97F4A7C15ull) ^ (super * 0xC2B2AE3D27D4EB4Full) ^ static_cast<std::uint64_t>(pair.mark);
  return answers().slots[(mixed * 0x9E3779B97F4A7C15ull) >> (64 - slotBits)];
}

} // namespace

keepingScope::keepingScope() : owns_(!answers().keeping) {
  if (!owns_) return;
  ++answers().run;
  answers().keeping = true;
}

keepingScope::~keepingScope() {
  if (owns_) answers().keeping = false;
}

namespace {

// The domain the type names when it is a declared domain that unfolds to itself (no synonym):
// then every rule reads the domain, whichever name of it is asked about.
const eTree::eDomainInfo* plainDomainOf(const eTree::eTypeExpression* type) {
  if (!is<TE::typename_>(type)) return nullptr;
  const eTree::eTypeName* name = as<TE::typename_>(type).name;
  if (!name || !name->info || !name->info->isDeclared()) return nullptr;
  const eTree::eDomainInfo* domain = name->info->domainInfo();
  return domain->errorFlag() || !domain->_tryGetSynonymType() ? domain : nullptr;
}

} // namespace

std::optional<namedPair> pairOf(literalSubtype mark, const eTree::eTypeExpression* sub,
                                const eTree::eTypeExpression* super) {
  if (!answers().keeping) return std::nullopt;
  const eTree::eDomainInfo* subDomain = plainDomainOf(sub);
  const eTree::eDomainInfo* superDomain = subDomain ? plainDomainOf(super) : nullptr;
  if (!superDomain) return std::nullopt;
  return namedPair{subDomain, superDomain, mark};
}

std::optional<bool> find(const namedPair& pair) {
  const slot& s = slotOf(pair);
  if (s.run != answers().run || s.sub != pair.sub || s.super != pair.super || s.mark != pair.mark)
    return std::nullopt;
  return s.answer;
}

void keep(const namedPair& pair, bool answer) {
  if (!answers().keeping) return;
  slotOf(pair) = slot{pair.sub, pair.super, answers().run, pair.mark, answer};
}

} // namespace cvx::compiler::namedSubtypeAnswers
