// Unification of type expressions during type analysis: the only place where a type
// meta-variable is bound. Unification is structural with rules of its own for boxes, type names,
// generic applications, object types and arrow types (flow patterns, ellipses, modes and calling
// conventions). Every binding is registered on an undo source; a trial that fails takes back
// everything it did before it reports failure, so no half-unified type is left behind.
#pragma once

#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eUndoSource.h"
#include "cvxc/eTree/eValidityInfo.h"

#include <optional>
#include <vector>

namespace cvx::compiler::typeUnification {

using eTree::cursor;
using eTree::eArrowTypeInfo;
using eTree::eCursorInfo;
using eTree::eEllipsisType;
using eTree::eFlow;
using eTree::eFlowPattern;
using eTree::eList;
using eTree::eTermInfo;
using eTree::eTypeExpression;
using eTree::eTypeMetaVariableInfo;
using eTree::eTypeName;
using eTree::eUndoSource;
using eTree::eValidityInfo;

// The meta-variables a unification bound, the most recently bound first, each once.
using boundVariables = std::vector<eTypeMetaVariableInfo*>;

enum class maybeEllipsis : std::uint8_t { no = 1, isellipsis };

// Unifies for good; false (and nothing bound) when the types do not unify.
bool tryUnify(const eTypeExpression* a, const eTypeExpression* b);
// Unifies with every undo action on the source; the variables this call bound. On failure
// nothing stays bound and nothing is added to the source.
std::optional<boundVariables> tryUnify(eUndoSource& source, const eTypeExpression* a,
                                       const eTypeExpression* b);
// As above, extending the list given (those bound before, most recent first).
std::optional<boundVariables> tryUnify(eUndoSource& source, const eTypeExpression* a,
                                       const eTypeExpression* b, boundVariables soFar);
// Whether the types unify, with every undo action on the source, as the form above without the list.
bool unifies(eUndoSource& source, const eTypeExpression* a, const eTypeExpression* b);
// Whether the types unify; binds nothing in any case.
bool tryUnifyAndUndo(const eTypeExpression* a, const eTypeExpression* b);
// Whether the types unify without binding anything (no meta-variable, argument list, mode,
// convention or equality link); binds nothing in any case.
bool isEqualWithoutBinding(const eTypeExpression* a, const eTypeExpression* b);

// Unifies for good; on failure reports c504 at the cursor through the validity info.
void unify_cursor(eValidityInfo& validity, const cursor& position, const eTypeExpression* a,
                  const eTypeExpression* b);
// unify_cursor at the term's cursor, then stores the type and the context type in the term.
void unify_info(eValidityInfo& validity, eTermInfo& term, const eTypeExpression* type,
                const eTypeExpression* contextType);
// The place expects a formula: the context type becomes no type, else c502 at the object.
void expect_formula(eValidityInfo& validity, const eCursorInfo& info, const eTypeExpression* contextType);

// Both names denote one declared domain.
bool tryUnify_typeName(const eTypeName* a, const eTypeName* b);
// The same, and two inline names have equal counts.
bool tryUnify_typeName2(const eTypeName* a, const eTypeName* b);

// Acceptance of the second arrow type's ellipsis and flows by the first's.
bool subEllipsisType(const eEllipsisType* e1, const eEllipsisType* e2, const eArrowTypeInfo& info2);
bool isSubFlowPattern(const eFlowPattern* f1, const eFlowPattern* f2, const eArrowTypeInfo& info2);
bool isAllInFlow(const eFlowPattern* pattern);
bool isAllInFlow_list(eList<eFlow> flows);
bool isSubFlow_eFlowList(eList<eFlow> l1, eList<eFlow> l2, maybeEllipsis mode);
bool isSubFlow_eFlow(const eFlow* a, const eFlow* b);

} // namespace cvx::compiler::typeUnification
