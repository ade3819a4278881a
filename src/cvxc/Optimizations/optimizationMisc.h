// The term and location tests that the optimisation passes share: location kinds, equality of
// simple and of optimizable terms and of literals, and the marking and report of a removed
// variable.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::optimization1::misc {

using namespace eTree;

bool isVariable(const eLocation* location);
bool isVariableOrArgument(const eLocation* location);
bool isVariableOrAnonymous(const eLocation* location);
bool isTrivial(const eTerm* term);
// The information and the shared variable of the root location: a functor component stands for
// the variable whose component it is.
eVariableInfo* _getEVariableInfo(const eLocation* location);
variableInfo* _getVariableInfo(const eLocation* location);

bool isEqualSimpleTerms(const eTerm* a, const eTerm* b);
bool isEqualSimpleTerms_list(eList<eTerm> a, eList<eTerm> b);
// Unchecked conversions to one domain, constructions of one functor, and type libraries of one
// domain, each over equal simple terms; nothing else.
bool isEqualOptimizableTerms(const eTerm* a, const eTerm* b);
// True when some term can be equal to this one as optimizable terms: an unchecked conversion to a
// declared domain, a construction of a functor, or the type library of a declared domain.
bool isOptimizableTerm(const eTerm* term);
bool isEqualLiterals(const eLiteral* a, const eLiteral* b);

// Marks the variable of a removed bind as removed by the optimisation.
void updateDeletedVariable(const eLocation* location, const eTerm* value);
// Warns (c651) at a programmer's variable whose bind to a non-trivial value was removed.
void reportUnusedVariable(const eLocation* location, const eTerm* value);

} // namespace cvx::compiler::optimization1::misc
