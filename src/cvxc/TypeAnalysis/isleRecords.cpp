// Isle records: emptiness, taking pieces out, adding pieces, merging, the choice of the next
// one-of and of a variable with bounds, and the cursor of a relation between variables. A
// conflict passes through every building operation unchanged.
#include "cvxc/TypeAnalysis/reductionStamps.h"
#include "cvxc/TypeAnalysis/settledRuns.h"
#include "cvxc/TypeAnalysis/typeConstraintIsle.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeKinds.h"

#include <algorithm>

namespace cvx::compiler::typeConstraintIsle {

namespace vs = eTypeMetaVariableInfoSet;
using eTree::as;
using eTree::is;
using TE = eTypeExpression;

bool isEmpty_isle(const isle& i) {
  return !i.isConflict() && i.oneofs.empty() && i.variables.empty() && i.objectSelectors.empty();
}

std::optional<std::pair<isle, oneof>> _tryGetOneOf(const isle& i) {
  if (i.isConflict() || i.oneofs.empty()) return std::nullopt;
  isle rest = i;
  oneof first = rest.oneofs.front();
  rest.oneofs.erase(rest.oneofs.begin());
  settledRuns::oneofErased(rest.oneofRuns, 0, i.oneofs.size(), rest.oneofs);
  return std::pair{std::move(rest), std::move(first)};
}

std::optional<std::pair<isle, eTypeMetaVariableInfo*>> _tryGetVariableConstraints(const isle& i) {
  if (i.isConflict()) return std::nullopt;
  auto taken = vs::tryTakeFirst(i.variables);
  if (!taken) return std::nullopt;
  isle rest = i;
  rest.variables = std::move(taken->second);
  settledRuns::variableErased(rest.variableRuns, 0, i.variables.size());
  return std::pair{std::move(rest), taken->first};
}

std::optional<std::pair<isle, objSel>> _tryGetObjSel(const isle& i) {
  if (i.isConflict() || i.objectSelectors.empty()) return std::nullopt;
  isle rest = i;
  objSel first = rest.objectSelectors.front();
  rest.objectSelectors.erase(rest.objectSelectors.begin());
  return std::pair{std::move(rest), first};
}

isle _addOneof_isle(oneof o, isle i) {
  if (i.isConflict()) return i;
  i.oneofs.insert(i.oneofs.begin(), std::move(o));
  return i;
}

isle _addVariableConstraints_isle(eTypeMetaVariableInfo* variable, isle i) {
  if (i.isConflict()) return i;
  i.variables = vs::_insert(variable, std::move(i.variables));
  return i;
}

isle _insertVariableConstraints_isle(eTypeMetaVariableInfo* variable, isle i) {
  return _addVariableConstraints_isle(variable, std::move(i));
}

isle _addTest_isle(eTypeMetaVariableInfo* variable, const eTypeMetaVariableInfo::test& test, isle i) {
  variable->addTest(test);
  return _addVariableConstraints_isle(variable, std::move(i));
}

isle _addVariableTypes_isle(eTree::eList<eTypeExpression> types, isle i) {
  if (i.isConflict()) return i;
  i.variables = vs::_addVariables_list(types, std::move(i.variables));
  return i;
}

isle _mergeIsle(isle first, const isle& second) {
  if (first.isConflict()) return isle::failed(*first.conflict);
  if (second.isConflict()) return isle::failed(*second.conflict);
  isle merged = std::move(first);
  // The first's one-ofs keep their places, the second's behind them; the variables are compacted.
  merged.variableRuns.clear();
  settledRuns::appended(merged.oneofRuns, second.oneofs.size());
  merged.oneofs.insert(merged.oneofs.end(), second.oneofs.begin(), second.oneofs.end());
  merged.objectSelectors.insert(merged.objectSelectors.end(), second.objectSelectors.begin(),
                                second.objectSelectors.end());
  // Each effective variable once, at its last place: the second's variables, then the first's,
  // are compacted towards the end of the list, from the back, in one pass. A place is written
  // only once the pass has read it.
  vs::set& all = merged.variables;
  const std::size_t firstSize = all.size();
  const vs::set& more = second.variables;
  all.resize(firstSize + more.size());
  const std::uint64_t seen = eTypeMetaVariableInfo::newMarkToken();
  std::size_t kept = all.size();
  const auto keep = [&](eTypeMetaVariableInfo* v) {
    eTypeMetaVariableInfo* effective = vs::_effective_var(v);
    if (effective->isMarked(seen)) return;
    effective->setMark(seen);
    all[--kept] = effective;
  };
  for (std::size_t k = more.size(); k-- > 0;) keep(more[k]);
  for (std::size_t k = firstSize; k-- > 0;) keep(all[k]);
  all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kept));
  return merged;
}

namespace {

std::optional<eTree::eTypeTools::typeKind> returnKind(const eTree::memberAndTypeInstance* candidate) {
  const eTypeExpression* type = eTree::eTools::_getEffectiveType(candidate->type);
  if (!is<TE::arrowtype>(type)) return std::nullopt;
  return eTree::eTypeTools::_getTypeKind(as<TE::arrowtype>(type).returnType);
}

} // namespace

bool isSpoiled(const std::vector<const eTree::memberAndTypeInstance*>& candidates) {
  if (candidates.size() < 2) return false;
  const auto first = returnKind(candidates.front());
  if (!first) return false;
  for (std::size_t k = 1; k < candidates.size(); ++k)
    if (const auto later = returnKind(candidates[k]); later && *later != *first) return true;
  return false;
}

bool isSpoiledOneof(const oneof& o) {
  const bool settled = reductionStamps::isSettledOneof(o);
  if (settled && o.spoiledAt >= o.filteredAt) return o.spoiled;
  const bool spoiled = isSpoiled(o.candidates);
  if (settled) {
    o.spoiled = spoiled;
    o.spoiledAt = eTypeMetaVariableInfo::changeClock();
  }
  return spoiled;
}

bool isBetterOneof(const oneof& x, const oneof& y) {
  const bool spoiledX = isSpoiledOneof(x);
  const bool spoiledY = isSpoiledOneof(y);
  if (spoiledX != spoiledY) return spoiledY;
  return x.candidates.size() <= y.candidates.size();
}

std::optional<std::size_t> _tryGetBestOneofIndex(const isle& i) {
  if (i.isConflict() || i.oneofs.empty()) return std::nullopt;
  // From the last to the first.
  std::size_t choice = i.oneofs.size() - 1;
  for (std::size_t k = choice; k-- > 0;)
    if (!isBetterOneof(i.oneofs[choice], i.oneofs[k])) choice = k;
  return choice;
}

std::optional<std::pair<isle, oneof>> _trySelectBestOneof(const isle& i) {
  const std::optional<std::size_t> best = _tryGetBestOneofIndex(i);
  if (!best) return std::nullopt;
  // The rest keeps the order of the list.
  const std::size_t choice = *best;
  isle rest = i;
  oneof chosen = rest.oneofs[choice];
  rest.oneofs.erase(rest.oneofs.begin() + static_cast<std::ptrdiff_t>(choice));
  settledRuns::oneofErased(rest.oneofRuns, choice, i.oneofs.size(), rest.oneofs);
  return std::pair{std::move(rest), std::move(chosen)};
}

std::optional<std::size_t> _tryGetBoundedVariableIndex(const isle& i) {
  if (i.isConflict()) return std::nullopt;
  for (std::size_t k = 0; k < i.variables.size(); ++k) {
    eTypeMetaVariableInfo::boundList lower, upper;
    i.variables[k]->getBounds(lower, upper);
    if (!lower.empty() || !upper.empty()) return k;
  }
  return std::nullopt;
}

std::optional<variableBounds> tryGetBoundsConstraints(const isle& i) {
  if (i.isConflict()) return std::nullopt;
  for (eTypeMetaVariableInfo* v : i.variables) {
    boundList lower = _getLowerBounds(v);
    boundList upper = _getUpperBounds(v);
    if (lower.empty() && upper.empty()) continue;
    isle rest = i;
    rest.variables = vs::_remove(std::move(rest.variables), v);
    rest.variableRuns.clear();
    return variableBounds{std::move(rest), v, std::move(lower), std::move(upper)};
  }
  return std::nullopt;
}

std::optional<cursor> _tryGetRelatedVariableCursor(const isle& i) {
  if (i.isConflict()) return std::nullopt;
  std::optional<cursor> found;
  for (eTypeMetaVariableInfo* v : i.variables) {
    const auto take = [&](const eTypeMetaVariableInfo::variableRecord& r) {
      found = r.position;
      return false;
    };
    v->getSubtypeVariable_nd(take);
    if (!found) v->getSupertypeVariable_nd(take);
    if (found) return found;
  }
  return std::nullopt;
}

namespace {
boundList boundsOf(const eTypeMetaVariableInfo* variable, boundKind kind) {
  eTypeMetaVariableInfo::boundList lower, upper;
  variable->getBounds(lower, upper);
  boundList result;
  for (const bound* b : kind == boundKind::lower ? lower : upper) result.push_back(*b);
  return result;
}
} // namespace

boundList _getLowerBounds(const eTypeMetaVariableInfo* variable) {
  return boundsOf(variable, boundKind::lower);
}

boundList _getUpperBounds(const eTypeMetaVariableInfo* variable) {
  return boundsOf(variable, boundKind::upper);
}

} // namespace cvx::compiler::typeConstraintIsle
