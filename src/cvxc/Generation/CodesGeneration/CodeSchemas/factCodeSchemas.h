// Fact operations: asserts and fact calls of the facts of class and object fact databases.
//
// Storage at the fact address, by representation: a data fact holds its arguments in place (or in
// argument places of its own in a class database); a determ fact one word, 0 without a fact, else
// the functor value (arity 0), the argument or its box (arity 1) or a term without functor; a
// semi-single fact the same word with 0xCCCCCCCC for no value; a nondeterm fact a chain
// {first, last} of items {value, next} (value as for a determ fact's word).
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/ObjectFile/runTimeRoutineTable.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree {
class eFactInfo;
class eDomainInfo;
class eTermInfo;
} // namespace cvx::compiler::eTree

namespace cvx::compiler::Generation::factCodeSchemas {

// The operations coded so far: asserts, fact calls and isErroneous (retract and retractAll come
// with the chain cursors the run time moves).
bool isCodedFactOperation(eTree::eFactOperationKind kind);
// Entry for a `factoperation` term.
void code_FactOperation(eTree::eFactOperationKind kind, eTree::eTermInfo* info, const eTree::eTerm* fact,
                        const eTree::eFactLocation* location, const eTree::eTerm* test,
                        schemaParameter& parameter);

// --- Shared by the fact schemas --------------------------------------------------------------
// The fact of a fact term that names it (not a variable holding a fact term); null otherwise.
eTree::eFactInfo* _tryGetKnownDbFact_eTerm(const eTree::eTerm* fact);
// The base domain info of the fact's database.
eTree::eDomainInfo* _getDbDomainInfo(const eTree::eFactInfo* fact);
// The address of the fact's storage on the value stack (class: a constant; object: This plus the
// database's and the fact's offsets).
void code_FactAddress_cursor(const basicTypes::cursor* position, eTree::eFactInfo* fact,
                             schemaParameter& parameter);
// The argument of a determ or semi-single fact of arity 1 is boxed in the fact's word.
bool is_DetermOrErroneousFactOfArity1_ByValue(const eTree::eFactInfo* fact);
void code_PushFactContext(eTree::eFactInfo* fact);
// Calls an error routine with (database type library, functor value); it does not return.
void code_Error_withFactFunctorAndDbTypeLibrary(const basicTypes::cursor& position, eTree::eFactInfo* fact,
                                                runTimeFunctionKind routine);
// The block of a term without functor built from the fact term's arguments, its address on the
// value stack.
void code_FactTermWithoutFunctor(eTree::eFactInfo* fact, const eTree::eTerm* factTerm,
                                 schemaParameter& parameter);

// --- Asserts and fact calls ------------------------------------------------------------------
void code_Assert(eTree::eTermInfo* info, eTree::eFactOperationKind kind, const eTree::eTerm* fact,
                 schemaParameter& parameter);
void code_FactCall(const eTree::eTerm* fact, const eTree::eFactLocation* location, const eTree::eTerm* test,
                   schemaParameter& parameter);

} // namespace cvx::compiler::Generation::factCodeSchemas
