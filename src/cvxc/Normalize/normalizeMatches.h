// Matches against literals and functors and the unification of partly bound terms, component by
// component; every component unification goes back to the normaliser's unification rules.
#pragma once

#include "cvxc/Normalize/normalize.h"

#include <optional>

namespace cvx::compiler::normalizeMatches {

// The state before the occurrence: free, or bound (a partly bound location counts as bound).
bool isFree(const eLocation* location);
bool isBound(const eLocation* location);

struct compoundState {
  const eFunctor* functor;
  eList<eBindingState> states;
};
// A compound state, or a bound variable of a domain with a single functor (all components bound)
// unless the location lies below a component of that same functor.
std::optional<compoundState> tryGetCompoundBS(const eLocation* location);

struct functorApplication {
  const eMemberDeclaration* declaration;
  eSymbol name;
  eList<eTerm> arguments;
};
// A functor application, looked for through checked conversions to a union that holds it.
std::optional<functorApplication> tryGetFunctorDecl(const eTerm* term);
// The literal of a constant, object predicate or predicate name; nullptr for other terms.
const eLiteral* _tryGetLiteral(const eTerm* term);
// The match of the location against the literal. A float against a location that is not real is
// an integral match when the value is a whole number; otherwise it always fails (c800, or c540
// for a must-unify).
const eTerm* _mk_literalMatch(eUnifyTermInfo* info, const eLocation* location, const eLiteral* literal);

// A literal match on a component of this very functor.
bool isConstantMatchForFunctor(const eFunctor* functor, const eTerm* term);

const eTerm* _norm_unify_bound_functor(normalize& n, eUnifyTermInfo* info, eTermInfo* termInfo,
                                       const eLocation* location, const eMemberDeclaration* declaration,
                                       eSymbol name, eList<eTerm> arguments);
const eTerm* _norm_unify_bound_compoundBS(normalize& n, eUnifyTermInfo* info, const eLocation* bound,
                                          const eFunctor* functor, eList<eBindingState> states,
                                          const eLocation* partlyBound);
const eTerm* _norm_unify_compoundBS(normalize& n, eUnifyTermInfo* info, const compoundState& first,
                                    const eLocation* firstLocation, const compoundState& second,
                                    const eLocation* secondLocation);
// nullptr when the applied term is not a functor.
const eTerm* _tryNorm_Unify_termApplication(normalize& n, eUnifyTermInfo* info,
                                            eApplicationInfo* applicationInfo, const eTerm* applied,
                                            eList<eTerm> arguments, const eTerm* other);

} // namespace cvx::compiler::normalizeMatches
