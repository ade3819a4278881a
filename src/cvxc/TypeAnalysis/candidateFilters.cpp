// The candidates of an overloaded name before they become choices: filtered by the direction of
// the use (a call's flow pattern, reading or assigning a property), which reports c603 or c283
// when nothing is left, then by whether they can unify with the expected type at all, which
// keeps the first when none can. Entering the name into an isle follows.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TypeAnalysis/lentVectors.h"
#include "cvxc/TypeAnalysis/sharedCandidateInstances.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eFlowTexts.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"

#include <algorithm>
#include <bit>

namespace cvx::compiler::typeConstraint {
namespace {

using eTree::as;
using eTree::is;
using TE = eTypeExpression;

// Keeps the candidates the test holds for, in their order; the test is asked of each once, in
// order (some tests note what they saw).
template <class Test> void keepIf(candidateList& candidates, Test holds) {
  auto kept = candidates.begin();
  for (const eTree::memberAndTypeInstance* c : candidates)
    if (holds(c)) *kept++ = c;
  candidates.erase(kept, candidates.end());
}

bool isProperty(const eTree::eMemberDeclaration* member) {
  return is<eTree::eMemberDeclaration::property>(member);
}

void propertyFilter_inPlace(eTree::eNamedTermInfo& name, candidateList& candidates) {
  if (candidates.empty()) return;
  const eTree::memberAndTypeInstance* first = candidates.front();
  keepIf(candidates, [&](const eTree::memberAndTypeInstance* c) {
    return !isProperty(c->declaration) ||
           eTree::eTools::_getPropertyInfo(c->declaration)->isPropertyForSelector(name);
  });
  if (candidates.empty())
    messageMgr::errorAndContinue(name._getCursor(), eTree::eTools::_getPropertyIllegalFlowMesssage(
                                                        eTree::eTools::_getPropertyInfo(first->declaration)));
}

// c603: no candidate has the flow of the use; the first declaration is shown.
void reportNoFlow(const eTree::eNamedTermInfo& name, const TE::arrowtype& use,
                  const eTree::eMemberDeclaration* first) {
  messageMgr::errorAndContinue(
      name._getCursor(),
      message::flowdoesnotexist(eTree::eTools::_flowPattern2Message_reduce(use.flowPattern),
                                eTree::eTools::_member2Message(first)));
  messageMgr::seeAlso(first->info->_getCursor());
}

} // namespace

const eTree::eFlowPattern* _tryGetDeclarationPattern(const eTree::eNamedTermInfo& name,
                                                     const eTree::eMemberDeclaration* member) {
  if (isProperty(member) && !name.isFactVariableOrPropertyAssign())
    if (const eTypeExpression* native = eTree::eTools::_getPropertyInfo(member)->_tryGetNativeArrowType();
        native && is<TE::arrowtype>(native))
      return as<TE::arrowtype>(native).flowPattern;
  const eTypeExpression* type = eTree::eTools::_getActualMemberType(member);
  if (type && is<TE::arrowtype>(type)) return as<TE::arrowtype>(type).flowPattern;
  return nullptr;
}

candidateList _flowAndPropertyFilterDeclarations(eTree::eNamedTermInfo& name, const candidateList& candidates,
                                                 const eTypeExpression* expected) {
  candidateList kept = candidates;
  flowAndPropertyFilterDeclarations_inPlace(name, kept, expected);
  return kept;
}

void flowAndPropertyFilterDeclarations_inPlace(eTree::eNamedTermInfo& name, candidateList& candidates,
                                               const eTypeExpression* expected) {
  if (!is<TE::arrowtype>(expected)) return propertyFilter_inPlace(name, candidates);
  if (candidates.empty()) return;
  const auto& use = as<TE::arrowtype>(expected);
  const eTree::eMemberDeclaration* first = candidates.front()->declaration;
  keepIf(candidates, [&](const eTree::memberAndTypeInstance* c) {
    const eTree::eFlowPattern* declared = _tryGetDeclarationPattern(name, c->declaration);
    return !declared || typeUnification::isSubFlowPattern(declared, use.flowPattern, *use.info);
  });
  if (candidates.empty()) reportNoFlow(name, use, first);
}

namespace {
// Whether the candidate can unify with an expected arrow type. `declared` is the candidate's
// declaration pattern when the flow filter accepted it for this use, else null (asked again).
// The expected type's return kind is asked of `expectedFormula` once per use.
template <class ExpectedFormula>
bool isPossibleUnify_arrow(eTree::eNamedTermInfo& name, const TE::arrowtype& x,
                           const eTree::memberAndTypeInstance* candidate, const eTree::eFlowPattern* declared,
                           ExpectedFormula& expectedFormula) {
  const eTypeExpression* instance = candidate->type;
  if (is<TE::arrowtype>(instance)) {
    const auto& m = as<TE::arrowtype>(instance);
    const bool candidateFormula = is<TE::notypeexpression>(eTree::eTools::_unfoldSynonymType(m.returnType));
    if (expectedFormula() != candidateFormula) return false;
    // The flow filter asked the same of the declaration's pattern.
    const bool accepted = declared == m.flowPattern && m.flowPattern;
    if (!accepted && !typeUnification::isSubFlowPattern(m.flowPattern, x.flowPattern, *x.info)) return false;
    maybeAddPotentialAnyflowTerm(m.flowPattern, name, candidate->declaration, x.flowPattern);
    return true;
  }
  if (isProperty(candidate->declaration))
    return eTree::eTools::_getPropertyInfo(candidate->declaration)->isPropertyForSelector(name);
  return true;
}

// The expected arrow type's return kind, found at the first question.
class formulaOnce {
public:
  explicit formulaOnce(const TE::arrowtype& x) : x_(x) {}
  bool operator()() {
    if (!known_) {
      value_ = is<TE::notypeexpression>(eTree::eTools::_unfoldSynonymType(x_.returnType));
      known_ = true;
    }
    return value_;
  }

private:
  const TE::arrowtype& x_;
  bool known_ = false;
  bool value_ = false;
};

// The kept candidates as the items of the shared list that remain; none when the list is not shared
// or too long for a mask.
candidateListOrigin originOf(const sharedCandidateInstances::numberedInstances& shared,
                             const candidateList& kept) {
  if (shared.number == 0 || shared.list.size() > 64) return {};
  const candidateListOrigin whole{shared.number, ~std::uint64_t{0} >> (64 - shared.list.size())};
  return narrowedOrigin(whole, shared.list, kept);
}
} // namespace

bool isPossibleUnify(eTree::eNamedTermInfo& name, const eTypeExpression* expected,
                     const eTree::memberAndTypeInstance* candidate, bool flowsAccepted) {
  if (is<TE::arrowtype>(candidate->type) && is<TE::arrowtype>(expected)) {
    const auto& x = as<TE::arrowtype>(expected);
    formulaOnce expectedFormula(x);
    const eTree::eFlowPattern* declared =
        flowsAccepted ? _tryGetDeclarationPattern(name, candidate->declaration) : nullptr;
    return isPossibleUnify_arrow(name, x, candidate, declared, expectedFormula);
  }
  if (isProperty(candidate->declaration))
    return eTree::eTools::_getPropertyInfo(candidate->declaration)->isPropertyForSelector(name);
  return true;
}

std::size_t flowAndPossibleUnifyFilter_inPlace(eTree::eNamedTermInfo& name, candidateList& candidates,
                                               const eTypeExpression* expected) {
  // Without an arrow the flow filter is the property filter, and the possible-unify filter keeps
  // what it kept (a property that serves this use, any other candidate).
  if (!is<TE::arrowtype>(expected)) {
    propertyFilter_inPlace(name, candidates);
    return candidates.size();
  }
  if (candidates.empty()) return 0;
  const auto& use = as<TE::arrowtype>(expected);
  const eTree::eMemberDeclaration* first = candidates.front()->declaration;
  const eTree::memberAndTypeInstance* firstFlowKept = nullptr;
  std::size_t flowKept = 0;
  formulaOnce expectedFormula(use);
  // The flow filter asks nothing that the other filter changes, so asking both of each candidate
  // in turn asks the same questions in the same order (anyflow records too) as two passes.
  keepIf(candidates, [&](const eTree::memberAndTypeInstance* c) {
    const eTree::eFlowPattern* declared = _tryGetDeclarationPattern(name, c->declaration);
    if (declared && !typeUnification::isSubFlowPattern(declared, use.flowPattern, *use.info)) return false;
    if (!firstFlowKept) firstFlowKept = c;
    ++flowKept;
    return isPossibleUnify_arrow(name, use, c, declared, expectedFormula);
  });
  if (!firstFlowKept) {
    reportNoFlow(name, use, first);
    return 0;
  }
  if (candidates.empty()) candidates.push_back(firstFlowKept);
  return flowKept;
}

candidateList _calcPossibleUnify_keepOne(eTree::eNamedTermInfo& name, const eTypeExpression* expected,
                                         const candidateList& candidates, bool flowsAccepted) {
  candidateList kept = candidates;
  calcPossibleUnify_keepOne_inPlace(name, expected, kept, flowsAccepted);
  return kept;
}

void calcPossibleUnify_keepOne_inPlace(eTree::eNamedTermInfo& name, const eTypeExpression* expected,
                                       candidateList& candidates, bool flowsAccepted) {
  if (candidates.empty()) return;
  const eTree::memberAndTypeInstance* first = candidates.front();
  keepIf(candidates, [&](const eTree::memberAndTypeInstance* c) {
    return isPossibleUnify(name, expected, c, flowsAccepted);
  });
  if (candidates.empty()) candidates.push_back(first);
}

isle _unifyOneof_isle(eUndoSource& undo, eTree::eNamedTermInfo& name, const eTree::eTerm* term,
                      eTree::eSymbol symbol, const eTypeExpression* expected, isle&& i) {
  _unifyOneof_inPlace(undo, name, term, symbol, expected, i);
  return i;
}

void _unifyOneof_inPlace(eUndoSource& undo, eTree::eNamedTermInfo& name, const eTree::eTerm* term,
                         eTree::eSymbol symbol, const eTypeExpression* expected, isle& i) {
  if (i.isConflict()) return;
  const sharedCandidateInstances::numberedInstances shared =
      sharedCandidateInstances::numberedInstancesOf(name);
  const eTree::eList<eTree::memberAndTypeInstance> instances = shared.list;
  lentVectors::lentVector<const eTree::memberAndTypeInstance*> lent;
  candidateList& candidates = *lent;
  candidates.assign(instances.begin(), instances.end());
  const std::size_t before = flowAndPossibleUnifyFilter_numbered(name, shared, candidates, expected);
  if (before == 0) {
    name.memberAndTypeInstanceList({});
    conflictDescriptor d = conflictDescriptor::of(conflictDescriptor::Kind::namecd, name._getCursor());
    d.namedTerm = &name;
    d.name = symbol;
    d.first = expected;
    return typeConstraintIsle::failIsle(i, std::move(d));
  }
  if (candidates.size() > 1)
    removeImpossibleInstances_keepOne_inPlace(expected, candidates, originOf(shared, candidates));
  const candidateListOrigin origin =
      candidates.size() > 1 ? originOf(shared, candidates) : candidateListOrigin{};
  // The filters keep the order, so a list of the same length is the same list: setting it again
  // would only make new lists (unless a property is among the candidates, which setting drops).
  if (candidates.size() != before || std::any_of(candidates.begin(), candidates.end(),
                                                 [](const auto* c) { return isProperty(c->declaration); }))
    name.memberAndTypeInstanceList(eTree::mkList<eTree::memberAndTypeInstance>(
        std::span<const eTree::memberAndTypeInstance* const>(candidates)));
  _reduceOneof_inPlace(undo, &name, term, symbol, expected, candidates, i, origin);
}

candidateListOrigin narrowedOrigin(candidateListOrigin origin,
                                   std::span<const eTree::memberAndTypeInstance* const> from,
                                   std::span<const eTree::memberAndTypeInstance* const> kept) {
  if (origin.sharedList == 0 || std::popcount(origin.kept) != static_cast<int>(from.size())) return {};
  if (kept.size() == from.size()) return origin;
  // The set bits of the origin's mask, lowest first, are the items of `from` in order.
  std::uint64_t rest = origin.kept;
  std::uint64_t mask = 0;
  std::size_t next = 0;
  for (const eTree::memberAndTypeInstance* c : from) {
    if (next == kept.size()) break;
    const std::uint64_t item = rest & (~rest + 1);
    rest ^= item;
    if (next < kept.size() && kept[next] == c) {
      mask |= item;
      ++next;
    }
  }
  if (next != kept.size()) return {};
  return {origin.sharedList, mask};
}

} // namespace cvx::compiler::typeConstraint
