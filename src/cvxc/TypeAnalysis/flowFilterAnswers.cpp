// The flow and possible-unify filter on a numbered candidate list, answered once per list and
// shape of use. The list's number stands for its candidates' declared types; when each is an
// arrow type with a plain flow pattern (no property, no anyflow declaration, which the filter
// records), the filter reads a candidate only through that type and a use only through its shape:
// the kind of its flow pattern and the direction of each flow, whether its type is an instance and
// whether it wants a value. The operators' uses, a few shapes over a few lists, then read their
// candidates from the kept answers instead of asking every candidate's flows again.
#include "cvxc/TypeAnalysis/sharedCandidateInstances.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace cvx::compiler::typeConstraint {
namespace {

// A use's shape in one word: the pattern's kind (3 bits), whether the type is an instance, whether
// it wants a value, the number of flows (6 bits) and one bit per flow, set for an output.
constexpr std::uint32_t mostFlows = 48;

using eTree::as;
using eTree::is;
using TE = eTypeExpression;
using FP = eTree::eFlowPattern;

std::optional<std::uint64_t> shapeOf(const TE::arrowtype& use) {
  const FP* pattern = use.flowPattern;
  if (!pattern) return std::nullopt;
  std::uint64_t shape = 0;
  eTree::eList<eTree::eFlow> flows;
  if (is<FP::allin>(pattern)) {
    shape = 1;
  } else if (is<FP::anyflowpattern>(pattern)) {
    shape = 2;
  } else if (is<FP::flowpattern>(pattern)) {
    shape = 3;
    flows = as<FP::flowpattern>(pattern).flows;
  } else {
    shape = 4;
    flows = as<FP::flowpatternwithellipsis>(pattern).flows;
  }
  if (flows.size() > mostFlows) return std::nullopt;
  const bool wantsNoValue = is<TE::notypeexpression>(eTree::eTools::_unfoldSynonymType(use.returnType));
  shape |= std::uint64_t{use.info->isInstance()} << 3 | std::uint64_t{wantsNoValue} << 4 |
           std::uint64_t{flows.size()} << 5;
  for (std::uint32_t k = 0; k < flows.size(); ++k) {
    if (is<eTree::eFlow::compound>(flows[k])) return std::nullopt;
    if (is<eTree::eFlow::output>(flows[k])) shape |= std::uint64_t{1} << (11 + k);
  }
  return shape;
}

// Whether the filter reads the list's candidates only through their declared types: arrow types
// with a flow pattern that is not anyflow, none of a property (whose pattern depends on the use).
// An instance made for the use has its declared type's flow pattern (the instance keeps each
// arrow's pattern) and return kind (a type variable becomes a meta-variable, neither of which is
// no type), as every later use's instance has.
bool readsDeclaredTypesOnly(const sharedCandidateInstances::numberedInstances& shared) {
  const auto wantsValue = [](const TE::arrowtype& type) {
    return !is<TE::notypeexpression>(eTree::eTools::_unfoldSynonymType(type.returnType));
  };
  for (const eTree::memberAndTypeInstance* c : shared.list) {
    const eTypeExpression* declared = eTree::eTools::_getActualMemberType(c->declaration);
    if (is<eTree::eMemberDeclaration::property>(c->declaration) || !is<TE::arrowtype>(c->type) ||
        !is<TE::arrowtype>(declared))
      return false;
    const auto& own = as<TE::arrowtype>(c->type);
    const FP* pattern = own.flowPattern;
    if (!pattern || is<FP::anyflowpattern>(pattern) || pattern != as<TE::arrowtype>(declared).flowPattern ||
        wantsValue(own) != wantsValue(as<TE::arrowtype>(declared)))
      return false;
  }
  return true;
}

struct answerKey {
  std::uint32_t list;
  std::uint64_t shape;
  friend bool operator==(const answerKey&, const answerKey&) = default;
};

struct answerKeyHash {
  std::size_t operator()(const answerKey& key) const {
    return (key.shape ^ std::uint64_t{key.list} << 40) * 0x9E3779B97F4A7C15ull;
  }
};

// The items of the list the filter left, and what it gives (the count the flow filter kept).
struct answer {
  std::uint64_t kept;
  std::size_t flowKept;
};

// Numbers are never given twice, so an answer holds as long as its list is numbered; the table is
// emptied when the file region or the run region, where numbered lists lie, is released.
struct answerTable {
  std::unordered_map<answerKey, answer, answerKeyHash> answers;
  std::unordered_map<std::uint32_t, bool> readsDeclaredOnly;
  eTree::fileAndRunReleases releases;
};

answerTable& table() {
  static answerTable t;
  if (t.releases.renew()) {
    t.answers.clear();
    t.readsDeclaredOnly.clear();
  }
  return t;
}

} // namespace

std::size_t flowAndPossibleUnifyFilter_numbered(eTree::eNamedTermInfo& name,
                                                const sharedCandidateInstances::numberedInstances& shared,
                                                candidateList& candidates, const eTypeExpression* expected) {
  std::optional<std::uint64_t> shape;
  if (shared.candidates != 0 && shared.list.size() <= 64 && candidates.size() == shared.list.size() &&
      is<TE::arrowtype>(expected))
    shape = shapeOf(as<TE::arrowtype>(expected));
  if (!shape) return flowAndPossibleUnifyFilter_inPlace(name, candidates, expected);
  answerTable& t = table();
  const answerKey key{shared.candidates, *shape};
  if (auto found = t.answers.find(key); found != t.answers.end()) {
    candidates.clear();
    for (std::uint32_t k = 0; k < shared.list.size(); ++k)
      if (found->second.kept >> k & 1) candidates.push_back(shared.list[k]);
    return found->second.flowKept;
  }
  const std::size_t flowKept = flowAndPossibleUnifyFilter_inPlace(name, candidates, expected);
  auto declaredOnly = t.readsDeclaredOnly.find(shared.candidates);
  if (declaredOnly == t.readsDeclaredOnly.end())
    declaredOnly = t.readsDeclaredOnly.emplace(shared.candidates, readsDeclaredTypesOnly(shared)).first;
  // A use that none of the candidates serves reports it each time.
  if (flowKept != 0 && declaredOnly->second) {
    const candidateListOrigin whole{shared.candidates, ~std::uint64_t{0} >> (64 - shared.list.size())};
    const candidateListOrigin left = narrowedOrigin(whole, shared.list, candidates);
    if (left.sharedList != 0) t.answers.emplace(key, answer{left.kept, flowKept});
  }
  return flowKept;
}

} // namespace cvx::compiler::typeConstraint
