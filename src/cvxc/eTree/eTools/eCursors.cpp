// Source positions of semantic-tree nodes, read from their information objects or their own
// cursor fields.
#include "cvxc/eTree/eTools/eCursors.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"

namespace cvx::compiler::eTree::eTools {

namespace {
// Accepting nullptr here lets the functions below pass on the result of a look-up that may find
// nothing, without a test of their own.
cursor cursorOf(const eCursorInfo* info) {
  return info ? info->_getCursor() : basicTypes::_createPredefinedCursor();
}
} // namespace

eBaseInfo* _tryGetBaseInfo_eTypeExpression(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  // Formal names can be nested, so they are peeled in a loop: a formal name around another around
  // a type name ends at the type name, and the switch never meets a formal name.
  while (is<eTypeExpression::formallynamedtype>(type))
    type = as<eTypeExpression::formallynamedtype>(type).type;
  switch (static_cast<K>(type->kind)) {
  case K::typename_:
    return as<eTypeExpression::typename_>(type).name->info;
  case K::typeapplication:
    return as<eTypeExpression::typeapplication>(type).name->info;
  // A type variable is either named or anonymous, and each alternative has its own information
  // field, so the alternative must be known before the field is read.
  case K::typevariable: {
    const eTypeVariable* v = as<eTypeExpression::typevariable>(type).variable;
    if (is<eTypeVariable::name>(v)) return as<eTypeVariable::name>(v).info;
    return as<eTypeVariable::anonymous>(v).info;
  }
  case K::arrowtype:
    return as<eTypeExpression::arrowtype>(type).info;
  case K::integraltype:
    return as<eTypeExpression::integraltype>(type).info;
  case K::floattype:
    return as<eTypeExpression::floattype>(type).info;
  // A compound type has no information of its own here. Without functors there is no first member
  // to ask, and the answer is nullptr.
  case K::compoundtype: {
    const auto& functors = as<eTypeExpression::compoundtype>(type).functors;
    return functors.empty() ? nullptr : _getMemberInfo(functors[0]);
  }
  default:
    return nullptr;
  }
}

cursor _getCursor_eTypeExpression(const eTypeExpression* type) {
  // The look-up called at the end peels only its own pointer and answers nullptr for an object
  // type. The names are therefore peeled here too, or an object type behind a formal name would
  // miss the scope test and lose its position.
  while (is<eTypeExpression::formallynamedtype>(type))
    type = as<eTypeExpression::formallynamedtype>(type).type;
  if (is<eTypeExpression::objecttype>(type)) {
    const eScope* scope = as<eTypeExpression::objecttype>(type).scope;
    return scope ? scope->_getCursor() : basicTypes::_createPredefinedCursor();
  }
  return cursorOf(_tryGetBaseInfo_eTypeExpression(type));
}

const eClause* _tryGetFirstClauseFromFamily(eClauseFamily family) {
  return family.empty() ? nullptr : family[0];
}

eScopeInfo* _getScopeInfo(const eScopeExpr* scope) {
  return scope->info;
}

cursor _getCursor_eLocation(const eLocation* location) {
  return cursorOf(_getEVariableInfo(location));
}

cursor _getCursor_eTypeVariable(const eTypeVariable* variable) {
  if (is<eTypeVariable::name>(variable)) return cursorOf(as<eTypeVariable::name>(variable).info);
  return cursorOf(as<eTypeVariable::anonymous>(variable).info);
}

cursor _getCursor_eMemberDeclaration(const eMemberDeclaration* member) {
  return cursorOf(_getMemberInfo(member));
}

cursor _getCursor_ePredicateResolution(const ePredicateResolution* resolution) {
  return cursorOf(resolution->info);
}

cursor _getCursor_eResolution(const eResolution* resolution) {
  // This alternative holds a scope expression where the ones in the switch hold a predicate
  // resolution, so it is answered before the switch.
  if (is<eResolution::interfaceresolution>(resolution))
    return _getCursor_eScopeExpr(as<eResolution::interfaceresolution>(resolution).interface);
  using K = eResolution::Kind;
  switch (static_cast<K>(resolution->kind)) {
  case K::externalpredicateresolution:
    return _getCursor_ePredicateResolution(
        as<eResolution::externalpredicateresolution>(resolution).predicate);
  case K::externalfrompredicateresolution:
    return _getCursor_ePredicateResolution(
        as<eResolution::externalfrompredicateresolution>(resolution).predicate);
  case K::fromscopepredicateresolution:
    return _getCursor_ePredicateResolution(
        as<eResolution::fromscopepredicateresolution>(resolution).predicate);
  case K::renamepredicateresolution:
    return _getCursor_ePredicateResolution(as<eResolution::renamepredicateresolution>(resolution).predicate);
  // A resolution of another kind has no position to offer and gets the predefined cursor.
  default:
    return basicTypes::_createPredefinedCursor();
  }
}

cursor _getCursor_eDelegation(const eDelegation* delegation) {
  if (is<eDelegation::interfacedelegation>(delegation))
    return _getCursor_eScopeExpr(as<eDelegation::interfacedelegation>(delegation).interface);
  // The cast is made without a test, so it relies on a delegation being either an interface or a
  // predicate delegation. The cursor is the node's own field, not one from an information object.
  return as<eDelegation::predicatedelegation>(delegation).position;
}

// The position is that of the first name alone; the later names of the path do not widen it.
cursor _getCursor_eNamespace(eList<eNamespaceName> path) {
  return path.empty() ? basicTypes::_createPredefinedCursor() : path[0]->position;
}

cursor _getCursor_eScopeExpr(const eScopeExpr* scope) {
  return cursorOf(_getScopeInfo(scope));
}

// The first clause stands for the whole family: the cursors of the other clauses are not joined to
// it.
cursor _getCursor_eClauseFamily(eClauseFamily family) {
  const eClause* first = _tryGetFirstClauseFromFamily(family);
  return first ? cursorOf(first->info) : basicTypes::_createPredefinedCursor();
}

cursor _getCursor_eBindingState(const eBindingState* state) {
  return cursorOf(state->info);
}

cursor _getCursor_eFlowPattern(const eFlowPattern* pattern) {
  using K = eFlowPattern::Kind;
  // There is no default case: a kind that is not listed leaves the switch and reaches the
  // predefined cursor at the end.
  switch (static_cast<K>(pattern->kind)) {
  case K::allin:
    return as<eFlowPattern::allin>(pattern).position;
  case K::anyflowpattern:
    return cursorOf(as<eFlowPattern::anyflowpattern>(pattern).info);
  case K::flowpattern:
    return _getCursor_eFlowList(as<eFlowPattern::flowpattern>(pattern).flows);
  // Only the flows before the ellipsis give the position. As with a plain flow pattern, an empty
  // list ends in the internal error of the flow list function.
  case K::flowpatternwithellipsis:
    return _getCursor_eFlowList(as<eFlowPattern::flowpatternwithellipsis>(pattern).flows);
  }
  return basicTypes::_createPredefinedCursor();
}

cursor _getCursor_eFlowList(eList<eFlow> flows) {
  // The check must precede the span: with an unsigned size of 0, size minus 1 would wrap round and
  // index far outside the list.
  if (flows.empty())
    messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s: Empty flow list",
                               u"getCursor_eFlowList");
  // Joined from the last flow backwards: the first flow's cursor with the rest's span.
  cursor span = _getCursor_eFlow(flows[flows.size() - 1]);
  // The index is tested before it is decremented, so the body sees size minus 2 down to 0. With
  // three flows the span starts as flow 2, then takes in flow 1 and flow 0; with a single flow the
  // body never runs and that flow's cursor is the result.
  for (std::uint32_t i = flows.size() - 1; i-- > 0;)
    span = basicTypes::_fromToCursor(_getCursor_eFlow(flows[i]), span);
  return span;
}

cursor _getCursor_eFlow(const eFlow* flow) {
  return cursorOf(flow->info);
}

} // namespace cvx::compiler::eTree::eTools
