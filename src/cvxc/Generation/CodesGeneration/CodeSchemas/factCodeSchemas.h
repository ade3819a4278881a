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
#include "cvxcgen/backend/localLabel.h"

namespace cvx::compiler::Generation::factCodeSchemas {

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
// (database type library, functor value) pushed as a routine's first two parameters.
void code_PushDbTypeLibrary(const eTree::eFactInfo* fact);
void code_PushFactFunctor(const eTree::eFactInfo* fact);
// The value of a determ or semi-single fact of a generic single argument, read by the run time
// (the word itself or the block it points to, as the type library says), on the value stack. The
// run time fails while the word is `noValue` 0, and raises error 329 for any other `noValue`.
void code_GetSemiSingleOrDetermArityOneGenericFactValue(const basicTypes::cursor& position,
                                                        eTree::eFactInfo* fact,
                                                        const eTree::eTerm* typeLibrary,
                                                        const cgen::virType::virCVal* noValue,
                                                        schemaParameter& parameter);
// Calls an error routine with (database type library, functor value); it does not return.
void code_Error_withFactFunctorAndDbTypeLibrary(const basicTypes::cursor& position, eTree::eFactInfo* fact,
                                                runTimeFunctionKind routine);
// The block of a term without functor built from the fact term's arguments, its address on the
// value stack.
void code_FactTermWithoutFunctor(eTree::eFactInfo* fact, const eTree::eTerm* factTerm,
                                 schemaParameter& parameter);

// The database of a fact term the compiler does not know (a variable): its type's base domain.
eTree::eDomainInfo* _getDbDomainInfo_eTerm(const basicTypes::cursor& position, const eTree::eTerm* factTerm);
// This, pushed as a routine's parameter, for an object fact database.
void code_OptionalObjectParameter(const basicTypes::cursor& position, eTree::eDomainInfo* database,
                                  schemaParameter& parameter);
// (type library, term[, object]) to a full-term routine.
void code_CallRunTimeRoutine_FullTerm(const basicTypes::cursor& position, eTree::eDomainInfo* database,
                                      runTimeFunctionKind routine, const eTree::eTerm* factTerm,
                                      schemaParameter& parameter);

// --- Shared by fact calls and retracts -------------------------------------------------------
bool isTestAbsent(const eTree::eTerm* test);
void executeTest_IfPresent(const eTree::eTerm* test, schemaParameter& parameter);
// The variable of a fact location; null for none.
const eTree::eLocation* locationOf(const eTree::eFactLocation* location);
// The place of a determ or data fact's arguments, as a term without functor, on the value stack.
void code_KnownNotNondetermFactTermAddress(const basicTypes::cursor& position, eTree::eFactInfo* fact,
                                           schemaParameter& parameter);
// Fails while the determ fact is absent, then binds the location and runs the test.
void code_Call_KnownFact_AsDeterm(const eTree::eTerm* factTerm, eTree::eFactInfo* fact,
                                  const eTree::eLocation* location, const eTree::eTerm* test,
                                  schemaParameter& parameter);
// The location (if any) of a chain item: the item for arity 0 and 1, else its term without functor.
void code_BindFactLocationIfAny_KnownNondetermFact(const eTree::eLocation* location,
                                                   const eTree::eFactInfo* fact,
                                                   const eTree::eLocation* item);
// The test's leading inline-comparable unifications, jumping to the label when one does not hold;
// they are marked as generated so that the test codes them no more.
void code_LeadingInlineUnificationsInTest_IfAny(const eTree::eTerm* test, cgen::LocalLabel* label,
                                                schemaParameter& parameter);
// A fact term whose arguments are all anonymous (or none).
bool allArgumentsAnonymous(const eTree::eTerm* factTerm);

// --- Asserts, fact calls, retracts, fact variables --------------------------------------------
void code_Assert(eTree::eTermInfo* info, eTree::eFactOperationKind kind, const eTree::eTerm* fact,
                 schemaParameter& parameter);
void code_FactCall(const eTree::eTerm* fact, const eTree::eFactLocation* location, const eTree::eTerm* test,
                   schemaParameter& parameter);
// retract: one matching fact removed per solution.
void code_Retract(eTree::eTermInfo* info, const eTree::eTerm* fact, const eTree::eFactLocation* location,
                  const eTree::eTerm* test, schemaParameter& parameter);
// retractAll: every matching fact removed; never fails, leaves no backtrack point.
void code_RetractAll(eTree::eTermInfo* info, const eTree::eTerm* fact, const eTree::eFactLocation* location,
                     const eTree::eTerm* test, schemaParameter& parameter);
// isErroneous(F): holds while the semi-single fact has no value.
void code_IsErroneousCheck(const basicTypes::cursor& position, const eTree::eTerm* factTerm,
                           schemaParameter& parameter);
// retractFactDb(D): every fact of the database value D emptied by the run time.
void code_RetractFactDB(const basicTypes::cursor& position, eTree::eList<eTree::eTerm> arguments,
                        schemaParameter& parameter);
// The value of a fact variable, into the target when one is given, else onto the value stack.
void code_FactVariable(const eTree::eLocation* target, eTree::eTermInfo* info, eTree::eFactInfo* fact,
                       schemaParameter& parameter);

} // namespace cvx::compiler::Generation::factCodeSchemas
