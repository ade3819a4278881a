// Inline types (values laid out inside the term, fact or structure that holds them): their
// element types, inline subtyping, which types may be inlined, the check of text literals against
// an inline count, and whether a type can be boxed.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <cstdint>

namespace cvx::compiler::eTree::eTypeTools {

// The element type of an inline type; any other type unchanged.
const eTypeExpression* _removeInline(const eTypeExpression* type);
// Both inline, with equal element types (or both texts), and a's count at most b's.
bool isInlineSubtyping(const eTypeExpression* a, const eTypeExpression* b);
// string, string8, and functorless structures and unions without type parameters.
bool typeCanBeInlined(const eTypeExpression* type);
// Checks the literal against the count of the term's type and, apart from that, of its context
// type, where either is inline; reports error c508 for each that the text overruns.
void checkLiteral_ifInlined(const eFormulaInfo& term, const eLiteral* literal);
// A text literal needs its length in UTF-16 units plus one; more than `count` is error c508 at
// the term's position. Other literals are never reported.
void overrunCheck_InlineLiteral(const eFormulaInfo& term, const eLiteral* literal, std::uint32_t count);
// A boxed type; otherwise a type held by value that takes more than 4 bytes (never an inline one).
bool typeCanBeBoxed(const eTypeExpression* type);

} // namespace cvx::compiler::eTree::eTypeTools
