// The head of a generic predicate's clause takes one type-library parameter per type variable,
// the last variable's first (indices 1 - k .. 0, named "@<index>"); clause variables of a boxed
// local type variable learn where their type library lives; and the object creation in a generic
// wrap constructor receives the type libraries of the class's parameters.
#include "cvxc/Normalize2/normalizePolyClause.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <vector>

namespace cvx::compiler {

// Ties the type variables of a predicate and the parameters of a class to the type libraries a
// clause works with. _addTypeLibLocations makes the head parameters and registers each under its
// type variable in clauseinfo_. setTypeLibLocationsToClauseArguments reads that registry, so the
// head has to be extended first, or the lookup of a local type variable ends in an internal error.
// Separately, the body of a generic wrap constructor is searched for its object creation call,
// which receives libraries built from constructiontypelibs_.
eList<eTerm> normalizePoly_clause::_addTypeLibLocations(eBaseInfo* position, eList<eTypeVariable> variables,
                                                        eList<eTerm> arguments) {
  if (variables.empty()) return arguments;
  const cursor at = position->_getCursor();
  std::vector<const eTerm*> head;
  std::int32_t index = 0;
  for (const eTypeVariable* variable : variables) {
    const eTypeExpression* type = mkTypeExpression::typelibtype(mkTypeExpression::typevariable(variable));
    eTermInfo* info = eTermInfo::_new(at, type, type);
    const eBindingState* bound = mkBindingState::boundbs(eBaseInfo::_new(at));
    eVariableInfo* occurrence = eVariableInfo::_new(at, bound, bound);
    const eTerm* parameter = mkTerm::location(info, clauseinfo_._mk_argument(type, occurrence, index--));
    clauseinfo_.addTypeVar2term(variable, parameter);
    head.push_back(parameter);
  }
  // Variables [A, B, C] were given the indices 0, -1 and -2 in that order; the reversed copy puts
  // them in the head as C, B, A, ahead of the declared arguments.
  std::vector<const eTerm*> all(head.rbegin(), head.rend());
  all.insert(all.end(), arguments.begin(), arguments.end());
  return mkList<eTerm>(std::span<const eTerm* const>(all));
}

// The variables are gathered first and changed after the enumeration has ended. A variable whose
// type yields no library location is left as it was.
void normalizePoly_clause::setTypeLibLocationsToClauseArguments() {
  eTree::smallVector<variableInfo*, 32> variables;
  clauseinfo_._getVariableInfo_nd([&](variableInfo* variable) {
    variables.push_back(variable);
    return true;
  });
  for (variableInfo* variable : variables)
    if (const eLocation* library = _tryGetTypeLibLocation(variable->_getType()))
      variable->setTypeLibLocation(library);
}

// One shape gives a location: a box around a named type variable that is not a scope parameter.
// For a box of A, where A is the predicate's first type variable, that is the parameter with index
// 0. A null type or a box of a concrete type gives null.
const eLocation* normalizePoly_clause::_tryGetTypeLibLocation(const eTypeExpression* type) {
  if (!type) return nullptr;
  const eTypeExpression* effective = eTools::_getEffectiveType(type);
  if (!is<eTypeExpression::boxtype>(effective)) return nullptr;
  const eTypeExpression* content = as<eTypeExpression::boxtype>(effective).type;
  if (!is<eTypeExpression::typevariable>(content)) return nullptr;
  const eTypeVariable* variable = as<eTypeExpression::typevariable>(content).variable;
  // Scope parameters must be turned away before the lookup, which treats a variable without a
  // registered term as an internal error.
  if (!is<eTypeVariable::name>(variable) || as<eTypeVariable::name>(variable).isScopeParameter)
    return nullptr;
  return _getTypeLibLocation_typeVar(variable);
}

// The registered term must be a location, since the caller stores the place of the library; a term
// of another form is refused like a missing one.
const eLocation* normalizePoly_clause::_getTypeLibLocation_typeVar(const eTypeVariable* variable) {
  const eTerm* registered = clauseinfo_._tryGetTermByTypeVar(variable);
  if (!registered || !is<eTerm::location>(registered))
    messageMgr::internalError(eTools::_getCursor_eTypeVariable(variable),
                              u"TypeLib for typevariable not found: ",
                              eTools::_typeVariable2Message(variable));
  return as<eTerm::location>(registered).where;
}

// Other members, and classes without type parameters, keep their body. constructiontypelibs_ must
// by now hold one type per class parameter, because these types become the arguments of the
// creation call.
const eTerm*
normalizePoly_clause::_addTypeLibArguments2genericObjectCreationCall(const eMemberDeclaration* member,
                                                                     const eTerm* body) {
  if (!eTools::is_WrapConstructor(member) || classimplementation_->arity() == 0) return body;
  if (constructiontypelibs_.size() != classimplementation_->arity())
    messageMgr::internalErrorf(clauseinfo_._getCursor(),
                               u"%s: Incorrect construction type library list: '%s'",
                               u"normalizePoly_clause::getGenericConstructionTypeLibArguments_withCheck",
                               eTools::_typeExpressionList2Message(constructiontypelibs_));
  return _updateEquitantConstructorClauseBody(body, constructiontypelibs_);
}

const eTerm* normalizePoly_clause::_updateEquitantConstructorClauseBody(const eTerm* term,
                                                                        eList<eTypeExpression> types) {
  // Only the top-level chain of conjunctions is walked (on the deep stack: bodies can be long).
  if (is<eTerm::andterm>(term)) {
    const auto& conjunction = as<eTerm::andterm>(term);
    const eTerm* rewritten = term;
    deepStack::call([&] {
      const eTerm* left = _updateEquitantConstructorClauseBody(conjunction.left, types);
      const eTerm* right = _updateEquitantConstructorClauseBody(conjunction.right, types);
      // A goal without the creation call comes back as the same pointer, so comparing pointers is
      // enough to tell the conjunction's info about replaced parts.
      if (left != conjunction.left || right != conjunction.right) conjunction.info->partsChanged();
      rewritten = mkTerm::andterm(conjunction.info, left, right);
    });
    return rewritten;
  }
  // The creation call is looked for as the value of a bind; a goal of another form is returned
  // untouched.
  if (!is<eTerm::bind>(term)) return term;
  const auto& binding = as<eTerm::bind>(term);
  if (!is<eTerm::termapplication>(binding.value)) return term;
  const auto& call = as<eTerm::termapplication>(binding.value);
  const eSelector* selector = eTools::_tryGetSelector_eTerm_full(call.applied);
  // The symbol is inserted once, on first use, and names are then compared as symbols.
  static const eSymbol createObject = runtime::InsertSymbol(u"@create_object");
  // Asking for an empty argument list also keeps a call that already has its libraries from
  // getting them twice.
  if (!selector || selector->name.symbol != createObject || !call.arguments.empty()) return term;
  const eList<eTerm> libraries = _getTypeLib_list(selector->info->_getCursor(), types);
  // The infos, the bound location and the called term are reused, and the libraries become the
  // whole argument list: with two class parameters the call goes from no arguments to two.
  return mkTerm::bind(binding.info, binding.where,
                      mkTerm::termapplication(call.info, call.applied, libraries));
}

} // namespace cvx::compiler
