// Unification of two type expressions. The pairs still to unify wait on an explicit stack in the
// order a left-to-right walk would meet them, so the deepest type is unified without machine
// recursion and the bindings are made in the same order. Each pair is either unified (both sides
// unfolded first: bound meta-variables, formal names, synonyms, boxes rebuilt) or only matched
// (taken as they stand, where a box rule looks inside a box already unfolded).
#include "cvxc/TypeAnalysis/typeUnification.h"

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eConversions.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

#include <algorithm>

namespace cvx::compiler::typeUnification {
namespace {

using eTree::as;
using eTree::eTypeExpressionList;
using eTree::is;
namespace mkTypeExpression = eTree::mkTypeExpression;
using TE = eTypeExpression;

// A bound chain longer than this is a cycle that the occurs check let through; it ends the walk.
constexpr std::uint32_t maxUnfoldSteps = 1000000;

// The type with bound meta-variables, formal names and synonym names removed at the top, and a
// box rebuilt around its unfolded content (one box at most, none where the content needs none).
const eTypeExpression* unfold(const eTypeExpression* type) {
  for (std::uint32_t step = 0; step < maxUnfoldSteps; ++step) {
    if (is<TE::typemetavariable>(type)) {
      const eTypeExpression* bound = as<TE::typemetavariable>(type).info->_tryGetType();
      if (!bound) return type;
      type = bound;
    } else if (is<TE::formallynamedtype>(type)) {
      type = as<TE::formallynamedtype>(type).type;
    } else if (is<TE::boxtype>(type)) {
      const eTypeExpression* content = as<TE::boxtype>(type).type;
      const eTypeExpression* inner =
          unfold(is<TE::boxtype>(content) ? as<TE::boxtype>(content).type : content);
      if (is<TE::boxtype>(inner)) return inner;
      if (inner == content) return eTree::eTypeTools::isBoxNeeded(inner) ? type : inner;
      return eTree::eTools::_mk_boxType(inner);
    } else if (is<TE::typename_>(type) || is<TE::typeapplication>(type)) {
      const eTypeExpression* unfolded = eTree::eTools::_unfoldSynonymType(type);
      if (unfolded == type) return type;
      type = unfolded;
    } else {
      return type;
    }
  }
  return type;
}

// The same term: one node, or leaves with the same functor and the same information objects.
// Composite types that are not one node are left to the match rules, which decide them alike.
bool isSameTerm(const eTypeExpression* a, const eTypeExpression* b) {
  if (a == b) return true;
  if (a->kind != b->kind) return false;
  switch (static_cast<TE::Kind>(a->kind)) {
  case TE::Kind::notypeexpression:
    return true;
  case TE::Kind::typemetavariable:
    return as<TE::typemetavariable>(a).info == as<TE::typemetavariable>(b).info;
  case TE::Kind::typevariable: {
    const eTree::eTypeVariable* x = as<TE::typevariable>(a).variable;
    const eTree::eTypeVariable* y = as<TE::typevariable>(b).variable;
    if (x == y) return true;
    if (is<eTree::eTypeVariable::anonymous>(x) && is<eTree::eTypeVariable::anonymous>(y))
      return as<eTree::eTypeVariable::anonymous>(x).info == as<eTree::eTypeVariable::anonymous>(y).info;
    return false;
  }
  case TE::Kind::integraltype:
    return as<TE::integraltype>(a).info == as<TE::integraltype>(b).info;
  case TE::Kind::floattype:
    return as<TE::floattype>(a).info == as<TE::floattype>(b).info;
  case TE::Kind::builtintype: {
    const eTree::eTypeAttributes* x = as<TE::builtintype>(a).attributes;
    const eTree::eTypeAttributes* y = as<TE::builtintype>(b).attributes;
    return x == y || (x->minMax == y->minMax && x->baseType == y->baseType && x->unifyKind == y->unifyKind &&
                      x->sizeInMemory == y->sizeInMemory && x->sizeOnStack == y->sizeOnStack &&
                      x->runtimeKind == y->runtimeKind);
  }
  case TE::Kind::compoundtype: {
    const auto& x = as<TE::compoundtype>(a);
    const auto& y = as<TE::compoundtype>(b);
    return x.alignment == y.alignment && x.functors.size() == y.functors.size() &&
           std::equal(x.functors.begin(), x.functors.end(), y.functors.begin());
  }
  default:
    return false;
  }
}

class unifier {
public:
  // Without `listBound` the bound variables are not listed: for callers that only ask whether.
  unifier(eUndoSource& source, boundVariables bound, bool listBound)
      : source_(source), bound_(std::move(bound)), listBound_(listBound) {}

  bool run(const eTypeExpression* a, const eTypeExpression* b) {
    pending_.push_back({a, b, true});
    while (!pending_.empty()) {
      const job j = pending_.back();
      pending_.pop_back();
      if (!step(j)) return false;
    }
    return true;
  }
  boundVariables takeBound() { return std::move(bound_); }

private:
  struct job {
    const eTypeExpression* a;
    const eTypeExpression* b; // nullptr: a box of a fresh "InBox" meta-variable
    bool unfold;
  };

  void unifyLater(const eTypeExpression* a, const eTypeExpression* b) { pending_.push_back({a, b, true}); }
  void matchLater(const eTypeExpression* a, const eTypeExpression* b) { pending_.push_back({a, b, false}); }
  // Pairs of two lists, the first pair first; lists of different lengths fail.
  bool unifyPairwiseLater(eList<eTypeExpression> as, eList<eTypeExpression> bs) {
    if (as.size() != bs.size()) return false;
    for (std::uint32_t i = as.size(); i-- > 0;) unifyLater(as[i], bs[i]);
    return true;
  }

  bool bind(eTypeMetaVariableInfo* variable, const eTypeExpression* type) {
    if (!variable->trySetType(source_, type)) return false;
    if (listBound_ && std::find(bound_.begin(), bound_.end(), variable) == bound_.end()) {
      if (bound_.capacity() == 0) bound_.reserve(4); // a unification binds a few: one allocation
      bound_.insert(bound_.begin(), variable);
    }
    return true;
  }

  bool step(job j) {
    const eTypeExpression* a = j.a;
    const eTypeExpression* b = j.b;
    if (!b) b = mkTypeExpression::boxtype(eTree::eTools::_mk_eTypeMetaVariable(u"InBox"));
    if (j.unfold) {
      a = unfold(a);
      b = unfold(b);
      if (isSameTerm(a, b)) return true;
    }
    return match(a, b);
  }

  bool match(const eTypeExpression* a, const eTypeExpression* b) {
    if (is<TE::typemetavariable>(a)) {
      eTypeMetaVariableInfo* v = as<TE::typemetavariable>(a).info;
      if (is<TE::typemetavariable>(b) && as<TE::typemetavariable>(b).info == v) return true;
      return bind(v, b);
    }
    if (is<TE::typemetavariable>(b)) return bind(as<TE::typemetavariable>(b).info, a);
    if (is<TE::notypeexpression>(a) && is<TE::notypeexpression>(b)) return true;
    if (is<TE::typevariable>(a) && is<TE::typevariable>(b)) return sameNamedTypeVariable(a, b);
    if (is<TE::boxtype>(a) && is<TE::boxtype>(b)) {
      const eTypeExpression* x = as<TE::boxtype>(a).type;
      const eTypeExpression* y = as<TE::boxtype>(b).type;
      if (is<TE::boxtype>(x))
        matchLater(x, b);
      else if (is<TE::boxtype>(y))
        matchLater(a, y);
      else
        unifyLater(x, y);
      return true;
    }
    if (is<TE::boxtype>(a)) {
      if (eTree::eTypeTools::isBoxNeeded(b)) return false;
      matchLater(as<TE::boxtype>(a).type, b);
      return true;
    }
    if (is<TE::typename_>(a) && is<TE::typename_>(b))
      return tryUnify_typeName(as<TE::typename_>(a).name, as<TE::typename_>(b).name);
    if (is<TE::typeapplication>(a) && is<TE::typeapplication>(b)) {
      const auto& x = as<TE::typeapplication>(a);
      const auto& y = as<TE::typeapplication>(b);
      return tryUnify_typeName2(x.name, y.name) && unifyPairwiseLater(x.parameters, y.parameters);
    }
    if (is<TE::typelibtype>(a) && is<TE::typelibtype>(b)) {
      unifyLater(as<TE::typelibtype>(a).type, as<TE::typelibtype>(b).type);
      return true;
    }
    if (is<TE::objecttype>(a) && is<TE::objecttype>(b)) {
      const auto& x = as<TE::objecttype>(a);
      const auto& y = as<TE::objecttype>(b);
      return x.scope->isSameObjectType(y.scope) && unifyPairwiseLater(x.parameters, y.parameters);
    }
    if (is<TE::arrowtype>(a) && is<TE::arrowtype>(b))
      return matchArrows(as<TE::arrowtype>(a), as<TE::arrowtype>(b));
    if (is<TE::boxtype>(b)) {
      if (eTree::eTypeTools::isBoxNeeded(a)) return false;
      matchLater(a, as<TE::boxtype>(b).type);
      return true;
    }
    return false;
  }

  static bool sameNamedTypeVariable(const eTypeExpression* a, const eTypeExpression* b) {
    const eTree::eTypeVariable* x = as<TE::typevariable>(a).variable;
    const eTree::eTypeVariable* y = as<TE::typevariable>(b).variable;
    if (!is<eTree::eTypeVariable::name>(x) || !is<eTree::eTypeVariable::name>(y)) return false;
    const auto& nx = as<eTree::eTypeVariable::name>(x);
    const auto& ny = as<eTree::eTypeVariable::name>(y);
    return nx.variable.symbol == ny.variable.symbol && nx.isScopeParameter == ny.isScopeParameter;
  }

  bool matchArrows(const TE::arrowtype& a, const TE::arrowtype& b) {
    if (!isSubFlowPattern(a.flowPattern, b.flowPattern, *b.info)) return false;
    if (!a.info->tryUnify(source_, *b.info)) return false;
    if (!subEllipsisType(a.ellipsis, b.ellipsis, *b.info)) return false;
    const std::optional<eTree::eCallingConvention> convention = a.info->_tryGetCallingConvention();
    const bool ravave = convention == eTree::eCallingConvention::cc_ravave;
    const bool hasEllipsis = is<eEllipsisType::ellipsis>(a.ellipsis);
    // The return types come after the arguments.
    unifyLater(a.returnType, b.returnType);
    eList<eTypeExpression> first, second;
    const bool fixed = a.arguments->_tryGetList(first) && b.arguments->_tryGetList(second);
    if (!hasEllipsis && ravave && !fixed) {
      if (a.arguments->tryBind(source_, b.arguments)) return true;
      return b.arguments->tryBind(source_, a.arguments);
    }
    if (!fixed) return false;
    if (second.size() < first.size()) return false;
    if (hasEllipsis && ravave)
      for (std::uint32_t i = second.size(); i-- > first.size();)
        pending_.push_back({second[i], nullptr, true});
    for (std::uint32_t i = first.size(); i-- > 0;) unifyLater(first[i], second[i]);
    return true;
  }

  eUndoSource& source_;
  boundVariables bound_;
  bool listBound_;
  // Most unifications hold a few pairs at a time: they stay in place, without the heap.
  eTree::smallVector<job, 16> pending_;
};

// Runs the unification under a private source: kept on success (handed to the caller's
// source), taken back on failure and on an exception.
std::optional<boundVariables> trial(eUndoSource& source, const eTypeExpression* a, const eTypeExpression* b,
                                    boundVariables soFar, bool listBound = true) {
  // Accelerate one type against itself: it unifies and binds nothing (a fifth of the trials).
  if (a == b) return soFar;
  eUndoSource own;
  unifier u(own, std::move(soFar), listBound);
  bool unified = false;
  try {
    unified = u.run(a, b);
  } catch (...) {
    own.sendAction();
    throw;
  }
  if (!unified) {
    own.sendAction();
    return std::nullopt;
  }
  own.transferTo(source);
  return u.takeBound();
}

} // namespace

std::optional<boundVariables> tryUnify(eUndoSource& source, const eTypeExpression* a,
                                       const eTypeExpression* b, boundVariables soFar) {
  return trial(source, a, b, std::move(soFar));
}

std::optional<boundVariables> tryUnify(eUndoSource& source, const eTypeExpression* a,
                                       const eTypeExpression* b) {
  return trial(source, a, b, {});
}

bool tryUnify(const eTypeExpression* a, const eTypeExpression* b) {
  eUndoSource kept(eUndoSource::forGood); // nobody runs it: the bindings stay
  return unifies(kept, a, b);
}

bool unifies(eUndoSource& source, const eTypeExpression* a, const eTypeExpression* b) {
  return trial(source, a, b, {}, false).has_value();
}

bool tryUnifyAndUndo(const eTypeExpression* a, const eTypeExpression* b) {
  if (a == b) return true;
  eUndoSource source;
  const bool unified = unifies(source, a, b);
  source.sendAction();
  return unified;
}

bool isEqualWithoutBinding(const eTypeExpression* a, const eTypeExpression* b) {
  if (a == b) return true;
  eUndoSource source;
  const bool unified = unifies(source, a, b);
  const bool boundSomething = source.hasActionListener();
  source.sendAction();
  return unified && !boundSomething;
}

bool tryUnify_typeName(const eTypeName* a, const eTypeName* b) {
  if (!a->info || !b->info || !a->info->isDeclared() || !b->info->isDeclared()) return false;
  return a->info->domainInfo() == b->info->domainInfo();
}

bool tryUnify_typeName2(const eTypeName* a, const eTypeName* b) {
  if (!tryUnify_typeName(a, b)) return false;
  const std::optional<std::uint32_t> sizeA = eTree::eTypeTools::_isInlineTypeName(a);
  const std::optional<std::uint32_t> sizeB = eTree::eTypeTools::_isInlineTypeName(b);
  return !sizeA || !sizeB || *sizeA == *sizeB;
}

} // namespace cvx::compiler::typeUnification
