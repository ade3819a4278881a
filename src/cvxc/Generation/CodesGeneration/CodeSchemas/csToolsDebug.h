// Debug tools of the schemas: the debug information of a variable, terms coded in nested variable
// scopes, and source line markers at the start or end of a construct. Without debug information
// the markers emit nothing, and the scopes record nothing.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <optional>

namespace cvx::compiler {
class variableInfo;
}

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::csTools {

// The shared variable information of a named or ellipsis location; null for other locations.
variableInfo* _deb_TryGetVariableInfo(const eTree::eLocation* location);
// Its debug information when the variable needs and has one; null otherwise.
eTree::variableInfo_deb* _deb_TryGetVariableDebugInfo(const eTree::eLocation* location);

// The term coded in a debug variable scope named by the owner (the construct's information).
basicTypes::continuedMode _code_NestedScope(const eTree::eCursorInfo* owner, const eTree::eTerm* term,
                                            schemaParameter& parameter);
// The same in a code branch of its own (bindings of one operand of a disjunction).
basicTypes::continuedMode _code_NestedScope_asBranch(const eTree::eBaseInfo* owner, const eTree::eTerm* term,
                                                     schemaParameter& parameter);
// The same, with the variables closed in an earlier scope of the owner open again.
basicTypes::continuedMode _code_NestedScope_WithVariablesProlongation(const eTree::eBaseInfo* owner,
                                                                      const eTree::eTerm* term,
                                                                      schemaParameter& parameter);

// Line markers (VI lineno) of a start or end line, with any debug information and a position.
void code_StartCursor(const basicTypes::cursor& position);
void code_StartCursor_eTerm(const eTree::eTerm* term);
void code_StartCursor_eBaseInfo(const eTree::eBaseInfo* info);
void code_EndCursor_eTerm(const eTree::eTerm* term);
void code_EndCursor_eBaseInfo(const eTree::eBaseInfo* info);
// Only when the end line lies below the limit.
void code_EndCursorWithCheck_eBaseInfo(const eTree::eBaseInfo* info, std::uint32_t lineLimit);
void code_CursorIfPresent_internal(const basicTypes::cursor& position, bool start,
                                   std::optional<std::uint32_t> lineLimit);

} // namespace cvx::compiler::Generation::csTools
