// The default walk of the parametrized visitor. Every visit is a virtual call on the complete
// visitor with the same phase parameter; below a type expression the base's own code walks the
// nested types. Nested walks run through deepStack.
#include "cvxc/eTree/eTermWalkers/parametrizedVisitorSupport.h"

#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTermOperations.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"

namespace cvx::compiler::eTree {

// Items are visited in list order, each through the virtual visit_eTerm, so an override there sees
// the members of a list as well as single subterms. An empty list does nothing.
void parametrizedVisitorSupport::visit_eTerm_list(eList<eTerm> terms, phaseParameter& parameter) {
  for (const eTerm* t : terms) visit_eTerm(t, parameter);
}

// Sends a term to the operation of its kind. The operation runs on *this, so it lands in the
// derived visitor's override where there is one and in a default below otherwise. A visitor that
// overrides this method must call the base version to keep descending.
void parametrizedVisitorSupport::visit_eTerm(const eTerm* term, phaseParameter& parameter) {
  deepStack::call([&] {
    // The parameter is captured by reference, so the whole walk works on one object: what a step
    // records in it is seen by the steps that follow.
    withTermOperation(term, [&](const auto& node, auto operation) { operation(*this, node, parameter); });
  });
}

// Kinds without subterms end the walk here; a pass that has to notice them overrides the
// operation.
void parametrizedVisitorSupport::visit_noTerm(phaseParameter&) {}
void parametrizedVisitorSupport::visit_failTerm(eBaseTermInfo*, phaseParameter&) {}
void parametrizedVisitorSupport::visit_succeedTerm(eSucceedTermInfo*, phaseParameter&) {}
void parametrizedVisitorSupport::visit_cutTerm(eBaseTermInfo*, phaseParameter&) {}
void parametrizedVisitorSupport::visit_andTerm(eFormulaInfo*, const eTerm* left, const eTerm* right,
                                               phaseParameter& parameter) {
  visit_eTerm(left, parameter);
  visit_eTerm(right, parameter);
}
// Both alternatives get the same parameter object, left first. What the left one records is
// therefore still there when the right one is walked; a pass that needs separate state per
// alternative has to override this and split the parameter itself.
void parametrizedVisitorSupport::visit_orTerm(eFormulaInfo*, const eTerm* left, const eTerm* right,
                                              phaseParameter& parameter) {
  visit_eTerm(left, parameter);
  visit_eTerm(right, parameter);
}
// Condition, then-part and else-part share one parameter in that order, so the else-part also sees
// what the then-part left behind.
void parametrizedVisitorSupport::visit_ifThenElseTerm(eFormulaInfo*, const eTerm* condition,
                                                      const eTerm* thenPart, const eTerm* elsePart,
                                                      phaseParameter& parameter) {
  visit_eTerm(condition, parameter);
  visit_eTerm(thenPart, parameter);
  visit_eTerm(elsePart, parameter);
}
void parametrizedVisitorSupport::visit_constant(eTermInfo*, const eLiteral* literal,
                                                phaseParameter& parameter) {
  visit_eLiteral(literal, parameter);
}
void parametrizedVisitorSupport::visit_erroneousValue(eBaseInfo*, phaseParameter&) {}
void parametrizedVisitorSupport::visit_location(eTermInfo*, const eLocation* where,
                                                phaseParameter& parameter) {
  visit_eLocation(where, parameter);
}
// The scope and the selector are not terms, so nothing is walked below a named term.
void parametrizedVisitorSupport::visit_namedTerm(eTermInfo*, const eScopeExprOpt*, const eSelector*,
                                                 phaseParameter&) {}
// The type is not entered. Terms inside it, such as the bounds of a range, are reached only if an
// override passes the type to visit_type.
void parametrizedVisitorSupport::visit_termTypeExpression(eBaseInfo*, const eTypeExpression*,
                                                          phaseParameter&) {}
void parametrizedVisitorSupport::visit_objectSelectorApplication(eTermInfo*, const eTerm* object,
                                                                 const eSelector*,
                                                                 phaseParameter& parameter) {
  visit_eTerm(object, parameter);
}
// The applied term comes before its arguments, and the arguments go through visit_eTerm_list, so
// an override of the list operation sees them as a group.
void parametrizedVisitorSupport::visit_termApplication(eApplicationInfo*, const eTerm* applied,
                                                       eList<eTerm> arguments, phaseParameter& parameter) {
  visit_eTerm(applied, parameter);
  visit_eTerm_list(arguments, parameter);
}
void parametrizedVisitorSupport::visit_literalMatch(eUnifyTermInfo*, const eLocation* matched,
                                                    const eLiteral* literal, phaseParameter& parameter) {
  visit_eLocation(matched, parameter);
  visit_eLiteral(literal, parameter);
}
// The examined location is visited once, before the cases; the otherwise-term comes last, after
// every case branch.
void parametrizedVisitorSupport::visit_commonCase(eBaseInfo*, const eLocation* value, eList<eCaseMatch> cases,
                                                  const eTerm* otherwise, phaseParameter& parameter) {
  visit_eLocation(value, parameter);
  visit_caseMatchList(cases, parameter);
  visit_eTerm(otherwise, parameter);
}
void parametrizedVisitorSupport::visit_functorMatch(eUnifyTermInfo*, const eLocation* matched,
                                                    const eFunctor*, phaseParameter& parameter) {
  visit_eLocation(matched, parameter);
}
// The location is visited before the value, so a pass that records the location there has it in
// the parameter while the value is walked.
void parametrizedVisitorSupport::visit_bind(eBaseInfo*, const eLocation* where, const eTerm* value,
                                            phaseParameter& parameter) {
  visit_eLocation(where, parameter);
  visit_eTerm(value, parameter);
}
void parametrizedVisitorSupport::visit_unify(eUnifyTermInfo*, const eTerm* left, const eTerm* right,
                                             phaseParameter& parameter) {
  visit_eTerm(left, parameter);
  visit_eTerm(right, parameter);
}
void parametrizedVisitorSupport::visit_box(eTermInfo*, const eTerm* value, phaseParameter& parameter) {
  visit_eTerm(value, parameter);
}
void parametrizedVisitorSupport::visit_unbox(eTermInfo*, const eTerm* value, phaseParameter& parameter) {
  visit_eTerm(value, parameter);
}
void parametrizedVisitorSupport::visit_cutScope(eFormulaInfo*, const eTerm* goal, phaseParameter& parameter) {
  visit_eTerm(goal, parameter);
}
// The term list of a typelib term is left out of the default walk; only an override can look at
// it.
void parametrizedVisitorSupport::visit_typeLib(eTermInfo*, const eTypeName*, eList<eTerm>, phaseParameter&) {}
void parametrizedVisitorSupport::visit_factOperation(eTermInfo*, const eTerm* fact,
                                                     const eFactLocation* where, const eTerm* second,
                                                     eFactOperationKind, phaseParameter& parameter) {
  // Only the location alternative of a fact location holds an eLocation to visit. It is visited
  // ahead of both terms, although the parameter list puts the fact first.
  if (is<eFactLocation::location>(where))
    visit_eLocation(as<eFactLocation::location>(where).where, parameter);
  visit_eTerm(fact, parameter);
  visit_eTerm(second, parameter);
}
void parametrizedVisitorSupport::visit_forEach(eFormulaInfo*, const eTerm* generator, const eTerm* body,
                                               phaseParameter& parameter) {
  visit_eTerm(generator, parameter);
  visit_eTerm(body, parameter);
}
// Only the converted term is walked; the target type is skipped, as it is in visit_hasDomainTerm.
void parametrizedVisitorSupport::visit_conversionOperation(eConversionInfo*, const eTypeExpression*,
                                                           const eTerm* term, phaseParameter& parameter) {
  visit_eTerm(term, parameter);
}
void parametrizedVisitorSupport::visit_childThis(eTermInfo*, const eLocation* where,
                                                 phaseParameter& parameter) {
  visit_eLocation(where, parameter);
}
void parametrizedVisitorSupport::visit_notTerm(eFormulaInfo*, const eTerm* goal, phaseParameter& parameter) {
  visit_eTerm(goal, parameter);
}
// The variable arrives as an information object and not as an eLocation, so visit_eLocation is not
// called for it. A pass that counts variable uses has to override this operation too.
void parametrizedVisitorSupport::visit_boundnessOperation(eBoundnessInfo*, eVariableInfo*, eName,
                                                          phaseParameter&) {}
void parametrizedVisitorSupport::visit_findallOperation(eTermInfo*, const eTerm* collected, const eTerm* goal,
                                                        phaseParameter& parameter) {
  visit_eTerm(collected, parameter);
  visit_eTerm(goal, parameter);
}
void parametrizedVisitorSupport::visit_toBooleanOperation(eTermInfo*, const eTerm* goal,
                                                          phaseParameter& parameter) {
  visit_eTerm(goal, parameter);
}
void parametrizedVisitorSupport::visit_hasDomainTerm(eFormulaInfo*, const eTypeExpression*, const eTerm* term,
                                                     phaseParameter& parameter) {
  visit_eTerm(term, parameter);
}
// The error location is visited between the goal and the handler, so it is known to the parameter
// before the handler is walked but not while the goal is.
void parametrizedVisitorSupport::visit_trapTerm(eFormulaInfo*, const eTerm* goal, const eLocation* error,
                                                const eTerm* handler, phaseParameter& parameter) {
  visit_eTerm(goal, parameter);
  visit_eLocation(error, parameter);
  visit_eTerm(handler, parameter);
}
void parametrizedVisitorSupport::visit_finallyTerm(eFormulaInfo*, const eTerm* goal, const eTerm* always,
                                                   phaseParameter& parameter) {
  visit_eTerm(goal, parameter);
  visit_eTerm(always, parameter);
}
void parametrizedVisitorSupport::visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo*,
                                                              const eList<eTerm>* arguments,
                                                              const eTerm* result, const eTerm* body,
                                                              phaseParameter& parameter) {
  // A null pointer means there is no argument list, which differs from an empty list; the test
  // must stay because the pointer is dereferenced.
  if (arguments) visit_eTerm_list(*arguments, parameter);
  // The body is walked before the result, against the order of the parameters, so the result is
  // seen with everything the body recorded.
  visit_eTerm(body, parameter);
  visit_eTerm(result, parameter);
}
// Does nothing by itself: it is the hook through which the operations above report the locations
// they hold.
void parametrizedVisitorSupport::visit_eLocation(const eLocation*, phaseParameter&) {}
// Only a literal match has a part to walk; other kinds of match are passed over.
void parametrizedVisitorSupport::visit_eMatch(const eMatch* match, phaseParameter& parameter) {
  if (is<eMatch::matchliteral>(match)) visit_eLiteral(as<eMatch::matchliteral>(match).literal, parameter);
}

// The label belongs to the visitor object, not to one walk. With a conjunction whose two sides
// refer to the same info, the left side walks the term and the right side returns at once, even if
// it brings another parameter. A second walk with the same object also skips the references it has
// labelled.
void parametrizedVisitorSupport::visit_termReference(eTermReferenceInfo* info, phaseParameter& parameter) {
  // Labelled before the walk: met again, also inside its own term, it is not entered again.
  if (info->visitLabel() == label_.value()) return;
  info->visitLabel(label_.value());
  visit_eTerm(info->term(), parameter);
}

// Each case visits its match before its branch, and a case is finished before the next one starts.
void parametrizedVisitorSupport::visit_caseMatchList(eList<eCaseMatch> cases, phaseParameter& parameter) {
  for (const eCaseMatch* c : cases) {
    visit_eMatch(c->match, parameter);
    visit_eTerm(c->branch, parameter);
  }
}

// A literal has one kind, so at most one of the two tests succeeds; other literals contain no
// terms to walk.
void parametrizedVisitorSupport::visit_eLiteral(const eLiteral* literal, phaseParameter& parameter) {
  if (is<eLiteral::predicate>(literal)) visit_eTerm(as<eLiteral::predicate>(literal).object, parameter);
  if (is<eLiteral::binary>(literal)) visit_eTerm_list(as<eLiteral::binary>(literal).bytes, parameter);
}

// The qualified call bypasses virtual dispatch, so an override of visit_type does not see the
// members of the list.
void parametrizedVisitorSupport::visitTypeList(eList<eTypeExpression> types, phaseParameter& parameter) {
  for (const eTypeExpression* t : types) parametrizedVisitorSupport::visit_type(t, parameter);
}

// Walks the terms inside a type. Nested types stay in this base code, so an override of visit_type
// sees only the type it was called with.
void parametrizedVisitorSupport::visit_type(const eTypeExpression* type, phaseParameter& parameter) {
  deepStack::call([&] {
    using K = eTypeExpression::Kind;
    // The qualified call skips an override of visit_eTerm for the term directly in the type, but
    // the operation of its kind is still virtual. Below that term the walk is fully virtual again.
    auto term = [&](const eTerm* t) { parametrizedVisitorSupport::visit_eTerm(t, parameter); };
    auto inner = [&](const eTypeExpression* t) { parametrizedVisitorSupport::visit_type(t, parameter); };
    switch (static_cast<K>(type->kind)) {
    case K::formallynamedtype:
      return inner(as<eTypeExpression::formallynamedtype>(type).type);
    case K::typeapplication:
      return visitTypeList(as<eTypeExpression::typeapplication>(type).parameters, parameter);
    // Argument types come before the return type; the ellipsis and the flow pattern are not
    // visited.
    case K::arrowtype: {
      const auto& t = as<eTypeExpression::arrowtype>(type);
      visitTypeList(t.arguments->list(), parameter);
      return inner(t.returnType);
    }
    // Lower bound, upper bound and size are walked in that order; the base type's name is not
    // reported.
    case K::integraltype: {
      const auto& t = as<eTypeExpression::integraltype>(type);
      term(t.range->lower);
      term(t.range->upper);
      return term(t.sizeInBits);
    }
    case K::floattype: {
      const auto& t = as<eTypeExpression::floattype>(type);
      term(t.range->lower);
      term(t.range->upper);
      return term(t.digits);
    }
    case K::compoundtype:
      return term(as<eTypeExpression::compoundtype>(type).alignment);
    case K::boxtype:
      return inner(as<eTypeExpression::boxtype>(type).type);
    case K::typelibtype:
      return inner(as<eTypeExpression::typelibtype>(type).type);
    case K::objecttype:
      return visitTypeList(as<eTypeExpression::objecttype>(type).parameters, parameter);
    // The remaining kinds, such as type names and type variables, have nothing that this walk
    // enters.
    default:
      return;
    }
  });
}

} // namespace cvx::compiler::eTree
