// Member kinds, argument flows, scope expressions and namespace paths, functor names.
#include "cvxc/eTree/eTools/eMemberKinds.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eFlowTexts.h"
#include "cvxc/eTree/eTools/eSideEffects.h"

#include <vector>

namespace cvx::compiler::eTree::eTools {

namespace {
// Compares two paths in order by the symbols of their names. Two empty paths are the same here,
// but the empty path and the path holding just "\" are not; isEqual_eNamespace_inScopeExpr adds
// that rule on top.
bool sameNamespace(eList<eNamespaceName> a, eList<eNamespaceName> b) {
  // The lengths must match before the loop, which indexes b by the size of a.
  if (a.size() != b.size()) return false;
  for (std::uint32_t i = 0; i < a.size(); ++i)
    if (a[i]->name.symbol != b[i]->name.symbol) return false;
  return true;
}
} // namespace

std::optional<eList<eFlow>> _tryGetFlow_list(eList<eTypeExpression> argumentTypes,
                                             const eFlowPattern* pattern) {
  using K = eFlowPattern::Kind;
  switch (static_cast<K>(pattern->kind)) {
  // For the two kinds that carry flows, the stored list is returned as it stands; its length is
  // not checked against argumentTypes.
  case K::flowpattern:
    return as<eFlowPattern::flowpattern>(pattern).flows;
  case K::flowpatternwithellipsis:
    return as<eFlowPattern::flowpatternwithellipsis>(pattern).flows;
  // An all-input pattern has a position but no list, so one is built to the length of
  // argumentTypes: three argument types give three input flows, each with its own base info at the
  // pattern's position. No argument types give an empty list, which is still a result and not
  // nullopt.
  case K::allin: {
    const cursor position = as<eFlowPattern::allin>(pattern).position;
    std::vector<const eFlow*> flows;
    flows.reserve(argumentTypes.size());
    for (std::uint32_t i = 0; i < argumentTypes.size(); ++i)
      flows.push_back(mkFlow::input(eBaseInfo::_new(position)));
    return mkList<eFlow>(std::span<const eFlow* const>(flows));
  }
  // This pattern settles no flow for the arguments, so it ends in nullopt, which _getFlow_list
  // reports as an internal error.
  case K::anyflowpattern:
    break;
  }
  return std::nullopt;
}

// For callers that have already ruled out the any-flow pattern. Nothing is returned after the
// report, so the function relies on internalErrorf not coming back.
eList<eFlow> _getFlow_list(eList<eTypeExpression> argumentTypes, const eFlowPattern* pattern) {
  if (auto flows = _tryGetFlow_list(argumentTypes, pattern)) return *flows;
  messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s: Unexpected flowpattern '%'",
                             u"getFlow_list", _flowPattern2Message(pattern));
}

eMemberKind _getMemberKind(const eMemberDeclaration* member) {
  using K = eMemberDeclaration::Kind;
  switch (static_cast<K>(member->kind)) {
  case K::predicate:
    return as<eMemberDeclaration::predicate>(member).memberKind;
  // A constructor is an object member by definition, so no stored kind is read.
  case K::constructor:
    return eMemberKind::objectmember;
  case K::fact:
    return as<eMemberDeclaration::fact>(member).memberKind;
  case K::factvariable:
    return as<eMemberDeclaration::factvariable>(member).memberKind;
  case K::property:
    return as<eMemberDeclaration::property>(member).memberKind;
  // Kinds not listed above, such as constants, domains and functors, count as class members, so
  // is_ClassMember is true for them.
  default:
    return eMemberKind::classmember;
  }
}

bool is_ClassMember(const eMemberDeclaration* member) {
  return _getMemberKind(member) == eMemberKind::classmember;
}

bool is_Predicate(const eMemberDeclaration* member) {
  return is<eMemberDeclaration::predicate>(member);
}

bool is_Constructor(const eMemberDeclaration* member) {
  return is<eMemberDeclaration::constructor>(member);
}

bool is_PredicateOrConstructor(const eMemberDeclaration* member) {
  return is_Predicate(member) || is_Constructor(member);
}

bool is_WrapConstructor(const eMemberDeclaration* member) {
  // The order of the tests matters: the alternative must be known to be a predicate before its
  // memberKind is read and its info is cast without a check. A constructor declaration is another
  // alternative and gives false.
  return is<eMemberDeclaration::predicate>(member) &&
         as<eMemberDeclaration::predicate>(member).memberKind == eMemberKind::classmember &&
         static_cast<const ePredicateInfo*>(member->info)->isWrapConstructor();
}

bool is_SamePredicateByInfo(const ePredicateInfo* a, const ePredicateInfo* b) {
  // Compares the originals by address, so two distinct info objects that share one original count
  // as the same predicate.
  return a->originalPredicateInfo() == b->originalPredicateInfo();
}

eScope* _getScopeFromScopeExpr(const eScopeExpr* scope) {
  return _getScopeInfo(scope)->_getScope();
}

eScope* _tryGetScopeFromScopeExpr(const eScopeExpr* scope) {
  return _getScopeInfo(scope)->_tryGetScope();
}

// Null has two meanings here, an unresolved expression or a scope that is not an interface; a
// caller that must tell them apart has to ask for the scope itself.
eInterfaceDefinition* _tryScopeExpr2Interface(const eScopeExpr* scope) {
  eScope* s = _tryGetScopeFromScopeExpr(scope);
  return s ? s->_isInterfaceDefinition() : nullptr;
}

eClassDeclaration* _tryScopeExpr2Class(const eScopeExpr* scope) {
  eScope* s = _tryGetScopeFromScopeExpr(scope);
  return s ? s->_isClassDeclaration() : nullptr;
}

eInterfaceDefinition* _scopeExpr2Interface(const eScopeExpr* scope) {
  eInterfaceDefinition* interface = _getScopeFromScopeExpr(scope)->_isInterfaceDefinition();
  // The cursor is taken from the expression, so the error points at the place of use and not at
  // the scope's declaration.
  if (!interface) messageMgr::internalError(_getCursor_eScopeExpr(scope), u"Is not an interface");
  return interface;
}

eClassDeclaration* _scopeExpr2Class(const eScopeExpr* scope) {
  eClassDeclaration* declaration = _getScopeFromScopeExpr(scope)->_isClassDeclaration();
  if (!declaration) messageMgr::internalError(_getCursor_eScopeExpr(scope), u"Is not a class");
  return declaration;
}

const eTypeExpression* _scopeExpr2ObjectType(const eScopeExpr* scope) {
  // The type arguments are passed on as written; their number is not compared with the scope's
  // arity here.
  return mkTypeExpression::objecttype(_getScopeFromScopeExpr(scope), scope->parameters);
}

bool isEqual_eScopeExpr_byInfo(const eScopeExpr* a, const eScopeExpr* b) {
  const eScope* scope = _tryGetScopeFromScopeExpr(a);
  // The null test keeps two unresolved expressions from comparing equal, since both would yield
  // null.
  return scope && scope == _tryGetScopeFromScopeExpr(b);
}

bool isEqual_byInfo_eScopeExpr_eScope(const eScopeExpr* expression, const eScope* scope) {
  const eScope* resolved = _tryGetScopeFromScopeExpr(expression);
  return resolved && resolved == scope;
}

// Linear search by resolved scope. An unresolved expression is found in no list, not even in one
// that holds that very expression.
bool isMemberOf_eScopeExpr_list(const eScopeExpr* expression, eList<eScopeExpr> list) {
  for (const eScopeExpr* e : list)
    if (isEqual_eScopeExpr_byInfo(expression, e)) return true;
  return false;
}

bool isMemberOf_eScope_eScopeExpr_list(const eScope* scope, eList<eScopeExpr> list) {
  for (const eScopeExpr* e : list)
    if (isEqual_byInfo_eScopeExpr_eScope(e, scope)) return true;
  return false;
}

bool isRootNamespace(eList<eNamespaceName> path) {
  // Exactly one name with the symbol "\". The empty path is not the root by this test, which is
  // why callers treat it separately.
  return path.size() == 1 && path[0]->name.symbol == runtime::InsertSymbol(u"\\");
}

bool isEqual_eNamespace_inScopeExpr(eList<eNamespaceName> a, eList<eNamespaceName> b) {
  // Both orders are spelled out to keep the relation symmetric: an empty path equals "\" on either
  // side, while an empty path and a path holding one other name differ.
  return sameNamespace(a, b) || (a.empty() && isRootNamespace(b)) || (b.empty() && isRootNamespace(a));
}

bool isEqual_byNameAndArity_eScopeExpr_eScope(const eScopeExpr* expression, eScope* scope) {
  // Works from name, arity and path alone, so the expression need not be resolved yet. An
  // expression with two type arguments does not name a scope of arity 1, even if name and path
  // agree.
  return expression->name.symbol == scope->name() && expression->parameters.size() == scope->arity() &&
         isEqual_eNamespace_inScopeExpr(expression->namespacePath, scope->eNamespace());
}

bool isHomonymousScopes(eScope* a, eScope* b) {
  // Arity is left out on purpose of the comparison: two scopes of one name in one namespace are
  // homonymous even when they take different numbers of type parameters.
  return a->name() == b->name() && sameNamespace(a->eNamespace(), b->eNamespace());
}

bool isFunctorApplication(const eTerm* term) {
  return is<eTerm::termapplication>(term) && isFunctorName(as<eTerm::termapplication>(term).applied);
}

} // namespace cvx::compiler::eTree::eTools
