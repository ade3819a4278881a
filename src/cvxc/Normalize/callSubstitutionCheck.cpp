// The look mirrors what the clause pass of call substitution does with each kind of term, on an
// explicit stack (a body may be as deep as the parser allows). Anything it is not sure of counts
// as a change: a wrong "changes" costs only the walk that would have run anyway.
#include "cvxc/Normalize/callSubstitutionCheck.h"

#include "cvxc/Normalize/callArgumentKinds.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"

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

bool namesFunctor(const eTerm* callee) {
  if (!is<eTerm::namedterm>(callee)) return false;
  const eSelector* selector = as<eTerm::namedterm>(callee).selector;
  const eMemberDeclaration* declaration =
      selector && selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
  return declaration && is<eMemberDeclaration::functor>(declaration);
}

// An application of a functor, which the pass may build beforehand into a variable of its own.
bool isFunctorTerm(const eTerm* term) {
  return is<eTerm::termapplication>(term) && namesFunctor(as<eTerm::termapplication>(term).applied);
}

bool literalHoldsTerms(const eLiteral* literal) {
  return is<eLiteral::predicate>(literal) || is<eLiteral::binary>(literal);
}

} // namespace

bool mayRewrite(const eTerm* body) {
  eTree::smallVector<pending, 32> stack;
  stack.push_back({body, false, true});
  bool functorRule = true;
  const auto goal = [&](const eTerm* term) { stack.push_back({term, false, functorRule}); };
  const auto argument = [&](const eTerm* term) { stack.push_back({term, true, functorRule}); };
  while (!stack.empty()) {
    const pending next = stack.back();
    stack.pop_back();
    const eTerm* term = next.term;
    functorRule = next.functorRule;
    if (next.argument) {
      // Accelerate the most common arguments: they stay as they are.
      if (is<eTerm::location>(term) || is<eTerm::constant>(term) || namesPredicate(term)) continue;
      if (generatesPredicateCallOrFactVariableOrProperty(term) || (functorRule && isFunctorTerm(term)))
        return true;
    }
    using K = eTerm::Kind;
    switch (static_cast<K>(term->kind)) {
    case K::noterm:
    case K::failterm:
    case K::succeedterm:
    case K::cutterm:
    case K::erroneousvalue:
    case K::typeexpressionterm:
    case K::typelib:
    case K::constant:
    case K::location:
    case K::childthis:
    case K::namedterm:
    case K::boundnessoperation:
    case K::functormatch:
    case K::anonymouspredicateterm: // the pass keeps it without a look inside
      break;
    case K::literalmatch:
      if (literalHoldsTerms(as<eTerm::literalmatch>(term).literal)) return true;
      break;
    case K::cutscope:
      goal(as<eTerm::cutscope>(term).goal);
      break;
    case K::andterm:
      goal(as<eTerm::andterm>(term).right);
      goal(as<eTerm::andterm>(term).left);
      break;
    case K::orterm:
      goal(as<eTerm::orterm>(term).right);
      goal(as<eTerm::orterm>(term).left);
      break;
    case K::notterm:
      goal(as<eTerm::notterm>(term).goal);
      break;
    case K::ifthenelseterm: {
      const auto& t = as<eTerm::ifthenelseterm>(term);
      goal(t.elsePart);
      goal(t.thenPart);
      goal(t.condition);
      break;
    }
    case K::hasdomainterm:
      goal(as<eTerm::hasdomainterm>(term).term);
      break;
    case K::trapterm:
      goal(as<eTerm::trapterm>(term).handler);
      goal(as<eTerm::trapterm>(term).goal);
      break;
    case K::finallyterm:
      goal(as<eTerm::finallyterm>(term).always);
      goal(as<eTerm::finallyterm>(term).goal);
      break;
    case K::tobooleanoperation:
      goal(as<eTerm::tobooleanoperation>(term).goal);
      break;
    case K::commoncase: {
      const auto& t = as<eTerm::commoncase>(term);
      goal(t.otherwise);
      for (const eCaseMatch* c : t.cases) goal(c->branch);
      break;
    }
    case K::bind:
      goal(as<eTerm::bind>(term).value);
      break;
    case K::unify:
      argument(as<eTerm::unify>(term).right);
      argument(as<eTerm::unify>(term).left);
      break;
    case K::objectselectorapplication:
      argument(as<eTerm::objectselectorapplication>(term).object);
      break;
    case K::termapplication: {
      const auto& t = as<eTerm::termapplication>(term);
      argument(t.applied);
      for (const eTerm* a : t.arguments) argument(a);
      break;
    }
    case K::box:
    case K::unbox:
    case K::conversionoperation: {
      const eTerm* operand = is<eTerm::box>(term)     ? as<eTerm::box>(term).value
                             : is<eTerm::unbox>(term) ? as<eTerm::unbox>(term).value
                                                      : as<eTerm::conversionoperation>(term).term;
      if (isPredicateCall(operand)) return true;
      goal(operand);
      break;
    }
    case K::findalloperation: {
      // A template that is not a variable is collected through a new one.
      const auto& t = as<eTerm::findalloperation>(term);
      if (!is<eTerm::location>(t.collected)) return true;
      goal(t.goal);
      break;
    }
    case K::factoperation: {
      // The arguments of a fact stay in place: no functor term in it is built beforehand.
      const auto& t = as<eTerm::factoperation>(term);
      functorRule = false;
      goal(t.second);
      goal(t.fact);
      break;
    }
    default: // foreach, shared sub-terms
      return true;
    }
  }
  return false;
}

} // namespace cvx::compiler::callSubstitutionCheck
