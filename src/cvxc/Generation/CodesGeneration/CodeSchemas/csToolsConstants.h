// Constant values into the virtual-instruction stream, which terms may be laid out as read-only
// data, the run-time internal error that code a correct program never reaches ends in, and the
// thread's trap and backtrack tops saved in and loaded from variables.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"
#include "cvxcgen/backend/viCode.h"

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::csTools {

// The constant, with the source position while cursors in terms are on.
void code_ConstantValue(const cgen::virType::virCVal* constant, const basicTypes::cursor& position,
                        const schemaParameter& parameter);
// The term (every term of the list) may be laid out as read-only data: read-only terms are not
// refused (READONLYTERM) and its value is known at compile time.
bool is_OkForReadOnlyData_eTerm(const eTree::eTerm* term);
bool is_OkForReadOnlyData_eTerm_list(eTree::eList<eTree::eTerm> terms);
// A string literal whose type (its context type, else its own) is the symbol type.
bool is_SymbolLiteral(eTree::eTermInfo* info);
// Raises run-time error 999 at the position (CVX_ErrorExit; it does not return).
void code_InternalError(const basicTypes::cursor& position);

// The thread-dependent value of the action stored into the location, or set from it.
void get_ThreadDependentValue(const eTree::eLocation* location, cgen::virType::tlsDataAction action);
void set_ThreadDependentValue(const eTree::eLocation* location, cgen::virType::tlsDataAction action);
void code_SaveTrapTop(const eTree::eLocation* location);
void code_SaveBackTrackTop(const eTree::eLocation* location);
void code_LoadTrapTop(const eTree::eLocation* location);
void code_LoadBackTrackTop(const eTree::eLocation* location);
// The exception identifier a trap handler receives, into the location.
void code_ExceptionId2Variable_OnTrapEntry(const eTree::eLocation* location);
void code_AssignDWordVariable(const eTree::eLocation* location, std::uint32_t value);

} // namespace cvx::compiler::Generation::csTools
