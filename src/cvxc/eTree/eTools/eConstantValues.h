// The literal values of constants: a term with its references followed, a constant's value term
// (the calculated one when there is one), and the literal a constant term or a constant's name
// stands for. Reading a constant's value marks the constant as used.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree::eTools {

// The term with term references followed; a cycle of references ends at its first repeat.
const eTerm* _getDereferencedTerm(const eTerm* term);
const eTerm* _getActualConstantValue(eConstantInfo& constant);
// The literal of a constant term or of a name resolved to a constant; nullptr otherwise.
const eLiteral* _tryGetConstantValue_eTerm(const eTerm* term);
// The string literal of a constant term; nullptr for any other term, and for none.
const eLiteral::string* _tryGetStringLiteral_eTerm(const eTerm* term);

} // namespace cvx::compiler::eTree::eTools
