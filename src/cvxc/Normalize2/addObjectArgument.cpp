/*
 * Makes the implicit object and the function result of a clause into explicit arguments, in the
 * head and in the calls of the body. An object member gets its object as a new first argument, and
 * a function whose type calls for it gets its result as a new last argument; calls bound to a
 * location are turned round in the same way. The head is handled first, because the walk of the
 * body reads the result number and the THIS location recorded there. The walk in turn creates the
 * Child$This variable when a use needs it, so the binds that give This and Child$This their values
 * are put before the body at the very end.
 */
#include "cvxc/Normalize2/addObjectArgument.h"

#include "cvxc/Normalize2/normalizePoly.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eListInPlace.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eSubtypes.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

namespace cvx::compiler {

namespace {

eList<eTerm> prepended(const eTerm* first, eList<eTerm> rest) {
  return mkListOf<eTerm>(rest.size() + 1, [&](std::uint32_t i) { return i == 0 ? first : rest[i - 1]; });
}

eList<eTerm> appended(eList<eTerm> front, const eTerm* last) {
  return mkListOf<eTerm>(front.size() + 1,
                         [&](std::uint32_t i) { return i < front.size() ? front[i] : last; });
}

// The selector of a named predicate or of one selected on an object; nullptr for other callees.
const eSelector* selectorOf(const eTerm* callee) {
  if (is<eTerm::namedterm>(callee)) return as<eTerm::namedterm>(callee).selector;
  if (is<eTerm::objectselectorapplication>(callee))
    return as<eTerm::objectselectorapplication>(callee).selector;
  return nullptr;
}

// Whether the type, through its synonyms and bound meta-variables, is an arrow type with an
// ellipsis.
bool hasVaryingArguments(const eTypeExpression* type) {
  if (!type) return false;
  type = eTools::_unfoldSynonymType(type);
  return is<eTypeExpression::arrowtype>(type) &&
         is<eFlowPattern::flowpatternwithellipsis>(as<eTypeExpression::arrowtype>(type).flowPattern);
}

const eMemberDeclaration* memberOf(const eSelector* selector) {
  return selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
}

// A constructor is counted along with object members, since it too is called on an object.
bool memberRequiresObjectArgumentOnCall(const eMemberDeclaration* member) {
  if (!member) return false;
  if (is<eMemberDeclaration::constructor>(member)) return true;
  return is<eMemberDeclaration::predicate>(member) &&
         as<eMemberDeclaration::predicate>(member).memberKind == eMemberKind::objectmember;
}

// The type and the context type are set together so that the converted predicate type is seen both
// as what the term is and as what its place expects.
void resetBoth(eFormulaInfo* info, const eTypeExpression* type) {
  info->resetType(type);
  info->resetContextType(type);
}

const eTerm* dereferencedCopy(const eTerm* term) {
  return eTools::_getDereferencedTerm(eTools::_copyTerm(term));
}

eSymbol thisSymbol() {
  return runtime::InsertSymbol(u"this");
}
eSymbol childThisSymbol() {
  return runtime::InsertSymbol(u"child$this");
}

} // namespace

const eClause* addObjectArgument::_addObjectArgument(eClassImplementation* implementation,
                                                     const eClause* clause) {
  // Facts have no object or result to pass, so the clause comes back untouched.
  if (clause->info->isFact()) return clause;
  addObjectArgument pass(implementation, *clause->info);
  const headAndResult withResult = pass.maybeAddReturnValue(clause->arguments, clause->result);
  const eList<eTerm> arguments = pass._aoa_arguments(withResult.arguments);
  // The inner call must finish first: only the walk of the body shows whether Child$This is
  // needed.
  const eTerm* body = pass._aoa_thisBindings(pass._visit_eTerm(clause->body));
  return mk_eClause(clause->info, clause->name, arguments, withResult.result, body);
}

// Moves the result of the head to the end of the arguments and leaves noterm in its place. A
// result that is not a result location, or a member whose type needs no conversion, leaves the
// head as it was.
addObjectArgument::headAndResult addObjectArgument::maybeAddReturnValue(eList<eTerm> arguments,
                                                                        const eTerm* result) {
  if (!is<eTerm::location>(result) || !is<eLocation::resultlocation>(as<eTerm::location>(result).where))
    return {arguments, result};
  const eMemberDeclaration* member = clause_._getMemberDeclaration();
  if (!is<eMemberDeclaration::predicate>(member) ||
      !normalizePoly::needsFunctionToPredicate(member->info->_getType()))
    return {arguments, result};
  // The number follows that of the last argument: with arguments 1 and 2 the result becomes
  // argument 3, and with none it becomes argument 1.
  std::int32_t number = 1;
  if (!arguments.empty() && is<eTerm::location>(arguments[arguments.size() - 1])) {
    const eLocation* last = as<eTerm::location>(arguments[arguments.size() - 1]).where;
    if (is<eLocation::argument>(last)) number = as<eLocation::argument>(last).index + 1;
  }
  // Recorded for the body, where _visit_eLocation turns result locations into this same argument.
  resultNumber_ = number;
  const auto& location = as<eTerm::location>(result);
  const eTerm* argument = mkTerm::location(location.info, mkLocation::argument(location.where->info, number));
  return {appended(arguments, argument), mkTerm::noterm()};
}

// Runs after the result was added, so a function without parameters already has argument 1 here.
// The recorded location and type are what thisArgumentTerm and _getThisVariable depend on.
eList<eTerm> addObjectArgument::_aoa_arguments(eList<eTerm> arguments) {
  if (!clause_.isObjectMember()) return arguments;
  const eTypeExpression* type = formalConstructionType();
  std::int32_t number = 0;
  cursor at = basicTypes::_createPredefinedCursor();
  if (!arguments.empty()) {
    const eTerm* first = arguments[0];
    if (!is<eTerm::location>(first) || !is<eLocation::argument>(as<eTerm::location>(first).where))
      messageMgr::internalError(eTools::_getCursor_eTerm(first), u"Expecting an argument: ",
                                eTools::_term2Message(first));
    const auto& argument = as<eLocation::argument>(as<eTerm::location>(first).where);
    // The object takes the number before the first argument: arguments 1 and 2 give it number 0,
    // the same as for an empty list. The numbers of the other arguments therefore stay valid.
    number = argument.index - 1;
    at = argument.info->_getCursor();
  }
  eBaseInfo* state = eBaseInfo::_new(at);
  eVariableInfo* occurrence =
      eVariableInfo::_new(at, mkBindingState::freebs(state), mkBindingState::boundbs(state));
  thisLocation_ = clause_._mk_argument(type, occurrence, number);
  thisType_ = type;
  return prepended(thisArgumentTerm(), arguments);
}

const eTerm* addObjectArgument::binding(variableInfo* shared, eSymbol symbol, eText name,
                                        const eTerm* value) const {
  const cursor at = clause_._getCursor();
  eVariableInfo* occurrence = eVariableInfo::_new(at);
  occurrence->setVariableInfo(shared);
  // This is the occurrence that gives the variable its value, unlike the occurrences in the body,
  // which read it.
  occurrence->setBindingTransition(eVariableInfo::bindingTransition::beingbound);
  return mkTerm::bind(eBaseInfo::_new(at), mkLocation::variablename(occurrence, eName{symbol, name}), value);
}

// Each bind is put in front of what is there already, so the finished body runs the bind of This,
// then that of Child$This, then the goals. A clause without a THIS variable has nothing to bind.
const eTerm* addObjectArgument::_aoa_thisBindings(const eTerm* body) {
  variableInfo* self = clause_.thisVariableInfoOpt();
  if (!self) return body;
  eFormulaInfo* joined = eFormulaInfo::_new(clause_._getCursor());
  // The variable exists only if some use in the body asked for it, so its presence serves as the
  // flag here.
  if (childThis_) {
    if (auto* scope = dynamic_cast<eClassImplementationScope*>(implementation_)) scope->setUsesChildThis();
    const auto& argument = as<eTerm::location>(thisArgumentTerm());
    const eTerm* child = mkTerm::childthis(argument.info, argument.where);
    body = eTools::_mk_andTerm(*joined, binding(childThis_, childThisSymbol(), u"Child$This", child), body);
  }
  // Other clauses get no bind of This here; _visit_bind picks up one that stands in their body.
  if (clause_.isObjectMember())
    body = eTools::_mk_andTerm(*joined, binding(self, thisSymbol(), u"This", thisArgumentTerm()), body);
  return body;
}

// Every call gives a new term over a copy of the recorded location, so the head and the binds do
// not share nodes. It must not be called before the location is recorded.
const eTerm* addObjectArgument::thisArgumentTerm() const {
  if (!thisLocation_)
    messageMgr::internalError(clause_._getCursor(),
                              u"getThisArgument_location: This argument does not exist");
  return mkTerm::location(eTermInfo::_new(clause_._getCursor(), thisType_, thisType_),
                          eTools::_copyLocation(thisLocation_));
}

// The test goes by type, not by variable: a location counts as THIS when its object type belongs
// to the scope of this implementation. Without a THIS variable, an info or a type the answer is
// no.
bool addObjectArgument::isThis(eTermInfo* info) const {
  if (!clause_.thisVariableInfoOpt() || !info) return false;
  const eTypeExpression* type = info->_tryGetType();
  return type && is<eTypeExpression::objecttype>(type) &&
         as<eTypeExpression::objecttype>(type).scope == static_cast<eScope*>(implementation_);
}

// A shortcut for terms that the visitors would leave alone. A term answered with true is not
// visited, so a new rule in a visitor for one of these kinds needs a matching change here;
// answering false merely costs a visit.
bool addObjectArgument::staysAsItIs(const eTerm* term) const {
  switch (static_cast<eTerm::Kind>(term->kind)) {
  case eTerm::Kind::typelib:
  case eTerm::Kind::namedterm:
    return true;
  case eTerm::Kind::constant:
    // A predicate literal has to be visited, unlike other constants.
    return !is<eLiteral::predicate>(as<eTerm::constant>(term).literal);
  case eTerm::Kind::location: {
    const auto& location = as<eTerm::location>(term);
    return !isThis(location.info) && !(resultNumber_ && is<eLocation::resultlocation>(location.where));
  }
  default:
    return false;
  }
}

eList<eTerm> addObjectArgument::_visit_eTerm_list(eList<eTerm> terms) {
  // The list itself while no element changes; a new one from the first changed element on.
  for (std::uint32_t i = 0; i < terms.size(); ++i) {
    if (staysAsItIs(terms[i])) continue;
    const eTerm* changed = _visit_eTerm(terms[i]);
    if (changed == terms[i]) continue;
    // With four terms and the first change at index 1, term 0 is kept, term 1 takes the rewritten
    // term, and terms 2 and 3 are each tested and visited if needed. Reusing the rewritten term
    // matters because a visit can reset types in place.
    return mkListOf<eTerm>(terms.size(), [&](std::uint32_t k) {
      if (k < i || (k > i && staysAsItIs(terms[k]))) return terms[k];
      return k == i ? changed : _visit_eTerm(terms[k]);
    });
  }
  return terms;
}

const eTypeExpression* addObjectArgument::formalConstructionType() const {
  auto* scope = dynamic_cast<eClassImplementationScope*>(implementation_);
  if (!scope)
    messageMgr::internalError(clause_._getCursor(), u"Object member outside a class implementation: ",
                              implementation_->_message());
  return scope->_getClassDeclaration()->_getFormalConstructionType();
}

// Created on first use and then shared by all occurrences in the clause. Creating it also makes
// _aoa_thisBindings add its bind, so call this only when an occurrence will really be made.
variableInfo* addObjectArgument::_getChildThisVarInfo() {
  if (!childThis_) {
    childThis_ = variableInfo::_new(runtime::InsertSymbol(u"Child$This"), clause_);
    childThis_->setType(formalConstructionType());
  }
  return childThis_;
}

// Chooses between This and Child$This by the type the place expects. If the construction type of
// the class is a subtype of it, a Child$This occurrence takes the place of the term; otherwise the
// term is returned as given.
const eTerm* addObjectArgument::_aoa_this_usageType(const eTypeExpression* usage, eTermInfo* info,
                                                    const eTerm* term) {
  const eTypeExpression* construction = formalConstructionType();
  if (!eTypeTools::isSubtype(construction, usage)) return term;
  eVariableInfo* occurrence =
      eVariableInfo::_new(info->_getCursor(), mkBindingState::boundbs(info), mkBindingState::boundbs(info));
  occurrence->setVariableInfo(_getChildThisVarInfo());
  // The term has the construction type as its own type and the expected type as its context.
  return mkTerm::location(eTermInfo::_new(info->_getCursor(), construction, usage),
                          mkLocation::variablename(occurrence, eName{childThisSymbol(), u"Child$This"}));
}

// Gives an occurrence of This for a call that needs an object. The location must have been
// recorded, by the head or by a bind met earlier in the body; otherwise the error is reported and
// noterm is returned, so that the walk can go on.
const eTerm* addObjectArgument::_getThisVariable(const cursor& at, const eMemberDeclaration* called) {
  if (!thisLocation_) {
    clause_.errorAndContinue(
        at, message::usingnotclassmember(eTools::_member2Message(called),
                                         eTools::_member2Message(clause_._getMemberDeclaration())));
    messageMgr::seeAlso(called->info->_getCursor());
    return mkTerm::noterm();
  }
  variableInfo* self = clause_.thisVariableInfoOpt();
  if (!self) messageMgr::internalError(at, u"The clause has a THIS argument but no THIS variable");
  eVariableInfo* occurrence = eVariableInfo::_new(at);
  occurrence->setVariableInfo(self);
  // The variable has its value before the goals run, so this occurrence only reads it.
  occurrence->setBindingTransition(eVariableInfo::bindingTransition::boundtobound);
  return mkTerm::location(eTermInfo::_new(at, thisType_, thisType_),
                          mkLocation::variablename(occurrence, eName{thisSymbol(), u"This"}));
}

// Decides whether a called function is to be treated as a predicate with an output argument. On
// true the types stored at the callee have already been changed, so the caller must go on to add
// that argument; on false nothing was changed.
bool addObjectArgument::tryFunctionToPredicate_term(const eTerm* callee) const {
  // A predicate named or selected on an object is judged by its declaration: the context of an
  // object's predicate is the type of this call, with its varying arguments written out as fixed
  // ones, and a function with varying arguments returns its result as it is.
  if (const eSelector* selector = selectorOf(callee)) {
    const eMemberDeclaration* member = memberOf(selector);
    // A functor builds a term and has no result to pass through an argument.
    if (member && is<eMemberDeclaration::functor>(member)) return false;
    if (member && is<eMemberDeclaration::predicate>(member)) {
      const eTypeExpression* type = member->info->_getType();
      if (is<eTypeExpression::arrowtype>(type) &&
          is<eFlowPattern::flowpatternwithellipsis>(as<eTypeExpression::arrowtype>(type).flowPattern))
        return false;
    }
  }
  eFormulaInfo* info = eTools::_tryGetTermInfo(callee);
  // So is a predicate value whose own type has varying arguments (a variable, a fact, a value
  // returned by a call): the function it holds returns its result as it is.
  if (info && hasVaryingArguments(info->_tryGetType())) return false;
  const eTypeExpression* context = info ? info->_tryGetContextType() : nullptr;
  const eTypeExpression* converted = context ? normalizePoly::_tryFunctionToPredicate(context) : nullptr;
  if (!converted) return false;
  // The type is held in more than one place, depending on the callee: a location also has it on
  // its variable occurrence, and a named or selected predicate on its selector. They are changed
  // together so that they do not disagree.
  switch (static_cast<eTerm::Kind>(callee->kind)) {
  case eTerm::Kind::location: {
    const auto& location = as<eTerm::location>(callee);
    eTools::_getEVariableInfo(location.where)->resetType(converted);
    resetBoth(location.info, converted);
    break;
  }
  case eTerm::Kind::namedterm:
    resetBoth(as<eTerm::namedterm>(callee).selector->info, converted);
    resetBoth(info, converted);
    break;
  case eTerm::Kind::objectselectorapplication:
    resetBoth(as<eTerm::objectselectorapplication>(callee).selector->info, converted);
    resetBoth(info, converted);
    break;
  default:
    resetBoth(info, converted);
    break;
  }
  return true;
}

// Adds the object to a call that needs one. A call selected on an object passes that object, a
// named object member or constructor passes This, and other calls keep their arguments.
const eTerm* addObjectArgument::aoa_application(eApplicationInfo* info, const eTerm* applied,
                                                eList<eTerm> arguments) {
  if (is<eTerm::objectselectorapplication>(applied)) {
    // The object appears twice afterwards, in the callee and as first argument, so the argument is
    // a dereferenced copy.
    const eTerm* object = as<eTerm::objectselectorapplication>(applied).object;
    return mkTerm::termapplication(info, applied, prepended(dereferencedCopy(object), arguments));
  }
  if (is<eTerm::namedterm>(applied)) {
    const auto& named = as<eTerm::namedterm>(applied);
    const eMemberDeclaration* member = memberOf(named.selector);
    if (memberRequiresObjectArgumentOnCall(member)) {
      const eTerm* self = _getThisVariable(named.selector->info->_getCursor(), member);
      // A name qualified with a scope keeps its callee as written, and This is only added as
      // argument.
      if (is<eScopeExprOpt::scope>(named.scope))
        return mkTerm::termapplication(info, applied, prepended(self, arguments));
      // An unqualified name becomes a selection on This; the flag records that this qualification
      // was not written in the source.
      named.info->isImplicitQualificationWithTHIS(true);
      const eTerm* callee =
          mkTerm::objectselectorapplication(named.info, dereferencedCopy(self), named.selector);
      return mkTerm::termapplication(info, callee, prepended(self, arguments));
    }
  }
  // The comparison is by identity, not by content. It succeeds because _visit_eTerm_list hands
  // back the very same list when no element changed.
  if (const eTerm* same = unchangedTerm<eTerm::termapplication>([&](const auto& t) {
        return t.info == info && t.applied == applied && t.arguments.items == arguments.items &&
               t.arguments.size() == arguments.size();
      }))
    return same;
  return mkTerm::termapplication(info, applied, arguments);
}

const eTerm* addObjectArgument::_visit_location(eTermInfo* info, const eLocation* where) {
  if (isThis(info))
    return _aoa_this_usageType(eTools::_getEffectiveType(info->_getContextType()), info,
                               mkTerm::location(info, where));
  return eTermRewriterSupport::_visit_location(info, where);
}

const eTerm* addObjectArgument::_visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                                 const eSelector* selector) {
  // For a selected member the type that counts is the object type of the scope that owns the
  // member, not the context type of the object. The object is then finished, so the general visit
  // is not used.
  if (is<eTerm::location>(object) && isThis(as<eTerm::location>(object).info)) {
    const eMemberDeclaration* member = memberOf(selector);
    eScope* owner = member ? member->info->getOwnScope() : nullptr;
    eScopeSupport* support = owner ? owner->_scopeSupport() : nullptr;
    if (!support)
      messageMgr::internalError(selector->info->_getCursor(), u"Selected member without an owning scope: ",
                                eTools::_term2Message(object));
    const eTerm* used =
        _aoa_this_usageType(support->_mkObjectType(), as<eTerm::location>(object).info, object);
    return mkTerm::objectselectorapplication(info, used, selector);
  }
  return eTermRewriterSupport::_visit_objectSelectorApplication(info, object, selector);
}

const eTerm* addObjectArgument::_visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                                       eList<eTerm> arguments) {
  // The callee is rewritten before the object is added, so the object that aoa_application copies
  // from it is already in its final form and is not visited again.
  const eTerm* callee = staysAsItIs(applied) ? applied : _visit_eTerm(applied);
  return aoa_application(info, callee, _visit_eTerm_list(arguments));
}

// Turns a bind of a function call into a predicate call: X = f(1) becomes f(1, X) when the callee
// can be converted. Other binds are visited in the ordinary way.
const eTerm* addObjectArgument::_visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value) {
  if (is<eTerm::termapplication>(value)) {
    const auto& call = as<eTerm::termapplication>(value);
    if (tryFunctionToPredicate_term(call.applied)) {
      // The two types change places because the location is now the one that receives: what the
      // call's surroundings expected is its own type, and what the call returned is its context.
      // They must be read before the resets below clear them.
      eTermInfo* output =
          eTermInfo::_new(call.info->_getCursor(), call.info->_getContextType(), call.info->_getType());
      call.info->resetType(mkTypeExpression::notypeexpression());
      call.info->resetContextType(mkTypeExpression::notypeexpression());
      // The new call goes through the normal visit, so it can still get its object argument, and a
      // result location used as output is still renumbered.
      return _visit_termApplication(call.info, call.applied,
                                    appended(call.arguments, mkTerm::location(output, where)));
    }
  }
  // THIS bound to a location in a clause that has THIS but no THIS argument: that location is THIS.
  if (is<eLocation::variablename>(where) && is<eTerm::location>(value) && clause_.thisVariableInfoOpt() &&
      where->info->_getVariableInfo() == clause_.thisVariableInfoOpt()) {
    // The location may come from the head or from one such bind, not from both. It is recorded
    // before the bind itself is visited, so that later calls in the body find it.
    if (thisLocation_)
      messageMgr::internalError(clause_._getCursor(), u"The THIS location is recorded twice");
    thisLocation_ = as<eTerm::location>(value).where;
    thisType_ = clause_.thisVariableInfoOpt()->_getType();
  }
  return eTermRewriterSupport::_visit_bind(info, where, value);
}

// The parts are not visited, so the body of the anonymous predicate keeps its calls as they are,
// and the result number of the enclosing clause is not applied to result locations inside it.
const eTerm* addObjectArgument::_visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                              const eList<eTerm>* arguments,
                                                              const eTerm* result, const eTerm* body) {
  return mkTerm::anonymouspredicateterm(info, arguments, result, body);
}

// Without a recorded number the result stays a result location. With number 3, every result
// location visited becomes argument 3, matching the head.
const eLocation* addObjectArgument::_visit_eLocation(const eLocation* location) {
  if (resultNumber_ && is<eLocation::resultlocation>(location))
    return mkLocation::argument(location->info, *resultNumber_);
  return location;
}

} // namespace cvx::compiler
