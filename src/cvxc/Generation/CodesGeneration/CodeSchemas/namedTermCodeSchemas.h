// Named terms and predicate values: the value of a term that names a predicate, a functor, a
// domain or a constant.
#pragma once

#include "cvxc/eTree/eTree.h"
#include "cvxcgen/backend/viCode.h"

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::namedTermCodeSchemas {

// A named term's value on the stack top.
void code_NamedTerm(const eTree::eTerm* term, schemaParameter& parameter);
// The address of a read-only predicate value {entry, 0} of a class predicate of the compiled
// convention; the value laid, at its entity.
void code_RavaveClassPredicateValue(cgen::TReferedEntity* entry);
cgen::TReferedEntity* _createRavaveClassPredicateValue(cgen::TReferedEntity* entry);
// The bare entry address of a predicate of a foreign convention.
void code_DirectPredicateAddress(cgen::TReferedEntity* entry);

// --- Values built at run time (namedTermCodeSchemasValues.cpp) ---------------------------------
// An object predicate value {code, This} on the heap, its address on the stack top. The code
// address is the class's table slot when This reaches the predicate through its own table (an
// unqualified name of a predicate of a publicly supported interface), else the predicate's entry.
void code_ObjectPredicateValue_This(const eTree::eTerm* term, const eTree::eMemberDeclaration* member,
                                    bool unqualified, schemaParameter& parameter);
// The same around the object term (a predicate selected on it; `info` is the selection's): the code
// address is the entry of the object's table when a call of the selection goes through one, else
// the predicate's entry.
void code_ObjectPredicateValue_OnObject(const eTree::eTermInfo* info, const eTree::eMemberDeclaration* member,
                                        const eTree::eTerm* object, schemaParameter& parameter);
// Raises an exception of the code-generation phase unless the member is of the cc_ravave convention.
void check_CallingConventionForObjectPredicateValue(const eTree::eMemberDeclaration* member);
// An anonymous predicate: a read-only class predicate value when it captures nothing, else a closure.
void code_anonymousPredicate(const eTree::eTerm* term, schemaParameter& parameter);
void code_closure(const eTree::eAnonymousPredicateTermInfo* info, schemaParameter& parameter);
// The structure functor of the anonymous predicate's first argument type (its captured record);
// an anonymous predicate without arguments raises error r333 as an exception of the phase.
eTree::eFunctorInfo* _getClosureFunctor(const eTree::eAnonymousPredicateTermInfo* info);
// Stores a captured term at the record offset plus its argument offset in the closure's block.
void code_CapturedArgument(const eTree::eLocation* closure, std::uint32_t recordOffset,
                           const eTree::eTerm* term, std::int32_t number, const eTree::eFunctorInfo* functor,
                           schemaParameter& parameter);

} // namespace cvx::compiler::Generation::namedTermCodeSchemas
