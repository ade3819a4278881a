// The code schemas of the core: the term dispatcher, the control flow of a clause body
// (conjunction, disjunction, cut, cut scope, succeed, fail), locations, bindings and constants.
// Every schema emits the virtual instructions of its term and tells how control leaves them.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::basicCodeSchemas {

using basicTypes::continuedMode;

// The one entry for every term of a clause: selects the term's schema by its kind. Kinds that do
// not reach code generation in a correct compiler (foreach, hasDomain, boundness) end in an
// internal error; the kinds of the operation and control families go to the installed family.
continuedMode _code_Term(const eTree::eTerm* term, schemaParameter& parameter);

// A term whose type is a box, coded and unboxed; any other as _code_Term.
continuedMode _code_Term_WithUnBoxIfNeed(const eTree::eTerm* term, schemaParameter& parameter);
// The erroneous constant value.
void code_ErroneousValue(const basicTypes::cursor& position, schemaParameter& parameter);

void code_FailTerm(eTree::eBaseTermInfo* info);
void code_SucceedTerm(eTree::eSucceedTermInfo* info);
// Right-nested conjunctions are coded in a loop.
continuedMode _code_And(const eTree::eTerm* left, const eTree::eTerm* right, schemaParameter& parameter);
// A disjunction: a backtrack record resumes at the right operand, or, when the left operand
// qualifies, its tests jump there.
continuedMode _code_Or(eTree::eFormulaInfo* info, const eTree::eTerm* orTerm, const eTree::eTerm* left,
                       const eTree::eTerm* right, schemaParameter& parameter);
// The left operand's inline-backtracking collection (cuts in it only outside every cut scope).
std::optional<std::vector<const eTree::eBaseInfo*>> _tryGetOrLeftPartCollection(const eTree::eTerm* left,
                                                                                schemaParameter& parameter);
// The clause's own cut outside every cut scope; a cut back to the scope's saved stack otherwise.
void code_Cut(eTree::eBaseTermInfo* info, schemaParameter& parameter);
// The cut that a construct ran on behalf of the listed cuts of its goal, once the goal has been
// left: what one of those cuts does at the construct's place (the clause's cut outside every cut
// scope; else a cut back to the scope's saved stack, setting the scope's flag when it lists one).
void code_DeferredCut(const std::vector<const eTree::eBaseInfo*>& cuts, schemaParameter& parameter);
continuedMode _code_CutScope(const eTree::eTerm* term, schemaParameter& parameter);
// A cut scope whose listed cuts store 1 into the registration's flag when they run.
continuedMode _code_CutScope_withCutRegistrationInfo(const eTree::eTerm* term,
                                                     schemaParameter::cutRegistration registration,
                                                     schemaParameter& parameter);
// Removes a backtrack point a schema pushed for itself: the saved trap and backtrack tops back (when
// given), then a cut back to the saved stack (a local cut when given, else the clause's cut).
void code_RemoveInternalBackTrackPoint(const eTree::eLocation* trapTop, const eTree::eLocation* backTrackTop,
                                       const eTree::eLocation* localCut);

// Pushes the location's value in its own basis type, or in the given one.
void code_Location(const eTree::eLocation* location, const schemaParameter& parameter);
void code_Location_WithBasisType(const eTree::eLocation* location, const genTools::basisType* basis,
                                 const schemaParameter& parameter);
// Fails unless the location is a functorcomponent; otherwise pushes the component (an inlined
// component: its address inside the compound term).
bool tryCode_FunctorComponentLocation_WithBasisType(const eTree::eLocation* location,
                                                    const genTools::basisType* basis,
                                                    const schemaParameter& parameter);
// Replaces the compound term on the stack top by its functor value (an enumeration's term is one).
void code_FunctorValue2StackTop(const eTree::eFunctorInfo* functor);
// Pushes the predicate value the descriptor names (a predicate literal with its object part, or
// the value of a fact variable).
void code_ppValue2StackTop(const genTools::ppDescr& value, schemaParameter& parameter);
// The term's value is the address of a box: replaced by the value inside.
continuedMode _code_UnBox(const eTree::eTerm* term, schemaParameter& parameter);
// The term's value into the variable: built in place when tryCodeExpressionValue takes the term,
// else through the stack top; the binding is registered in the current branch.
continuedMode _code_Expression(const eTree::eLocation* location, const eTree::eTerm* term,
                               schemaParameter& parameter);
// Builds the term's value into the target when its schema can (a functor application); false,
// with nothing emitted, otherwise.
bool tryCodeExpressionValue(const eTree::eLocation* target, const eTree::eTerm* term,
                            schemaParameter& parameter);
// A type used as a value (`term` is its typeexpressionterm): a domain's type library, into the target
// when one is given.
void code_TermTE(const eTree::eTerm* term, const eTree::eLocation* target, const eTree::eTypeExpression* type,
                 schemaParameter& parameter);
// A termapplication (basicCodeSchemasApplications.cpp): calls go to the control family, a functor
// builds its compound term, `toAny(T, V)` a universal-type value. An application with nothing
// applied that a correct compiler makes is an internal error naming the schema.
continuedMode _code_TermApplication(const eTree::eTerm* application, schemaParameter& parameter);
// Codes `toAny(T, V)` (V not of a type variable) as a universal-type value into the target, or on the
// stack top without one; false, with nothing emitted, for any other application.
bool tryCodeCall_toAny(const eTree::eTerm* application, const eTree::eMemberDeclaration* member,
                       const eTree::eLocation* target, schemaParameter& parameter);
continuedMode _code_MemberApplication(const eTree::eMemberDeclaration* member,
                                      const eTree::eTerm* application, schemaParameter& parameter);
continuedMode _code_ReservedTermApplication(const eTree::eReservedTermInfo* reserved,
                                            const eTree::eTerm* application, schemaParameter& parameter);
// The reserved fact-database predicates retractFactDb (any arguments) and isErroneous (one).
continuedMode _code_CallToReservedPredicate(basicTypes::speciallyHandledPredicates kind,
                                            std::u16string_view name, const eTree::eTerm* application,
                                            schemaParameter& parameter);
// A call of the predicate value a fact variable holds, through a pointer-size temporary.
continuedMode _code_FactVariableApplication(eTree::eFactInfo* fact, const eTree::eTerm* application,
                                            schemaParameter& parameter);
// The type library the clause holds for the type variable, into the target when one is given; a
// variable the clause holds none for is an internal error.
void code_TermTE_typeVariable(const eTree::eLocation* target, const eTree::eTypeVariable* variable,
                              schemaParameter& parameter);
// The child-This reference of the object the location holds (basicCodeSchemasObjects.cpp): the word
// after the object's virtual-table pointers of the class being compiled; a class without object data
// is an internal error.
void code_ChildThis(const eTree::eTerm* term, const eTree::eLocation* location, schemaParameter& parameter);
// A member selected on an object: a predicate or constructor is an object predicate value around the
// object; a fact variable selected on the clause's own This is that fact variable; anything else is
// an internal error.
void code_ObjectSelectorApplication(const eTree::eTerm* term, schemaParameter& parameter);
// Whether the object term is the clause's own This (the only object a fact variable is selected on).
bool isObjectExpressionOk_ForQualifiedFactVariable(const eTree::eTerm* object,
                                                   const eTree::eClauseInfo* clause);
// A term the clause uses from several places, coded where it is referenced.
continuedMode _code_TermReference(const eTree::eTerm* term, schemaParameter& parameter);
// A `bind` term: the debugger's bookkeeping of a user's variable, then code_Bind.
void code_Bind2(const eTree::eBaseInfo* info, const eTree::eLocation* location, const eTree::eTerm* term,
                schemaParameter& parameter);
// The term's value into a location that is still free.
void code_Bind(const eTree::eLocation* location, const eTree::eTerm* term, schemaParameter& parameter);

} // namespace cvx::compiler::Generation::basicCodeSchemas
