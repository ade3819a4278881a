// The default walk of the term visitor. Every visit below is a virtual call on the complete
// visitor, except three direct calls of the base walk (a predicate literal's term, a binary
// literal's bytes, a closure's captured terms). The recursive entries run through deepStack, so
// a walk of the deepest term continues on a fresh stack segment instead of overrunning.
// The late passes walk trees that are cold, one node behind the other: where a node holds the
// parts visited next (conjunctions, disjunctions, binds, conditionals, calls, locations), all of
// them are asked for as the node is read, so that their lines come in together rather than each
// after the walk of the part before it.
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"

#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/readAhead.h"

#include <vector>

namespace cvx::compiler::eTree {
namespace {

template <class T> eList<T> tail(eList<T> list) {
  return eList<T>{list.items + 1, list.count - 1};
}

} // namespace

std::unique_ptr<eTermVisitor> eTermVisitorSupport::_new() {
  return std::make_unique<eTermVisitorSupport>();
}

void eTermVisitorSupport::visit_eTerm_list(eList<eTerm> terms) {
  if (terms.empty()) return;
  deepStack::call([&] {
    visit_eTerm(terms[0]);
    visit_eTerm_list(tail(terms));
  });
}

void eTermVisitorSupport::visit_eTerm(const eTerm* term) {
  deepStack::call([&] {
    using K = eTerm::Kind;
    switch (static_cast<K>(term->kind)) {
    case K::noterm:
      return visit_noTerm();
    case K::failterm:
      return visit_failTerm(as<eTerm::failterm>(term).info);
    case K::succeedterm:
      return visit_succeedTerm(as<eTerm::succeedterm>(term).info);
    case K::cutterm:
      return visit_cutTerm(as<eTerm::cutterm>(term).info);
    case K::erroneousvalue:
      return visit_erroneousValue(as<eTerm::erroneousvalue>(term).info);
    case K::typeexpressionterm: {
      const auto& t = as<eTerm::typeexpressionterm>(term);
      return visit_termTypeExpression(t.info, t.type);
    }
    case K::literalmatch: {
      const auto& t = as<eTerm::literalmatch>(term);
      return visit_literalMatch(t.info, t.matched, t.literal);
    }
    case K::commoncase: {
      const auto& t = as<eTerm::commoncase>(term);
      return visit_commonCase(t.info, t.value, t.cases, t.otherwise);
    }
    case K::functormatch: {
      const auto& t = as<eTerm::functormatch>(term);
      return visit_functorMatch(t.info, t.matched, t.functor);
    }
    case K::bind: {
      const auto& t = as<eTerm::bind>(term);
      readAhead(t.where);
      readAhead(t.value);
      return visit_bind(t.info, t.where, t.value);
    }
    case K::unify: {
      const auto& t = as<eTerm::unify>(term);
      return visit_unify(t.info, t.left, t.right);
    }
    case K::cutscope: {
      const auto& t = as<eTerm::cutscope>(term);
      return visit_cutScope(t.info, t.goal);
    }
    case K::andterm: {
      const auto& t = as<eTerm::andterm>(term);
      readAhead(t.left);
      readAhead(t.right);
      return visit_andTerm(t.info, t.left, t.right);
    }
    case K::orterm: {
      const auto& t = as<eTerm::orterm>(term);
      readAhead(t.left);
      readAhead(t.right);
      return visit_orTerm(t.info, t.left, t.right);
    }
    case K::notterm: {
      const auto& t = as<eTerm::notterm>(term);
      return visit_notTerm(t.info, t.goal);
    }
    case K::ifthenelseterm: {
      const auto& t = as<eTerm::ifthenelseterm>(term);
      readAhead(t.condition);
      readAhead(t.thenPart);
      readAhead(t.elsePart);
      return visit_ifThenElseTerm(t.info, t.condition, t.thenPart, t.elsePart);
    }
    case K::foreachterm: {
      const auto& t = as<eTerm::foreachterm>(term);
      return visit_forEach(t.info, t.generator, t.body);
    }
    case K::hasdomainterm: {
      const auto& t = as<eTerm::hasdomainterm>(term);
      return visit_hasDomain(t.info, t.type, t.term);
    }
    case K::trapterm: {
      const auto& t = as<eTerm::trapterm>(term);
      return visit_trapTerm(t.info, t.goal, t.error, t.handler);
    }
    case K::finallyterm: {
      const auto& t = as<eTerm::finallyterm>(term);
      return visit_finallyTerm(t.info, t.goal, t.always);
    }
    case K::location: {
      const auto& t = as<eTerm::location>(term);
      readAhead(t.where);
      return visit_location(t.info, t.where);
    }
    case K::namedterm: {
      const auto& t = as<eTerm::namedterm>(term);
      return visit_namedTerm(t.info, t.scope, t.selector);
    }
    case K::objectselectorapplication: {
      const auto& t = as<eTerm::objectselectorapplication>(term);
      return visit_objectSelectorApplication(t.info, t.object, t.selector);
    }
    case K::termapplication: {
      const auto& t = as<eTerm::termapplication>(term);
      readAhead(t.applied);
      for (const eTerm* argument : t.arguments) readAhead(argument);
      return visit_termApplication(t.info, t.applied, t.arguments);
    }
    case K::box: {
      const auto& t = as<eTerm::box>(term);
      return visit_box(t.info, t.value);
    }
    case K::unbox: {
      const auto& t = as<eTerm::unbox>(term);
      return visit_unbox(t.info, t.value);
    }
    case K::typelib: {
      const auto& t = as<eTerm::typelib>(term);
      return visit_typeLib(t.info, t.name, t.parameterLibraries);
    }
    case K::factoperation: {
      const auto& t = as<eTerm::factoperation>(term);
      return visit_factOperation(t.info, t.fact, t.result, t.second, t.operation);
    }
    case K::childthis: {
      const auto& t = as<eTerm::childthis>(term);
      return visit_childThis(t.info, t.where);
    }
    case K::findalloperation: {
      const auto& t = as<eTerm::findalloperation>(term);
      return visit_findallOperation(t.info, t.collected, t.goal);
    }
    case K::tobooleanoperation: {
      const auto& t = as<eTerm::tobooleanoperation>(term);
      return visit_toBooleanOperation(t.info, t.goal);
    }
    case K::constant: {
      const auto& t = as<eTerm::constant>(term);
      return visit_constant(t.info, t.literal);
    }
    case K::boundnessoperation: {
      const auto& t = as<eTerm::boundnessoperation>(term);
      return visit_boundnessOperation(t.info, t.variable, t.name);
    }
    case K::conversionoperation: {
      const auto& t = as<eTerm::conversionoperation>(term);
      return visit_conversionOperation(t.info, t.type, t.term);
    }
    case K::termreference:
      return visit_termReference(as<eTerm::termreference>(term).info);
    case K::anonymouspredicateterm: {
      const auto& t = as<eTerm::anonymouspredicateterm>(term);
      return visit_anonymousPredicateTerm(t.info, t.arguments, t.result, t.body);
    }
    }
  });
}

void eTermVisitorSupport::visit_noTerm() {}
void eTermVisitorSupport::visit_failTerm(eBaseTermInfo*) {}
void eTermVisitorSupport::visit_succeedTerm(eSucceedTermInfo*) {}
void eTermVisitorSupport::visit_cutTerm(eBaseTermInfo*) {}

void eTermVisitorSupport::visit_andTerm(eFormulaInfo*, const eTerm* left, const eTerm* right) {
  visit_eTerm(left);
  visit_eTerm(right);
}
void eTermVisitorSupport::visit_orTerm(eFormulaInfo*, const eTerm* left, const eTerm* right) {
  visit_eTerm(left);
  visit_eTerm(right);
}
void eTermVisitorSupport::visit_ifThenElseTerm(eFormulaInfo*, const eTerm* condition, const eTerm* thenPart,
                                               const eTerm* elsePart) {
  visit_eTerm(condition);
  visit_eTerm(thenPart);
  visit_eTerm(elsePart);
}
void eTermVisitorSupport::visit_constant(eTermInfo*, const eLiteral* literal) {
  visit_eLiteral(literal);
}
void eTermVisitorSupport::visit_erroneousValue(eBaseInfo*) {}
void eTermVisitorSupport::visit_location(eTermInfo*, const eLocation* where) {
  visit_eLocation(where);
}
void eTermVisitorSupport::visit_namedTerm(eTermInfo*, const eScopeExprOpt*, const eSelector*) {}
void eTermVisitorSupport::visit_termTypeExpression(eBaseInfo*, const eTypeExpression*) {}
void eTermVisitorSupport::visit_objectSelectorApplication(eTermInfo*, const eTerm* object, const eSelector*) {
  visit_eTerm(object);
}
void eTermVisitorSupport::visit_termApplication(eApplicationInfo*, const eTerm* applied,
                                                eList<eTerm> arguments) {
  visit_eTerm(applied);
  visit_eTerm_list(arguments);
}
void eTermVisitorSupport::visit_literalMatch(eUnifyTermInfo*, const eLocation* matched,
                                             const eLiteral* literal) {
  visit_eLocation(matched);
  visit_eLiteral(literal);
}
void eTermVisitorSupport::visit_commonCase(eBaseInfo*, const eLocation* value, eList<eCaseMatch> cases,
                                           const eTerm* otherwise) {
  visit_eLocation(value);
  visit_caseMatchList(cases);
  visit_eTerm(otherwise);
}
void eTermVisitorSupport::visit_functorMatch(eUnifyTermInfo*, const eLocation* matched, const eFunctor*) {
  visit_eLocation(matched);
}
void eTermVisitorSupport::visit_bind(eBaseInfo*, const eLocation* where, const eTerm* value) {
  visit_eLocation(where);
  visit_eTerm(value);
}
void eTermVisitorSupport::visit_unify(eUnifyTermInfo*, const eTerm* left, const eTerm* right) {
  visit_eTerm(left);
  visit_eTerm(right);
}
void eTermVisitorSupport::visit_box(eTermInfo*, const eTerm* value) {
  visit_eTerm(value);
}
void eTermVisitorSupport::visit_unbox(eTermInfo*, const eTerm* value) {
  visit_eTerm(value);
}
void eTermVisitorSupport::visit_cutScope(eFormulaInfo*, const eTerm* goal) {
  visit_eTerm(goal);
}
void eTermVisitorSupport::visit_typeLib(eBaseInfo*, const eTypeName* name, eList<eTerm> parameterLibraries) {
  visit_eTypeName(name);
  visit_eTerm_list(parameterLibraries);
}
void eTermVisitorSupport::visit_factOperation(eTermInfo*, const eTerm* fact, const eFactLocation* result,
                                              const eTerm* second, eFactOperationKind) {
  if (is<eFactLocation::location>(result)) visit_eLocation(as<eFactLocation::location>(result).where);
  visit_eTerm(fact);
  visit_eTerm(second);
}
void eTermVisitorSupport::visit_forEach(eFormulaInfo*, const eTerm* generator, const eTerm* body) {
  visit_eTerm(generator);
  visit_eTerm(body);
}
void eTermVisitorSupport::visit_conversionOperation(eConversionInfo*, const eTypeExpression* type,
                                                    const eTerm* term) {
  visit_eTypeExpression(type);
  visit_eTerm(term);
}
void eTermVisitorSupport::visit_childThis(eTermInfo*, const eLocation* where) {
  visit_eLocation(where);
}
void eTermVisitorSupport::visit_exitTerm(eBaseInfo*) {}
void eTermVisitorSupport::visit_notTerm(eFormulaInfo*, const eTerm* goal) {
  visit_eTerm(goal);
}
void eTermVisitorSupport::visit_boundnessOperation(eBoundnessInfo*, eVariableInfo*, eName) {}
void eTermVisitorSupport::visit_findallOperation(eTermInfo*, const eTerm* collected, const eTerm* goal) {
  visit_eTerm(collected);
  visit_eTerm(goal);
}
void eTermVisitorSupport::visit_toBooleanOperation(eTermInfo*, const eTerm* goal) {
  visit_eTerm(goal);
}
void eTermVisitorSupport::visit_hasDomain(eFormulaInfo*, const eTypeExpression* type, const eTerm* term) {
  visit_eTypeExpression(type);
  visit_eTerm(term);
}
void eTermVisitorSupport::visit_trapTerm(eFormulaInfo*, const eTerm* goal, const eLocation* error,
                                         const eTerm* handler) {
  visit_eTerm(goal);
  visit_eLocation(error);
  visit_eTerm(handler);
}
void eTermVisitorSupport::visit_finallyTerm(eFormulaInfo*, const eTerm* goal, const eTerm* always) {
  visit_eTerm(goal);
  visit_eTerm(always);
}

void eTermVisitorSupport::visit_termReference(eTermReferenceInfo* info) {
  // Labelled before the walk: a reference met again inside its own term, or later in this walk,
  // is not entered a second time.
  if (info->visitLabel() == label_.value()) return;
  info->visitLabel(label_.value());
  visit_eTerm(info->term());
}

void eTermVisitorSupport::visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                       const eList<eTerm>* arguments, const eTerm* result,
                                                       const eTerm* body) {
  if (info->isClosure()) {
    std::vector<const eTerm*> captured;
    for (const eTerm* term : info->capturedTerms()) captured.push_back(term);
    eTermVisitorSupport::visit_eTerm_list(
        eList<eTerm>{captured.data(), static_cast<std::uint32_t>(captured.size())});
    return;
  }
  if (arguments) visit_eTerm_list(*arguments);
  visit_eTerm(body);
  visit_eTerm(result);
}

void eTermVisitorSupport::visit_eLocation(const eLocation*) {}

void eTermVisitorSupport::visit_eMatch(const eMatch* match) {
  if (is<eMatch::matchliteral>(match)) visit_eLiteral(as<eMatch::matchliteral>(match).literal);
}

void eTermVisitorSupport::visit_caseMatchList(eList<eCaseMatch> cases) {
  if (cases.empty()) return;
  deepStack::call([&] {
    visit_eMatch(cases[0]->match);
    visit_eTerm(cases[0]->branch);
    visit_caseMatchList(tail(cases));
  });
}

void eTermVisitorSupport::visit_eLiteral(const eLiteral* literal) {
  if (is<eLiteral::predicate>(literal))
    eTermVisitorSupport::visit_eTerm(as<eLiteral::predicate>(literal).object);
  else if (is<eLiteral::binary>(literal))
    eTermVisitorSupport::visit_eTerm_list(as<eLiteral::binary>(literal).bytes);
}

void eTermVisitorSupport::visit_eTypeExpression_list(eList<eTypeExpression> types) {
  if (types.empty()) return;
  deepStack::call([&] {
    visit_eTypeExpression(types[0]);
    visit_eTypeExpression_list(tail(types));
  });
}

void eTermVisitorSupport::visit_eTypeExpression(const eTypeExpression* type) {
  deepStack::call([&] {
    using K = eTypeExpression::Kind;
    switch (static_cast<K>(type->kind)) {
    case K::notypeexpression:
    case K::typevariable:
    case K::builtintype:
      return;
    case K::formallynamedtype:
      return visit_eTypeExpression(as<eTypeExpression::formallynamedtype>(type).type);
    case K::typename_:
      return visit_eTypeName(as<eTypeExpression::typename_>(type).name);
    case K::typemetavariable:
      if (const eTypeExpression* bound = as<eTypeExpression::typemetavariable>(type).info->_tryGetType())
        visit_eTypeExpression(bound);
      return;
    case K::typeapplication: {
      const auto& t = as<eTypeExpression::typeapplication>(type);
      visit_eTypeName(t.name);
      return visit_eTypeExpression_list(t.parameters);
    }
    case K::arrowtype: {
      const auto& t = as<eTypeExpression::arrowtype>(type);
      visit_eTypeExpression_list(t.arguments->list());
      return visit_eTypeExpression(t.returnType);
    }
    case K::integraltype: {
      const auto& t = as<eTypeExpression::integraltype>(type);
      visit_eTypeNameOpt(t.base);
      visitRange(t.range);
      return visit_eTerm(t.sizeInBits);
    }
    case K::floattype: {
      const auto& t = as<eTypeExpression::floattype>(type);
      visit_eTypeNameOpt(t.base);
      visitRange(t.range);
      return visit_eTerm(t.digits);
    }
    case K::compoundtype:
      return visit_eTerm(as<eTypeExpression::compoundtype>(type).alignment);
    case K::boxtype:
      return visit_eTypeExpression(as<eTypeExpression::boxtype>(type).type);
    case K::typelibtype:
      return visit_eTypeExpression(as<eTypeExpression::typelibtype>(type).type);
    case K::objecttype:
      return visit_eTypeExpression_list(as<eTypeExpression::objecttype>(type).parameters);
    }
  });
}

void eTermVisitorSupport::visit_eTypeName(const eTypeName*) {}

void eTermVisitorSupport::visitRange(const eRange* range) {
  if (!range) return;
  visit_eTerm(range->lower);
  visit_eTerm(range->upper);
}

void eTermVisitorSupport::visit_eTypeNameOpt(const eTypeName* name) {
  if (name) visit_eTypeName(name);
}

} // namespace cvx::compiler::eTree
