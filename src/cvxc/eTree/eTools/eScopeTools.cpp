// Conjunction splitting, root namespace names, scope dependencies, fact-database constants,
// interface domains and name texts.
#include "cvxc/eTree/eTools/eScopeTools.h"

#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/conjunctSpine.h"

namespace cvx::compiler::eTree::eTools {

// Answers small questions about terms, scopes and names, and builds the few tree nodes that go
// with them. Most functions stand alone and only read the tree. The dependency helpers record in a
// scope's support, the member form choosing a target scope and handing it to the scope form, and
// the fact database constant is added to the scope it is given. The interface domain query goes
// from a class to its construction type and from there to the interface that holds the domain.
eList<eTerm> _splitAndTerm(const eTerm* term, eList<eTerm> rest) {
  std::vector<const eTerm*> parts;
  appendConjuncts(term, parts);
  for (const eTerm* r : rest) parts.push_back(r);
  return mkList<eTerm>(std::span<const eTerm* const>(parts));
}

const eNamespaceName* _mk_RootNamespaceName(const cursor& position) {
  return mk_eNamespaceName(position, mkName(u"\\"));
}

// Looks at the first element only and compares symbols, not text. The emptiness test must stay in
// front, because path[0] needs an element.
bool startsFromRootNamespaceName(eList<eNamespaceName> path) {
  return !path.empty() && path[0]->name.symbol == runtime::InsertSymbol(u"\\");
}

bool isAssertionFactOperation(eFactOperationKind kind) {
  return kind == eFactOperationKind::assertiona || kind == eFactOperationKind::assertionz;
}

void addScopeDependency_eScope(eScope* scope, const cursor& position, eScope* dependsOn) {
  // A scope without support records nothing and reports nothing.
  if (eScopeSupport* support = scope->_scopeSupport()) support->addDependencyFromScope(dependsOn, position);
}

void addScopeDependency_eMemberDeclaration(eScope* scope, const eMemberDeclaration* member) {
  eMemberInfo* info = _getMemberInfo(member);
  eScope* own = info->getOwnScope();
  const eTypeExpression* type = info->_getType();
  // Starts as the member's own scope, so a member without one adds no dependency at all.
  eScope* target = own;
  // The type's kind first: it costs less than the scope's name and rarely is an object type.
  if (own && is<eTypeExpression::objecttype>(type) &&
      builtIn::embeddedScopesBuilder::isGlobalClassDeclaration(own))
    target = as<eTypeExpression::objecttype>(type).scope;
  if (target) addScopeDependency_eScope(scope, info->_getCursor(), target);
}

bool isAllAnonymousArguments(eList<eTerm> terms) {
  for (const eTerm* t : terms)
    if (!is<eTerm::location>(t) || !is<eLocation::anonymous>(as<eTerm::location>(t).where)) return false;
  return true;
}

bool isTestAbsent_factOperation(const eTerm* term) {
  return is<eTerm::noterm>(term) || is<eTerm::succeedterm>(term);
}

const eMemberDeclaration* _createNamedFactDatabaseConstant(const cursor& position, const eMemberName* name,
                                                           eScope* scope) {
  // The two spellings differ: the symbol comes from the all-lower-case form, the text keeps the
  // mixed case. A comparison by symbol has to use the lower-case one.
  const eScopeExpr* builtIn = mk_eScopeExpr(eScopeInfo::_new(position), {},
                                            eName{runtime::InsertSymbol(u"_builtin"), u"_builtIn"}, {});
  const eTypeExpression* type = mkTypeExpression::typename_(
      mk_eTypeName(eTypeNameInfo::_new(position), mkScopeExprOpt::scope(builtIn), mkName(u"factdb")));
  // The value names the domain without a scope qualifier and by the same name as the constant
  // itself.
  const eTerm* value = mkTerm::typeexpressionterm(
      eBaseInfo::_new(position), mkTypeExpression::typename_(mk_eTypeName(
                                     eTypeNameInfo::_new(position), mkScopeExprOpt::noscope(), name->name)));
  eConstantInfo* info = eConstantInfo::_new(position, name->name.text, scope, type, value);
  // Both marks are set before the constant is handed to the scope.
  info->setUsed(eMemberInfo::isUsedState::usedstate);
  info->isInternal(true);
  const eMemberDeclaration* constant = mkMemberDeclaration::constant(info, name);
  scope->addMember_withCheck(constant);
  return constant;
}

const eScopeExpr* _getScopeExpr_ePredicatesOrPropertiesFrom(const ePredicatesOrPropertiesFrom* from) {
  return from->scope;
}

namespace {
// Each step may find nothing, and then the answer is nullptr: no declaration, no construction
// type, one that is no object type, or an object type whose scope is no interface.
const eMemberDeclaration* domainOfConstruction(const eClassDeclarationScope* declaration) {
  if (!declaration) return nullptr;
  const eTypeExpression* construction = declaration->_tryGetFormalConstructionType();
  if (!construction || !is<eTypeExpression::objecttype>(construction)) return nullptr;
  eScope* scope = as<eTypeExpression::objecttype>(construction).scope;
  eInterfaceDefinition* interface = scope ? scope->_isInterfaceDefinition() : nullptr;
  return interface ? interface->_tryGetInterfaceDomain() : nullptr;
}
} // namespace

const eMemberDeclaration* _tryGetInterfaceDomain(eScope* scope) {
  if (eInterfaceDefinition* interface = scope->_isInterfaceDefinition())
    return interface->_tryGetInterfaceDomain();
  if (const auto* declaration = dynamic_cast<const eClassDeclarationScope*>(scope))
    return domainOfConstruction(declaration);
  // An implementation has no construction type of its own here, so its declaration is asked; a
  // missing declaration comes back as nullptr.
  if (const auto* implementation = dynamic_cast<const eClassImplementationScope*>(scope))
    return domainOfConstruction(implementation->_tryGetClassDeclaration());
  return nullptr;
}

std::u16string_view _deParameterizeName(std::u16string_view name) {
  // Without a brace find gives npos and substr keeps the whole name: "map{K}" gives "map", "map"
  // stays "map". The result is a view into the caller's text and must not outlive it.
  return name.substr(0, name.find(u'{'));
}

bool isUndescoredName(std::u16string_view name) {
  // True for a leading underscore: "_x" passes, "x_" and the empty name do not.
  return !name.empty() && name.front() == u'_';
}

} // namespace cvx::compiler::eTree::eTools
