// The code schemas of the core: the term dispatcher, the control flow of a clause body
// (conjunction, disjunction, cut, cut scope, succeed, fail), locations, bindings and constants.
// Every schema emits the virtual instructions of its term and tells how control leaves them.
#pragma once

#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/compiler/basicTypes/basicTypes.h"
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

void code_FailTerm(eTree::eBaseTermInfo* info);
void code_SucceedTerm(eTree::eSucceedTermInfo* info);
// Right-nested conjunctions are coded in a loop.
continuedMode _code_And(const eTree::eTerm* left, const eTree::eTerm* right, schemaParameter& parameter);
// A disjunction: a backtrack record resumes at the right operand.
continuedMode _code_Or(eTree::eFormulaInfo* info, const eTree::eTerm* left, const eTree::eTerm* right,
                       schemaParameter& parameter);
// The clause's own cut outside every cut scope; a cut back to the scope's saved stack otherwise.
void code_Cut(eTree::eBaseTermInfo* info, schemaParameter& parameter);
continuedMode _code_CutScope(const eTree::eTerm* term, schemaParameter& parameter);

// Pushes the location's value in its own basis type, or in the given one.
void code_Location(const eTree::eLocation* location, const schemaParameter& parameter);
void code_Location_WithBasisType(const eTree::eLocation* location, const genTools::basisType* basis,
                                 const schemaParameter& parameter);
// A `bind` term: the term's value into a location that is still free.
void code_Bind(const eTree::eLocation* location, const eTree::eTerm* term, schemaParameter& parameter);
// An integral literal; other literals are not coded here yet (c998).
void code_Literal(const eTree::eTerm* term, schemaParameter& parameter);

} // namespace cvx::compiler::Generation::basicCodeSchemas
