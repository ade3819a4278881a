// The constraint state: finding and merging the isles a constraint touches, putting the reduced
// isle back, and resolving every isle at the end of the item.
#include "cvxc/TypeAnalysis/typeConstraintState.h"

#include "cvxc/TypeAnalysis/traceTypeConstraint/traceTypeConstraint.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::typeConstraintState {

namespace tci = typeConstraintIsle;
namespace vs = eTypeMetaVariableInfoSet;
using eTree::as;
using eTree::is;
using TE = eTypeExpression;
using eTree::eTypeMetaVariableInfo;

isle emptyIsle() {
  return isle::working({}, {}, {});
}

isle _takeIsle_isle2(const eTypeExpression* a, const eTypeExpression* b, state& s) {
  const vs::set variables = vs::_addVariables(b, vs::_addVariables(a, {}));
  isle built = isle::working({}, variables, {});
  std::vector<bool> touched(s.isles.size(), false);
  for (std::size_t k = s.isles.size(); k-- > 0;) {
    const isle& i = s.isles[k];
    if (i.isConflict() || vs::isIntersecting(i.variables, variables)) {
      built = tci::_mergeIsle(i, built);
      touched[k] = true;
    }
  }
  typeConstraint::countReductionWork(built, s.isles.size());
  // The untouched isles stay in their order; they are moved, never copied.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < s.isles.size(); ++k)
    if (!touched[k]) {
      if (kept != k) s.isles[kept] = std::move(s.isles[k]);
      ++kept;
    }
  s.isles.resize(kept);
  return built;
}

state _addIsle(isle i, state s) {
  if (i.isConflict()) return state{{std::move(i)}};
  if (tci::isEmpty_isle(i)) return s;
  s.isles.insert(s.isles.begin(), std::move(i));
  return s;
}

state _addSubType_cursor_literal(literalSubtype flag, const cursor& position, const eTypeExpression* sub,
                                 const eTypeExpression* super, state s) {
  isle i = _takeIsle_isle2(sub, super, s);
  return _addIsle(typeConstraint::_reduceIsle_subType(flag, position, sub, super, i), std::move(s));
}

state _addSubType_info_literal(literalSubtype flag, eTree::eTermInfo& term, const eTypeExpression* sub,
                               const eTypeExpression* super, state s) {
  term.setType(sub);
  term.setContextType(super);
  return _addSubType_cursor_literal(flag, term._getCursor(), sub, super, std::move(s));
}

state addSubtype_info(eTree::eTermInfo& term, const eTypeExpression* sub, const eTypeExpression* super,
                      state s) {
  return _addSubType_info_literal(literalSubtype::normal, term, sub, super, std::move(s));
}

state addLiteralSubtype_info(eTree::eTermInfo& term, const eTypeExpression* sub, const eTypeExpression* super,
                             state s) {
  return _addSubType_info_literal(literalSubtype::literal, term, sub, super, std::move(s));
}

state addSubtype_cursor(const cursor& position, const eTypeExpression* sub, const eTypeExpression* super,
                        state s) {
  return _addSubType_cursor_literal(literalSubtype::normal, position, sub, super, std::move(s));
}

state addLiteralSubtype_cursor(const cursor& position, const eTypeExpression* sub,
                               const eTypeExpression* super, state s) {
  return _addSubType_cursor_literal(literalSubtype::literal, position, sub, super, std::move(s));
}

state addObjectSelector(const eTree::eTerm* term, const eTypeExpression* objectType,
                        const eTree::eSelector* selector, const eTypeExpression* memberType, state s) {
  isle i = _takeIsle_isle2(objectType, memberType, s);
  return _addIsle(typeConstraint::_reduceIsle_objectSelector(term, objectType, selector, memberType, i),
                  std::move(s));
}

state _unifyOneOf(eTree::eNamedTermInfo& name, const eTree::eTerm* term, eTree::eSymbol symbol,
                  const eTypeExpression* type, state s) {
  const eTypeExpression* effective = eTree::eTools::_getEffectiveType(type);
  isle i = _takeIsle_isle2(eTree::eTools::_getContextType(term), effective, s);
  return _addIsle(typeConstraint::_unifyOneof_isle(name, term, symbol, effective, i), std::move(s));
}

state _mustUnify(const cursor& position, const eTypeExpression* a, const eTypeExpression* b, state s) {
  isle i = _takeIsle_isle2(a, b, s);
  eTree::eUndoSource kept; // never sent: what the reduction binds here stays
  return _addIsle(typeConstraint::_mustUnify_isle(kept, position, a, b, i), std::move(s));
}

const eTypeExpression* expectFactDomain(const eTree::eTerm* term) {
  const eTypeExpression* fact = eTree::eTools::_mk_eTypeMetaVariable(u"FactType");
  eTypeMetaVariableInfo* v = as<TE::typemetavariable>(fact).info;
  eTypeMetaVariableInfo::test t{};
  t.kind = eTypeMetaVariableInfo::test::Kind::facttype;
  t.position = eTree::eTools::_getCursor_eTerm(term);
  const eTree::eSelector* selector = eTree::eTools::_tryGetSelector_eTerm_full(term);
  t.namedTerm = selector ? selector->info : nullptr;
  v->addTest(t);
  v->set_isFactTypeRepresentation();
  return fact;
}

state _expectTypeConversionPossible(const eTree::eTerm* term, const eTypeExpression* termType,
                                    const eTypeExpression* conversionType, eTree::eConversionInfo& conversion,
                                    const eTypeExpression* target, state s) {
  const eTypeExpression* type = eTree::eTools::_getEffectiveType(termType);
  if (is<TE::typemetavariable>(type)) {
    eTypeMetaVariableInfo::test t{};
    t.kind = eTypeMetaVariableInfo::test::Kind::conversionpossible;
    t.conversion = &conversion;
    t.from = conversionType;
    t.to = target;
    t.term = term;
    isle i = _takeIsle_isle2(type, conversionType, s);
    return _addIsle(tci::_addTest_isle(as<TE::typemetavariable>(type).info, t, std::move(i)), std::move(s));
  }
  if (auto d = typeConstraintSupport::_tryGetConflict_test_conversionPossible_type(
          type, conversion, conversionType, target, term))
    return _addIsle(isle::failed(std::move(*d)), std::move(s));
  return s;
}

void resolveAnyflows(const std::function<void(eTree::eClauseFamily)>& listener) {
  typeConstraint::resolveAnyflows(listener);
}

void clear() {
  typeConstraint::clear();
}

void resolveState(const state& s) {
  traceTypeConstraint::traceState(u"Resolve state", s.isles);
  for (const isle& i : s.isles) typeConstraint::resolveIsle(i);
}

} // namespace cvx::compiler::typeConstraintState
