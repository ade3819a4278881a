// Clause translation's own operations beside the entries in y2eTranslatorParts.h: the properties
// that group clauses into families (name, arity with the ellipsis counted, ellipsis, predicate or
// function), one clause, and the monitor entry guards that clauses sections interleave with them.
#pragma once

#include "cvxc/y2eTranslator/y2eTranslatorParts.h"

namespace cvx::compiler::y2eTranslator {

using yTree::yClauseHead;
using yTree::yListCell;
using yTree::yUsualSection;

struct clauseProperties {
  eTree::eSymbol name;
  std::uint32_t arity; // head arguments, the ellipsis included
  eTree::eEllipsis ellipsis;
  basicTypes::predicateOrFunction kind;
  friend bool operator==(const clauseProperties&, const clauseProperties&) = default;
};

void translateClauseList(yList<yClause> clauses, eClassImplementation* implementation);
// The same, giving back the tree behind each clause translated where `release` does.
void translateClauseList(yList<yClause> clauses, eClassImplementation* implementation,
                         clauseTreeRelease& release);
clauseProperties _getClauseProperties(const yClause* clause);
// The name of the family for messages: the name as written, "/N", then "->" for a function.
std::u16string clauseFamilyText(std::u16string_view writtenName, const clauseProperties& properties);
// The clause, translated in the clause context (left at tc_none afterwards).
const eTree::eClause* _translateClause(const yClause* clause);

// Monitor entry guards (y2eEntryGuards.cpp).
void saveGuardDeclaration_withCheck(const yClause* guard);
void errorReport_unexpectedGuardDeclaration(const yClause* guard);
// c180 for a guard still pending at the end of a clauses section; the guard is then dropped.
void ensure_noGuardDeclarationRemains();
// After each family: a stored family takes the pending guard; the guard is gone in any case.
void checkGuardEntry_IfAny(eTree::eList<eTree::eClause> family, bool stored);
void translateGuardDeclaration(const cursor& nameCursor, eTree::eList<eTree::eClause> family,
                               const yName* name, const yTerm* guard);

} // namespace cvx::compiler::y2eTranslator
