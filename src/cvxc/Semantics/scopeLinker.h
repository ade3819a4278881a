// The scope linker: turns the scope references of a compilation unit into links. Each class
// implementation is linked to its class declaration, each class declaration to its construction
// interface, each scope to the scopes it opens (namespaces among them) and the interfaces it
// supports, each implementation to the classes it inherits and the interfaces it delegates to,
// each interface to the interfaces it takes predicates or properties from, each resolution to its
// scopes, and the classes of the #export and #externally directives. A reference that names no
// scope is reported once and linked to a placeholder scope with its error flag set, so that every
// later step finds it linked. Names are looked up from the context's current scope.
#pragma once

#include "cvxc/Semantics/phase4Context.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/attribute/attribute.h"

#include <vector>

namespace cvx::compiler::scopeLinker {

using eTree::eClassDeclaration;
using eTree::eClassImplementation;
using eTree::eInterfaceDefinition;
using eTree::eScope;
using eTree::eScopeExpr;

// --- Scope-level steps, in the order the driver runs them -------------------------------------------
// Each class implementation of the unit gets its class declaration (c223 when there is none; c331
// and c330 when the parameter lists differ).
void link_ImplementationToClass(phase4Context& context);
void link_OneImplementationToClass(phase4Context& context, eClassImplementation* implementation);
void check_sameParameterList(eClassDeclaration* declaration, eClassImplementation* implementation);
// The construction interface of each new class declaration.
void link_ConstructionInterfaceAll(phase4Context& context);
// Opens (namespaces, classes, interfaces; c213 for the scope itself, c218 for unknown names),
// supported interfaces, inherited classes, delegated interfaces and predicates-from interfaces of
// the scopes of the run.
void link_OpensSupportsInheritsPredicatesfrom(phase4Context& context, bool implementationsRun);
void link_eScope_OpensAndSupports(phase4Context& context, eScope* scope);
void link_InheritsAndDelegations(phase4Context& context, eClassImplementation* implementation);
// The scopes of resolutions and delegations; in the declarations run also the classes of the
// #export and #externally directives.
void link_ResolutionDelegationsAndExportExternally(phase4Context& context, bool implementationsRun);

// --- Scope expressions ------------------------------------------------------------------------------
// With `mandatoryArguments` a reference must carry as many type arguments as the scope has
// parameters; without it, also none at all.
// Links the type arguments of a scope expression.
void link_eScopeExpr_ArgList(phase4Context& context, const eScopeExpr* expr, bool mandatoryArguments);
void link_eScopeExpr_toClass(phase4Context& context, const eScopeExpr* expr, bool mandatoryArguments);
void link_eScopeExpr_toInterface(phase4Context& context, const eScopeExpr* expr, bool mandatoryArguments);
// Links to a class or an interface when one is found; otherwise the expression stays unlinked
// (the fault is reported). `dependencyAt`: where to record the current scope's dependency, if at all.
void link_eScopeExpr_toClassOrInterface(phase4Context& context, const eScopeExpr* expr,
                                        const basicTypes::cursor* dependencyAt, bool mandatoryArguments);
// A qualifier, when there is one, linked to a class or an interface; the placeholder class when
// none is found.
void link_eScopeExprOpt_toClassOrInterface(phase4Context& context, const eTree::eScopeExprOpt* qualifier,
                                           bool mandatoryArguments);
// False after c219 (see-also at the scope) when the argument count is not accepted.
bool tryMandatoryScopeArgs(const eScopeExpr* expr, eScope* scope, bool mandatoryArguments);
// Placeholders for an unresolved reference: same name and namespace, no parameters, error flag set.
eInterfaceDefinition* _getVeryWellInterface(const eScopeExpr* expr);
eClassDeclaration* _getVeryWellClass(const eScopeExpr* expr);
// The namespace context and current namespace names are read in: the current scope's, or the root
// alone without a current scope (the context list is valid until the next call).
const std::vector<eTree::namespacePath>& namespaceContext(const phase4Context& context);
eTree::namespacePath currentNamespace(const phase4Context& context);
// Records that the current scope (if any) depends on `scope`, at `at`.
void addCurrentScopeDependency_Scope(const phase4Context& context, eScope* scope,
                                     const basicTypes::cursor& at);

inline std::u16string classInfo() {
  return u"Semantics/scopeLinker";
}

} // namespace cvx::compiler::scopeLinker

namespace cvx::compiler::scopeLinker {

using eTree::eMemberDeclaration;
using eTree::eTypeExpression;
using ignoredAttributes = std::vector<attribute::attributeKind>;

// --- Domains and members (step 03) -------------------------------------------------------------------
// Ordinary domains of every scope of the run, their sub-domains and synonyms resolved, then the
// same for predicate domains; false when a resolution added errors.
bool link_Domains(phase4Context& context, bool implementationsRun);
// The other members but facts: constants, predicates, constructors, properties, reserved terms.
void link_MembersExceptFactsAndDomains(phase4Context& context, bool implementationsRun);
// The facts and fact variables of every class implementation (step 04), the delayed fact
// variables first; the delayed members enter the name tables once linked.
void link_FactAndFactVariables(phase4Context& context);

// --- Member declarations and types --------------------------------------------------------------------
// Links every type name and scope reference in the declaration's type; failed look-ups of wrap
// constructors and fact databases are not reported.
void link_eMemberDeclaration(phase4Context& context, const eMemberDeclaration* member);
// The same with `scope` current, restoring the current scope afterwards.
void link_eMemberDeclaration_withCurrentScope(phase4Context& context, const eMemberDeclaration* member,
                                              eTree::eScope* scope);
// Links the type names of a type; true when the type holds no type variable and no qualified type
// name (what the check of type variables would look into).
bool link_eTypeExpression(phase4Context& context, const eTypeExpression* type, bool mandatoryArguments,
                          const ignoredAttributes& ignored);
// Links a type name to its domain; an unknown or ambiguous name is reported once (c205, c217) and
// bound to the placeholder domain "unsigned".
void link_eTypeName(phase4Context& context, const eTree::eTypeName* name, std::uint32_t arity,
                    bool mandatoryArguments, const ignoredAttributes& ignored);
// A term of a member declaration (a constant's value, a bound, a size, an align term, an argument
// attribute's term), linked from the current scope; the linked term.
const eTree::eTerm* link_declarationTerm(phase4Context& context, const eTree::eTerm* term);
// The compound flows of a flow pattern, each against its argument's type: its functor is bound to
// the functor of the argument's compound domain with as many arguments (c244 when there is none,
// c243 when the type names no compound domain, c222 when the type can carry no compound flow).
void link_eFlowPattern(eTree::eList<eTypeExpression> arguments, const eTree::eFlowPattern* pattern);
// The link name of a predicate: a decoration keyword or a string stands as written; a name is
// looked up as a constant (c217 when it is ambiguous); anything else is c200.
void link_PredicateLinkName(phase4Context& context, const eTree::ePredicateInfo& predicate);
// The placeholder domain, found once per compiler run.
const eMemberDeclaration* _getVeryWellDomain(phase4Context& context);

} // namespace cvx::compiler::scopeLinker
