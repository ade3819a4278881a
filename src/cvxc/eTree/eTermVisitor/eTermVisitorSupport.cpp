// The default walk of the term visitor. Every visit below is a virtual call on the complete
// visitor, except three direct calls of the base walk (a predicate literal's term, a binary
// literal's bytes, a closure's captured terms). The recursive entries run through deepStack, so
// a walk of the deepest term continues on a fresh stack segment instead of overrunning.
// The late passes walk trees that are cold, one node behind the other: the nested terms and
// locations of a node, which its default visits next, are all asked for as the node is read, so
// that their lines come in together rather than each after the walk of the part before it.
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"

#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTermOperations.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/readAhead.h"

#include <type_traits>
#include <vector>

namespace cvx::compiler::eTree {
namespace {

// The result shares the array of the given list, so nothing is copied: three items at p become two
// items at p + 1. The list must not be empty, because the count is lowered without a test; the
// three list visits below check for that before they call.
template <class T> eList<T> tail(eList<T> list) {
  return eList<T>{list.items + 1, list.count - 1};
}

// Asks for the nested terms and locations of `node`, which its default visits next.
template <class Node> void readAheadParts(const Node& node) {
  // The static type of a field decides at compile time whether it is asked for. Literals, type
  // expressions, case lists and the optional argument list of an anonymous predicate match none of
  // the tested types and are passed over.
  forEachField(node, []<class Field>(const char*, const Field& field) {
    if constexpr (std::is_same_v<Field, const eTerm*> || std::is_same_v<Field, const eLocation*>)
      readAhead(field);
    else if constexpr (std::is_same_v<Field, eList<eTerm>>)
      for (const eTerm* term : field) readAhead(term);
  });
}

} // namespace

std::unique_ptr<eTermVisitor> eTermVisitorSupport::_new() {
  return std::make_unique<eTermVisitorSupport>();
}

// The rest of the list goes through the virtual list visit, so an override that calls this one is
// asked about each remaining suffix: a list of three leads to calls with three, two, one and no
// items. The depth thus grows with the length of the list, which is why each step asks deepStack
// for room.
void eTermVisitorSupport::visit_eTerm_list(eList<eTerm> terms) {
  if (terms.empty()) return;
  deepStack::call([&] {
    visit_eTerm(terms[0]);
    visit_eTerm_list(tail(terms));
  });
}

// The choice of the operation and its call both happen inside the lambda, so the frames of nested
// visits lie on the new segment when a switch was needed. The operation is given *this and so
// reaches the override of the derived pass.
void eTermVisitorSupport::visit_eTerm(const eTerm* term) {
  deepStack::call([&] {
    withTermOperation(term, [&](const auto& node, auto operation) {
      readAheadParts(node);
      operation(*this, node);
    });
  });
}

void eTermVisitorSupport::visit_noTerm() {}
void eTermVisitorSupport::visit_failTerm(eBaseTermInfo*) {}
void eTermVisitorSupport::visit_succeedTerm(eSucceedTermInfo*) {}
void eTermVisitorSupport::visit_cutTerm(eBaseTermInfo*) {}

// The left side is finished before the right one starts. A long conjunction is walked by nesting
// visit_eTerm, not by the list visit, so its depth is that of the tree.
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
// Scope and selector are not passed on to another visit; a pass that is interested in names has to
// override this operation.
void eTermVisitorSupport::visit_namedTerm(eTermInfo*, const eScopeExprOpt*, const eSelector*) {}
// The type is not walked here, whereas the conversion and domain operations below do walk theirs.
void eTermVisitorSupport::visit_termTypeExpression(eBaseInfo*, const eTypeExpression*) {}
void eTermVisitorSupport::visit_objectSelectorApplication(eTermInfo*, const eTerm* object, const eSelector*) {
  visit_eTerm(object);
}
// The applied term is visited before its arguments; the flattener takes the two in the opposite
// order.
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
void eTermVisitorSupport::visit_typeLib(eTermInfo*, const eTypeName* name, eList<eTerm> parameterLibraries) {
  visit_eTypeName(name);
  visit_eTerm_list(parameterLibraries);
}
void eTermVisitorSupport::visit_factOperation(eTermInfo*, const eTerm* fact, const eFactLocation* result,
                                              const eTerm* second, eFactOperationKind) {
  // A result location is visited before the fact, although it comes after it in the parameters. A
  // result of another kind leads to no visit.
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
// The variable arrives as its info object and not as a location, so visit_eLocation is not called
// for it. A pass that follows variables through their locations must handle this operation as
// well.
void eTermVisitorSupport::visit_boundnessOperation(eBoundnessInfo*, eVariableInfo*, eName) {}
void eTermVisitorSupport::visit_findallOperation(eTermInfo*, const eTerm* collected, const eTerm* goal) {
  visit_eTerm(collected);
  visit_eTerm(goal);
}
void eTermVisitorSupport::visit_toBooleanOperation(eTermInfo*, const eTerm* goal) {
  visit_eTerm(goal);
}
void eTermVisitorSupport::visit_hasDomainTerm(eFormulaInfo*, const eTypeExpression* type, const eTerm* term) {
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
  // The label belongs to the visitor object and not to one walk, so a second walk with the same
  // object skips what the first one entered. If a different visitor labels the reference in
  // between, its label replaces this one and the term would be entered again.
  info->visitLabel(label_.value());
  visit_eTerm(info->term());
}

void eTermVisitorSupport::visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                       const eList<eTerm>* arguments, const eTerm* result,
                                                       const eTerm* body) {
  // For a closure the captured terms stand for the whole predicate: its arguments, body and result
  // are not walked.
  if (info->isClosure()) {
    // An eList is a pointer and a count, so the captured terms are first gathered in one array.
    // The vector has to live until the walk of that list has returned.
    std::vector<const eTerm*> captured;
    for (const eTerm* term : info->capturedTerms()) captured.push_back(term);
    // The qualified call keeps an override of visit_eTerm_list from seeing the captured list as a
    // whole. The items still go to the virtual visit_eTerm, and the tail to the virtual list
    // visit.
    eTermVisitorSupport::visit_eTerm_list(
        eList<eTerm>{captured.data(), static_cast<std::uint32_t>(captured.size())});
    return;
  }
  if (arguments) visit_eTerm_list(*arguments);
  // The body is walked before the result, the reverse of the parameter order.
  visit_eTerm(body);
  visit_eTerm(result);
}

void eTermVisitorSupport::visit_eLocation(const eLocation*) {}

void eTermVisitorSupport::visit_eMatch(const eMatch* match) {
  // A match of another kind leads to no further visit.
  if (is<eMatch::matchliteral>(match)) visit_eLiteral(as<eMatch::matchliteral>(match).literal);
}

void eTermVisitorSupport::visit_caseMatchList(eList<eCaseMatch> cases) {
  if (cases.empty()) return;
  deepStack::call([&] {
    // Match and branch of one case are both finished before the next case is looked at, so a pass
    // can relate a branch to the match it saw last at that level.
    visit_eMatch(cases[0]->match);
    visit_eTerm(cases[0]->branch);
    visit_caseMatchList(tail(cases));
  });
}

void eTermVisitorSupport::visit_eLiteral(const eLiteral* literal) {
  // The direct call passes over an override of visit_eTerm for the object itself, but the
  // operation for the object's kind and the visits of its parts are still virtual.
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
      // A metavariable without a type gives null and ends the walk here. One that has a type is
      // followed, so a chain of such variables is walked to its end.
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
      // Argument types come before the return type.
      visit_eTypeExpression_list(t.arguments->list());
      return visit_eTypeExpression(t.returnType);
    }
    case K::integraltype: {
      const auto& t = as<eTypeExpression::integraltype>(type);
      // Base and range may be absent, and the two helpers skip a null; the size goes to
      // visit_eTerm as it stands. The float type below follows the same pattern with its digits.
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
  // Without a range neither bound is visited; no default bounds take their place.
  if (!range) return;
  visit_eTerm(range->lower);
  visit_eTerm(range->upper);
}

void eTermVisitorSupport::visit_eTypeNameOpt(const eTypeName* name) {
  if (name) visit_eTypeName(name);
}

} // namespace cvx::compiler::eTree
