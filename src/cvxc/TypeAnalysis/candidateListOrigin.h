// Where a list of candidates came from, when that is known: the items of a numbered candidate list
// (sharedCandidateInstances::numberedInstancesOf) left by the filters. The number stands for the
// candidates' declared types, so a filter's answer kept for an origin serves every later list of
// the same origin without reading its candidates.
#pragma once

#include <cstdint>
#include <span>

namespace cvx::compiler::eTree {
struct memberAndTypeInstance;
}

namespace cvx::compiler::typeConstraint {

// The numbered list less the items whose bits are clear in `kept` (bit k: item k). Number 0: not
// known.
struct candidateListOrigin {
  std::uint32_t sharedList = 0;
  std::uint64_t kept = 0;
};

// The origin of `kept`, a part of `from` in the same order, when `origin` is that of `from`; not
// known when `kept` is no such part.
candidateListOrigin narrowedOrigin(candidateListOrigin origin,
                                   std::span<const eTree::memberAndTypeInstance* const> from,
                                   std::span<const eTree::memberAndTypeInstance* const> kept);

} // namespace cvx::compiler::typeConstraint
