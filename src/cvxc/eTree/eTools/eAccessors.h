// Accessors of the semantic tree: the information object behind a term, location, member, type
// name or resolution and the values held there (declarations, names, types, arities, binding
// states), member-kind tests that never stop, and binding states turned back into flows.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::eTree::eTools {

// --- Terms ----------------------------------------------------------------------------------
// The term's own information as a term information (formulas' too); references are followed;
// nullptr for the kinds without one (fail, succeed, cut, unify, bind, matches, ...).
eFormulaInfo* _tryGetTermInfo(const eTerm* term);
const eMemberDeclaration* _tryGetMemberDeclaration_eSelector(const eSelector* selector);
// Named terms and object selections by their selector; box and unbox by their inner term.
const eMemberDeclaration* _tryGetMemberDeclaration_eTerm(const eTerm* term);
// The term's context type becomes the type; nothing for a term without term information.
void resetContextType(const eTerm* term, const eTypeExpression* type);
// The term is the location `...`: a clause's or anonymous predicate's varying arguments.
bool isEllipsisTerm(const eTerm* term);

// --- Locations ------------------------------------------------------------------------------
const eBindingState* _getBindingStateBefore(const eLocation* location);
const eBindingState* _getBindingStateAfter(const eLocation* location);
// The location a chain of functor components starts from; `chain` gets the components from
// `location` back to the one whose parent that is. The chain is followed in a loop, at any depth.
template <class Chain> const eLocation* _baseOfComponents(const eLocation* location, Chain& chain) {
  while (is<eLocation::functorcomponent>(location)) {
    chain.push_back(&as<eLocation::functorcomponent>(location));
    location = chain.back()->parent;
  }
  return location;
}

// --- Member declarations ---------------------------------------------------------------------
eFactInfo* _tryGetFactInfo(const eMemberDeclaration* member);
// A functor: the fact it belongs to; otherwise as _tryGetFactInfo.
eFactInfo* _tryGetFactInfoFromFactOrFunctor(const eMemberDeclaration* member);
// Predicates and constructors, and a property as its predicate information.
ePredicateInfo* _tryGetPredicateOrPropertyPredicateInfo(const eMemberDeclaration* member);
const eMemberName* _getMemberName(const eMemberDeclaration* member);
eText _getMemberNameName(const eMemberDeclaration* member);
eSymbol _getMemberNameSymbol(const eMemberDeclaration* member);
const eTypeExpression* _getMemberType(const eMemberDeclaration* member);
// A property's predicate arrow type; any other member's declared type.
const eTypeExpression* _getActualMemberType(const eMemberDeclaration* member);
const eTypeExpression* _getMemberNormalizedType(const eMemberDeclaration* member);
std::int32_t _getArity(const eMemberDeclaration* member);
// Predicates, constructors, facts and properties.
bool memberCanBeCalled(const eMemberDeclaration* member);

// --- Type expressions and type names ----------------------------------------------------------
// The mode an arrow type's information holds; procedure for every other type and a missing mode.
basicTypes::predicateMode _getMode_eTypeExpression(const eTypeExpression* type);
eDomainInfo* _getDomainInfo_eTypeName(const eTypeName* name);
const eMemberDeclaration* _tryGetMemberDeclaration_eTypeName(const eTypeName* name);
// Through formal names, boxes and bound meta-variables to the declaration a name or application
// names; nullptr for every other type.
const eMemberDeclaration* _tryGetMemberDeclaration_eTypeExpression(const eTypeExpression* type);

// --- Resolutions ------------------------------------------------------------------------------
bool isExternalPredicateResolution(const eResolution* resolution);
// The predicate resolution of every alternative but interface resolution (nullptr there).
const ePredicateResolution* _tryGetPredicateResolution(const eResolution* resolution);

// --- Binding states to flows ------------------------------------------------------------------
// bound → input, free → output, compound → compound; information objects and functors shared.
const eFlow* _toFlow(const eBindingState* state);
eList<eFlow> _toFlow_list(eList<eBindingState> states);

} // namespace cvx::compiler::eTree::eTools
