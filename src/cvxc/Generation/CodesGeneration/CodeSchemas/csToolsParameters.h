// The parameters of calls, as the call schemas push them: their sizes on the machine stack, the
// fixed parameters in the order given (values, addresses of output places, structures copied by
// value), the ellipsis block a clause passes on, and the call instructions themselves.
//
// A structure passed by value is pushed highest part first, so that the copy lies on the stack in
// memory order: 12 bytes push the dwords at 8, 4 and 0; 6 bytes the 16-bit value at 4, then the
// dword at 0; 11 bytes the three bytes at 8 (through a dword temporary filled by the memory move),
// then the dwords at 4 and 0.
#pragma once

#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"
#include "cvxcgen/backend/viCode.h"

#include <cstdint>
#include <span>
#include <utility>

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::csTools {

// --- Sizes (checked 32-bit sums; from the declared types, not the argument terms) -------------
std::uint32_t _getCallParametersSize(const genTools::call_Attributes& attributes, bool byValueCheck);
std::uint32_t _getFixedParametersSize(std::span<const genTools::parameterDescr> parameters,
                                      bool byValueCheck);
std::uint32_t _getVaryingParametersSize(const genTools::varyingParametersDescr& varying);
std::uint32_t _getInputParametersSize(std::span<const eTree::eTypeExpression* const> types);

// --- Representation -------------------------------------------------------------------------
// The declared type says nothing about the representation (a type variable, also bound or named).
bool isUnknownType(const eTree::eTypeExpression* type);
// The argument's context type where the declared type is unknown; the declared type otherwise.
const eTree::eTypeExpression* _getParameterType(const eTree::eTerm* argument,
                                                const eTree::eTypeExpression* declared);
const genTools::basisType* _getBasisType_Parameter(const eTree::eTerm* argument,
                                                   const eTree::eTypeExpression* declared,
                                                   const eTree::eFlow* flow);

// --- Pushing --------------------------------------------------------------------------------
// Pushes every parameter in list order, with source cursors in terms off meanwhile.
void code_ParameterList(std::span<const genTools::parameterDescr> parameters, bool byValueCheck,
                        schemaParameter& parameter);
void code_ParameterAndPush(const genTools::parameterDescr& descriptor, bool byValueCheck,
                           schemaParameter& parameter);
// The parameter's value, or for an output location the address of the place, on the stack top.
void code_Parameter(const eTree::eTerm* argument, const eTree::eFlow* flow, schemaParameter& parameter);
// The address where the callee stores an output value; an ellipsis or the result location is an
// internal error.
void code_Out_ParameterLocation(const eTree::eLocation* location, schemaParameter& parameter);
// The address of argument `number` of the compound term the parent location holds.
void code_AddressOfFunctorComponent(const eTree::eLocation* parent, const eTree::eFunctor* functor,
                                    std::uint32_t number, schemaParameter& parameter);

// Structures passed by value.
void code_byValueParameterAndPush(const eTree::eTerm* argument, const eTree::eTypeExpression* type,
                                  schemaParameter& parameter);
// The location that holds the structure's address, and whether it is a new temporary.
std::pair<const eTree::eLocation*, bool> code_byValueParameterAddress(const eTree::eTerm* argument,
                                                                      schemaParameter& parameter);
// (offset of the last part, size of the tail): whole dwords and a tail of 1 to 3 bytes.
std::pair<std::int32_t, std::uint32_t> getLastOffsetAndTaliSize_byValueParameter(std::uint32_t size);
// Pushes the tail at the offset; gives the offset of the next dword down.
std::int32_t _code_PushByValue_tail(const eTree::eLocation* address, std::int32_t offset, std::uint32_t tail);
// Pushes the dwords from the offset down to 0.
void code_PushByValueParameter(const eTree::eLocation* address, std::int32_t offset);

// --- Ellipsis -------------------------------------------------------------------------------
bool is_EmptyVaryingParameters(const genTools::varyingParametersDescr& varying);
bool is_CallWithEllipsisBlock(eTree::eCallingConvention convention,
                              const genTools::varyingParametersDescr& varying);
// Passes the clause's own ellipsis block on: only a single ellipsis location is accepted.
void code_EllipsisLocation_IfAny(const genTools::varyingParametersDescr& varying);

// --- Calls ----------------------------------------------------------------------------------
void code_Call(cgen::TReferedEntity* entity, const basicTypes::cursor& position);
void code_VirtualCall(std::int32_t slotOffset, eTree::eCallingConvention convention,
                      const basicTypes::cursor& position);
void code_VarCall(bool callNotJump, const basicTypes::cursor& position);
void code_CallRunTime_cursor(cgen::TReferedEntity* entity, const basicTypes::cursor& position);
bool isModeWithoutReturn(basicTypes::predicateMode mode);

} // namespace cvx::compiler::Generation::csTools
