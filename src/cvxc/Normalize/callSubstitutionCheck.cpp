// The look mirrors what the clause pass of call substitution does with the kinds of term it treats
// specially, and walks the nested terms of every other kind from the model's table, on an explicit
// stack (a body may be as deep as the parser allows). Anything it is not sure of counts as a
// change: a wrong "changes" costs only the walk that would have run anyway.
#include "cvxc/Normalize/callSubstitutionCheck.h"

#include "cvxc/Normalize/callArgumentKinds.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eTools/eNestedTerms.h"
#include "cvxc/eTree/eTools/eSideEffects.h"

#include <type_traits>

namespace cvx::compiler::callSubstitutionCheck {

using namespace callArgumentKinds;

namespace {

// A term on the stack: whether it stands where the pass treats it as a call argument, and whether
// a functor term there would be built beforehand (not inside a fact operation).
struct pending {
  const eTerm* term;
  bool argument;
  bool functorRule;
};

using pendingStack = eTree::smallVector<pending, 32>;

// The most common arguments, which stay as they are: a location, a constant or the name of a
// predicate generates no code of its own and holds no term.
bool staysAsArgument(const eTerm* term) {
  return is<eTerm::location>(term) || is<eTerm::constant>(term) || namesPredicate(term);
}

// An application of a functor, which the pass may build beforehand into a variable of its own.
bool isFunctorTerm(const eTerm* term) {
  return is<eTerm::termapplication>(term) && eTools::isFunctorName(as<eTerm::termapplication>(term).applied);
}

bool literalHoldsTerms(const eLiteral* literal) {
  return is<eLiteral::predicate>(literal) || is<eLiteral::binary>(literal);
}

// The look at one term, handed over as the struct of its alternative: true where the pass may
// rewrite it; otherwise the terms nested in it are pushed for a look of their own. The kinds the
// pass treats in a way of their own have an overload; every other kind is looked through, each of
// its nested terms a goal.
class termLook {
public:
  termLook(pendingStack& stack, bool functorRule) : stack_(stack), functorRule_(functorRule) {}

  template <class Node> bool operator()(const Node& node) {
    if constexpr (std::is_base_of_v<eTerm, Node> && !std::is_same_v<Node, eTerm>)
      return nested(node, false);
    else
      return true; // a node this look does not know
  }
  bool operator()(const eTerm::foreachterm&) { return true; }
  bool operator()(const eTerm::termreference&) { return true; } // a shared sub-term
  // The pass keeps these without a look inside.
  bool operator()(const eTerm::typelib&) { return false; }
  bool operator()(const eTerm::anonymouspredicateterm&) { return false; }
  bool operator()(const eTerm::literalmatch& t) { return literalHoldsTerms(t.literal); }
  bool operator()(const eTerm::unify& t) { return nested(t, true); }
  bool operator()(const eTerm::objectselectorapplication& t) { return nested(t, true); }
  bool operator()(const eTerm::termapplication& t) { return nested(t, true); }
  bool operator()(const eTerm::box& t) { return isPredicateCall(t.value) || nested(t, false); }
  bool operator()(const eTerm::unbox& t) { return isPredicateCall(t.value) || nested(t, false); }
  bool operator()(const eTerm::conversionoperation& t) { return isPredicateCall(t.term) || nested(t, false); }
  bool operator()(const eTerm::findalloperation& t) {
    // A template that is not a variable is collected through a new one.
    return !is<eTerm::location>(t.collected) || nested(t, false);
  }
  bool operator()(const eTerm::factoperation& t) {
    // The arguments of a fact stay in place: no functor term in it is built beforehand.
    functorRule_ = false;
    return nested(t, false);
  }

private:
  // Pushes the terms nested in `node`, as call arguments or as goals; nothing found yet.
  template <class Node> bool nested(const Node& node, bool argument) {
    eTools::forEachNestedTermOf(node, [&](const eTerm* term) {
      // Accelerate the most common arguments: not put on the stack at all.
      if (!argument || !staysAsArgument(term)) stack_.push_back({term, argument, functorRule_});
    });
    return false;
  }

  pendingStack& stack_;
  bool functorRule_;
};

} // namespace

bool mayRewrite(const eTerm* body) {
  pendingStack stack;
  stack.push_back({body, false, true});
  while (!stack.empty()) {
    const pending next = stack.back();
    stack.pop_back();
    const eTerm* term = next.term;
    if (next.argument &&
        (generatesPredicateCallOrFactVariableOrProperty(term) || (next.functorRule && isFunctorTerm(term))))
      return true;
    if (withTermAlternative(term, termLook(stack, next.functorRule))) return true;
  }
  return false;
}

} // namespace cvx::compiler::callSubstitutionCheck
