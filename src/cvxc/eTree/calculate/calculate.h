// The compile-time evaluator of constant terms: a term is calculated to a value, a decided goal,
// something left to run time (nocalculate) or an error already reported (fatalerror). Applications
// of specially handled built-ins and unifications go to the special predicates, domain operators
// (lowerbound, upperbound, sizeofdomain, sizebitsof, digitsof, maxdigits) are calculated from the
// numeric properties of their type, and conversions of constants are folded where that is exact.
#pragma once

#include "cvxc/eTree/calculate/calculateServices.h"
#include "cvxc/eTree/calculate/termValues.h"

#include <optional>
#include <vector>

namespace cvx::compiler::calculate {

using basicTypes::compileTimeInt_ex;
using basicTypes::unifyOperationKind;
using termList = std::vector<const eTerm*>;

termValue _calculateTerm(const eTerm* term);
// The value term of a constant declaration: functor applications are rebuilt from their
// arguments' values, and explicit conversions of literals are tested for being superfluous.
termValue _calculateConstantValue(const eTerm* term);
// As _calculateTerm; a nocalculate result is reported as c204 at the term where it stopped.
termValue _calculateTerm_withReport(const eTerm* term);
// As _calculateTerm with the evaluator's own messages off; the previous setting is back on every
// way out.
termValue _calculateTerm_Silent(const eTerm* term);
termValue _calculateTerm_internal(const eTerm* term, calcMode mode);
std::vector<termValue> _calculateTerm_list(const termList& terms, calcMode mode);

// --- Domain operators ---------------------------------------------------------------------
termValue _calculateTermReference(eTree::eTermReferenceInfo& reference);
const eTerm* _mk_maxDigits(const basicTypes::cursor& at);

// --- Conversions --------------------------------------------------------------------------
termValue _calculateConversionOperation(eConversionInfo& info, const eTypeExpression* type,
                                        const eTerm* operand);
// The value reinterpreted in b bits of an integer (integerkind) or unsigned (unsignedkind)
// target, reduced modulo 2^b; empty for any other kind or a bit size outside 1 .. 64.
std::optional<compileTimeInt_ex> _uncheckConvert(unifyOperationKind kind, std::uint32_t bitSize,
                                                 typeKind target, const compileTimeInt_ex& x);
compileTimeInt _getHighestValue_byBitSize(unifyOperationKind kind, std::uint32_t bitSize, bool signedRange);
compileTimeInt _getLowestValue_byBitSize(unifyOperationKind kind, std::uint32_t bitSize);

inline std::u16string classInfo() {
  return u"eTree/calculate/calculate";
}

} // namespace cvx::compiler::calculate
