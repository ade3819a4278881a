// The translator from the syntax tree of a source file (and of every file it includes) into the
// compilation unit: the three entries the driver calls, the walk over a file's units with the
// translation of each unit kind (scopes, the goal, directives, conditional units, namespace
// declarations), and the services that the term, clause and declaration translations share with
// it: term contexts, attribute lists, type and scope expressions, flows and flow patterns.
// Every operation succeeds; problems are diagnostics through the message manager, and only fatal
// diagnostics and internal errors raise (ending the file's translation).
#pragma once

#include "cvxc/eTree/attribute/attribute.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/y2eTranslator/y2eTranslatorState.h"

#include <string>
#include <vector>

namespace cvx::compiler::y2eTranslator {

using eTree::eClassDeclaration;
using eTree::eClassImplementation;
using eTree::eCompilationUnit;
using eTree::eInterfaceDefinition;
using eTree::eScope;
using yTree::yCallingConvention;
using yTree::yClause;
using yTree::yCompilerDirective;
using yTree::yConditionalUnitExpression;
using yTree::yDelegation;
using yTree::yDirectiveExternallySubject;
using yTree::yEllipsis;
using yTree::yEndClause;
using yTree::yFlow;
using yTree::yFlowPatternItem;
using yTree::yFormalArgument;
using yTree::yList;
using yTree::yListFlowTail;
using yTree::yLiteral;
using yTree::yModeWithCursor;
using yTree::yName;
using yTree::yParameterName;
using yTree::yPredicateProperty;
using yTree::yPredicateResolution;
using yTree::yPredicateResolutionProperties;
using yTree::yRange;
using yTree::yResolution;
using yTree::yResolveArity;
using yTree::yReturnValue;
using yTree::yScopeBodyItem;
using yTree::yScopeExpr;
using yTree::yScopeExprOpt;
using yTree::yScopeKind;
using yTree::yScopeQualifierSection;
using yTree::ySectionQualifier;
using yTree::ySyntaxTree;
using yTree::yTerm;
using yTree::yTypeExpression;
using yTree::yTypeName;
using yTree::yUnit;

// --- Entries (the driver) -------------------------------------------------------------------------
// The first source file of a run: a new unit with the predefined scopes, then the file's units.
eCompilationUnit* _y2e_CreateAndTranslate(const ySyntaxTree* tree, compilerOptions& options);
// Each later source file of the run, into the unit kept from the previous one.
void y2e_Translate_onRecycling(const ySyntaxTree* tree, compilerOptions& options, eCompilationUnit* unit);
// A file included by the source file being compiled: the state of the source file carries over.
void y2e_Translate_addition(const ySyntaxTree* tree, eCompilationUnit* unit);
void initiate(eCompilationUnit* unit, compilerOptions& options, bool recycling);

// --- The unit walk --------------------------------------------------------------------------------
void translateUnitList(eCompilationUnit* unit, namespacePath path, yList<yUnit> units, bool mainFile);
void translateUnitList_internal(eCompilationUnit* unit, yList<yUnit> units, bool mainFile,
                                const scopeDependencyList& dependencies);
// `rest`: the units after `item` in its list.
void translateUnit(eCompilationUnit* unit, const yUnit* item, bool mainFile, yList<yUnit> rest,
                   const scopeDependencyList& dependencies);

// --- Term contexts --------------------------------------------------------------------------------
bool isInsideClause();
bool isContextOK_anonymousPredicate();
// The term translated in the context; the previous context is restored afterwards.
const eTree::eTerm* _translateTerm_inContext(const yTerm* term, termContext context);

// --- Scope units ------------------------------------------------------------------------------------
void addScope(eCompilationUnit* unit, const yUnit::scope& scope, const scopeDependencyList& dependencies);
eScope* _add_scope(eCompilationUnit* unit, const yUnit::scope& scope);
const eTree::eScopeExpr* _mk_ScopeNameDeclaration(const yScopeExpr* name);
// The items translated into a scope that already exists (a chosen conditional section).
void y2e_AddScopeBody(eScope* scope, yList<yScopeBodyItem> items);

// --- The goal ---------------------------------------------------------------------------------------
void add_goal(eCompilationUnit* unit, const cursor& unitCursor, const yTerm* body, const yEndClause* end);

// --- Namespaces -------------------------------------------------------------------------------------
void translateNamespaceDeclaration(const cursor& at, yList<yName> names, eCompilationUnit* unit);
// Error c200 when a chosen branch ends in another namespace than `path` and the next unit does
// not declare it.
void checkNamespaceStructure(const namespacePath& path, const yUnit* nextSignificantUnit);

// --- Directives -------------------------------------------------------------------------------------
void translateDirectiveOutsideScope(eCompilationUnit* unit, const cursor& at,
                                    const yCompilerDirective* directive, bool mainFile);
// A directive among the items of a scope body: #requires, #error and #message; any other is
// error c150.
void translateDirectiveInScope(const cursor& at, const yCompilerDirective* directive);

// --- Conditional units (stored; decided by the conditional-block store) ------------------------------
void translateConditionalUnit(const yUnit::conditionalunit& unit, yList<yUnit> rest);
const yUnit* _getNextSignificantUnit(yList<yUnit> rest);
void y2e_AddUnitList(eCompilationUnit* unit, const namespacePath& path, yList<yUnit> units,
                     const yUnit* nextSignificantUnit, const scopeDependencyList& dependencies);

// --- Attributes -------------------------------------------------------------------------------------
std::vector<attribute*> y2e_attributesAll_withCheck(yList<yTerm> terms, attribute::attributeContext context,
                                                    std::uint32_t argumentNumber);
std::vector<attribute*> y2e_memberAttributesAll_withCheck(yList<yTerm> terms);
std::vector<argumentAttribute*> y2e_argumentAttributesAll_withCheck(std::uint32_t first,
                                                                    yList<yFormalArgument> arguments);
eTree::eList<attribute> toAttributeList(const std::vector<attribute*>& attributes);
eTree::eList<argumentAttribute> toArgumentAttributeList(const std::vector<argumentAttribute*>& attributes);
// One flow per argument: the flow of the first in/out attribute of the argument, input otherwise.
eTree::eList<eTree::eFlow> _mk_Flows_byArgumentAttributes(const cursor& at, std::int32_t count,
                                                          const std::vector<argumentAttribute*>& attributes);
// Warning c191 for each in/out attribute that contradicts the flow pattern.
void checkFlowAttributes(const eTree::eFlowPattern* pattern,
                         const std::vector<argumentAttribute*>& attributes);
bool isConflictingFlows(const eTree::eFlow* a, const eTree::eFlow* b);

// --- Type expressions -------------------------------------------------------------------------------
const eTree::eTypeExpression* _translateTypeExpression(const yTypeExpression* type);
eTree::eList<eTree::eTypeExpression> _translateTypeExpression_list(yList<yTypeExpression> types);
// As _translateTypeExpression; no type written gives a fresh placeholder (a constant's type).
const eTree::eTypeExpression* _translateTypeExpression_placeHolder(const yTypeExpression* type);
const eTree::eTypeName* _translateTypeName(const yTypeName* name);
const eTree::eTypeName* _translateTypeNameOpt(const yTypeName* name); // null: none
const eTree::eTypeName* _translateTypeNameExpr(const yTypeExpression* type);
eTree::eSymbol _mk_TypeName(yList<yName> path, eTree::eSymbol name);
const eTree::eTypeVariable* _translateTypeVariableName(const yName* name, bool global);
const eTree::eRange* _translateRange(const yRange* range);

struct formalArguments {
  eTree::eList<eTree::eTypeExpression> types;
  const eTree::eEllipsisType* ellipsis;
  std::uint32_t arity;
};
const eTree::eTypeExpression* _translateFormalArgument(const yFormalArgument* argument);
formalArguments _translateFormalArguments(yList<yFormalArgument> arguments);
const eTree::eTypeExpression* _translateReturnValue(const yReturnValue* returnValue);
const eTree::eTypeExpression* _translateArrowType(const cursor& at, yList<yFormalArgument> arguments,
                                                  const yReturnValue* returnValue,
                                                  const yPredicateProperty* property);
const eTree::eTypeExpression*
_mk_ArrowTypeExpression(const cursor& at, eTree::eList<eTree::eTypeExpression> types,
                        const eTree::eEllipsisType* ellipsis, const eTree::eTypeExpression* returnType,
                        basicTypes::predicateMode mode, const eTree::eFlowPattern* flowPattern,
                        eTree::eCallingConvention convention,
                        const std::vector<argumentAttribute*>& attributes);
eTree::eArrowTypeInfo* _mk_ArrowTypeInfo(const cursor& at, eTree::eList<eTree::eTypeExpression> types,
                                         basicTypes::predicateMode mode, eTree::eCallingConvention convention,
                                         const std::vector<argumentAttribute*>& attributes);
eTree::eCallingConvention _translateCallingConvention(const yCallingConvention* convention);
basicTypes::predicateMode _translatePredicateMode(const yModeWithCursor* mode);
basicTypes::predicateMode _translatePredicateMode_forFacts(const yModeWithCursor* mode);
const eTree::eMemberName* _yName2MemberName(const yName* name);
eTree::eMemberKind _translateSectionQualifier(const ySectionQualifier* qualifier, eScope* scope);

// --- Scope expressions and namespaces ---------------------------------------------------------------
const eTree::eScopeExpr* _translateScopeExpr(const yScopeExpr* scope);
std::vector<const eTree::eScopeExpr*> _translateScopeExprList(yList<yScopeExpr> scopes);
namespacePath _translateNamespace(yList<yName> names);
const eTree::eNamespaceName* _translateNamespaceName(const yName* name);
const eTree::eScopeExprOpt* _translateConstructionInterface(const yScopeExprOpt* construction);

// --- Flows and flow patterns ------------------------------------------------------------------------
enum class isSinglePredicate : std::uint8_t { singlemode = 1, multiplemode };
const eTree::eFlow* _translateFlow(const yFlow* flow);
struct flowList {
  eTree::eList<eTree::eFlow> flows;
  std::uint32_t arity;
};
flowList translateFlowPattern(yList<yFlow> flows, bool ellipsisAllowed);
const eTree::eFlowPattern* _mk_FlowPattern(eTree::eList<eTree::eFlow> flows,
                                           const eTree::eEllipsisType* ellipsis);
const eTree::eFlowPattern* _mk_FlowPatternWithCheck(const cursor& at, eTree::eList<eTree::eFlow> flows,
                                                    std::uint32_t arity, std::uint32_t declaredArity,
                                                    const eTree::eEllipsisType* ellipsis);
const eTree::eFlowPattern* _translateFlowPatternItem(const yFlowPatternItem* item,
                                                     std::uint32_t declaredArity,
                                                     const eTree::eEllipsisType* ellipsis,
                                                     bool anyflowAllowed);
bool _allowedAnyFlow(eScope* scope);
cursor _getPredicateCursor1(const cursor& nameCursor, isSinglePredicate single, const yModeWithCursor* mode);
cursor _getPredicateCursor2(const cursor& nameCursor, isSinglePredicate single, const yModeWithCursor* mode,
                            const yFlowPatternItem* item, yList<yFlowPatternItem> items);

// --- Qualifier sections of a scope body ------------------------------------------------------------
void translateScopeQualifierSectionAll(yList<yScopeBodyItem> body, eScope* scope);
// Warning c213 (and true) when the expression names the scope itself.
bool ifScopeRefsToItself(eScope* scope, const eTree::eScopeExpr* reference);
const eTree::ePredicateResolution* _translatePredicateResolution(const yPredicateResolution* resolution);

// --- Comparisons and texts of the translated forms ----------------------------------------------------
// Same name symbol, equal namespaces (no namespace and the root namespace count as equal) and
// equal type arguments.
bool isEqual_eScopeExpr_byName(const eTree::eScopeExpr* a, const eTree::eScopeExpr* b);
// The expression names the scope: same name, as many type arguments as parameters, same namespace.
bool isEqual_byNameAndArity_eScopeExpr_eScope(const eTree::eScopeExpr* reference, eScope* scope);
// Namespace, written name and type arguments.
std::u16string _scopeExpr2Message(const eTree::eScopeExpr* scope);
// The name as written followed by its arity, kind and ellipsis texts ("p/2->", "q/1...", "f/1->...",
// "r/..."): the tree tools' one text, shared by every message that names a resolution.
using eTree::eTools::_predicateResolution2Message;
// "(i,o)", "(i, ...)", "(...)", "anyflow", or nothing for all input.
std::u16string _flowPattern2Message(const eTree::eFlowPattern* pattern);
// The common part of a scope made by the scope layer (an internal error for any other).
eTree::eScopeSupport& supportOf(eScope* scope);

inline std::u16string classInfo() {
  return u"yTree/y2eTranslator";
}

} // namespace cvx::compiler::y2eTranslator
