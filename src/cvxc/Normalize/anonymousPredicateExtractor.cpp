// The extractor's walk over one clause: anonymous predicate terms are lifted bottom-up, and named
// generic predicates passed as values are eta-lifted into anonymous predicates of their own.
#include "cvxc/Normalize/anonymousPredicateExtractor.h"

#include "cvxc/Normalize/anonymousPredicateRewrite.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler {

// The list itself when no argument changed.
eList<eTerm> anonymousPredicateExtractor::_visit_argumentList(eList<eTerm> arguments) {
  eTree::smallVector<const eTerm*, 8> out;
  out.reserve(arguments.size());
  bool changed = false;
  for (const eTerm* argument : arguments) {
    out.push_back(_visit_argument(argument));
    changed = changed || out.back() != argument;
  }
  if (!changed) return arguments;
  return mkList<eTerm>(std::span<const eTerm* const>(out.begin(), out.size()));
}

const eTerm* anonymousPredicateExtractor::_visit_argument(const eTerm* term) {
  if (const eTerm* lifted = _tryGetAnonymPoly(term)) return lifted;
  return _visit_eTerm(term);
}

const eTerm* anonymousPredicateExtractor::_visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                                                 eList<eTerm> arguments) {
  const eTerm* callee = _visit_eTerm(applied);
  const eList<eTerm> walked = _visit_argumentList(arguments);
  return keptOrMade<eTerm::termapplication>(info, callee, walked);
}

const eTerm* anonymousPredicateExtractor::_visit_unify(eUnifyTermInfo* info, const eTerm* left,
                                                       const eTerm* right) {
  const eTerm* l = _visit_argument(left);
  const eTerm* r = _visit_argument(right);
  return keptOrMade<eTerm::unify>(info, l, r);
}

const eTerm* anonymousPredicateExtractor::_visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                                        const eList<eTerm>* arguments,
                                                                        const eTerm* result,
                                                                        const eTerm* body) {
  if (info->isClosure()) return mkTerm::anonymouspredicateterm(info, arguments, result, body);
  // The nested anonymous predicates are lifted (and become closures) during the default handling,
  // and so are the generic predicates passed as values inside: the predicate is lifted from these
  // extracted parts, so that its own clause finds nothing to lift a second time.
  const eTerm* rebuilt = eTermRewriterSupport::_visit_anonymousPredicateTerm(info, arguments, result, body);
  const auto& extracted = as<eTerm::anonymouspredicateterm>(rebuilt);
  anonymousPredicateRewrite::rewrite(implementation_, info, extracted.arguments, extracted.result,
                                     extracted.body);
  return rebuilt;
}

// --- The look before the walk -------------------------------------------------------------------------

// Most clauses hold no anonymous predicate and pass no generic predicate as a value, and the walk
// would hand back their terms unchanged. The look reads the term only, in a loop over a stack of
// its own, so that long conjunctions and deep nesting take no call depth.
namespace {

// A named generic predicate in a place where the walk may wrap it into an anonymous predicate.
bool isGenericName(const eTerm* term) {
  if (!is<eTerm::namedterm>(term)) return false;
  const eNamedTermInfo* info = as<eTerm::namedterm>(term).selector->info;
  return info && !info->variableTypes().empty();
}

} // namespace

bool anonymousPredicateExtractor::keepsAsIs(const eTerm* term) {
  // One part of a term is looked at next, its other parts wait on the stack.
  eTree::smallVector<const eTerm*, 32> pending;
  const eTerm* t = term;
  while (t) {
    using K = eTerm::Kind;
    switch (static_cast<K>(t->kind)) {
    case K::noterm:
    case K::failterm:
    case K::succeedterm:
    case K::cutterm:
    case K::location:
    case K::namedterm:
      t = nullptr;
      break;
    case K::constant: {
      // The walk makes a new literal of a predicate value or a binary.
      const eLiteral* literal = as<eTerm::constant>(t).literal;
      if (is<eLiteral::predicate>(literal) || is<eLiteral::binary>(literal)) return false;
      t = nullptr;
      break;
    }
    case K::objectselectorapplication:
      t = as<eTerm::objectselectorapplication>(t).object;
      continue;
    case K::termapplication: {
      const auto& a = as<eTerm::termapplication>(t);
      // Variables, the commonest parts, are passed over without the stack.
      for (const eTerm* argument : a.arguments) {
        if (isGenericName(argument)) return false;
        if (!is<eTerm::location>(argument)) pending.push_back(argument);
      }
      if (!is<eTerm::namedterm>(a.applied)) {
        t = a.applied;
        continue;
      }
      t = nullptr;
      break;
    }
    case K::unify: {
      const auto& u = as<eTerm::unify>(t);
      if (isGenericName(u.left) || isGenericName(u.right)) return false;
      if (!is<eTerm::location>(u.left)) pending.push_back(u.left);
      t = u.right;
      continue;
    }
    case K::bind:
      t = as<eTerm::bind>(t).value;
      continue;
    case K::cutscope:
      t = as<eTerm::cutscope>(t).goal;
      continue;
    case K::notterm:
      t = as<eTerm::notterm>(t).goal;
      continue;
    case K::andterm:
      pending.push_back(as<eTerm::andterm>(t).left);
      t = as<eTerm::andterm>(t).right;
      continue;
    case K::orterm:
      pending.push_back(as<eTerm::orterm>(t).left);
      t = as<eTerm::orterm>(t).right;
      continue;
    case K::foreachterm:
      pending.push_back(as<eTerm::foreachterm>(t).generator);
      t = as<eTerm::foreachterm>(t).body;
      continue;
    default:
      // Anonymous predicates, and every kind whose node the walk builds anew.
      return false;
    }
    if (!pending.empty()) {
      t = pending.back();
      pending.pop_back();
    }
  }
  return true;
}

bool anonymousPredicateExtractor::keepsValueAsIs(const eTerm* term) {
  return !isGenericName(term) && keepsAsIs(term);
}

// --- Eta lifting -------------------------------------------------------------------------------------

bool anonymousPredicateExtractor::isAllInFlow(const eFlowPattern* pattern) {
  if (is<eFlowPattern::allin>(pattern)) return true;
  if (!is<eFlowPattern::flowpattern>(pattern)) return false;
  for (const eFlow* flow : as<eFlowPattern::flowpattern>(pattern).flows)
    if (!is<eFlow::input>(flow)) return false;
  return true;
}

// The result type (notypeexpression for a predicate) of a predicate type whose arguments are all
// input and fixed; nullptr for any other type.
const eTypeExpression* anonymousPredicateExtractor::tryProjectArrowType(const eTypeExpression* type,
                                                                        eList<eTypeExpression>& arguments) {
  if (!type || !is<eTypeExpression::arrowtype>(type)) return nullptr;
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  if (!isAllInFlow(arrow.flowPattern) || !arrow.arguments->_tryGetList(arguments)) return nullptr;
  return eTools::_getEffectiveType(arrow.returnType);
}

const eTerm* anonymousPredicateExtractor::_tryGetAnonymPoly(const eTerm* term) {
  if (!is<eTerm::namedterm>(term)) return nullptr;
  const auto& named = as<eTerm::namedterm>(term);
  if (!named.selector->info || named.selector->info->variableTypes().empty()) return nullptr;
  const eTypeExpression* written = named.info->_tryGetType();
  if (!written) return nullptr;
  const eTypeExpression* type = eTools::_getEffectiveType(written);
  eList<eTypeExpression> argumentTypes;
  const eTypeExpression* resultType = tryProjectArrowType(type, argumentTypes);
  if (!resultType) return nullptr;

  const cursor at = named.info->_getCursor();
  auto* info = eAnonymousPredicateTermInfo::_new(at, named.selector->name.text);
  info->setType(type);
  const eTypeExpression* context = named.info->_tryGetContextType();
  info->setContextType(eTools::_getEffectiveType(context ? context : type));
  // The wrapper's variables belong to the wrapper's own clause.
  eClauseInfo& wrapperClause = *info->clauseInfo();
  std::vector<const eTerm*> heads;
  std::vector<const eTerm*> calls;
  for (const eTypeExpression* argumentType : argumentTypes) {
    const auto [binding, bound] = eTools::mk_newVariablePair(u"Eta", at, argumentType, wrapperClause);
    eTermInfo* shared = eTermInfo::_new(at, argumentType, argumentType);
    heads.push_back(mkTerm::location(shared, binding));
    calls.push_back(mkTerm::location(shared, bound));
  }
  const eTerm* call = mkTerm::termapplication(eApplicationInfo::_new(at, resultType, resultType), term,
                                              mkList<eTerm>(std::span<const eTerm* const>(calls)));
  const bool isPredicate = is<eTypeExpression::notypeexpression>(resultType);
  const auto* arguments =
      currentRegion().make<eList<eTerm>>(mkList<eTerm>(std::span<const eTerm* const>(heads)));
  return _visit_anonymousPredicateTerm(info, arguments, isPredicate ? mkTerm::noterm() : call,
                                       isPredicate ? call : mkTerm::noterm());
}

} // namespace cvx::compiler
