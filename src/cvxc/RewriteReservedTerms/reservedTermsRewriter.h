// The rewriting of applications of the language's reserved names into dedicated terms. So far:
// the unary minus of a numeric literal becomes the negated constant, which the bounds of numeric
// domains need before they are calculated.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::reservedTermsRewriter {

// For "-" applied to one integral or real literal constant: the negated constant, keeping the
// literal's information object; null for any other term. An integral literal is negated as
// written: an unsigned value up to 2^63 gives the signed negation (2^63 the signed minimum, with
// no message); a larger unsigned value reports c302 quoting "-" and the literal and stays as it
// is, marked signed; a signed value is negated into an unsigned value, the signed minimum
// reporting c302 (naming 2^63) instead of overflowing.
const eTree::eTerm* tryRewriteUnaryMinus(const eTree::eTerm* term);

} // namespace cvx::compiler::reservedTermsRewriter
