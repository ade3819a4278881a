// Isle reduction: every constraint that can be decided without guessing is applied. The driver
// takes the isle apart (object selectors, then variables, then one-ofs, the last of each list
// first) and reduces each piece on the isle the pieces before produced; lists are walked with
// loops, and nested forced unifications run on deep-stack segments.
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::typeConstraint {
namespace {

namespace tci = typeConstraintIsle;
namespace tcs = typeConstraintSupport;
using eTree::as;
using eTree::is;
using TE = eTypeExpression;

// Unfolds the top of a type for the subtype rules: bound meta-variables, formal names and
// synonyms; a box keeps its place with its content unfolded.
const eTypeExpression* unfoldTop(const eTypeExpression* type) {
  for (std::uint32_t step = 0; step < 1000000; ++step) {
    if (is<TE::typemetavariable>(type) && as<TE::typemetavariable>(type).info->_tryGetType())
      type = as<TE::typemetavariable>(type).info->_tryGetType();
    else if (is<TE::formallynamedtype>(type))
      type = as<TE::formallynamedtype>(type).type;
    else {
      const eTypeExpression* unfolded = eTree::eTools::_unfoldSynonymType(type);
      if (unfolded == type) break;
      type = unfolded;
    }
  }
  if (is<TE::boxtype>(type)) {
    const eTypeExpression* content = as<TE::boxtype>(type).type;
    const eTypeExpression* inner = unfoldTop(content);
    if (inner != content) return eTree::mkTypeExpression::boxtype(inner);
  }
  return type;
}

isle reduceSubtype1(literalSubtype flag, eUndoSource& undo, const cursor& position, const eTypeExpression* t1,
                    const eTypeExpression* t2, isle i) {
  // Rules 7 and 8 take a box off one side and try again: a loop.
  for (;;) {
    if (tcs::isEqType2(t1, t2)) return _mustUnify_isle(undo, position, t1, t2, i);
    const auto m1 = tcs::isTypeMetaVariable(t1);
    const auto m2 = tcs::isTypeMetaVariable(t2);
    if (m1 && m2)
      return tci::_addVariableSubtype(undo, flag, m1->boxed, m1->info, m2->boxed, m2->info, position, i);
    if (is<TE::typemetavariable>(t1))
      return tci::_addBound(undo, as<TE::typemetavariable>(t1).info, tcs::_mk_upperBound(flag, t2, position),
                            i);
    if (is<TE::typemetavariable>(t2))
      return tci::_addBound(undo, as<TE::typemetavariable>(t2).info, tcs::_mk_lowerBound(flag, t1, position),
                            i);
    if (is<TE::objecttype>(t1) && is<TE::objecttype>(t2)) {
      const auto& sub = as<TE::objecttype>(t1);
      eTree::eScope* target = as<TE::objecttype>(t2).scope;
      const eTypeExpression* reached = nullptr;
      if (eTree::eScopeSupport* support = sub.scope->_scopeSupport())
        support->_getSuperType_nd(sub.parameters, [&](const eTypeExpression* super) {
          if (as<TE::objecttype>(super).scope == target) reached = super;
          return reached == nullptr;
        });
      else if (sub.scope == target)
        reached = t1;
      if (reached) return _mustUnify_isle(undo, position, reached, t2, i);
    }
    if (tcs::isSubType(flag, t1, t2)) return i;
    if (is<TE::boxtype>(t1)) {
      t1 = as<TE::boxtype>(t1).type;
      continue;
    }
    if (is<TE::boxtype>(t2)) {
      t2 = as<TE::boxtype>(t2).type;
      continue;
    }
    return isle::failed(tcs::_mk_typeMismatchCD(position, t1, t2));
  }
}

isle reduceVariableType(eUndoSource& undo, eTypeMetaVariableInfo* v, const eTypeExpression* type,
                        const tci::boundList& lower, const tci::boundList& upper, isle i) {
  while (is<TE::boxtype>(type)) type = eTree::eTools::_getEffectiveType(as<TE::boxtype>(type).type);
  if (is<TE::typemetavariable>(type)) {
    eTypeMetaVariableInfo* other = as<TE::typemetavariable>(type).info;
    i = tci::_addBound_list_normal(undo, other, lower, std::move(i));
    i = tci::_addBound_list_normal(undo, other, upper, std::move(i));
    return tci::_addVariablesConstraints_isle(undo, other, std::move(i));
  }
  if (auto d = tci::_tryGetConflict_variableConstraints(v, type, lower, upper))
    return isle::failed(std::move(*d));
  return i;
}

std::optional<isle> tryReduceSameBoundType(eUndoSource& undo, eTypeMetaVariableInfo* v,
                                           const cursor& position, const eTypeExpression* lower,
                                           const eTypeExpression* upper, const isle& i) {
  if (is<TE::objecttype>(lower) || is<TE::objecttype>(upper)) {
    if (!typeUnification::tryUnifyAndUndo(lower, upper)) return std::nullopt;
    return _mustUnify_isle_info(undo, position, v, upper, _mustUnify_isle_info(undo, position, v, lower, i));
  }
  if (typeUnification::isEqualWithoutBinding(lower, upper))
    return _mustUnify_isle_info(undo, position, v, lower, i);
  return std::nullopt;
}

isle maybeChangeConflict(const cursor& position, const eTypeExpression* type, isle i) {
  if (i.isConflict() && i.conflict->kind == conflictDescriptor::Kind::namecd) {
    conflictDescriptor d = conflictDescriptor::of(conflictDescriptor::Kind::incompatibletypecd, position);
    d.first = type;
    return isle::failed(std::move(d));
  }
  return i;
}

} // namespace

namespace {
std::uint64_t& workCounter() {
  static std::uint64_t work = 0;
  return work;
}
bool& counting() {
  static bool on = false;
  return on;
}
} // namespace

void resetReductionWork() {
  workCounter() = 0;
  counting() = true;
}

std::uint64_t reductionWork() {
  return workCounter();
}

void countReductionWork(const isle& i) {
  if (!counting()) return;
  workCounter() += 20 * (1 + i.oneofs.size() + i.variables.size() + i.objectSelectors.size());
  if (workCounter() > reductionBudget) throw reductionBudgetExceeded{};
}

isle _reduceIsle(const isle& i) {
  eUndoSource kept; // never sent: the reduction's changes stay
  return _reduceIsle_undo(kept, i);
}

isle _reduceIsle_undo(eUndoSource& undo, const isle& i) {
  if (i.isConflict()) return i;
  // Taken apart as the three nested recursions would: all pieces off, then reduced back in,
  // object selectors first, each list from its last element to its first.
  const std::vector<tci::oneof> oneofs = i.oneofs;
  const eTypeMetaVariableInfoSet::set variables = i.variables;
  const std::vector<tci::objSel> selectors = i.objectSelectors;
  isle result = isle::working({}, {}, {});
  for (std::size_t k = selectors.size(); k-- > 0;)
    result = _reduceIsle_objectSelector(selectors[k].term, selectors[k].objectType, selectors[k].selector,
                                        selectors[k].memberType, result);
  for (std::size_t k = variables.size(); k-- > 0;)
    result = _reduceIsle_variableConstraints(undo, variables[k], result);
  for (std::size_t k = oneofs.size(); k-- > 0;) result = _reduceIsle_oneof(undo, oneofs[k], result);
  return result;
}

isle _reduceIsle_subType(literalSubtype flag, const cursor& position, const eTypeExpression* sub,
                         const eTypeExpression* super, const isle& i) {
  eUndoSource kept;
  return _reduceIsle_subtype_undo(flag, kept, position, sub, super, i);
}

isle _reduceIsle_subtype_undo(literalSubtype flag, eUndoSource& undo, const cursor& position,
                              const eTypeExpression* sub, const eTypeExpression* super, const isle& i) {
  if (i.isConflict()) return i;
  return reduceSubtype1(flag, undo, position, unfoldTop(sub), unfoldTop(super), i);
}

isle _mustUnify_isle(eUndoSource& undo, const cursor& position, const eTypeExpression* a,
                     const eTypeExpression* b, const isle& i) {
  if (i.isConflict()) return i;
  const std::optional<typeUnification::boundVariables> bound = typeUnification::tryUnify(undo, a, b);
  if (!bound) return isle::failed(tcs::_mk_typeMismatchCD(position, a, b));
  isle result = tci::_addBindings_isle(undo, *bound, i);
  countReductionWork(result);
  // The re-reduction can come back here through nested forced unifications.
  eTree::deepStack::call([&] { result = _reduceIsle_undo(undo, result); });
  return maybeChangeConflict(position, a, std::move(result));
}

isle _mustUnify_isle_info(eUndoSource& undo, const cursor& position, eTypeMetaVariableInfo* v,
                          const eTypeExpression* type, const isle& i) {
  return _mustUnify_isle(undo, position, v->_mk_type(), type, i);
}

isle _reduceIsle_variableConstraints(eUndoSource& undo, eTypeMetaVariableInfo* v, const isle& i) {
  if (i.isConflict()) return i;
  const tci::boundList lower = tci::_getLowerBounds(v);
  const tci::boundList upper = tci::_getUpperBounds(v);
  if (const eTypeExpression* binding = v->_tryGetType())
    return reduceVariableType(undo, v, eTree::eTools::_getEffectiveType(binding), lower, upper, i);
  for (const auto& l : lower)
    for (const auto& u : upper) {
      if (u.literal != literalSubtype::normal) continue;
      if (std::optional<isle> pinned = tryReduceSameBoundType(undo, v, l.position, l.type, u.type, i))
        return std::move(*pinned);
    }
  return tci::_addVariablesConstraints_isle(undo, v, i);
}

} // namespace cvx::compiler::typeConstraint
