// The translations that the unit walk hands work to: terms (with literals, exception terms,
// anonymous predicates and binary inclusion), clauses and clause families (with monitor entry
// guards), and the declaration sections of a scope body (predicates, constructors, facts and
// fact databases, properties, domains, constants). Their implementations live in the term,
// clause and declaration files of this folder.
#pragma once

#include "cvxc/y2eTranslator/y2eClauseTreeRelease.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"

namespace cvx::compiler::y2eTranslator {

// --- Terms ------------------------------------------------------------------------------------------
// The semantic term of a syntax term; noterm for noterm. Every term of the file passes here.
const eTree::eTerm* _translateTerm(const yTerm* term);
// A compiler-made succeed term at the cursor for noterm; the term itself otherwise.
const eTree::eTerm* _noTerm2succeed(const cursor& at, const eTree::eTerm* term);

// --- Clauses ----------------------------------------------------------------------------------------
// The cursor from `start` to the end of the clause.
cursor _mk_ClauseCursor(const cursor& start, const yEndClause* end);
// The clauses sections among the items, as clause families of the implementation.
void translateScopeClauses(yList<yScopeBodyItem> body, eClassImplementation* implementation);
// The same, giving back the tree behind the clauses translated where `release` does.
void translateScopeClauses(yList<yScopeBodyItem> body, eClassImplementation* implementation,
                           clauseTreeRelease& release);

// --- Declaration sections ---------------------------------------------------------------------------
// The usual sections among the items, in order, declared in the scope; the directives among them
// go to translateDirectiveInScope and the conditional sections to the conditional-block store.
void translateScopeDeclarations(yList<yScopeBodyItem> body, eScope* scope);
// The unnamed class and object fact domains of the facts collected while the sections were
// translated.
void createUnnamedFactDomains(eScope* scope);

} // namespace cvx::compiler::y2eTranslator
