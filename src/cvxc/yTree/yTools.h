// Small queries over the syntax tree that every reader needs: the cursor to report a node at,
// the span of a declaration's argument list, clause names, the texts of names, scope
// expressions and types for messages, and whether a unit list may declare an interface or class.
// Operations starting with "_" return their result; the others answer yes or no.
#pragma once

#include "cvxc/yTree/yTree.h"

#include <optional>
#include <string>
#include <utility>

namespace cvx::compiler::yTools {

using namespace cvx::compiler::yTree;
using cursor = basicTypes::cursor;
using packedCursor = basicTypes::packedCursor;

// --- Cursors (the predefined cursor where a node has no position) --------------------------------
cursor _getCursor_yName(const yName* name);
cursor _getCursor_yScopeExpr(const yScopeExpr* scope);
cursor _getCursor_yScopeKind(const yScopeKind* kind);
cursor _getCursor_yTerm(const yTerm* term);
cursor _getCursor_yLiteral(const yLiteral* literal);
cursor _getCursor_yVariable(const yVariable* variable);
cursor _getCursor_yTypeExpression(const yTypeExpression* type);
cursor _getCursor_yTypeName(const yTypeName* name);
cursor _getCursor_ySectionQualifier(const ySectionQualifier* qualifier);
cursor _getCursor_yFlowPatternItem(const yFlowPatternItem* item);
cursor _getCursor_yCompilerDirective(const yCompilerDirective* directive);
cursor _getCursor_yUnit(const yUnit* unit);
cursor _getCursor_yClause(const yClause* clause);
cursor _getCursor_yDomainName(const yDomainName* name);

// --- Clause heads ---------------------------------------------------------------------------------
bool isGuardDeclaration(const yClause* clause);
const yName* _getName_yClause(const yClause* clause);
const yName* _getName_yClauseHead(const yClauseHead* head);

// --- Spans of declarations; c0 is the cursor just before the argument list ----------------------
cursor _getMaxCursor_formalArgumentList(const cursor& c0, yList<yFormalArgument> arguments);
cursor _getMaxCursor_formalArgumentListAndReturnValue(const cursor& c0, yList<yFormalArgument> arguments,
                                                      const yReturnValue* returnValue);
cursor _getMaxCursor_arrowTE(const cursor& c0, yList<yFormalArgument> arguments,
                             const yReturnValue* returnValue, const yPredicateProperty* property);
cursor _getMaxCursor_formalArgument(const yFormalArgument* argument);
std::optional<packedCursor> _tryGetEndCursor_attributesAndParmName(yList<yTerm> attributes,
                                                                   const yParameterName* parameterName);
template <class T, class CursorOf>
std::optional<packedCursor> _tryGetEndCursor_fromList(yList<T> list, CursorOf cursorOf) {
  if (list.empty()) return std::nullopt;
  return cursorOf(list.back()).end;
}
std::optional<packedCursor> _tryGetEndCursor_arrowTypeOptions(const yReturnValue* returnValue,
                                                              const yPredicateProperty* property);
std::optional<packedCursor> _tryGetEndCursor_predicateProperty(const yPredicateProperty* property);
std::optional<packedCursor>
_tryGetMaxEndCursor_modeAndCallingConvention(const yModeWithCursor* mode,
                                             const yCallingConvention* convention);

// --- Texts for messages (a name always as written) ------------------------------------------------
std::u16string _yName2Message(const yName* name);
std::u16string _yNameSpace2Message(yList<yName> nameSpace);
std::u16string _yScopeExpr2Message(const yScopeExpr* scope);
std::u16string _yTypeOrScopeArgList2Message(yList<yTypeExpression> arguments);
std::u16string _yTypeExpression2Message(const yTypeExpression* type);
std::u16string _yTypeName2Message(const yTypeName* name);
std::u16string _yTypeVariable2Message(const yName* name, bool global);
std::u16string _yArrowType2Message(yList<yFormalArgument> arguments, const yReturnValue* returnValue,
                                   const yPredicateProperty* property);
std::u16string _yFormalArgumentList2Message(yList<yFormalArgument> arguments);
std::u16string _yFormalArgument2Message(const yFormalArgument* argument);
std::u16string _yPredicateProperty2Message(const yPredicateProperty* property);
std::u16string _yParameterName2Message(const yParameterName* parameterName);
std::u16string _yScopeKind2Message(const yScopeKind* kind, bool showMonitor);
std::u16string _ySectionQualifier2Message(const ySectionQualifier* qualifier);

// --- Equality and scope declarations --------------------------------------------------------------
// Interface with interface, class with class, implement with implement; monitor flags ignored.
bool isSameScopeKind(const yScopeKind* a, const yScopeKind* b);
// Some unit may declare an interface or a class (an include may too).
bool maybeHasScopeDeclaration_yUnitList(yList<yUnit> units);
// Some unit, in any branch of a conditional unit, is an #include directive.
bool hasIncludeDirective_yUnitList(yList<yUnit> units);
// The then- and else-lists of a conditional unit or conditional block; nothing for other items.
std::optional<std::pair<yList<yUnit>, yList<yUnit>>> conditionalUnitBranches(const yUnit* unit);
std::optional<std::pair<yList<yScopeBodyItem>, yList<yScopeBodyItem>>>
conditionalBlockBranches(const yScopeBodyItem* item);
bool maybeHasScopeDeclaration_yUnit(const yUnit* unit);

} // namespace cvx::compiler::yTools
