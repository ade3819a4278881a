// The code of calls: named predicates in the language's own convention (continuation pushed by
// startcall, the callee reached by a jump, directly or through a virtual table) and in the foreign
// conventions (a machine call; the caller removes the parameters after a cc_c call), calls through
// predicate values, varying parameters and ellipsis blocks, the specially handled built-in
// predicates, and the stack-pointer check around calls under the stack check.
//
// Ellipsis block of n varying arguments, built on the caller's stack (B is what the callee gets):
//   B + 0              address H of the header
//   B + 4 + 4(i-1)     value of argument i (a number wider than 32 bits boxed: a pointer to it)
//   H + 0              2n + 2
//   H + 4              n
//   H + 8 + 4(i-1)     type library of argument i
// Its size, removed after the call, is 4n + 8 + the size of the values + 4.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <optional>
#include <span>

namespace cvx::compiler::Generation::callCodeSchemas {

using basicTypes::continuedMode;
using basicTypes::predicateMode;
using eTree::eCallingConvention;

// A predicate value of the own convention is the record {code address, object}: the offset of
// its object word (0 for none).
inline constexpr std::int32_t predicateValueObjectFieldOffset = 4;

// --- Named predicates ------------------------------------------------------------------------
// A call (`application`, a termapplication) of a member: a specially handled built-in inline,
// else the call in its convention.
continuedMode _code_MemberCall(const eTree::eTerm* application, const eTree::eMemberDeclaration* member,
                               schemaParameter& parameter);
// The special treatment of a built-in predicate (the operation schemas code the operators);
// nullopt when it is called like any other. The kinds with no treatment end in the internal error
// "tryCallSpecialPredicateIfNeed: Unexpected '<name>'".
std::optional<continuedMode> _tryCallSpecialPredicateIfNeed(basicTypes::speciallyHandledPredicates kind,
                                                            const eTree::eTerm* application,
                                                            eTree::ePredicateInfo* predicate,
                                                            schemaParameter& parameter);
bool isUsualCall2RuntimeRoutine(basicTypes::speciallyHandledPredicates kind);
// The return type of the called term's context type when that is an arrow type, else notypeexpression.
const eTree::eTypeExpression* _getReturnType_fromContext(const eTree::eTerm* called);
continuedMode _code_PredicateCall(eTree::eApplicationInfo* info, const eTree::eMemberDeclaration* member,
                                  const eTree::eTerm* called, const genTools::call_Attributes& attributes,
                                  schemaParameter& parameter);
void code_NormalCall(eTree::eApplicationInfo* info, const eTree::eMemberDeclaration* member,
                     const eTree::eTerm* called, const genTools::call_Attributes& attributes,
                     schemaParameter& parameter);
// The transfer of a cc_ravave call (its continuation and parameters already pushed).
void code_NormalCall_Ravave(const eTree::eMemberDeclaration* member, const eTree::eTerm* called,
                            schemaParameter& parameter);
void code_DirectRavaveCall(const eTree::eMemberDeclaration* member, const eTree::eTerm* called,
                           schemaParameter& parameter);
// Through the table the object holds at the attributes' offset: the entry at slot * 4.
void code_VirtualCall_NoAdjustESP(const eTree::eTerm* called, const genTools::virtCall_Attributes& attributes,
                                  eCallingConvention convention, schemaParameter& parameter);
void code_VirtualCall(const eTree::eTerm* called, const genTools::virtCall_Attributes& attributes,
                      eCallingConvention convention, predicateMode mode, std::uint32_t parametersSize,
                      schemaParameter& parameter);
void finishParameters_IfNeed(eCallingConvention convention);
void checkStackOptimizationAbility_IfNeed_eMemberDeclaration(const eTree::eMemberDeclaration* member);
void checkStackOptimizationAbility_IfNeed_predicateMode(predicateMode mode);
// The callee's result onto the value stack, unless the type is notypeexpression.
void code_Call_ReturnValue(const eTree::eTypeExpression* returnType);

// --- Foreign conventions and the stack check ---------------------------------------------------
bool isRequiredCheckESP(const eTree::ePredicateInfo* predicate, eCallingConvention convention,
                        predicateMode mode);
// Saves the stack pointer in the clause's check slot when the check is required.
const eTree::eLocation* _code_SaveESPValueForCheck_IfNeed(const eTree::ePredicateInfo* predicate,
                                                          eCallingConvention convention, predicateMode mode,
                                                          schemaParameter& parameter);
// The check against the saved stack pointer (error 17), or error 999 after a callee that never
// returns (stack check on).
void code_PostCallCheck_IfNeed(const basicTypes::cursor& position, const eTree::eLocation* saved,
                               predicateMode mode);
// Pushes the varying, then the fixed parameters; gives the bytes the caller removes (cc_c only).
std::uint32_t _code_PrepareParameters_CallOtherCC(eCallingConvention convention,
                                                  std::span<const genTools::parameterDescr> parameters,
                                                  const genTools::varyingParametersDescr& varying,
                                                  schemaParameter& parameter);
std::uint32_t _calculate_ParametersStackSpaceIfNeed(eCallingConvention convention, std::uint32_t varyingSize,
                                                    std::span<const genTools::parameterDescr> parameters);
void code_MakeCall_OtherCC(const eTree::eMemberDeclaration* member, const eTree::eTerm* called,
                           eCallingConvention convention, predicateMode mode, std::uint32_t parametersSize,
                           schemaParameter& parameter);
void adjustESP_IfNeed(eCallingConvention convention, predicateMode mode, std::uint32_t parametersSize);
bool isMode_withoutReturn(predicateMode mode);

// --- Predicate values --------------------------------------------------------------------------
continuedMode _code_VariableCall(const basicTypes::cursor& position, const eTree::eLocation* location,
                                 eTree::eList<eTree::eTerm> arguments, schemaParameter& parameter);
continuedMode _code_VariableCall_WithType(const basicTypes::cursor& position,
                                          const eTree::eLocation* location,
                                          const eTree::eTypeExpression* type,
                                          eTree::eList<eTree::eTerm> arguments, schemaParameter& parameter);
void code_VariableCall_WithAttributes(const basicTypes::cursor& position, const eTree::eLocation* location,
                                      const genTools::call_Attributes& attributes,
                                      schemaParameter& parameter);
// Pushes the value's object as the first parameter when its object field is not 0.
void code_PossibleObjectArgumentForVarCal(const eTree::eLocation* location, const schemaParameter& parameter);

// --- Varying parameters ----------------------------------------------------------------------
struct ellipsisBlock {
  std::uint32_t size;
  const eTree::eLocation* header;
};
ellipsisBlock code_EllipsisBlock(const genTools::varyingParametersDescr& varying,
                                 const eTree::eLocation* blockAddress, schemaParameter& parameter);
void code_NormalCallWithEllipsisBlock(const eTree::eMemberDeclaration* member, const eTree::eTerm* called,
                                      eCallingConvention convention, predicateMode mode,
                                      std::span<const genTools::parameterDescr> parameters,
                                      const eTree::eLocation* blockAddress, schemaParameter& parameter);
void code_PushEllipsisBlockAddress(const eTree::eLocation* blockAddress);
// Plain varying parameters of a foreign call (no block); their size.
std::uint32_t _code_VaryingParameters_IfAny(const genTools::varyingParametersDescr& varying,
                                            schemaParameter& parameter);
std::uint32_t _code_PushVaryingParameters(std::span<const eTree::eTerm* const> values,
                                          std::span<const eTree::eTypeExpression* const> types,
                                          bool intoBlock, schemaParameter& parameter);
bool needsBoxingForTypeInEllipsisBlock(const eTree::eTypeExpression* type);

} // namespace cvx::compiler::Generation::callCodeSchemas
