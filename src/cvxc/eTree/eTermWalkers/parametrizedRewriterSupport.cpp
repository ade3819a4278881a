// The identity rewriting with a phase parameter: every kind operation, location, case list,
// literal and match goes through the pass object with the same parameter; nested terms, term
// lists and types are rewritten by the base's own code. Type names stay, and a closure is
// rewritten like any anonymous predicate. Nested rewrites run through deepStack.
#include "cvxc/eTree/eTermWalkers/parametrizedRewriterSupport.h"

#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTermOperations.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTermWalkers/typeExpressionRebuild.h"

#include <type_traits>
#include <vector>

namespace cvx::compiler::eTree {

// The caller owns the rewriter and may delete it through the interface, whose destructor is
// virtual. Each call makes a new object with its own label_, so term references entered through
// one rewriter are judged separately by the next.
std::unique_ptr<parametrizedRewriter> parametrizedRewriterSupport::_new() {
  return std::make_unique<parametrizedRewriterSupport>();
}

namespace {
// Serves the case and type lists, which are collected in a std::vector; term lists are collected
// in a smallVector and call mkList themselves.
template <class T> eList<T> listOf(const std::vector<const T*>& items) {
  return mkList<T>(std::span<const T* const>(items));
}

// Compares the storage and the length, not the terms: two lists holding the same pointers in
// different storage count as different. That is enough here, because _visit_eTerm_list hands back
// the very list it was given when no term in it changed.
bool sameList(eList<eTerm> a, eList<eTerm> b) {
  return a.items == b.items && a.count == b.count;
}

// Whether the rewritten term is the original one rebuilt from the very same parts (for the
// kinds met most): the original is then kept, so that its parent can keep itself too.
bool rebuiltUnchanged(const eTerm* rewritten, const eTerm* original) {
  // A pass may answer with a term of another kind, and the casts below need both terms to have the
  // same one. This line also reads through the rewritten term, so an operation must return a term
  // and not null.
  if (rewritten->kind != original->kind) return false;
  using K = eTerm::Kind;
  // A kind listed here must have all its fields compared. If one were left out, a pass that
  // changed just that field would have its new node dropped in _visit_eTerm and the old one kept.
  switch (static_cast<K>(original->kind)) {
  case K::location: {
    const auto &a = as<eTerm::location>(rewritten), &b = as<eTerm::location>(original);
    return a.info == b.info && a.where == b.where;
  }
  case K::constant: {
    const auto &a = as<eTerm::constant>(rewritten), &b = as<eTerm::constant>(original);
    return a.info == b.info && a.literal == b.literal;
  }
  case K::namedterm: {
    const auto &a = as<eTerm::namedterm>(rewritten), &b = as<eTerm::namedterm>(original);
    return a.info == b.info && a.scope == b.scope && a.selector == b.selector;
  }
  // For a call f(X, Y) whose callee and both arguments came back as they were, applied is the same
  // pointer and the argument list the same storage with count 2, so the original call stays. One
  // replaced argument gives new storage and the rebuilt call is used.
  case K::termapplication: {
    const auto &a = as<eTerm::termapplication>(rewritten), &b = as<eTerm::termapplication>(original);
    return a.info == b.info && a.applied == b.applied && sameList(a.arguments, b.arguments);
  }
  case K::bind: {
    const auto &a = as<eTerm::bind>(rewritten), &b = as<eTerm::bind>(original);
    return a.info == b.info && a.where == b.where && a.value == b.value;
  }
  case K::conversionoperation: {
    const auto &a = as<eTerm::conversionoperation>(rewritten), &b = as<eTerm::conversionoperation>(original);
    return a.info == b.info && a.type == b.type && a.term == b.term;
  }
  // False is the cautious answer: the rewritten node takes the place of the original even if it
  // has the same content. The cost is that the parent then sees a changed part and may have to be
  // rebuilt as well.
  default:
    return false;
  }
}
} // namespace

// A list whose terms all come back as they were is kept: unchanged sub-terms are shared.
eList<eTerm> parametrizedRewriterSupport::_visit_eTerm_list(eList<eTerm> terms, phaseParameter& parameter) {
  // An empty list is returned as it came, so it still passes sameList in the parent.
  if (terms.empty()) return terms;
  smallVector<const eTerm*, 8> rewritten;
  rewritten.reserve(terms.size());
  bool changed = false;
  for (const eTerm* t : terms) {
    // The qualified name makes this a direct call, not a virtual one. A pass that overrides
    // _visit_eTerm therefore gets the terms its caller hands in, but not those nested in them; to
    // reach nested terms it overrides the operation of their kind.
    rewritten.push_back(parametrizedRewriterSupport::_visit_eTerm(t, parameter));
    changed = changed || rewritten.back() != t;
  }
  if (!changed) return terms;
  return mkList<eTerm>(std::span<const eTerm* const>(rewritten.begin(), rewritten.size()));
}

// Picks the operation for the term's kind, runs it on this pass object and then decides between
// its answer and the original. Nested terms come back through here, so the decision is made for
// the children before their parent compares its parts.
const eTerm* parametrizedRewriterSupport::_visit_eTerm(const eTerm* term, phaseParameter& parameter) {
  const eTerm* result = nullptr;
  // What enterTerm returns must go back to leaveTerm once the operation is done, on both paths
  // below. Nested walks enter and leave in between, so the pairs close in reverse order like
  // brackets.
  const eTerm* outer = enterTerm(term);
  // Locations and names, most of the terms met, hold no nested term: they need no room check.
  if (is<eTerm::location>(term) || is<eTerm::namedterm>(term)) {
    // The operations are still reached through virtual calls, so a pass that overrides
    // _visit_locationTerm, _visit_location or _visit_namedTerm is served on this short path too.
    // An override that itself walks into deep terms gets its stack room from the nested
    // _visit_eTerm calls.
    if (is<eTerm::location>(term)) {
      result = _visit_locationTerm(term, parameter);
    } else {
      const auto& t = as<eTerm::namedterm>(term);
      result = _visit_namedTerm(t.info, t.scope, t.selector, parameter);
    }
    leaveTerm(outer);
    // If the operation gave back the term itself, nothing is left to compare. If it made a new
    // node with the same info and parts, the original is returned and the new one dropped, so the
    // parent's pointer comparison finds no change.
    return result != term && rebuiltUnchanged(result, term) ? term : result;
  }
  // A term can be nested as deeply as the source makes it, and each level adds several frames. The
  // lambda writes result by reference, and the lines after the call rely on it being set by then.
  deepStack::call([&] {
    withTermRewriteOperation(term, [&]<class Node>(const Node& node, auto operation) {
      // A conjunction is passed whole, not as its parts, so that an override of
      // _visit_conjunctionTerm has the original node at hand to return. Most other kinds go
      // straight to their own operation with the fields unpacked.
      if constexpr (std::is_same_v<Node, eTerm::andterm>)
        result = _visit_conjunctionTerm(term, parameter);
      else if constexpr (std::is_same_v<Node, eTerm::location>)
        result = _visit_locationTerm(term, parameter);
      else
        result = operation(*this, node, parameter);
    });
  });
  leaveTerm(outer);
  return result != term && rebuiltUnchanged(result, term) ? term : result;
}

const eTerm* parametrizedRewriterSupport::_visit_noTerm(phaseParameter&) {
  return mkTerm::noterm();
}
const eTerm* parametrizedRewriterSupport::_visit_failTerm(eBaseTermInfo* info, phaseParameter&) {
  return keptOrMade<eTerm::failterm>(info);
}
const eTerm* parametrizedRewriterSupport::_visit_succeedTerm(eSucceedTermInfo* info, phaseParameter&) {
  return keptOrMade<eTerm::succeedterm>(info);
}
const eTerm* parametrizedRewriterSupport::_visit_cutTerm(eBaseTermInfo* info, phaseParameter&) {
  return keptOrMade<eTerm::cutterm>(info);
}
const eTerm* parametrizedRewriterSupport::_visit_andTerm(eFormulaInfo* info, const eTerm* left,
                                                         const eTerm* right, phaseParameter& parameter) {
  // The left part is walked in a statement of its own because C++ does not fix the order in which
  // arguments of a call are evaluated. Written as two nested calls, the right part could be walked
  // first, and a pass that keeps state in the parameter would see the goals out of order.
  const eTerm* l = parametrizedRewriterSupport::_visit_eTerm(left, parameter);
  return keptOrMade<eTerm::andterm>(info, l, parametrizedRewriterSupport::_visit_eTerm(right, parameter));
}
const eTerm* parametrizedRewriterSupport::_visit_orTerm(eFormulaInfo* info, const eTerm* left,
                                                        const eTerm* right, phaseParameter& parameter) {
  const eTerm* l = parametrizedRewriterSupport::_visit_eTerm(left, parameter);
  return keptOrMade<eTerm::orterm>(info, l, parametrizedRewriterSupport::_visit_eTerm(right, parameter));
}
const eTerm* parametrizedRewriterSupport::_visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition,
                                                                const eTerm* thenPart, const eTerm* elsePart,
                                                                phaseParameter& parameter) {
  // Condition, then-part and else-part are walked in this order with one shared parameter. What a
  // pass records in the then-part is still there when the else-part is walked, unless its override
  // separates the two.
  const eTerm* c = parametrizedRewriterSupport::_visit_eTerm(condition, parameter);
  const eTerm* t = parametrizedRewriterSupport::_visit_eTerm(thenPart, parameter);
  return keptOrMade<eTerm::ifthenelseterm>(info, c, t,
                                           parametrizedRewriterSupport::_visit_eTerm(elsePart, parameter));
}
const eTerm* parametrizedRewriterSupport::_visit_constant(eTermInfo* info, const eLiteral* literal,
                                                          phaseParameter& parameter) {
  // The literal goes through the virtual operation, so a pass can replace literals without
  // overriding constants. The constant counts as unchanged if the same literal pointer comes back.
  const eLiteral* l = _visit_eLiteral(literal, parameter);
  return keptOrMade<eTerm::constant>(info, l);
}
const eTerm* parametrizedRewriterSupport::_visit_erroneousValue(eBaseInfo* info, phaseParameter&) {
  return keptOrMade<eTerm::erroneousvalue>(info);
}
const eTerm* parametrizedRewriterSupport::_visit_location(eTermInfo* info, const eLocation* where,
                                                          phaseParameter& parameter) {
  const eLocation* w = _visit_eLocation(where, parameter);
  return keptOrMade<eTerm::location>(info, w);
}
const eTerm* parametrizedRewriterSupport::_visit_conjunctionTerm(const eTerm* term,
                                                                 phaseParameter& parameter) {
  // Unpacks the node and goes on to the virtual _visit_andTerm, so a pass that overrides just that
  // operation still receives the conjunctions.
  const auto& t = as<eTerm::andterm>(term);
  return _visit_andTerm(t.info, t.left, t.right, parameter);
}
const eTerm* parametrizedRewriterSupport::_visit_locationTerm(const eTerm* term, phaseParameter& parameter) {
  const auto& t = as<eTerm::location>(term);
  return _visit_location(t.info, t.where, parameter);
}
const eTerm* parametrizedRewriterSupport::_visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                                           const eSelector* selector, phaseParameter&) {
  return keptOrMade<eTerm::namedterm>(info, scope, selector);
}
// The type is handed on unwalked. Terms inside it are not reached by a term walk, and a pass that
// must rewrite them overrides this operation and calls _visit_type itself. The same holds for the
// types in _visit_conversionOperation and _visit_hasDomainTerm.
const eTerm* parametrizedRewriterSupport::_visit_termTypeExpression(eBaseInfo* info,
                                                                    const eTypeExpression* type,
                                                                    phaseParameter&) {
  return keptOrMade<eTerm::typeexpressionterm>(info, type);
}
const eTerm* parametrizedRewriterSupport::_visit_objectSelectorApplication(eTermInfo* info,
                                                                           const eTerm* object,
                                                                           const eSelector* selector,
                                                                           phaseParameter& parameter) {
  return keptOrMade<eTerm::objectselectorapplication>(
      info, parametrizedRewriterSupport::_visit_eTerm(object, parameter), selector);
}
const eTerm* parametrizedRewriterSupport::_visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                                                 eList<eTerm> arguments,
                                                                 phaseParameter& parameter) {
  // The callee is walked before the arguments. Both results are held in locals, which fixes that
  // order.
  const eTerm* callee = parametrizedRewriterSupport::_visit_eTerm(applied, parameter);
  const eList<eTerm> walked = parametrizedRewriterSupport::_visit_eTerm_list(arguments, parameter);
  return keptOrMade<eTerm::termapplication>(info, callee, walked);
}
const eTerm* parametrizedRewriterSupport::_visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched,
                                                              const eLiteral* literal,
                                                              phaseParameter& parameter) {
  const eLocation* l = _visit_eLocation(matched, parameter);
  return keptOrMade<eTerm::literalmatch>(info, l, _visit_eLiteral(literal, parameter));
}
const eTerm* parametrizedRewriterSupport::_visit_commonCase(eBaseInfo* info, const eLocation* value,
                                                            eList<eCaseMatch> cases, const eTerm* otherwise,
                                                            phaseParameter& parameter) {
  // The tested location comes first, then the cases in list order, then the fallback branch. The
  // first two are virtual calls, while the fallback is walked by the base's own code.
  const eLocation* l = _visit_eLocation(value, parameter);
  const eList<eCaseMatch> c = _visit_caseMatchList(cases, parameter);
  return keptOrMade<eTerm::commoncase>(info, l, c,
                                       parametrizedRewriterSupport::_visit_eTerm(otherwise, parameter));
}
const eTerm* parametrizedRewriterSupport::_visit_functorMatch(eUnifyTermInfo* info, const eLocation* matched,
                                                              const eFunctor* functor,
                                                              phaseParameter& parameter) {
  return keptOrMade<eTerm::functormatch>(info, _visit_eLocation(matched, parameter), functor);
}
const eTerm* parametrizedRewriterSupport::_visit_bind(eBaseInfo* info, const eLocation* where,
                                                      const eTerm* value, phaseParameter& parameter) {
  // The bound location is visited before the value. A pass that tracks locations through
  // _visit_eLocation thus meets the target ahead of the locations read in the value.
  const eLocation* l = _visit_eLocation(where, parameter);
  const eTerm* v = parametrizedRewriterSupport::_visit_eTerm(value, parameter);
  return keptOrMade<eTerm::bind>(info, l, v);
}
const eTerm* parametrizedRewriterSupport::_visit_unify(eUnifyTermInfo* info, const eTerm* left,
                                                       const eTerm* right, phaseParameter& parameter) {
  const eTerm* l = parametrizedRewriterSupport::_visit_eTerm(left, parameter);
  return keptOrMade<eTerm::unify>(info, l, parametrizedRewriterSupport::_visit_eTerm(right, parameter));
}
const eTerm* parametrizedRewriterSupport::_visit_box(eTermInfo* info, const eTerm* value,
                                                     phaseParameter& parameter) {
  return keptOrMade<eTerm::box>(info, parametrizedRewriterSupport::_visit_eTerm(value, parameter));
}
const eTerm* parametrizedRewriterSupport::_visit_unbox(eTermInfo* info, const eTerm* value,
                                                       phaseParameter& parameter) {
  return keptOrMade<eTerm::unbox>(info, parametrizedRewriterSupport::_visit_eTerm(value, parameter));
}
const eTerm* parametrizedRewriterSupport::_visit_cutScope(eFormulaInfo* info, const eTerm* goal,
                                                          phaseParameter& parameter) {
  return keptOrMade<eTerm::cutscope>(info, parametrizedRewriterSupport::_visit_eTerm(goal, parameter));
}
// Neither the type name nor the parameter libraries are walked, although the libraries are terms.
// A pass that has to change them overrides this operation.
const eTerm* parametrizedRewriterSupport::_visit_typeLib(eTermInfo* info, const eTypeName* name,
                                                         eList<eTerm> parameterLibraries, phaseParameter&) {
  return keptOrMade<eTerm::typelib>(info, name, parameterLibraries);
}
const eTerm* parametrizedRewriterSupport::_visit_factOperation(eTermInfo* info, const eTerm* fact,
                                                               const eFactLocation* result,
                                                               const eTerm* second,
                                                               eFactOperationKind operation,
                                                               phaseParameter& parameter) {
  const eFactLocation* where = result;
  // Other kinds of fact location are passed on as they are, without a call to _visit_eLocation.
  if (is<eFactLocation::location>(result)) {
    const eLocation* original = as<eFactLocation::location>(result).where;
    const eLocation* walked = _visit_eLocation(original, parameter);
    // A new wrapper is made just for a replaced location; otherwise the node keeps its old
    // eFactLocation pointer, which a comparison by pointer needs. The location is visited ahead of
    // both terms.
    if (walked != original) where = mkFactLocation::location(walked);
  }
  const eTerm* f = parametrizedRewriterSupport::_visit_eTerm(fact, parameter);
  return keptOrMade<eTerm::factoperation>(
      info, f, where, parametrizedRewriterSupport::_visit_eTerm(second, parameter), operation);
}
const eTerm* parametrizedRewriterSupport::_visit_forEach(eFormulaInfo* info, const eTerm* generator,
                                                         const eTerm* body, phaseParameter& parameter) {
  const eTerm* g = parametrizedRewriterSupport::_visit_eTerm(generator, parameter);
  return keptOrMade<eTerm::foreachterm>(info, g, parametrizedRewriterSupport::_visit_eTerm(body, parameter));
}
const eTerm* parametrizedRewriterSupport::_visit_conversionOperation(eConversionInfo* info,
                                                                     const eTypeExpression* type,
                                                                     const eTerm* term,
                                                                     phaseParameter& parameter) {
  const eTerm* converted = parametrizedRewriterSupport::_visit_eTerm(term, parameter);
  return keptOrMade<eTerm::conversionoperation>(info, type, converted);
}
const eTerm* parametrizedRewriterSupport::_visit_childThis(eTermInfo* info, const eLocation* where,
                                                           phaseParameter& parameter) {
  return keptOrMade<eTerm::childthis>(info, _visit_eLocation(where, parameter));
}
const eTerm* parametrizedRewriterSupport::_visit_notTerm(eFormulaInfo* info, const eTerm* goal,
                                                         phaseParameter& parameter) {
  return keptOrMade<eTerm::notterm>(info, parametrizedRewriterSupport::_visit_eTerm(goal, parameter));
}
// The variable and the name are passed on without any operation of the pass being called for them.
// The node comes from mkTerm directly, and rebuiltUnchanged does not cover its kind, so the parent
// takes whatever node mkTerm returns.
const eTerm* parametrizedRewriterSupport::_visit_boundnessOperation(eBoundnessInfo* info,
                                                                    eVariableInfo* variable, eName name,
                                                                    phaseParameter&) {
  return mkTerm::boundnessoperation(info, variable, name);
}
const eTerm* parametrizedRewriterSupport::_visit_findallOperation(eTermInfo* info, const eTerm* collected,
                                                                  const eTerm* goal,
                                                                  phaseParameter& parameter) {
  // The collected term is walked before the goal, so a pass that follows variables meets them in
  // the template before it meets the goal that binds them.
  const eTerm* c = parametrizedRewriterSupport::_visit_eTerm(collected, parameter);
  return keptOrMade<eTerm::findalloperation>(info, c,
                                             parametrizedRewriterSupport::_visit_eTerm(goal, parameter));
}
const eTerm* parametrizedRewriterSupport::_visit_toBooleanOperation(eTermInfo* info, const eTerm* goal,
                                                                    phaseParameter& parameter) {
  return keptOrMade<eTerm::tobooleanoperation>(info,
                                               parametrizedRewriterSupport::_visit_eTerm(goal, parameter));
}
const eTerm* parametrizedRewriterSupport::_visit_hasDomainTerm(eFormulaInfo* info,
                                                               const eTypeExpression* type, const eTerm* term,
                                                               phaseParameter& parameter) {
  return keptOrMade<eTerm::hasdomainterm>(info, type,
                                          parametrizedRewriterSupport::_visit_eTerm(term, parameter));
}
const eTerm* parametrizedRewriterSupport::_visit_trapTerm(eFormulaInfo* info, const eTerm* goal,
                                                          const eLocation* error, const eTerm* handler,
                                                          phaseParameter& parameter) {
  // Goal, error location and handler are visited in this order; the locals keep it independent of
  // how the arguments of the last call are evaluated.
  const eTerm* g = parametrizedRewriterSupport::_visit_eTerm(goal, parameter);
  const eLocation* e = _visit_eLocation(error, parameter);
  return keptOrMade<eTerm::trapterm>(info, g, e,
                                     parametrizedRewriterSupport::_visit_eTerm(handler, parameter));
}
const eTerm* parametrizedRewriterSupport::_visit_finallyTerm(eFormulaInfo* info, const eTerm* goal,
                                                             const eTerm* always, phaseParameter& parameter) {
  const eTerm* g = parametrizedRewriterSupport::_visit_eTerm(goal, parameter);
  return keptOrMade<eTerm::finallyterm>(info, g,
                                        parametrizedRewriterSupport::_visit_eTerm(always, parameter));
}

const eTerm* parametrizedRewriterSupport::_visit_termReference(eTermReferenceInfo* info,
                                                               phaseParameter& parameter) {
  // Labelled before the walk: a reference met again, also inside its own term, is not entered
  // a second time by this pass object.
  if (info->visitLabel() != label_.value()) {
    // Suppose the label of this walk is 7 and the info still carries 5. The first meeting stores 7
    // and walks the term; the second finds 7 and skips it. The term is thus rewritten with the
    // parameter as it stood at the first meeting, and a later walk with this object needs
    // beginNewWalk to enter it again.
    info->visitLabel(label_.value());
    // The rewritten term is stored in the shared info, so other reference nodes with this info see
    // it too. The input tree is changed in place here: a reference can come back as the same
    // pointer although the term behind it is new.
    info->term(parametrizedRewriterSupport::_visit_eTerm(info->term(), parameter));
  }
  return keptOrMade<eTerm::termreference>(info);
}

const eTerm* parametrizedRewriterSupport::_visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                                        const eList<eTerm>* arguments,
                                                                        const eTerm* result,
                                                                        const eTerm* body,
                                                                        phaseParameter& parameter) {
  // Null means that the node has no argument list, and it stays null in the new node. An empty
  // list is a different case: it gets a list object of its own again.
  const eList<eTerm>* parameters = nullptr;
  if (arguments)
    parameters = currentRegion().make<eList<eTerm>>(
        parametrizedRewriterSupport::_visit_eTerm_list(*arguments, parameter));
  // The body is walked before the result term, although the result stands first in the node.
  // Moving this call into the last statement would leave their order open.
  const eTerm* b = parametrizedRewriterSupport::_visit_eTerm(body, parameter);
  return mkTerm::anonymouspredicateterm(info, parameters,
                                        parametrizedRewriterSupport::_visit_eTerm(result, parameter), b);
}

// The single place to override for replacing locations wherever they occur: location terms,
// bindings, matches, case values, fact results and trap errors all ask here. An override should
// return the same pointer for a location it leaves alone, because callers detect a change by
// comparing pointers.
const eLocation* parametrizedRewriterSupport::_visit_eLocation(const eLocation* location, phaseParameter&) {
  return location;
}

// A match whose literal comes back as it was is kept, as a functor's match always is.
const eMatch* parametrizedRewriterSupport::_visit_eMatch(const eMatch* match, phaseParameter& parameter) {
  if (!is<eMatch::matchliteral>(match)) return match;
  const eLiteral* literal = as<eMatch::matchliteral>(match).literal;
  // The comparison is by pointer, so a literal that _visit_eLiteral makes anew leads to a new
  // match even if its content is equal.
  const eLiteral* walked = _visit_eLiteral(literal, parameter);
  return walked == literal ? match : mkMatch::matchliteral(walked);
}

eList<eCaseMatch> parametrizedRewriterSupport::_visit_caseMatchList(eList<eCaseMatch> cases,
                                                                    phaseParameter& parameter) {
  if (cases.empty()) return cases;
  std::vector<const eCaseMatch*> rewritten;
  rewritten.reserve(cases.size());
  bool changed = false;
  // Each case has its match rewritten before its branch. If just the second of three cases
  // changes, the first and third keep their eCaseMatch objects and a new list is made around them;
  // if none changes, the collected pointers are discarded and the old list is returned.
  for (const eCaseMatch* c : cases) {
    const eMatch* match = _visit_eMatch(c->match, parameter);
    const eTerm* branch = parametrizedRewriterSupport::_visit_eTerm(c->branch, parameter);
    const bool same = match == c->match && branch == c->branch;
    rewritten.push_back(same ? c : mk_eCaseMatch(match, branch));
    changed = changed || !same;
  }
  return changed ? listOf(rewritten) : cases;
}

// Two kinds of literal hold terms and need a walk: a predicate has its object, a binary its list
// of bytes. The literal is requested from mkLiteral without checking whether those terms changed,
// so the enclosing constant is kept only if mkLiteral gives the old pointer back.
const eLiteral* parametrizedRewriterSupport::_visit_eLiteral(const eLiteral* literal,
                                                             phaseParameter& parameter) {
  if (is<eLiteral::predicate>(literal)) {
    const auto& p = as<eLiteral::predicate>(literal);
    return mkLiteral::predicate(parametrizedRewriterSupport::_visit_eTerm(p.object, parameter), p.selector);
  }
  if (is<eLiteral::binary>(literal))
    return mkLiteral::binary(
        parametrizedRewriterSupport::_visit_eTerm_list(as<eLiteral::binary>(literal).bytes, parameter));
  return literal;
}

// Unlike the term and case lists, a non-empty list is built anew here without a check for changes;
// an empty one is returned as it is.
eList<eTypeExpression> parametrizedRewriterSupport::_visit_type_list(eList<eTypeExpression> types,
                                                                     phaseParameter& parameter) {
  if (types.empty()) return types;
  std::vector<const eTypeExpression*> rewritten;
  rewritten.reserve(types.size());
  for (const eTypeExpression* t : types)
    rewritten.push_back(parametrizedRewriterSupport::_visit_type(t, parameter));
  return listOf(rewritten);
}

// Recursion runs through rebuildTypeExpression, which receives one callback each for terms, types,
// type lists and type names. They carry the same parameter along and lead back to the base's own
// code, so an override of _visit_type sees the type it was called with, not the types nested in
// it.
const eTypeExpression* parametrizedRewriterSupport::_visit_type(const eTypeExpression* type,
                                                                phaseParameter& parameter) {
  const eTypeExpression* result = type;
  // Types nest through the callbacks below, so each level asks for stack room just as terms do.
  deepStack::call([&] {
    result = rebuildTypeExpression(
        type, [&](const eTerm* t) { return parametrizedRewriterSupport::_visit_eTerm(t, parameter); },
        [&](const eTypeExpression* t) { return parametrizedRewriterSupport::_visit_type(t, parameter); },
        [&](eList<eTypeExpression> types) { return _visit_type_list(types, parameter); },
        [](const eTypeName* name) { return name; });
  });
  return result;
}

} // namespace cvx::compiler::eTree
