// Declarations of the semantic tree's classes by name only: the compilation unit, the scopes, the
// information classes and the clause read-ahead, for headers that pass them by pointer or reference
// and need not see their definitions. Include eTree.h for the whole model.
#pragma once

namespace cvx::compiler::eTree {

// The unit being compiled, its scopes and the places they are kept.
class eCompilationUnit;
class eRegion;
class eScope;
class eInterfaceDefinition;
class eClassDeclaration;
class eClassImplementation;
class eInterfaceDefinitionScope;
class eClassDeclarationScope;
class eClassImplementationScope;
class eScopeSupport;
class earlierClauseNodes;

// Information classes.
class eInfoObject;
class eCursorInfo;
class eBaseInfo;
class eBaseTermInfo;
class eSucceedTermInfo;
class eFormulaInfo;
class eTermInfo;
class eBoundnessInfo;
class eConversionInfo;
class eTermReferenceInfo;
class eVariableInfo;
class eNamedTermInfo;
class eApplicationInfo;
class eUnifyTermInfo;
class eAnonymousPredicateTermInfo;
class eClauseInfo;
class eMemberInfo;
class ePredicateInfo;
class eConstantInfo;
class eFactInfo;
class eFunctorInfo;
class eDomainInfo;
class eTypeNameInfo;
class eTypeVariableInfo;
class eAnonymousTypeVariableInfo;
class eIntegralTypeInfo;
class eFloatTypeInfo;
class eTypeMetaVariableInfo;
class eArrowTypeInfo;
class eAnyflowInfo;
class ePropertyInfo;
class eReservedTermInfo;
class eScopeInfo;
class eAddressRange;
class variableInfo_deb;

} // namespace cvx::compiler::eTree
