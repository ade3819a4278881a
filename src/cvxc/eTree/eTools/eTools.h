// The general tools over the semantic tree that the information objects use: texts of terms,
// literals, locations and types for messages, structural equality, cursors of nodes, the making
// of type meta-variables and effective types. Walks of terms and types use explicit stacks, so
// that the deepest tree is handled without machine recursion.
#pragma once

#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eUsageMarks.h"
#include "cvxc/eTree/eTree.h"

#include <string>

namespace cvx::compiler::eTree::eTools {

// Structural equality of type expressions: same alternatives and names, type names resolved to
// the same declarations, the same meta-variables; cursors and spellings are ignored.
bool isEqual_eTypeExpression(const eTypeExpression* a, const eTypeExpression* b);
bool isEqual_eLocation(const eLocation* a, const eLocation* b);

cursor _getCursor_eTerm(const eTerm* term);
// The information object that keeps the cursor _getCursor_eTerm answers (term references are
// followed); nullptr for a term without one.
const eBaseInfo* _tryGetCursorInfo_eTerm(const eTerm* term);
cursor _getCursor_eTypeExpression(const eTypeExpression* type);

// A fresh meta-variable with the name and the run context's next number, and its term (in the
// current region).
const eTypeExpression* _mk_eTypeMetaVariable(eText name);

// The type with formal names removed, bound meta-variables replaced by their bindings and box
// types rebuilt around the effective type of their content.
const eTypeExpression* _getEffectiveType(const eTypeExpression* type);
// The type with a synonym domain's type name unfolded (repeatedly).
const eTypeExpression* _unfoldSynonymType(const eTypeExpression* type);

// The type with each occurrence of the n-th variable replaced by the n-th argument; variables
// not in the list stay.
const eTypeExpression* _substituteTypeVariables(eList<eTypeExpression> arguments,
                                                eList<eTypeVariable> variables, const eTypeExpression* type);

eMemberInfo* _getMemberInfo(const eMemberDeclaration* member);
// The predicate information of a predicate or constructor declaration; nullptr otherwise.
ePredicateInfo* _tryGetPredicateInfo(const eMemberDeclaration* member);
// The member's type as the named term uses it (the normalised type when there is one).
const eTypeExpression* _getMemberType_forInstance(const eNamedTermInfo& user,
                                                  const eMemberDeclaration* member);
eVariableInfo* _getEVariableInfo(const eLocation* location);
variableInfo* _getVariableInfo(const eLocation* location);
bool is_Fact(const eMemberDeclaration* member);
bool is_ObjectMember(const eMemberDeclaration* member);

} // namespace cvx::compiler::eTree::eTools
