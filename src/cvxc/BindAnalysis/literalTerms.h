// Whether a literal holds terms that a walk of the term tree visits: a predicate literal's object
// and a binary literal's bytes. Every other literal is a plain value.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::bindAnalysis {

inline bool holdsTerms(const eTree::eLiteral* literal) {
  return eTree::is<eTree::eLiteral::predicate>(literal) || eTree::is<eTree::eLiteral::binary>(literal);
}

} // namespace cvx::compiler::bindAnalysis
