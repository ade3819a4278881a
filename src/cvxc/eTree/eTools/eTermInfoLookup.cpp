// Term-information look-up by term kind; chains of term references are followed in a loop, and a
// chain that comes back to a reference already passed has no information.
#include "cvxc/eTree/eTools/eTermInfoLookup.h"

#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"

#include <unordered_set>

namespace cvx::compiler::eTree::eTools {

// The answer is the term's own object and not a copy, so a change made through it is seen by
// everyone who holds that information. A kind can be listed with a result only if its information
// class converts to eFormulaInfo.
eFormulaInfo* _tryGetTermInfo(const eTerm* term) {
  std::unordered_set<const eTermReferenceInfo*> passed; // looked up by identity only
  for (;;) {
    using K = eTerm::Kind;
    switch (static_cast<K>(term->kind)) {
    case K::cutscope:
      return as<eTerm::cutscope>(term).info;
    case K::andterm:
      return as<eTerm::andterm>(term).info;
    case K::orterm:
      return as<eTerm::orterm>(term).info;
    case K::notterm:
      return as<eTerm::notterm>(term).info;
    case K::ifthenelseterm:
      return as<eTerm::ifthenelseterm>(term).info;
    case K::foreachterm:
      return as<eTerm::foreachterm>(term).info;
    case K::hasdomainterm:
      return as<eTerm::hasdomainterm>(term).info;
    case K::trapterm:
      return as<eTerm::trapterm>(term).info;
    case K::finallyterm:
      return as<eTerm::finallyterm>(term).info;
    case K::location:
      return as<eTerm::location>(term).info;
    case K::namedterm:
      return as<eTerm::namedterm>(term).info;
    case K::objectselectorapplication:
      return as<eTerm::objectselectorapplication>(term).info;
    case K::box:
      return as<eTerm::box>(term).info;
    case K::unbox:
      return as<eTerm::unbox>(term).info;
    case K::typelib:
      return as<eTerm::typelib>(term).info;
    case K::factoperation:
      return as<eTerm::factoperation>(term).info;
    case K::childthis:
      return as<eTerm::childthis>(term).info;
    case K::findalloperation:
      return as<eTerm::findalloperation>(term).info;
    case K::tobooleanoperation:
      return as<eTerm::tobooleanoperation>(term).info;
    case K::constant:
      return as<eTerm::constant>(term).info;
    case K::termapplication:
      return as<eTerm::termapplication>(term).info;
    case K::conversionoperation:
      return as<eTerm::conversionoperation>(term).info;
    case K::anonymouspredicateterm:
      return as<eTerm::anonymouspredicateterm>(term).info;
    case K::termreference: {
      const eTermReferenceInfo* reference = as<eTerm::termreference>(term).info;
      // insert reports false for a reference already in the set. In a chain r1, r2, r1 the third
      // step finds r1 again and ends the walk, which would otherwise never finish.
      if (!passed.insert(reference).second) return nullptr;
      term = reference->term();
      // Continues the outer loop, so the switch runs again on the term referred to.
      continue;
    }
    // Apart from noterm, these kinds do have an information object that supplies a cursor, as
    // baseTermInfo shows, but it is not offered here as formula information. They are spelled out
    // without a default so that a compiler can warn when a new kind is left unhandled.
    case K::noterm:
    case K::failterm:
    case K::succeedterm:
    case K::cutterm:
    case K::erroneousvalue:
    case K::typeexpressionterm:
    case K::literalmatch:
    case K::commoncase:
    case K::functormatch:
    case K::bind:
    case K::unify:
    case K::boundnessoperation:
      return nullptr;
    }
    // Reached only when the stored kind matches none of the cases, since each case returns or
    // continues the loop.
    return nullptr;
  }
}

} // namespace cvx::compiler::eTree::eTools
