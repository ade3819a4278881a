// The operation schemas: comparisons, the relational operators and unification, the arithmetic
// operators (+ - * / div quot mod rem ^) and sizeof. Each schema leaves an expression's value on
// the value stack, or, for a test, goes on when the test holds and fails (or jumps to the
// inline-backtracking failure label) otherwise. Integral arithmetic of more than 32 bits and
// comparisons that are not inline are calls of run-time routines named by the routine table.
#pragma once

#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/ObjectFile/runTimeRoutineTable.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"
#include "cvxcgen/backend/viCode.h"

#include <optional>
#include <string_view>

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::operationCodeSchemas {

using compKind = cgen::virType::virCompKind;
using operationKind = cgen::virType::virOperationKind;
using operands = eTree::eList<eTree::eTerm>;

// The class name the not-implemented reports of these schemas carry.
inline constexpr std::u16string_view className =
    u"Generation/CodesGeneration/CodeSchemas/specialPredicatesCodeSchemas";

// --- Operator calls ------------------------------------------------------------------------------
// A call of a specially handled operator (relations, arithmetic, sizeof) is coded by its schema;
// false, with nothing emitted, for any other term. The call schemas route operator calls here.
bool _tryCode_OperatorCall(const eTree::eTerm* application, schemaParameter& parameter);
// The same for an application whose member is known to be the predicate `op`, specially handled as
// `special`: the term dispatcher codes operator calls so, without passing them through the calls.
bool code_OperatorCall(basicTypes::speciallyHandledPredicates special, const eTree::eTerm* application,
                       const eTree::ePredicateInfo* op, schemaParameter& parameter);

// --- Comparisons ---------------------------------------------------------------------------------
// The kind with its operands exchanged (a K b  <=>  b mirror(K) a).
compKind _getActualCompKindForInlineTestThen_IfLeftConstant(compKind kind);
// A comparison whose type comes from a type term (three-operand relations).
void code_Comparison(const eTree::eBaseInfo* info, const eTree::eTerm* typeTerm, const eTree::eTerm* left,
                     const eTree::eTerm* right, compKind kind, schemaParameter& parameter);
// A comparison of two values of an inline-comparable type.
void code_InlineComparison(const eTree::eBaseInfo* info, const eTree::eTypeExpression* type,
                           const eTree::eTerm* left, const eTree::eTerm* right, compKind kind,
                           schemaParameter& parameter);
const genTools::basisType* _getActualBasisTypeForInlineComparison(const eTree::eTypeExpression* type);
// Compares the two top values; goes on when `a kind b` holds.
void code_CompOp(compKind kind, const genTools::basisType* basis, const eTree::eBaseInfo* info,
                 schemaParameter& parameter);
// Tests the top value against a constant; goes on when `top kind constant` holds.
void code_CompOp_AsTestThen(compKind kind, const cgen::virType::virCVal* constant,
                            const eTree::eBaseInfo* info, schemaParameter& parameter);
[[noreturn]] void illegalOperationArity(const eTree::eBaseInfo* info, const eTree::ePredicateInfo* op);
[[noreturn]] void illegalOperationArity2(const eTree::eBaseInfo* info, std::u16string_view name);

// --- Relations and unification -------------------------------------------------------------------
void code_RelationOperation(const eTree::eBaseInfo* info, const eTree::ePredicateInfo* op, operands arguments,
                            compKind kind, schemaParameter& parameter);
const eTree::eTypeExpression* _getTypeForRelationOperation(const eTree::ePredicateInfo* op,
                                                           const eTree::eTerm* left);
void code_Unify(eTree::eUnifyTermInfo* info, const eTree::eTerm* left, const eTree::eTerm* right,
                schemaParameter& parameter);
void code_InlineUnifyForFactOperation(eTree::eUnifyTermInfo* info, const eTree::eTerm* left,
                                      const eTree::eTerm* right, schemaParameter& parameter);

// --- Arithmetic ----------------------------------------------------------------------------------
void code_Plus_Operation(const eTree::eBaseInfo* info, const eTree::ePredicateInfo* op, operands arguments,
                         schemaParameter& parameter);
void code_Minus_Operation(const eTree::eBaseInfo* info, const eTree::ePredicateInfo* op, operands arguments,
                          schemaParameter& parameter);
void code_Mul_Operation(const eTree::eBaseInfo* info, const eTree::ePredicateInfo* op, operands arguments,
                        schemaParameter& parameter);
void code_Mul_2(const eTree::eBaseInfo* info, const eTree::ePredicateInfo* op, const eTree::eTerm* left,
                const eTree::eTerm* right, schemaParameter& parameter);
// Division family: `kind` is realdiv, intdiv, intquot, intmod or intrem.
void code_DivisionLike_Operation(operationKind kind, const eTree::eBaseInfo* info,
                                 const eTree::ePredicateInfo* op, operands arguments,
                                 schemaParameter& parameter);
void code_Pow_Operation(const eTree::eBaseInfo* info, const eTree::ePredicateInfo* op, operands arguments,
                        schemaParameter& parameter);
// sizeof with the measured term, or a type term and the term.
void code_SizeOf_Operation(const eTree::eBaseInfo* info, operands arguments, schemaParameter& parameter);
// Both operands and one operation: inline up to 32 bits, a 64-bit routine above.
void code_ArithmeticOperation_2(operationKind kind, const eTree::eBaseInfo* info,
                                const eTree::ePredicateInfo* op, const eTree::eTerm* left,
                                const eTree::eTerm* right, schemaParameter& parameter);
// One operation instruction, with the overflow check the options ask for.
void code_ArithmeticOperation_inline(const basicTypes::cursor& position, operationKind kind,
                                     const genTools::basisType* basis);
// The basis type of the operator's result type.
const genTools::basisType* _getOperationBasisType(const eTree::ePredicateInfo* op);
// An integral or real literal as a constant of the basis type.
void code_ConstantOperand(const genTools::basisType* basis, const eTree::eLiteral* literal);
bool operandValueIs_One(const eTree::eLiteral* literal);
bool operandValueIs_Two(const eTree::eLiteral* literal);
// The routine of a 64-bit operation; an internal error for a kind or signedness without one.
runTimeFunctionKind _getI64SupportRoutineKind(operationKind kind, cgen::basicTypes::unifyOperationKind unify,
                                              const basicTypes::cursor& position);
runTimeFunctionKind _get_PowerFunctionKind(const basicTypes::cursor& position,
                                           cgen::basicTypes::unifyOperationKind unify,
                                           cgen::basisType::size size);

} // namespace cvx::compiler::Generation::operationCodeSchemas
