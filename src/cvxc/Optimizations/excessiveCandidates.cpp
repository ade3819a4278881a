// The look for binds the excessive-variable pass could replace: the keys of the binds' values
// and targets are gathered in one walk and compared at its end. Equal values and equal locations
// have equal keys, so comparing keys can only err towards running the pass. Most bodies bind no
// value that could be replaced at all: a quick look for one goes first.
#include "cvxc/Optimizations/excessiveCandidates.h"

#include "cvxc/Optimizations/knownChain.h"
#include "cvxc/Optimizations/optimizationMisc.h"
#include "cvxc/Optimizations/variableSets.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eNestedTerms.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace cvx::compiler::optimization1 {

using namespace eTree;

namespace {

// Keys, each once: a short list searched in place, a hash set once the list is long.
class candidateKeys {
public:
  // True when the key is new.
  bool insert(std::size_t key) {
    if (!index_.empty()) return index_.insert(key).second;
    if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) return false;
    keys_.push_back(key);
    if (keys_.size() > linearLimit) index_.insert(keys_.begin(), keys_.end());
    return true;
  }
  bool contains(std::size_t key) const {
    return index_.empty() ? std::find(keys_.begin(), keys_.end(), key) != keys_.end() : index_.contains(key);
  }

private:
  smallVector<std::size_t, linearLimit + 1> keys_;
  std::unordered_set<std::size_t> index_;
};

class excessiveCandidateSearch final : public eTermVisitorSupport {
public:
  bool mayChange(const eTerm* body) {
    visit_eTerm(body);
    if (sharedTermMet_ || repeatedValue_) return true;
    return std::any_of(constructions_.begin(), constructions_.end(),
                       [&](eList<eTerm> arguments) { return allMayBeComponents(arguments); });
  }

  void visit_bind(eBaseInfo*, const eLocation* where, const eTerm* value) override {
    if (is<eTerm::location>(value)) boundToLocations_.insert(locationKey(where));
    if (misc::isOptimizableTerm(value) && !values_.insert(optimizableTermKey(value))) repeatedValue_ = true;
    if (eTools::isFunctorApplication(value)) {
      const eList<eTerm> arguments = as<eTerm::termapplication>(value).arguments;
      if (!arguments.empty() && std::all_of(arguments.begin(), arguments.end(), [](const eTerm* argument) {
            return is<eTerm::location>(argument);
          }))
        constructions_.push_back(arguments);
    }
    if (mayHoldBinds(value)) visit_eTerm(value);
  }
  // Names and locations hold no bind and no shared term: of a bind, a call or a conjunction, only
  // the other parts are entered (most arguments are locations). The order of the walk makes no
  // difference to the answer, so a conjunction's spine is taken in a loop.
  void visit_andTerm(eFormulaInfo*, const eTerm* left, const eTerm* right) override {
    for (;;) {
      visitPart(left);
      if (!is<eTerm::andterm>(right)) break;
      left = as<eTerm::andterm>(right).left;
      right = as<eTerm::andterm>(right).right;
    }
    visitPart(right);
  }
  // The cases in a loop, each branch as a part (the matched location holds no bind).
  void visit_commonCase(eBaseInfo*, const eLocation*, eList<eCaseMatch> cases,
                        const eTerm* otherwise) override {
    for (const eCaseMatch* c : cases) {
      visit_eMatch(c->match);
      visitPart(c->branch);
    }
    visitPart(otherwise);
  }
  // The pass rewrites shared terms in place; a body with one is left to the pass.
  void visit_termReference(eTermReferenceInfo*) override { sharedTermMet_ = true; }
  void visit_termApplication(eApplicationInfo*, const eTerm* applied, eList<eTerm> arguments) override {
    visitPart(applied);
    for (const eTerm* argument : arguments) visitPart(argument);
  }

private:
  static bool mayHoldBinds(const eTerm* term) {
    return !is<eTerm::location>(term) && !is<eTerm::namedterm>(term);
  }
  // A conjunct or an argument. A bind, the part met most that holds anything, is taken here
  // without the walk's dispatch: its value goes back through the dispatch (with the room check of
  // deep walks), so the frames taken here never pile up.
  void visitPart(const eTerm* term) {
    if (!mayHoldBinds(term)) return;
    if (is<eTerm::bind>(term)) {
      const auto& t = as<eTerm::bind>(term);
      excessiveCandidateSearch::visit_bind(t.info, t.where, t.value);
    } else {
      visit_eTerm(term);
    }
  }
  // Each argument a component of a compound, or a location that some bind gives another location.
  bool allMayBeComponents(eList<eTerm> arguments) const {
    for (const eTerm* argument : arguments) {
      const eLocation* where = as<eTerm::location>(argument).where;
      if (!is<eLocation::functorcomponent>(where) && !boundToLocations_.contains(locationKey(where)))
        return false;
    }
    return true;
  }

  candidateKeys values_;
  candidateKeys boundToLocations_;
  smallVector<eList<eTerm>, 8> constructions_;
  bool repeatedValue_ = false;
  bool sharedTermMet_ = false;
};

// The pass replaces only the value of a bind to an optimisable term or a construction, and
// rewrites shared terms: a body holding neither gives the search nothing to find.
bool mayBeReplaced(const eTerm* value) {
  switch (static_cast<eTerm::Kind>(value->kind)) {
  case eTerm::Kind::termapplication:
    return misc::isOptimizableTerm(value) || eTools::isFunctorApplication(value);
  case eTerm::Kind::conversionoperation:
  case eTerm::Kind::typelib:
    return misc::isOptimizableTerm(value);
  default:
    return false;
  }
}

// Names and locations hold nothing: they are not taken onto the look's stack.
bool holdsNothing(const eTerm* term) {
  return is<eTerm::location>(term) || is<eTerm::namedterm>(term);
}

// Literals that hold terms (a predicate's object, a binary's bytes) are walked by the search.
bool holdsTerms(const eLiteral* literal) {
  return is<eLiteral::predicate>(literal) || is<eLiteral::binary>(literal);
}

// The kinds whose nested terms are all the search enters, with nothing else to look at.
using K = eTerm::Kind;
constexpr K kindsEnteredAsTheyAre[] = {K::noterm,
                                       K::failterm,
                                       K::succeedterm,
                                       K::cutterm,
                                       K::erroneousvalue,
                                       K::functormatch,
                                       K::unify,
                                       K::cutscope,
                                       K::andterm,
                                       K::orterm,
                                       K::notterm,
                                       K::ifthenelseterm,
                                       K::foreachterm,
                                       K::trapterm,
                                       K::finallyterm,
                                       K::location,
                                       K::namedterm,
                                       K::objectselectorapplication,
                                       K::termapplication,
                                       K::box,
                                       K::unbox,
                                       K::factoperation,
                                       K::childthis,
                                       K::findalloperation,
                                       K::tobooleanoperation,
                                       K::boundnessoperation};
static_assert(static_cast<unsigned>(K::anonymouspredicateterm) < 64, "a bit for each kind");
constexpr std::uint64_t enteredAsTheyAre = [] {
  std::uint64_t set = 0;
  for (const K kind : kindsEnteredAsTheyAre) set |= std::uint64_t{1} << static_cast<unsigned>(kind);
  return set;
}();

// True when no bind of the body has a value the pass could replace and no shared term is met. The
// look enters only the kinds whose nested terms are all the search enters; at any other kind (a
// type other than a domain name, a closure, a shared term, a literal holding terms) it answers
// false and leaves the question to the search. Walks with an explicit stack, so nesting depth
// costs no machine stack.
bool certainlyNoCandidate(const eTerm* body) {
  smallVector<const eTerm*, 32> pending{body};
  while (!pending.empty()) {
    const eTerm* term = pending.back();
    pending.pop_back();
    switch (static_cast<K>(term->kind)) {
    case K::bind:
      if (mayBeReplaced(as<eTerm::bind>(term).value)) return false;
      break;
    case K::constant:
      if (holdsTerms(as<eTerm::constant>(term).literal)) return false;
      break;
    case K::literalmatch:
      if (holdsTerms(as<eTerm::literalmatch>(term).literal)) return false;
      break;
    case K::conversionoperation:
      // The search walks the type too; a domain name holds no term.
      if (!is<eTypeExpression::typename_>(as<eTerm::conversionoperation>(term).type)) return false;
      break;
    case K::commoncase:
      for (const eCaseMatch* c : as<eTerm::commoncase>(term).cases)
        if (is<eMatch::matchliteral>(c->match) && holdsTerms(as<eMatch::matchliteral>(c->match).literal))
          return false;
      break;
    default:
      if (!(enteredAsTheyAre & std::uint64_t{1} << term->kind)) return false;
    }
    eTools::forEachNestedTerm(term, [&](const eTerm* nested) {
      if (!holdsNothing(nested)) pending.push_back(nested);
    });
  }
  return true;
}

} // namespace

bool mayHaveExcessiveVariables(const eTerm* body) {
  return !certainlyNoCandidate(body) && excessiveCandidateSearch().mayChange(body);
}

} // namespace cvx::compiler::optimization1
