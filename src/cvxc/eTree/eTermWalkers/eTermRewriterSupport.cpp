// The identity rewriting. Every part goes through the pass object's operation; the exceptions
// are the base's own type rewriting below the top type, the first step of a closure's captured
// terms and the match of a case. Each nested rewrite runs through deepStack, so the deepest
// term continues on a fresh stack segment. Lists are arrays here: a list is rewritten element by
// element into one new list.
#include "cvxc/eTree/eTermWalkers/eTermRewriterSupport.h"

#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eListInPlace.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTermWalkers/typeExpressionRebuild.h"
#include "cvxc/eTree/eTools/nestedLinkWalk.h"

#include <vector>

namespace cvx::compiler::eTree {

std::unique_ptr<eTermRewriter> eTermRewriterSupport::_new() {
  return std::make_unique<eTermRewriterSupport>();
}

namespace {
template <class T> eList<T> listOf(const std::vector<const T*>& items) {
  return mkList<T>(std::span<const T* const>(items));
}
} // namespace

eList<eTerm> eTermRewriterSupport::_visit_eTerm_list(eList<eTerm> terms) {
  if (!keepsUnchangedTerms_)
    return mkListOf<eTerm>(terms.size(), [&](std::uint32_t i) { return _visit_eTerm(terms[i]); });
  // The list itself while no element changes; a new one from the first changed element on.
  for (std::uint32_t i = 0; i < terms.size(); ++i) {
    const eTerm* changed = _visit_eTerm(terms[i]);
    if (changed == terms[i]) continue;
    return mkListOf<eTerm>(terms.size(), [&](std::uint32_t k) {
      if (k < i) return terms[k];
      if (k == i) return changed;
      return _visit_eTerm(terms[k]);
    });
  }
  return terms;
}

const eTerm* eTermRewriterSupport::_visit_eTerm(const eTerm* term) {
  const eTerm* result = nullptr;
  const eTerm* outer = enterTerm(term);
  deepStack::call([&] {
    using K = eTerm::Kind;
    switch (static_cast<K>(term->kind)) {
    case K::noterm:
      result = _visit_noTerm();
      return;
    case K::failterm:
      result = _visit_failTerm(as<eTerm::failterm>(term).info);
      return;
    case K::succeedterm:
      result = _visit_succeedTerm(as<eTerm::succeedterm>(term).info);
      return;
    case K::cutterm:
      result = _visit_cutTerm(as<eTerm::cutterm>(term).info);
      return;
    case K::erroneousvalue:
      result = _visit_erroneousValue(as<eTerm::erroneousvalue>(term).info);
      return;
    case K::typeexpressionterm: {
      const auto& t = as<eTerm::typeexpressionterm>(term);
      result = _visit_termTypeExpression(t.info, t.type);
      return;
    }
    case K::literalmatch: {
      const auto& t = as<eTerm::literalmatch>(term);
      result = _visit_literalMatch(t.info, t.matched, t.literal);
      return;
    }
    case K::commoncase: {
      const auto& t = as<eTerm::commoncase>(term);
      result = _visit_commonCase(t.info, t.value, t.cases, t.otherwise);
      return;
    }
    case K::functormatch: {
      const auto& t = as<eTerm::functormatch>(term);
      result = _visit_functorMatch(t.info, t.matched, t.functor);
      return;
    }
    case K::bind: {
      const auto& t = as<eTerm::bind>(term);
      result = _visit_bind(t.info, t.where, t.value);
      return;
    }
    case K::unify: {
      const auto& t = as<eTerm::unify>(term);
      result = _visit_unify(t.info, t.left, t.right);
      return;
    }
    case K::cutscope: {
      const auto& t = as<eTerm::cutscope>(term);
      result = _visit_cutScope(t.info, t.goal);
      return;
    }
    case K::andterm: {
      const auto& t = as<eTerm::andterm>(term);
      result = _visit_andTerm(t.info, t.left, t.right);
      return;
    }
    case K::orterm: {
      const auto& t = as<eTerm::orterm>(term);
      result = _visit_orTerm(t.info, t.left, t.right);
      return;
    }
    case K::notterm: {
      const auto& t = as<eTerm::notterm>(term);
      result = _visit_notTerm(t.info, t.goal);
      return;
    }
    case K::ifthenelseterm: {
      const auto& t = as<eTerm::ifthenelseterm>(term);
      result = _visit_ifThenElseTerm(t.info, t.condition, t.thenPart, t.elsePart);
      return;
    }
    case K::foreachterm: {
      const auto& t = as<eTerm::foreachterm>(term);
      result = _visit_forEach(t.info, t.generator, t.body);
      return;
    }
    case K::hasdomainterm: {
      const auto& t = as<eTerm::hasdomainterm>(term);
      result = _visit_hasDomainTerm(t.info, t.type, t.term);
      return;
    }
    case K::trapterm: {
      const auto& t = as<eTerm::trapterm>(term);
      result = _visit_trapTerm(t.info, t.goal, t.error, t.handler);
      return;
    }
    case K::finallyterm: {
      const auto& t = as<eTerm::finallyterm>(term);
      result = _visit_finallyTerm(t.info, t.goal, t.always);
      return;
    }
    case K::location: {
      const auto& t = as<eTerm::location>(term);
      result = _visit_location(t.info, t.where);
      return;
    }
    case K::namedterm: {
      const auto& t = as<eTerm::namedterm>(term);
      result = _visit_namedTerm(t.info, t.scope, t.selector);
      return;
    }
    case K::objectselectorapplication: {
      const auto& t = as<eTerm::objectselectorapplication>(term);
      result = _visit_objectSelectorApplication(t.info, t.object, t.selector);
      return;
    }
    case K::termapplication: {
      const auto& t = as<eTerm::termapplication>(term);
      result = _visit_termApplication(t.info, t.applied, t.arguments);
      return;
    }
    case K::box: {
      const auto& t = as<eTerm::box>(term);
      result = _visit_box(t.info, t.value);
      return;
    }
    case K::unbox: {
      const auto& t = as<eTerm::unbox>(term);
      result = _visit_unbox(t.info, t.value);
      return;
    }
    case K::typelib: {
      const auto& t = as<eTerm::typelib>(term);
      result = _visit_typeLib(t.info, t.name, t.parameterLibraries);
      return;
    }
    case K::factoperation: {
      const auto& t = as<eTerm::factoperation>(term);
      result = _visit_factOperation(t.info, t.fact, t.result, t.second, t.operation);
      return;
    }
    case K::childthis: {
      const auto& t = as<eTerm::childthis>(term);
      result = _visit_childThis(t.info, t.where);
      return;
    }
    case K::findalloperation: {
      const auto& t = as<eTerm::findalloperation>(term);
      result = _visit_findallOperation(t.info, t.collected, t.goal);
      return;
    }
    case K::tobooleanoperation: {
      const auto& t = as<eTerm::tobooleanoperation>(term);
      result = _visit_toBooleanOperation(t.info, t.goal);
      return;
    }
    case K::constant: {
      const auto& t = as<eTerm::constant>(term);
      result = _visit_constant(t.info, t.literal);
      return;
    }
    case K::boundnessoperation: {
      const auto& t = as<eTerm::boundnessoperation>(term);
      result = _visit_boundnessOperation(t.info, t.variable, t.name);
      return;
    }
    case K::conversionoperation: {
      const auto& t = as<eTerm::conversionoperation>(term);
      result = _visit_conversionOperation(t.info, t.type, t.term);
      return;
    }
    case K::termreference:
      result = _visit_termReference(as<eTerm::termreference>(term).info);
      return;
    case K::anonymouspredicateterm: {
      const auto& t = as<eTerm::anonymouspredicateterm>(term);
      result = _visit_anonymousPredicateTerm(t.info, t.arguments, t.result, t.body);
      return;
    }
    }
  });
  leaveTerm(outer);
  return result;
}

const eTerm* eTermRewriterSupport::_visit_noTerm() {
  return mkTerm::noterm();
}
const eTerm* eTermRewriterSupport::_visit_failTerm(eBaseTermInfo* info) {
  if (const eTerm* same = unchangedTerm<eTerm::failterm>([&](const auto& t) { return t.info == info; }))
    return same;
  return mkTerm::failterm(info);
}
const eTerm* eTermRewriterSupport::_visit_succeedTerm(eSucceedTermInfo* info) {
  if (const eTerm* same = unchangedTerm<eTerm::succeedterm>([&](const auto& t) { return t.info == info; }))
    return same;
  return mkTerm::succeedterm(info);
}
const eTerm* eTermRewriterSupport::_visit_cutTerm(eBaseTermInfo* info) {
  if (const eTerm* same = unchangedTerm<eTerm::cutterm>([&](const auto& t) { return t.info == info; }))
    return same;
  return mkTerm::cutterm(info);
}
const eTerm* eTermRewriterSupport::_visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) {
  if (conjunctionsInOneLoop_) {
    const eTerm* l = _visit_conjunct(left);
    return conjunctionOf(info, l, _visit_conjunct(right));
  }
  const eTerm* l = _visit_eTerm(left);
  return conjunctionOf(info, l, _visit_eTerm(right));
}
const eTerm* eTermRewriterSupport::conjunctionOf(eFormulaInfo* info, const eTerm* left, const eTerm* right) {
  if (const eTerm* same = unchangedTerm<eTerm::andterm>(
          [&](const auto& t) { return t.info == info && t.left == left && t.right == right; }))
    return same;
  return mkTerm::andterm(info, left, right);
}
// A nested conjunction is joined as its own _visit_eTerm would join it: with itself as the term
// being walked.
const eTerm* eTermRewriterSupport::_visit_conjunct(const eTerm* term) {
  if (!is<eTerm::andterm>(term)) return _visit_eTerm(term);
  return eTools::walkNestedLinks<eTerm::andterm>(
      term, [this](const eTerm* part) { return _visit_eTerm(part); },
      [this](const eTerm::andterm& link, const eTerm* left, const eTerm* right) {
        const eTerm* outer = enterTerm(&link);
        const eTerm* joined = conjunctionOf(link.info, left, right);
        leaveTerm(outer);
        return joined;
      });
}
const eTerm* eTermRewriterSupport::_visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) {
  const eTerm* l = _visit_eTerm(left);
  const eTerm* r = _visit_eTerm(right);
  if (const eTerm* same = unchangedTerm<eTerm::orterm>(
          [&](const auto& t) { return t.info == info && t.left == l && t.right == r; }))
    return same;
  return mkTerm::orterm(info, l, r);
}
const eTerm* eTermRewriterSupport::_visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition,
                                                         const eTerm* thenPart, const eTerm* elsePart) {
  const eTerm* c = _visit_eTerm(condition);
  const eTerm* t = _visit_eTerm(thenPart);
  const eTerm* e = _visit_eTerm(elsePart);
  if (const eTerm* same = unchangedTerm<eTerm::ifthenelseterm>([&](const auto& n) {
        return n.info == info && n.condition == c && n.thenPart == t && n.elsePart == e;
      }))
    return same;
  return mkTerm::ifthenelseterm(info, c, t, e);
}
const eTerm* eTermRewriterSupport::_visit_constant(eTermInfo* info, const eLiteral* literal) {
  const eLiteral* l = _visit_eLiteral(literal);
  if (const eTerm* same =
          unchangedTerm<eTerm::constant>([&](const auto& t) { return t.info == info && t.literal == l; }))
    return same;
  return mkTerm::constant(info, l);
}
const eTerm* eTermRewriterSupport::_visit_erroneousValue(eBaseInfo* info) {
  return mkTerm::erroneousvalue(info);
}
const eTerm* eTermRewriterSupport::_visit_location(eTermInfo* info, const eLocation* where) {
  const eLocation* w = _visit_eLocation(where);
  if (const eTerm* same =
          unchangedTerm<eTerm::location>([&](const auto& t) { return t.info == info && t.where == w; }))
    return same;
  return mkTerm::location(info, w);
}
const eTerm* eTermRewriterSupport::_visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                                    const eSelector* selector) {
  if (const eTerm* same = unchangedTerm<eTerm::namedterm>(
          [&](const auto& t) { return t.info == info && t.scope == scope && t.selector == selector; }))
    return same;
  return mkTerm::namedterm(info, scope, selector);
}
const eTerm* eTermRewriterSupport::_visit_termTypeExpression(eBaseInfo* info, const eTypeExpression* type) {
  return mkTerm::typeexpressionterm(info, type);
}
const eTerm* eTermRewriterSupport::_visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                                    const eSelector* selector) {
  const eTerm* o = _visit_eTerm(object);
  if (const eTerm* same = unchangedTerm<eTerm::objectselectorapplication>(
          [&](const auto& t) { return t.info == info && t.object == o && t.selector == selector; }))
    return same;
  return mkTerm::objectselectorapplication(info, o, selector);
}
const eTerm* eTermRewriterSupport::_visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                                          eList<eTerm> arguments) {
  const eTerm* callee = _visit_eTerm(applied);
  const eList<eTerm> walked = _visit_eTerm_list(arguments);
  if (const eTerm* same = unchangedTerm<eTerm::termapplication>([&](const auto& t) {
        return t.info == info && t.applied == callee && t.arguments.items == walked.items &&
               t.arguments.size() == walked.size();
      }))
    return same;
  return mkTerm::termapplication(info, callee, walked);
}
const eTerm* eTermRewriterSupport::_visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched,
                                                       const eLiteral* literal) {
  const eLocation* l = _visit_eLocation(matched);
  return mkTerm::literalmatch(info, l, _visit_eLiteral(literal));
}
const eTerm* eTermRewriterSupport::_visit_commonCase(eBaseInfo* info, const eLocation* value,
                                                     eList<eCaseMatch> cases, const eTerm* otherwise) {
  const eLocation* l = _visit_eLocation(value);
  const eList<eCaseMatch> c = _visit_caseMatchList(cases);
  return mkTerm::commoncase(info, l, c, _visit_eTerm(otherwise));
}
const eTerm* eTermRewriterSupport::_visit_functorMatch(eUnifyTermInfo* info, const eLocation* matched,
                                                       const eFunctor* functor) {
  return mkTerm::functormatch(info, _visit_eLocation(matched), functor);
}
const eTerm* eTermRewriterSupport::_visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value) {
  const eLocation* l = _visit_eLocation(where);
  const eTerm* v = _visit_eTerm(value);
  if (const eTerm* same = unchangedTerm<eTerm::bind>(
          [&](const auto& t) { return t.info == info && t.where == l && t.value == v; }))
    return same;
  return mkTerm::bind(info, l, v);
}
const eTerm* eTermRewriterSupport::_visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right) {
  const eTerm* l = _visit_eTerm(left);
  const eTerm* r = _visit_eTerm(right);
  if (const eTerm* same = unchangedTerm<eTerm::unify>(
          [&](const auto& t) { return t.info == info && t.left == l && t.right == r; }))
    return same;
  return mkTerm::unify(info, l, r);
}
const eTerm* eTermRewriterSupport::_visit_box(eTermInfo* info, const eTerm* value) {
  return mkTerm::box(info, _visit_eTerm(value));
}
const eTerm* eTermRewriterSupport::_visit_unbox(eTermInfo* info, const eTerm* value) {
  return mkTerm::unbox(info, _visit_eTerm(value));
}
const eTerm* eTermRewriterSupport::_visit_cutScope(eFormulaInfo* info, const eTerm* goal) {
  const eTerm* g = _visit_eTerm(goal);
  if (const eTerm* same =
          unchangedTerm<eTerm::cutscope>([&](const auto& t) { return t.info == info && t.goal == g; }))
    return same;
  return mkTerm::cutscope(info, g);
}
const eTerm* eTermRewriterSupport::_visit_typeLib(eTermInfo* info, const eTypeName* name,
                                                  eList<eTerm> parameterLibraries) {
  return mkTerm::typelib(info, name, parameterLibraries);
}
const eTerm* eTermRewriterSupport::_visit_factOperation(eTermInfo* info, const eTerm* fact,
                                                        const eFactLocation* result, const eTerm* second,
                                                        eFactOperationKind operation) {
  const eFactLocation* where = result;
  if (is<eFactLocation::location>(result))
    where = mkFactLocation::location(_visit_eLocation(as<eFactLocation::location>(result).where));
  const eTerm* f = _visit_eTerm(fact);
  return mkTerm::factoperation(info, f, where, _visit_eTerm(second), operation);
}
const eTerm* eTermRewriterSupport::_visit_forEach(eFormulaInfo* info, const eTerm* generator,
                                                  const eTerm* body) {
  const eTerm* g = _visit_eTerm(generator);
  const eTerm* b = _visit_eTerm(body);
  if (const eTerm* same = unchangedTerm<eTerm::foreachterm>(
          [&](const auto& t) { return t.info == info && t.generator == g && t.body == b; }))
    return same;
  return mkTerm::foreachterm(info, g, b);
}
const eTerm* eTermRewriterSupport::_visit_conversionOperation(eConversionInfo* info,
                                                              const eTypeExpression* type,
                                                              const eTerm* term) {
  return mkTerm::conversionoperation(info, type, _visit_eTerm(term));
}
const eTerm* eTermRewriterSupport::_visit_childThis(eTermInfo* info, const eLocation* where) {
  return mkTerm::childthis(info, _visit_eLocation(where));
}
const eTerm* eTermRewriterSupport::_visit_notTerm(eFormulaInfo* info, const eTerm* goal) {
  const eTerm* g = _visit_eTerm(goal);
  if (const eTerm* same =
          unchangedTerm<eTerm::notterm>([&](const auto& t) { return t.info == info && t.goal == g; }))
    return same;
  return mkTerm::notterm(info, g);
}
const eTerm* eTermRewriterSupport::_visit_boundnessOperation(eBoundnessInfo* info, eVariableInfo* variable,
                                                             eName name) {
  return mkTerm::boundnessoperation(info, variable, name);
}
const eTerm* eTermRewriterSupport::_visit_findallOperation(eTermInfo* info, const eTerm* collected,
                                                           const eTerm* goal) {
  const eTerm* c = _visit_eTerm(collected);
  return mkTerm::findalloperation(info, c, _visit_eTerm(goal));
}
const eTerm* eTermRewriterSupport::_visit_toBooleanOperation(eTermInfo* info, const eTerm* goal) {
  return mkTerm::tobooleanoperation(info, _visit_eTerm(goal));
}
const eTerm* eTermRewriterSupport::_visit_hasDomainTerm(eFormulaInfo* info, const eTypeExpression* type,
                                                        const eTerm* term) {
  return mkTerm::hasdomainterm(info, type, _visit_eTerm(term));
}
const eTerm* eTermRewriterSupport::_visit_trapTerm(eFormulaInfo* info, const eTerm* goal,
                                                   const eLocation* error, const eTerm* handler) {
  const eTerm* g = _visit_eTerm(goal);
  const eLocation* e = _visit_eLocation(error);
  const eTerm* h = _visit_eTerm(handler);
  if (const eTerm* same = unchangedTerm<eTerm::trapterm>(
          [&](const auto& n) { return n.info == info && n.goal == g && n.error == e && n.handler == h; }))
    return same;
  return mkTerm::trapterm(info, g, e, h);
}
const eTerm* eTermRewriterSupport::_visit_finallyTerm(eFormulaInfo* info, const eTerm* goal,
                                                      const eTerm* always) {
  const eTerm* g = _visit_eTerm(goal);
  const eTerm* a = _visit_eTerm(always);
  if (const eTerm* same = unchangedTerm<eTerm::finallyterm>(
          [&](const auto& n) { return n.info == info && n.goal == g && n.always == a; }))
    return same;
  return mkTerm::finallyterm(info, g, a);
}

const eTerm* eTermRewriterSupport::_visit_termReference(eTermReferenceInfo* info) {
  // Labelled before the walk: a reference met again, also inside its own term, is not entered
  // a second time by this pass object.
  if (info->visitLabel() != label_.value()) {
    info->visitLabel(label_.value());
    info->term(_visit_eTerm(info->term()));
  }
  if (const eTerm* same = unchangedTerm<eTerm::termreference>([&](const auto& t) { return t.info == info; }))
    return same;
  return mkTerm::termreference(info);
}

const eTerm* eTermRewriterSupport::_visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                                 const eList<eTerm>* arguments,
                                                                 const eTerm* result, const eTerm* body) {
  if (info->isClosure()) {
    std::vector<const eTerm*> captured;
    for (const eTerm* term : info->capturedTerms()) captured.push_back(term);
    info->capturedTerms(eTermRewriterSupport::_visit_eTerm_list(listOf(captured)));
    return mkTerm::anonymouspredicateterm(info, arguments, result, body);
  }
  const eList<eTerm>* parameters = nullptr;
  if (arguments) parameters = currentRegion().make<eList<eTerm>>(_visit_eTerm_list(*arguments));
  const eTerm* b = _visit_eTerm(body);
  return mkTerm::anonymouspredicateterm(info, parameters, _visit_eTerm(result), b);
}

const eLocation* eTermRewriterSupport::_visit_eLocation(const eLocation* location) {
  return location;
}

const eMatch* eTermRewriterSupport::_visit_eMatch(const eMatch* match) {
  if (is<eMatch::matchliteral>(match))
    return mkMatch::matchliteral(_visit_eLiteral(as<eMatch::matchliteral>(match).literal));
  return mkMatch::matchfunctor(as<eMatch::matchfunctor>(match).functor);
}

eList<eCaseMatch> eTermRewriterSupport::_visit_caseMatchList(eList<eCaseMatch> cases) {
  if (cases.empty()) return cases;
  std::vector<const eCaseMatch*> rewritten;
  rewritten.reserve(cases.size());
  for (const eCaseMatch* c : cases) {
    const eMatch* match = eTermRewriterSupport::_visit_eMatch(c->match);
    rewritten.push_back(mk_eCaseMatch(match, _visit_eTerm(c->branch)));
  }
  return listOf(rewritten);
}

const eLiteral* eTermRewriterSupport::_visit_eLiteral(const eLiteral* literal) {
  if (is<eLiteral::predicate>(literal)) {
    const auto& p = as<eLiteral::predicate>(literal);
    return mkLiteral::predicate(_visit_eTerm(p.object), p.selector);
  }
  if (is<eLiteral::binary>(literal))
    return mkLiteral::binary(_visit_eTerm_list(as<eLiteral::binary>(literal).bytes));
  return literal;
}

const eTypeName* eTermRewriterSupport::_visit_eTypeName(const eTypeName* name) {
  return name;
}

eList<eTypeExpression> eTermRewriterSupport::_visit_type_list(eList<eTypeExpression> types) {
  if (types.empty()) return types;
  std::vector<const eTypeExpression*> rewritten;
  rewritten.reserve(types.size());
  for (const eTypeExpression* t : types) rewritten.push_back(eTermRewriterSupport::_visit_type(t));
  return listOf(rewritten);
}

const eTypeExpression* eTermRewriterSupport::_visit_type(const eTypeExpression* type) {
  const eTypeExpression* result = type;
  deepStack::call([&] {
    result = rebuildTypeExpression(
        type, [&](const eTerm* t) { return eTermRewriterSupport::_visit_eTerm(t); },
        [&](const eTypeExpression* t) { return eTermRewriterSupport::_visit_type(t); },
        [&](eList<eTypeExpression> types) { return _visit_type_list(types); },
        [&](const eTypeName* name) { return _visit_eTypeName(name); });
  });
  return result;
}

} // namespace cvx::compiler::eTree
