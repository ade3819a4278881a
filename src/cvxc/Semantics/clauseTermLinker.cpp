// Clause by clause: the head arguments and the result are values, the body is a goal. The kinds
// below override the identity rewriter where the context changes (values inside a goal, goals
// inside a value) and where a shape is put into its canonical form.
#include "cvxc/Semantics/clauseTermLinker.h"

#include "cvxc/RewriteReservedTerms/reservedTermsRewriter.h"
#include "cvxc/Semantics/scopeLinker.h"
#include "cvxc/Semantics/unitScopes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScope/lookUpMemo.h"
#include "cvxc/eTree/calculate/calculate.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "runtimeCore/symbolTable.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace cvx::compiler::scopeLinker {

using namespace eTree;

namespace {

// The families of an implementation in their order, and the position of the one being linked: the
// first clauses of the families after it are the clauses read ahead after its last one.
struct familyRewrite {
  // The linker and implementation are only passed through, because the rewriting callback receives
  // a single untyped context pointer.
  clauseTermLinker* linker;
  eClassImplementation* implementation;
  // Gathered before the first family is rewritten, because the rewriting hands over one family at
  // a time without its neighbours.
  std::vector<eClauseFamily> families;
  // It only moves forward, so looking up the families of an implementation costs one pass in
  // total. A family that is not in the list would drive it to the end, and from then on the
  // answers are null.
  std::size_t position = 0;

  // The first clause of the family `ahead` places after `family` (found from the last position on,
  // as the families come in order), or null.
  const eClause* firstClauseAfter(eClauseFamily family, std::size_t ahead) {
    while (position < families.size() && families[position].items != family.items) ++position;
    // With families A, B and C, linking A gives the first clause of B for 1 and of C for 2;
    // linking C gives index 3 or more, which is null.
    const std::size_t at = position + ahead;
    // An empty family at that place also gives null; the search does not go on to the family
    // behind it.
    return at < families.size() && !families[at].empty() ? families[at][0] : nullptr;
  }
};

// Matches the plain callback signature of rewriteClauseFamily, so the state travels through
// `context`. The two look-ups may run in either order: once the position stands on `family`, the
// second leaves it there.
eClauseFamily linkFamilyOf(void* context, eClauseFamily family) {
  auto* rewrite = static_cast<familyRewrite*>(context);
  return rewrite->linker->linkFamily(rewrite->implementation, family, rewrite->firstClauseAfter(family, 1),
                                     rewrite->firstClauseAfter(family, 2));
}

template <class T> eList<T> listOf(const std::vector<const T*>& items) {
  return mkList<T>(std::span<const T* const>(items));
}

// Compares nodes by address, not by structure. Two lists in different arrays are the same when
// they hold the same nodes in the same order; a shared array settles it without a walk.
bool sameList(eList<eTerm> a, eList<eTerm> b) {
  return a.size() == b.size() && (a.items == b.items || std::equal(a.begin(), a.end(), b.begin()));
}

// A power with two arguments: its application is put into shape by finishPower.
bool isPowerOfTwoArguments(const eTerm* applied, eList<eTerm> arguments) {
  // Both arities matter: a name ^ with another number of arguments stays an ordinary application
  // here and in finishApplication.
  if (arguments.size() != 2) return false;
  const eSelector* selector = eTools::_tryGetSelector_eTerm(applied);
  return selector && selector->name.text == u"^";
}

// The literal must be integral and lack the signed mark, so a real literal of the same value or a
// 1 marked as signed does not count.
bool isUnsignedOne(const eTerm* term) {
  if (!is<eTerm::constant>(term)) return false;
  const eLiteral* literal = as<eTerm::constant>(term).literal;
  if (!is<eLiteral::integral>(literal)) return false;
  const auto& value = as<eLiteral::integral>(literal).value;
  return value.value == 1 && !value.isSigned;
}

bool isSignedIntegralConstant(const eTerm* term) {
  if (!is<eTerm::constant>(term)) return false;
  const eLiteral* literal = as<eTerm::constant>(term).literal;
  return is<eLiteral::integral>(literal) && as<eLiteral::integral>(literal).value.isSigned;
}

// A member without a type, of a type that is not an arrow type, or without a return type answers
// false, so finishPower drops such a candidate once a floating-point one exists.
bool returnsFloatingPoint(const eMemberDeclaration* member) {
  const eTypeExpression* type = eTools::_getMemberType(member);
  if (!type || !is<eTypeExpression::arrowtype>(type)) return false;
  const eTypeExpression* returned = eTools::_isReturnType_arrowType(type);
  return returned && eTypeTools::is_FloatingPointType(returned);
}

} // namespace

namespace {

// One linker serves all implementations of the unit, so the type-operator applications of all of
// them gather in it until the caller calculates them or takes them away.
void linkClausesOfEveryImplementation(clauseTermLinker& linker, phase4Context& context) {
  for (eClassImplementation* implementation : classImplementations(context.unit)) {
    familyRewrite rewrite{&linker, implementation, {}};
    implementation->_getClauseFamily_nd([&](eClauseFamily family) {
      rewrite.families.push_back(family);
      return true;
    });
    // The families come back in the order gathered above, which firstClauseAfter relies on, since
    // its position cannot go back.
    implementation->rewriteClauseFamily(linkFamilyOf, &rewrite);
  }
}

} // namespace

void linkAllClauseTerms(phase4Context& context) {
  // The clauses ask the same names of their implementation again and again, and linking them
  // declares nothing: the answers are kept.
  const eTree::lookUpMemo::window keepAnswers;
  clauseTermLinker linker(context);
  linkClausesOfEveryImplementation(linker, context);
  // Must come after the whole walk and before the linker goes: the clauses already hold references
  // to these applications, and the linker has the only list of those still to calculate.
  linker.substituteDomainFunctions();
}

void linkClauseTermsLeavingTypeOperators(phase4Context& context) {
  const eTree::lookUpMemo::window keepAnswers;
  clauseTermLinker linker(context);
  linkClausesOfEveryImplementation(linker, context);
  // Taking the list empties the linker's own, so these references are now the concern of
  // calculateTypeOperators alone. They are appended, because earlier implementations may have left
  // theirs in the context.
  std::vector<eTermReferenceInfo*> met = linker.takeTypeOperators();
  context.typeOperatorsToCalculate.insert(context.typeOperatorsToCalculate.end(), met.begin(), met.end());
}

void calculateTypeOperators(phase4Context& context) {
  // Most implementations meet none: a window's table is not made for nothing.
  if (context.typeOperatorsToCalculate.empty()) return;
  const eTree::lookUpMemo::window keepAnswers;
  // The context's list is emptied before the first calculation: a later call does not see these
  // references again, and an addition to the field meanwhile cannot disturb the loop over this
  // local list.
  std::vector<eTermReferenceInfo*> pending = std::exchange(context.typeOperatorsToCalculate, {});
  for (eTermReferenceInfo* reference : pending)
    if (!reference->isCalculated()) calculate::_calculateTerm(mkTerm::termreference(reference));
}

// Each clause is linked head first, then result, then body, with the clause-wide fields set before
// its first term is entered. Those fields are cleared after the last clause, so nothing linked
// later sees this family's name, object kind or fact terms.
eClauseFamily clauseTermLinker::linkFamily(eClassImplementation* implementation, eClauseFamily family,
                                           const eClause* following, const eClause* afterFollowing) {
  std::vector<const eClause*> linked;
  linked.reserve(family.size());
  currentScope_ = implementation;
  const currentScopeGuard scopeGuard(context_, implementation);
  // Indexes run past the end on purpose. In a family of three, the last clause (i = 2) asks for 3,
  // which is `following`, and 4, which is `afterFollowing`; the clause before it asks for 2, still
  // in the family, and 3.
  const auto ahead = [&](std::uint32_t i) -> const eClause* {
    if (i < family.size()) return family[i];
    return i == family.size() ? following : afterFollowing;
  };
  for (std::uint32_t i = 0; i < family.size(); ++i) {
    const eClause* clause = family[i];
    readAhead_.start(ahead(i + 1), ahead(i + 2));
    readAhead_.step();
    // The object kind is derived from the clause information and has to change together with it,
    // as the look-ups read the stored kind and not the information.
    clauseInfo_ = clause->info;
    clauseObjectKind_ = objectKindOf(clauseInfo_);
    clauseName_ = clause->name->name.text;
    const eList<eTerm> arguments = _visit_Expression_list(clause->arguments);
    const eTerm* result = _visit_Expression(clause->result);
    isExpression_ = false;
    const eTerm* body = _visit_eTerm(clause->body);
    // Addresses are enough for this test, because the visits hand back the very node they were
    // given where nothing changed.
    const bool same =
        sameList(clause->arguments, arguments) && clause->result == result && clause->body == body;
    linked.push_back(same ? clause : mk_eClause(clause->info, clause->name, arguments, result, body));
    readAhead_.finish();
  }
  currentScope_ = nullptr;
  clauseInfo_ = nullptr;
  clauseObjectKind_ = objectKindOf(nullptr);
  clauseName_.reset();
  factTerms_.clear();
  // Handing back the list received keeps its identity and allocates nothing when no clause
  // changed; an empty family also leaves here.
  if (std::equal(linked.begin(), linked.end(), family.begin(), family.end())) return family;
  return listOf(linked);
}

// The fields are saved and restored rather than cleared, so the linker's previous scope, clause
// and arity are back after the call. A null term, for a declaration without one, is returned as it
// is.
const eTerm* clauseTermLinker::linkDeclarationTerm(eScope* scope, const eTerm* term) {
  if (!term) return term;
  const savedField<eScope*> ownScope(currentScope_, scope);
  const savedField<eClauseInfo*> noClause(clauseInfo_, nullptr);
  const savedField<eScope::isObjectKind> noClauseKind(clauseObjectKind_, objectKindOf(nullptr));
  const savedField<std::optional<std::u16string_view>> noName(clauseName_, std::nullopt);
  const savedField<std::uint32_t> noCall(currentArity_, noArity);
  const eTerm* linked = _visit_Expression(term);
  // Runs while the saved fields still hold the declaration's context, and empties the whole
  // pending list, including applications met before this call.
  substituteDomainFunctions();
  return linked;
}

// The entry the identity rewriter uses for sub-terms, which makes a goal the default; kinds with
// value parts therefore need an override. The flag is not put back: _visit_findallOperation and
// _visit_anonymousPredicateTerm save it themselves, because they go on or return in the context
// they were entered in.
const eTerm* clauseTermLinker::_visit_eTerm(const eTerm* term) {
  isExpression_ = false;
  return visitKeepingOriginal(term);
}

// Unlike _visit_eTerm it restores the flag, so a value inside a goal leaves the goal's remaining
// parts in goal context.
const eTerm* clauseTermLinker::_visit_Expression(const eTerm* term) {
  const savedField expression(isExpression_, true);
  return visitKeepingOriginal(term);
}

// Leaves isExpression_ as it is, which is what a callee or a replaced application needs: it stands
// in the same context as the term around it.
const eTerm* clauseTermLinker::visitKeepingOriginal(const eTerm* term) {
  // Every term entered asks for a few more lines of the next clause: the walk reads memory written
  // long before, node by node, and the fetches of the next clause overlap the work on this one.
  readAhead_.nudge();
  const savedField<const eTerm*> original(visiting_, term);
  return eTermRewriterSupport::_visit_eTerm(term);
}

eList<eTerm> clauseTermLinker::_visit_Expression_list(eList<eTerm> terms) {
  // Most lists come out as they went in: a new list is gathered only from the first term that
  // changed on.
  std::vector<const eTerm*> linked;
  for (std::size_t k = 0; k < terms.size(); ++k) {
    const eTerm* term = _visit_Expression(terms[k]);
    if (linked.empty() && term == terms[k]) continue;
    // For [a, b, c] where only b changes to d, a is skipped, at k = 1 the new list is filled with
    // a and receives d, and then c is added although it is unchanged, since the list is no longer
    // empty.
    if (linked.empty()) {
      linked.reserve(terms.size());
      linked.assign(terms.begin(), terms.begin() + k);
    }
    linked.push_back(term);
  }
  return linked.empty() ? terms : listOf(linked);
}

// --- Terms that stay as they were --------------------------------------------------------------------

const eTerm* clauseTermLinker::_visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) {
  const eTerm* original = visiting_;
  const eTerm* l = _visit_eTerm(left);
  const eTerm* r = _visit_eTerm(right);
  if (const auto* node = visitedAs<eTerm::andterm>(original, info);
      node && node->left == l && node->right == r)
    return original;
  return mkTerm::andterm(info, l, r);
}

const eTerm* clauseTermLinker::_visit_location(eTermInfo* info, const eLocation* where) {
  const eTerm* original = visiting_;
  const eLocation* w = _visit_eLocation(where);
  if (const auto* node = visitedAs<eTerm::location>(original, info); node && node->where == w)
    return original;
  return mkTerm::location(info, w);
}

const eTerm* clauseTermLinker::_visit_constant(eTermInfo* info, const eLiteral* literal) {
  const eTerm* original = visiting_;
  const eLiteral* l = _visit_eLiteral(literal);
  if (const auto* node = visitedAs<eTerm::constant>(original, info); node && node->literal == l)
    return original;
  return mkTerm::constant(info, l);
}

eList<eTerm> clauseTermLinker::_visit_argumentList_withoutTE(eList<eTerm> terms) {
  // Holds for everything nested in the arguments until typeOperatorReference lifts it for its own
  // operand.
  const savedField restricted(restrictedTypeArguments_, true);
  return _visit_Expression_list(terms);
}

const eTerm* clauseTermLinker::_visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value) {
  const eTerm* original = visiting_;
  const eTerm* v = _visit_Expression(value);
  if (const auto* node = visitedAs<eTerm::bind>(original, info);
      node && node->where == where && node->value == v)
    return original;
  return mkTerm::bind(info, where, v);
}

const eTerm* clauseTermLinker::_visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right) {
  const eTerm* original = visiting_;
  // Both sides are values although the unification itself is a goal. Visited as goals, an object
  // selector on either side would be turned into a call without arguments.
  const eTerm* first = _visit_Expression(left);
  const eTerm* second = _visit_Expression(right);
  if (const auto* node = visitedAs<eTerm::unify>(original, info);
      node && node->left == first && node->right == second)
    return original;
  return mkTerm::unify(info, first, second);
}

const eTerm* clauseTermLinker::_visit_findallOperation(eTermInfo* info, const eTerm* collected,
                                                       const eTerm* goal) {
  const eTerm* original = visiting_;
  const eTerm* item = _visit_Expression(collected);
  // Saves the flag with its own value: the visit of the goal below clears it, and the end of this
  // scope brings it back for the term around the findall.
  const savedField expression(isExpression_, isExpression_);
  const eTerm* linkedGoal = _visit_eTerm(goal);
  if (const auto* node = visitedAs<eTerm::findalloperation>(original, info);
      node && node->collected == item && node->goal == linkedGoal)
    return original;
  return mkTerm::findalloperation(info, item, linkedGoal);
}

const eTerm* clauseTermLinker::_visit_termReference(eTermReferenceInfo* info) {
  if (visitedAs<eTerm::termreference>(visiting_, info)) return visiting_;
  return mkTerm::termreference(info);
}

// The order is fixed: reserved names, then type operators, then callee, then arguments. The first
// two look at the term as written, before its callee is linked, and both replace the ordinary
// treatment altogether.
const eTerm* clauseTermLinker::_visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                                      eList<eTerm> arguments) {
  const eTerm* original = visiting_;
  // Reserved names first: their replacement is linked in place of the application.
  const reservedTermsRewriter::rewriteContext reserved{currentScope_, clauseName_};
  if (const eTerm* rewritten = reservedTermsRewriter::_tryRewriteTermApplication(reserved, info, applied,
                                                                                 arguments, isExpression_))
    return finishRewrittenApplication(rewritten);
  // Applied to any other number of arguments, such a name goes on as an ordinary call.
  if (arguments.size() == 1 && isTypeOperator(applied))
    return typeOperatorReference(info, applied, arguments[0]);
  const std::uint32_t arity = arguments.size();
  const eTerm* callee = nullptr;
  {
    const savedField callContext(visitingCallee_, true);
    // The look-up of the callee's name depends on the number of arguments, so it is set for the
    // callee alone and restored before this application's arguments are visited.
    const savedField calleeArity(currentArity_, arity);
    // In f(1)(2) the callee f(1) has to yield a value that is then called, so it is visited as an
    // expression even in a goal. Other callees keep the context of the whole application.
    callee = is<eTerm::termapplication>(applied) ? _visit_Expression(applied) : visitKeepingOriginal(applied);
  }
  const eList<eTerm> linked = _visit_argumentList_withoutTE(arguments);
  // A power is excluded even if no part changed: finishPower may replace it by its base or narrow
  // the candidates, and returning here would skip that.
  if (const auto* node = visitedAs<eTerm::termapplication>(original, info);
      node && node->applied == callee && sameList(node->arguments, linked) &&
      !isPowerOfTwoArguments(callee, linked))
    return original;
  return finishApplication(info, callee, linked);
}

// The replacement is visited like any term, so an application passes through
// _visit_termApplication once more. The reserved rewriter must therefore not accept its own result
// again, or the linking would not end.
const eTerm* clauseTermLinker::finishRewrittenApplication(const eTerm* rewritten) {
  // A typed term parsing keeps the type it parses into as the application's fixed return type.
  if (is<eTerm::termapplication>(rewritten)) {
    eApplicationInfo* info = as<eTerm::termapplication>(rewritten).info;
    if (const eTypeExpression* type = info->fixedReturnTypeOpt()) {
      // Linked before the size is asked for, since the type is still as the source wrote it and
      // its names carry no declarations yet.
      linkTypeInTerm(type);
      if (eTypeTools::isNumericType_withSizeGreaterThanDWORD(type))
        info->fixedReturnTypeOpt(mkTypeExpression::boxtype(type));
    }
  }
  return visitKeepingOriginal(rewritten);
}

bool clauseTermLinker::isTypeOperator(const eTerm* applied) {
  // The names are interned once, so each test compares symbols instead of texts. The callee is not
  // linked at this point, so the name alone decides.
  static const std::array<eSymbol, 6> names{
      runtime::InsertSymbol(u"lowerbound"),   runtime::InsertSymbol(u"upperbound"),
      runtime::InsertSymbol(u"sizeofdomain"), runtime::InsertSymbol(u"sizebitsof"),
      runtime::InsertSymbol(u"digitsof"),     runtime::InsertSymbol(u"maxdigits")};
  if (!is<eTerm::namedterm>(applied)) return false;
  const eSymbol name = as<eTerm::namedterm>(applied).selector->name.symbol;
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A type operator applied to a type: the argument is read as a type and linked (a type is legal
// here), and the application is calculated after all clauses were linked, through a reference.
const eTerm* clauseTermLinker::typeOperatorReference(eApplicationInfo* info, const eTerm* applied,
                                                     const eTerm* argument) {
  const eTerm* type = nullptr;
  {
    // Lets sizeofdomain(t) stand among the arguments of a call: the ban set for that argument list
    // is lifted while t is visited and returns with the end of this scope.
    const savedField restricted(restrictedTypeArguments_, false);
    type = _visit_eTerm(reservedTermsRewriter::_term2typeExpressionTerm(argument));
  }
  const eTerm* reference =
      eTermReferenceInfo::_mk_termReference(mkTerm::termapplication(info, applied, mkList<eTerm>({type})));
  // The clause keeps the reference and the list keeps its information object, so the later
  // calculation reaches the clause without rewriting it.
  pendingTypeOperators_.push_back(as<eTerm::termreference>(reference).info);
  return reference;
}

std::vector<eTermReferenceInfo*> clauseTermLinker::takeTypeOperators() {
  // With five applications met and two calculated, the last three are handed over.
  std::vector<eTermReferenceInfo*> pending(pendingTypeOperators_.begin() + calculatedTypeOperators_,
                                           pendingTypeOperators_.end());
  pendingTypeOperators_.clear();
  // The count indexes the list just emptied; left at its old value it would make the next
  // applications count as calculated.
  calculatedTypeOperators_ = 0;
  return pending;
}

void clauseTermLinker::substituteDomainFunctions() {
  // Goes by index and reads the size anew each time, so an application added during a calculation
  // is still reached. The count moves on before the calculation starts, so a nested call would
  // begin with the next one.
  while (calculatedTypeOperators_ < pendingTypeOperators_.size()) {
    eTermReferenceInfo* reference = pendingTypeOperators_[calculatedTypeOperators_++];
    if (!reference->isCalculated()) calculate::_calculateTerm(mkTerm::termreference(reference));
  }
  pendingTypeOperators_.clear();
  calculatedTypeOperators_ = 0;
}

// Works on linked parts. The selector found in the callee gives finishPower access to the
// candidates that the look-up stored there.
const eTerm* clauseTermLinker::finishApplication(eApplicationInfo* info, const eTerm* applied,
                                                 eList<eTerm> arguments) {
  if (arguments.size() == 2) {
    const eSelector* selector = eTools::_tryGetSelector_eTerm(applied);
    if (selector && selector->name.text == u"^")
      return finishPower(info, applied, arguments[0], arguments[1], selector->info);
  }
  return mkTerm::termapplication(info, applied, arguments);
}

const eTerm* clauseTermLinker::finishPower(eApplicationInfo* info, const eTerm* applied, const eTerm* base,
                                           const eTerm* exponent, eNamedTermInfo* selector) {
  // One to any power is one; the exponent goes only when it is a constant, so no call is lost.
  if (isUnsignedOne(base) && is<eTerm::constant>(exponent)) return base;
  // A power such as 2 to the -1 is 0.5 and has no integral result, so for a signed exponent the
  // candidates returning floating-point values are preferred. The narrowing changes the selector's
  // information in place.
  if (isSignedIntegralConstant(exponent) && selector) {
    std::vector<const declSubst*> real;
    for (const declSubst* candidate : selector->declSubstList())
      if (returnsFloatingPoint(candidate->declaration)) real.push_back(candidate);
    // If no candidate returns a floating-point value the list stays whole, so the name does not
    // lose its last declarations here.
    if (!real.empty()) selector->declSubstList(listOf(real));
  }
  return mkTerm::termapplication(info, applied, mkList<eTerm>({base, exponent}));
}

const eTerm* clauseTermLinker::_visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                                const eSelector* selector) {
  // True for o:p standing alone as a goal, which becomes o:p(). In o:p(1, 2) the arity is 2 while
  // the callee is visited, so the selection stays bare and the application around it supplies the
  // arguments.
  const bool goalWithoutArguments = currentArity_ == noArity && !isExpression_;
  const eTerm* linked = nullptr;
  {
    // The arity belongs to the selected member: in o:p(1, 2) the name o must not be looked up as
    // something taking two arguments.
    const savedField arity(currentArity_, noArity);
    linked = _visit_Expression(object);
  }
  const eTerm* selection = mkTerm::objectselectorapplication(info, linked, selector);
  if (!goalWithoutArguments) return selection;
  return mkTerm::termapplication(eApplicationInfo::_new(info->_getCursor()), selection, {});
}

// Links the type in place and returns nothing, so callers go on with the same type node;
// _visit_hasDomainTerm relies on that when it compares addresses.
void clauseTermLinker::linkTypeInTerm(const eTypeExpression* type) {
  link_eTypeExpression(context_, type, true, {});
}

const eTerm* clauseTermLinker::_visit_termTypeExpression(eBaseInfo* info, const eTypeExpression* type) {
  linkTypeInTerm(type);
  // The error does not stop the linking: the term is still built, so later terms of the clause are
  // linked and can report their own errors.
  if (restrictedTypeArguments_)
    messageMgr::errorAndContinue(info->_getCursor(),
                                 message::illegaluseoftypeexpression(eTools::_typeExpression2Message(type)));
  return mkTerm::typeexpressionterm(info, type);
}

const eTerm* clauseTermLinker::_visit_typeLib(eTermInfo* info, const eTypeName*, eList<eTerm>) {
  messageMgr::internalError(info->_getCursor(), u"typeLib-term not supported at this stage of compiler");
}

// The conversion node stays for another target type, for an unchecked conversion and around a
// value that is itself a conversion. What remains, a conversion of a plain value to the universal
// type, becomes a call of toAny.
const eTerm* clauseTermLinker::_visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                                          const eTerm* term) {
  linkTypeInTerm(type);
  const eTerm* value = _visit_Expression(term);
  if (!eTypeTools::is_UniversalType(type) || info->getConversionKind() == conversionKind::ck_unchecked ||
      is<eTerm::conversionoperation>(value))
    return mkTerm::conversionoperation(info, type, value);
  // The node that carried the conversion kind disappears, so the kind is noted on the value first,
  // if the value has an information object.
  if (eFormulaInfo* valueInfo = eTools::_tryGetTermInfo(value))
    valueInfo->convertedValueKindOpt(info->getConversionKind());
  return toAnyCall(info->_getCursor(), value);
}

// The call is built fully linked, because the linker does not visit it again: the selector gets
// its single candidate, without a substitution, and the chosen member at once. `value` must
// already be linked.
const eTerm* clauseTermLinker::toAnyCall(const basicTypes::cursor& at, const eTerm* value) {
  const eMemberDeclaration* toAny = builtIn::embeddedScopesBuilder::declarations().toAnyPredicateDeclaration;
  eNamedTermInfo* selectorInfo = eNamedTermInfo::_new(at);
  selectorInfo->declSubstList(mkList<declSubst>({mk_declSubst(toAny, typeSubstitution::null())}));
  selectorInfo->setMemberDeclaration_withCheck(toAny);
  const eSelector* selector =
      mk_eSelector(selectorInfo, eName{toAny->name->name.symbol, toAny->name->name.text});
  const eTerm* callee = mkTerm::namedterm(eTermInfo::_new(at), mkScopeExprOpt::noscope(), selector);
  return mkTerm::termapplication(eApplicationInfo::_new(at), callee, mkList<eTerm>({value}));
}

const eTerm* clauseTermLinker::_visit_hasDomainTerm(eFormulaInfo* info, const eTypeExpression* type,
                                                    const eTerm* term) {
  const eTerm* original = visiting_;
  linkTypeInTerm(type);
  // Visited without touching isExpression_, so the inner term is read in the context the whole
  // test stands in.
  const eTerm* linked = visitKeepingOriginal(term);
  if (const auto* node = visitedAs<eTerm::hasdomainterm>(original, info);
      node && node->type == type && node->term == linked)
    return original;
  return mkTerm::hasdomainterm(info, type, linked);
}

const eLiteral* clauseTermLinker::_visit_eLiteral(const eLiteral* literal) {
  // The bytes are terms of their own and may contain names, so they are linked as values, with
  // type expressions forbidden as in an argument list.
  if (is<eLiteral::binary>(literal))
    return mkLiteral::binary(_visit_argumentList_withoutTE(as<eLiteral::binary>(literal).bytes));
  return eTermRewriterSupport::_visit_eLiteral(literal);
}

const eTerm* clauseTermLinker::_visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                             const eList<eTerm>* arguments,
                                                             const eTerm* result, const eTerm* body) {
  if (info->isClosure())
    return eTermRewriterSupport::_visit_anonymousPredicateTerm(info, arguments, result, body);
  const eTerm* original = visiting_;
  // A null pointer means the predicate was written without a parameter list and stays null. A new
  // list object is made only after a change, since the comparison at the end goes by the pointer.
  const eList<eTerm>* parameters = arguments;
  if (arguments) {
    const eList<eTerm> linked = _visit_argumentList_withoutTE(*arguments);
    if (!sameList(*arguments, linked)) parameters = currentRegion().make<eList<eTerm>>(linked);
  }
  const eTerm* linkedBody = nullptr;
  {
    // An anonymous predicate may itself be the callee, and the arity of that call must not reach
    // the goals of its body: an object selector used as a goal there would miss its empty argument
    // list.
    const savedField arity(currentArity_, noArity);
    // The body is a goal and its visit clears the flag; the surrounding context returns before the
    // result is linked.
    const savedField expression(isExpression_, isExpression_);
    linkedBody = _visit_eTerm(body);
  }
  const eTerm* linkedResult = _visit_Expression(result);
  if (const auto* node = visitedAs<eTerm::anonymouspredicateterm>(original, info);
      node && node->arguments == parameters && node->result == linkedResult && node->body == linkedBody)
    return original;
  return mkTerm::anonymouspredicateterm(info, parameters, linkedResult, linkedBody);
}

} // namespace cvx::compiler::scopeLinker
