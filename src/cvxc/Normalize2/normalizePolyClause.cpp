/*
 * Rewrites one predicate clause so that the type libraries needed by its polymorphic parts become
 * explicit, through the clause arguments, library terms kept in term infos, and type lists handed
 * up to the enclosing term. The walk descends through _normalizeTerm2, which dispatches on the
 * term kind and returns the new term, the goals still to run after it, the libraries and an
 * ellipsis position. _normalizeTerm1 adds boxing and conversion, and _normalizeTerm closes a
 * subtree by joining its pending goals to it. Term infos are updated in place, so the old and new
 * clause share those changes.
 */
#include "cvxc/Normalize2/normalizePolyClause.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eGenericParameters.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <utility>

namespace cvx::compiler {

// Dereferences clause->info at once, so the clause must already carry its info.
normalizePoly_clause::normalizePoly_clause(eClassImplementation* implementation, const eClause* clause)
    : clause_(clause), clauseinfo_(*clause->info), classimplementation_(implementation) {}

// Each clause gets its own pass object, so the term reference store and the joined library lists
// last exactly as long as the work on that clause.
const eClause* normalizePoly_clause::_normalize(eClassImplementation* implementation, const eClause* clause) {
  normalizePoly_clause pass(implementation, clause);
  return pass.normalized();
}

// A clause already marked with an error is handed back untouched. Otherwise the result is a new
// clause on the same info, name and result, with new arguments and body.
const eClause* normalizePoly_clause::normalized() {
  if (clauseinfo_.errorFlag()) return clause_;
  const eMemberDeclaration* member = clauseinfo_._getMemberDeclaration();
  auto* predicate = dynamic_cast<ePredicateInfo*>(eTools::_getMemberInfo(member));
  if (!predicate)
    messageMgr::internalError(clauseinfo_._getCursor(), u"A clause of a member that is not a predicate: ",
                              eTools::_term2Message(clause_->body));
  // The clause arguments are dealt with before the body, because the body walk asks clauseinfo_
  // for terms registered for type variables.
  const eList<eTerm> arguments =
      _addTypeLibLocations(&clauseinfo_, predicate->typeVariables(), clause_->arguments);
  setTypeLibLocationsToClauseArguments();
  // The body walk overwrites constructiontypelibs_ whenever it meets a constructor. The old value
  // is put back only after the object creation call has been built, since the walk is an argument
  // of that call and so runs before it.
  const eList<eTypeExpression> saved = constructiontypelibs_;
  const eTerm* body = _addTypeLibArguments2genericObjectCreationCall(member, _normalizeTerm(clause_->body));
  constructiontypelibs_ = saved;
  return mk_eClause(clause_->info, clause_->name, arguments, clause_->result, body);
}

// Normalizes a term that must stand on its own: it starts with no pending goals and joins those
// that arise directly behind the term, so none escape to the caller. Libraries still present at
// this point were taken by no enclosing term, which is an internal error.
const eTerm* normalizePoly_clause::_normalizeTerm(const eTerm* term) {
  const result r = _normalizeTerm1(term, mkTerm::noterm());
  if (!r.libraries.empty())
    messageMgr::internalError(eTools::_getCursor_eTypeExpression(r.libraries[0]), u"Type libs not expected: ",
                              eTools::_typeExpressionList2Message(r.libraries));
  // Nothing pending: the term as it is (what joining it to no term gives).
  if (r.pending == mkTerm::noterm()) return r.term;
  return eTools::_mk_andTerm(r.term, r.pending);
}

// normalize_termReference calls _normalizeTerm2 directly, so the term stored in a reference does
// not get this boxing and conversion step; the reference itself gets it when reached from here.
normalizePoly_clause::result normalizePoly_clause::_normalizeTerm1(const eTerm* term, const eTerm* pending) {
  // Boxing and conversion give back the term and the goals pending after it: the inner result
  // keeps its libraries and ellipsis and takes those two.
  result out = _normalizeTerm2(term, pending);
  const boxed done = _normalizeTerm_boxConv(out.term, out.pending);
  out.term = done.term;
  out.pending = done.pending;
  return out;
}

// Normalizes the terms from left to right, appending to out in the same order and gathering their
// libraries in that order too. The pending goals are threaded through, and a term reference puts
// its own goals in front of those it receives: references with goals a and then b yield b followed
// by a. The ellipsis of an element is not passed on.
normalizePoly_clause::result normalizePoly_clause::_normalizeTerm_list(eList<eTerm> terms,
                                                                       const eTerm* pending, termList& out) {
  result all;
  all.pending = pending;
  for (const eTerm* term : terms) {
    result one = _normalizeTerm1(term, all.pending);
    all.libraries = joined(all.libraries, one.libraries);
    all.pending = one.pending;
    out.push_back(one.term);
  }
  return all;
}

// Gives the types whose libraries a selected name needs. A name that stands for exactly one
// constructor gets the type variables of its class instance followed by the instance parameters;
// for other names the variable types of the info are used.
normalizePoly_clause::typeLibs normalizePoly_clause::_getTypeLibs(eNamedTermInfo* selected) {
  const eList<memberAndTypeInstance> instances = selected->memberAndTypeInstanceList();
  if (instances.size() == 1 && is<eMemberDeclaration::constructor>(instances[0]->declaration)) {
    const memberAndTypeInstance& instance = *instances[0];
    const eList<eTypeVariable> variables =
        static_cast<ePredicateInfo*>(instance.declaration->info)->typeVariables();
    // The variables are listed last to first, and the substitution then works on that order. With
    // variables A and B, where A is integer and B is string, the list is B, A and becomes string,
    // integer. Without a substitution the type variables themselves remain.
    std::vector<const eTypeExpression*> reversed;
    for (std::size_t i = variables.size(); i-- > 0;)
      reversed.push_back(mkTypeExpression::typevariable(variables[i]));
    eList<eTypeExpression> libraries =
        mkList<eTypeExpression>(std::span<const eTypeExpression* const>(reversed));
    if (instance.substitution) libraries = instance.substitution->_substitute_list(libraries);
    // Holds the constructor's own libraries only, without the instance parameters. A later
    // constructor in the same body replaces the value.
    constructiontypelibs_ = libraries;
    return joined(libraries, instance.parameters);
  }
  return selected->variableTypes();
}

// When one list is empty the other is returned as it is. Otherwise both are copied, first before
// second, into a vector owned by the pass, and the result points into that vector; it must not
// outlive the pass. The data pointer is taken after the insert, which may move the elements.
normalizePoly_clause::typeLibs normalizePoly_clause::joined(typeLibs first, typeLibs second) {
  if (second.empty()) return first;
  if (first.empty()) return second;
  std::vector<const eTypeExpression*>& kept = joinedLibraries_.emplace_back(first.begin(), first.end());
  kept.insert(kept.end(), second.begin(), second.end());
  return typeLibs{kept.data(), static_cast<std::uint32_t>(kept.size())};
}

// Turns a type library type into a term that yields the library. For a type variable that is the
// term registered in the clause info; for an application such as a list of T it is a library term
// for the list, built with the libraries of its parameters. An unregistered variable, or any other
// type, stays a type expression term.
const eTerm* normalizePoly_clause::_normalizeTerm_typeExpressionTerm(eBaseInfo* info,
                                                                     const eTypeExpression* type) {
  if (is<eTypeExpression::typelibtype>(type)) {
    const eTypeExpression* inner = as<eTypeExpression::typelibtype>(type).type;
    if (is<eTypeExpression::typevariable>(inner)) {
      if (const eTerm* registered =
              clauseinfo_._tryGetTermByTypeVar(as<eTypeExpression::typevariable>(inner).variable))
        return registered;
    } else if (is<eTypeExpression::typeapplication>(inner)) {
      const auto& application = as<eTypeExpression::typeapplication>(inner);
      return mkTerm::typelib(eTermInfo::_new(info->_getCursor(), type, type), application.name,
                             _getTypeLib_list(info->_getCursor(), application.parameters));
    }
  }
  return mkTerm::typeexpressionterm(info, type);
}

void normalizePoly_clause::saveTargetTypeLibrary_conversionOperation(eConversionInfo* info,
                                                                     const eTypeExpression* target) {
  info->targetTypeLibraryOpt(_getTypeLibTerm(info->_getCursor(), target));
}

// When the operand is a variable that already has a library location, that location is referred to
// and typed as the library of the source type. In other cases the library term is built from the
// source type.
const eTerm* normalizePoly_clause::_getSourceTypeLibrary_conversionOperation(const cursor& at,
                                                                             const eTypeExpression* source,
                                                                             const eTerm* operand) {
  if (is<eTerm::location>(operand)) {
    const eLocation* where = as<eTerm::location>(operand).where;
    if (const eLocation* library =
            eTools::_getEVariableInfo(where)->_getVariableInfo()->_tryGetTypeLibLocation()) {
      const eTypeExpression* type = mkTypeExpression::typelibtype(source);
      return mkTerm::location(eTermInfo::_new(at, type, type), library);
    }
  }
  return _getTypeLibTerm(at, source);
}

// Records in the conversion info the libraries the conversion needs: source and target when a
// polymorphic type is involved, only the target when the source is universal. The source type is
// read from the normalized operand, not from the original one.
const eTerm* normalizePoly_clause::_normalize_conversionOperation(const eTerm* conversion,
                                                                  eConversionInfo* info,
                                                                  const eTypeExpression* target,
                                                                  const eTerm* operand) {
  const eTerm* normalized = _normalizeTerm(operand);
  const eTypeExpression* source = eTools::_getType(normalized);
  if (eTypeTools::isConversionWithPolymorphicType(source, target)) {
    saveTargetTypeLibrary_conversionOperation(info, target);
    info->sourceTypeLibraryOpt(
        _getSourceTypeLibrary_conversionOperation(info->_getCursor(), source, normalized));
  } else if (eTypeTools::is_UniversalType(source)) {
    saveTargetTypeLibrary_conversionOperation(info, target);
  }
  // The libraries were written to the shared info, so the original term carries them too and can
  // be kept when the operand is unchanged.
  if (normalized == operand) return conversion;
  return mkTerm::conversionoperation(info, target, normalized);
}

// A term shared by several references is normalized once, and the outcome is kept per info. Later
// references get the same libraries and goals again, joined in front of their own pending goals.
// The term field is left for the caller to fill.
normalizePoly_clause::result normalizePoly_clause::normalize_termReference(eTermReferenceInfo* info,
                                                                           const eTerm* pending) {
  result out;
  if (auto it = termreferenceinfo_store_.find(info); it != termreferenceinfo_store_.end()) {
    out.libraries = it->second.libraries;
    out.pending = eTools::_mk_andTerm(it->second.pending, pending);
    return out;
  }
  // Registered before the walk so that a reference inside its own term is not entered again.
  termreferenceinfo_store_[info] = trInfo{{}, mkTerm::noterm()};
  // The walk starts with no pending goals so that the store holds only the goals of the term
  // itself. If it began with the caller's goals, a second reference would repeat goals that belong
  // to the first one's surroundings.
  const result inner = _normalizeTerm2(info->term(), mkTerm::noterm());
  info->term(inner.term);
  // Replaces the placeholder by a fresh lookup, as the walk may have added entries for nested
  // references in the meantime.
  termreferenceinfo_store_[info] = trInfo{inner.libraries, inner.pending};
  out.libraries = inner.libraries;
  out.ellipsis = inner.ellipsis;
  out.pending = eTools::_mk_andTerm(inner.pending, pending);
  return out;
}

// For an arrow type with an ellipsis and one of the three listed calling conventions, gives the
// arity of its argument list: arity 2 gives 2. A null type, another kind of type, no ellipsis or
// another convention gives noEllipsis.
std::int32_t normalizePoly_clause::_ellipsisFrom_eTypeExpression(const eTypeExpression* type) {
  if (!type || !is<eTypeExpression::arrowtype>(type)) return noEllipsis;
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  if (!is<eEllipsisType::ellipsis>(arrow.ellipsis)) return noEllipsis;
  switch (arrow.info->_getCallingConvention()) {
  case eCallingConvention::cc_ravave:
  case eCallingConvention::cc_stdcall:
  case eCallingConvention::cc_apicall:
    return static_cast<std::int32_t>(arrow.arguments->_getArity());
  default:
    return noEllipsis;
  }
}

std::int32_t normalizePoly_clause::_ellipsisFrom_eTermInfo(eFormulaInfo* info) {
  // Type analysis leaves most terms' types as meta-variables bound to the type (an object's
  // predicate among them): the arrow type is the one they are bound to.
  const eTypeExpression* type = info ? info->_tryGetType() : nullptr;
  return type ? _ellipsisFrom_eTypeExpression(eTools::_unfoldSynonymType(type)) : noEllipsis;
}

// Dispatches on the term kind. The defaults set first mean an unchanged term, unchanged pending
// goals and no libraries, so a case writes only what differs. Parts that go through
// _normalizeTerm1 pass their goals outward, while parts that go through _normalizeTerm keep them
// inside.
normalizePoly_clause::result normalizePoly_clause::_normalizeTerm2(const eTerm* term, const eTerm* pending) {
  result out;
  out.pending = pending;
  out.term = term;
  // The switch runs in a lambda that writes to out by reference, so a return in a case leaves only
  // the lambda and out is returned below.
  deepStack::call([&] {
    using K = eTerm::Kind;
    switch (static_cast<K>(term->kind)) {
    case K::noterm:
    case K::failterm:
    case K::succeedterm:
    case K::cutterm:
    case K::erroneousvalue:
    case K::typelib:
    case K::childthis:
    case K::boundnessoperation:
      return;
    case K::typeexpressionterm: {
      const auto& t = as<eTerm::typeexpressionterm>(term);
      out.term = _normalizeTerm_typeExpressionTerm(t.info, t.type);
      return;
    }
    case K::literalmatch: {
      const auto& t = as<eTerm::literalmatch>(term);
      out.term = _normalize_literalMatch_box(t.info, t.matched, t.literal);
      return;
    }
    case K::commoncase: {
      const auto& t = as<eTerm::commoncase>(term);
      // The cases are normalized before the otherwise branch. Goals that arise in the otherwise
      // branch stay in it, so they run only when that branch is taken.
      const eList<eCaseMatch> cases = _normalize_eCaseMatch_list(t.cases);
      out.term = _normalize_commonCase_box(term, cases, _normalizeTerm(t.otherwise));
      return;
    }
    case K::functormatch: {
      const auto& t = as<eTerm::functormatch>(term);
      // The term stays the same; the library of the matched variable's type is stored in its info
      // when the info asks for it.
      if (t.info->needsSaveTypeLibraryTerm_mustUnify(true))
        t.info->typeLibraryOpt(
            _getTypeLibTerm(t.info->_getCursor(),
                            eTools::_getEffectiveType(eTools::_getEVariableInfo(t.matched)->_getType())));
      return;
    }
    case K::bind: {
      const auto& t = as<eTerm::bind>(term);
      result value = _normalizeTerm1(t.value, pending);
      out.libraries = value.libraries;
      out.pending = value.pending;
      if (value.term != t.value) out.term = mkTerm::bind(t.info, t.where, value.term);
      return;
    }
    case K::unify: {
      const auto& t = as<eTerm::unify>(term);
      const result left = _normalizeTerm1(t.left, pending);
      // The right side receives the goals left by the left side, so the goals of both end up after
      // the unification.
      const result right = _normalizeTerm1(t.right, left.pending);
      out.pending = right.pending;
      out.term = _mk_unify(t.info, left.term, right.term);
      return;
    }
    case K::cutscope: {
      const auto& t = as<eTerm::cutscope>(term);
      const eTerm* goal = _normalizeTerm(t.goal);
      if (goal != t.goal) out.term = mkTerm::cutscope(t.info, goal);
      return;
    }
    // Each side is closed separately, so goals pending from the left side run before the right
    // side: left with pending goal p becomes left, p, right.
    case K::andterm: {
      const auto& t = as<eTerm::andterm>(term);
      const eTerm* left = _normalizeTerm(t.left);
      const eTerm* right = _normalizeTerm(t.right);
      if (left != t.left || right != t.right) {
        // The info is reused for the new term, so it is told that its parts changed before the
        // term is built.
        t.info->partsChanged();
        out.term = mkTerm::andterm(t.info, left, right);
      }
      return;
    }
    case K::orterm: {
      const auto& t = as<eTerm::orterm>(term);
      const eTerm* left = _normalizeTerm(t.left);
      const eTerm* right = _normalizeTerm(t.right);
      if (left != t.left || right != t.right) out.term = mkTerm::orterm(t.info, left, right);
      return;
    }
    // Goals of the negated term must stay under the negation; passed outward, they would run
    // outside it and change its meaning.
    case K::notterm: {
      const auto& t = as<eTerm::notterm>(term);
      const eTerm* goal = _normalizeTerm(t.goal);
      if (goal != t.goal) out.term = mkTerm::notterm(t.info, goal);
      return;
    }
    case K::ifthenelseterm: {
      const auto& t = as<eTerm::ifthenelseterm>(term);
      // Goals pending from the condition become part of the condition and so have run before a
      // branch is chosen. Those of a branch stay in that branch.
      const eTerm* condition = _normalizeTerm(t.condition);
      const eTerm* thenPart = _normalizeTerm(t.thenPart);
      const eTerm* elsePart = _normalizeTerm(t.elsePart);
      if (condition != t.condition || thenPart != t.thenPart || elsePart != t.elsePart)
        out.term = mkTerm::ifthenelseterm(t.info, condition, thenPart, elsePart);
      return;
    }
    case K::foreachterm: {
      const auto& t = as<eTerm::foreachterm>(term);
      const eTerm* generator = _normalizeTerm(t.generator);
      const eTerm* body = _normalizeTerm(t.body);
      if (generator != t.generator || body != t.body) out.term = mkTerm::foreachterm(t.info, generator, body);
      return;
    }
    // This kind must not reach the pass. The case has no return, so it depends on internalError
    // not coming back.
    case K::hasdomainterm:
      messageMgr::internalError(as<eTerm::hasdomainterm>(term).info->_getCursor(), u"normalizeTerm2 ",
                                eTools::_term2Message(term));
    case K::trapterm: {
      const auto& t = as<eTerm::trapterm>(term);
      const eTerm* goal = _normalizeTerm(t.goal);
      const eTerm* handler = _normalizeTerm(t.handler);
      if (goal != t.goal || handler != t.handler) out.term = mkTerm::trapterm(t.info, goal, t.error, handler);
      return;
    }
    case K::finallyterm: {
      const auto& t = as<eTerm::finallyterm>(term);
      const eTerm* goal = _normalizeTerm(t.goal);
      const eTerm* always = _normalizeTerm(t.always);
      if (goal != t.goal || always != t.always) out.term = mkTerm::finallyterm(t.info, goal, always);
      return;
    }
    case K::location: {
      const auto& t = as<eTerm::location>(term);
      eVariableInfo* occurrence = eTools::_getEVariableInfo(t.where);
      // A library term is stored for this occurrence of the variable only if its type yields one
      // and none is present, so an earlier value is kept.
      if (const eTerm* library = _tryGetTypeVariableTermFromType(occurrence->_getType()))
        if (!occurrence->typeLibTermOpt()) occurrence->typeLibTermOpt(library);
      return;
    }
    // The name itself is unchanged. Its libraries and ellipsis position travel up in the result,
    // and an enclosing term has to take the libraries before _normalizeTerm sees them.
    case K::namedterm: {
      const auto& t = as<eTerm::namedterm>(term);
      out.libraries = _getTypeLibs(t.selector->info);
      out.ellipsis = _ellipsisFrom_eTermInfo(t.info);
      return;
    }
    case K::objectselectorapplication: {
      const auto& t = as<eTerm::objectselectorapplication>(term);
      // The object is closed on its own, so its goals stay with it, while the libraries reported
      // upward are those of the selected member. The member is looked up after the object, so its
      // constructor libraries win over any set while the object was walked.
      const eTerm* object = _normalizeTerm(t.object);
      out.libraries = _getTypeLibs(t.selector->info);
      out.ellipsis = _ellipsisFrom_eTermInfo(t.info);
      if (object != t.object) out.term = mkTerm::objectselectorapplication(t.info, object, t.selector);
      return;
    }
    case K::termapplication: {
      const auto& t = as<eTerm::termapplication>(term);
      out = _normalize_termApplication(term, t.info, t.applied, t.arguments, pending);
      return;
    }
    case K::box:
    case K::unbox: {
      const bool boxing = is<eTerm::box>(term);
      eTermInfo* info = boxing ? as<eTerm::box>(term).info : as<eTerm::unbox>(term).info;
      const eTerm* value = boxing ? as<eTerm::box>(term).value : as<eTerm::unbox>(term).value;
      out = _normalizeTerm1(value, pending);
      // The inner result is passed on whole, but its term is the bare value. Even when nothing
      // changed the term must be set back, or the box or unbox would be dropped.
      if (out.term == value)
        out.term = term;
      else
        out.term = boxing ? mkTerm::box(info, out.term) : mkTerm::unbox(info, out.term);
      return;
    }
    case K::factoperation: {
      const auto& t = as<eTerm::factoperation>(term);
      // Only the fact hands its libraries and goals outward; the second term is closed on its own.
      result fact = _normalizeTerm1(t.fact, pending);
      out.libraries = fact.libraries;
      out.pending = fact.pending;
      const eTerm* second = _normalizeTerm(t.second);
      if (fact.term != t.fact || second != t.second)
        out.term = mkTerm::factoperation(t.info, fact.term, t.result, second, t.operation);
      return;
    }
    case K::findalloperation: {
      const auto& t = as<eTerm::findalloperation>(term);
      // Goals arising from the collected term are joined to that term, so they run inside the
      // findall for each solution instead of once after it.
      const eTerm* collected = _normalizeTerm(t.collected);
      const eTerm* goal = _normalizeTerm(t.goal);
      if (collected != t.collected || goal != t.goal)
        out.term = mkTerm::findalloperation(t.info, collected, goal);
      return;
    }
    case K::tobooleanoperation: {
      const auto& t = as<eTerm::tobooleanoperation>(term);
      const eTerm* goal = _normalizeTerm(t.goal);
      if (goal != t.goal) out.term = mkTerm::tobooleanoperation(t.info, goal);
      return;
    }
    case K::constant: {
      const auto& t = as<eTerm::constant>(term);
      // A null result means no conversion applies, and the constant stays as it is.
      if (const eTerm* converted = _tryConvertConstant(t.info, t.literal)) out.term = converted;
      return;
    }
    case K::conversionoperation: {
      const auto& t = as<eTerm::conversionoperation>(term);
      out.term = _normalize_conversionOperation(term, t.info, t.type, t.term);
      return;
    }
    case K::termreference: {
      eTermReferenceInfo* info = as<eTerm::termreference>(term).info;
      out = normalize_termReference(info, pending);
      // The normalized term was written into the shared info, so the reference term itself is kept
      // and only the libraries, goals and ellipsis come from the call.
      out.term = term;
      return;
    }
    case K::anonymouspredicateterm: {
      eAnonymousPredicateTermInfo* info = as<eTerm::anonymouspredicateterm>(term).info;
      termList before;
      for (const eTerm* captured : info->capturedTerms()) before.push_back(captured);
      termList captured;
      // The captured terms belong to the surroundings of the anonymous predicate, so their goals
      // and libraries go outward. The new list replaces the old one in the info and keeps its
      // order, and the term is not rebuilt.
      result list = _normalizeTerm_list(
          mkList<eTerm>(std::span<const eTerm* const>(before.begin(), before.size())), pending, captured);
      info->capturedTerms(mkList<eTerm>(std::span<const eTerm* const>(captured.begin(), captured.size())));
      out.libraries = list.libraries;
      out.pending = list.pending;
      return;
    }
    }
  });
  return out;
}

} // namespace cvx::compiler
