// The declaration sections of a scope body beside the entries in y2eTranslatorParts.h: predicates
// and constructors (one member per property and flow pattern), facts with the functors of their
// fact databases, properties (one member per flow), domains with their functors and type
// variables, and constants. Every member is made in one order: its information object, its
// declaration, its entry into the scope (which reports the conflicts), then the semantics of its
// attributes.
#pragma once

#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/y2eTranslator/y2eTranslatorParts.h"

#include <optional>
#include <vector>

namespace cvx::compiler::y2eTranslator {

using eTree::eText;
using yTree::yConstantDeclaration;
using yTree::yDomainDeclaration;
using yTree::yDomainName;
using yTree::yFactDeclaration;
using yTree::yFunctorDeclaration;
using yTree::yListCell;
using yTree::yPredicateDeclaration;
using yTree::yPropertyDeclaration;
using yTree::ySectionName;
using yTree::yUsualSection;

using attributeList = std::vector<attribute*>;
using argumentAttributeList = std::vector<argumentAttribute*>;

void translateDeclarationSection(const yScopeBodyItem* item, eScope* scope);
// The members the usual sections of the body declare, by the scope table they enter
// (y2eMemberCounts.cpp).
eTree::memberCounts countDeclaredMembers(yList<yScopeBodyItem> body);
eText _getOriginalName_eMemberName(const eTree::eMemberName* name);
// The member kind of a section without qualifier in the scope.
eTree::eMemberKind defaultMemberKind(eScope* scope);

// Predicates (y2eDeclarations.cpp) and constructors (y2eConstructors.cpp).
void translatePredicateDeclarationList(yList<yPredicateDeclaration> declarations,
                                       const ySectionQualifier* qualifier, eScope* scope);
void translatePredicateDeclaration(const yPredicateDeclaration* declaration,
                                   const ySectionQualifier* qualifier, eScope* scope);
const eTree::eMemberDeclaration*
createPredicateDeclarationForScope(const cursor& at, std::int32_t arity, const eTree::eMemberName* name,
                                   eTree::eMemberKind kind, const eTree::eTypeExpression* type,
                                   const eTree::eTerm* linkName, const attributeList& attributes,
                                   eScope* scope);
void translateConstructorList(yList<yPredicateDeclaration> declarations, eScope* scope);
const eTree::eMemberDeclaration*
createConstructorDeclarationForScope(const cursor& at, std::int32_t arity, const eTree::eMemberName* name,
                                     const eTree::eTypeExpression* type, const eTree::eTerm* linkName,
                                     const attributeList& attributes, eScope* scope);

// Facts and fact databases (y2eFacts.cpp, y2eFactDatabases.cpp).
void translateFactDeclarationList(const cursor& at, yList<yFactDeclaration> facts,
                                  const ySectionQualifier* qualifier, const ySectionName* sectionName,
                                  eScope* scope);
// The functor declarations of the facts, in order; the fact members are in the scope already.
std::vector<const eTree::eMemberDeclaration*> _translateYFactList(yList<yFactDeclaration> facts,
                                                                  eScope* scope,
                                                                  const eTree::eTypeName* databaseTypeName,
                                                                  const ySectionQualifier* qualifier);
void checkSingleFactWithoutArgs(const eTree::eMemberDeclaration* declaration);
const eTree::eTypeName* _sectionName2TypeName(eScope* scope, const ySectionName* sectionName,
                                              const ySectionQualifier* qualifier);
eTree::eSymbol _getDefaultClassFactDBName(eScope* scope);
eTree::eSymbol _getDefaultObjectFactDBName(eScope* scope);
eTree::eDomainInfo* _createNew_OrUpdate_FactDB(const cursor& at, const eTree::eMemberName* name,
                                               eScope* scope, const eTree::eTypeExpression* compoundType,
                                               eTree::eMemberKind kind);
// The constant that names a fact database: of type factdb, valued by the database's type name.
const eTree::eMemberDeclaration*
_createNamedFactDatabaseConstant(const cursor& at, const eTree::eMemberName* name, eScope* scope);

// Properties and constants (y2eProperties.cpp, y2eConstants.cpp).
void translatePropertyDeclarationList(yList<yPropertyDeclaration> declarations,
                                      const ySectionQualifier* qualifier, eScope* scope);
void translateConstantDeclarationList(yList<yConstantDeclaration> declarations, eScope* scope);

// Domains, functors and type variables (y2eDomains.cpp).
void translateDomainDeclarationList(yList<yDomainDeclaration> declarations, eScope* scope);
void translateDomainDeclaration(const yDomainDeclaration* declaration, eScope* scope);
struct domainNameParts {
  const eTree::eMemberName* name;
  eTree::eList<eTree::eTypeVariable> variables;
  const eTree::eTypeExpression* ownType;
  std::int32_t parameterCount;
};
domainNameParts _translateDomainName(const yDomainName* name);
eTree::eCallingConvention _getFunctorCallingConvention(std::int32_t parameterCount,
                                                       yList<yFunctorDeclaration> functors);

} // namespace cvx::compiler::y2eTranslator
