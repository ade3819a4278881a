#include "cvxc/Normalize2/locationBind.h"

#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eListInPlace.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eConversions.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <vector>

namespace cvx::compiler {

const eClause* locationBind::_bindLocations(const eClause* clause) {
  locationBind pass(*clause->info);
  const eTerm* body = pass._bindLocations1(clause->body);
  return mk_eClause(clause->info, clause->name, clause->arguments, clause->result, body);
}

const eTerm* locationBind::join(const eTerm* first, const eTerm* second) {
  return eTools::_mk_andTerm_wise(clause_, first, second);
}

namespace {

// Whether joining the two parts makes a plain conjunction of them: no part is dropped and no
// failing first part cuts off the second.
bool joinsAsItIs(const eTerm* first, const eTerm* second) {
  return !is<eTerm::failterm>(first) && !eTools::_try_mk_andTerm_forSpecialTerms(first, second);
}

// Whether the part's mode is read through a shared sub-term (also as a bound value or a side of a
// unification, which keep no mode of their own): the sub-term's code is rewritten in place, so a
// mode worked out from it before may no longer be its mode.
bool modeReadThroughReference(const eTerm* part) {
  while (is<eTerm::bind>(part)) part = as<eTerm::bind>(part).value;
  if (is<eTerm::unify>(part))
    return modeReadThroughReference(as<eTerm::unify>(part).left) ||
           modeReadThroughReference(as<eTerm::unify>(part).right);
  return is<eTerm::termreference>(part);
}

// A kept conjunction keeps the mode it stores: it must be the mode of its parts as they are now.
bool modeStaysRight(const eTerm::andterm& conjunction) {
  const eFormulaInfo* info = conjunction.info;
  if (!info->hasCutMode()) return true;
  return info->hasCutModeOfParts() && !modeReadThroughReference(conjunction.left) &&
         !modeReadThroughReference(conjunction.right);
}

} // namespace

const eTerm* locationBind::_bindLocations1(const eTerm* term) {
  const split parts = bindLocations_split(term);
  // A term with no binds taken out is what remains of it.
  return parts.binds == mkTerm::noterm() ? parts.rest : join(parts.binds, parts.rest);
}

locationBind::split locationBind::bindLocations_split(const eTerm* term) {
  const eTerm* none = mkTerm::noterm();
  split out{none, term};
  switch (static_cast<eTerm::Kind>(term->kind)) {
  case eTerm::Kind::andterm:
  case eTerm::Kind::orterm:
  case eTerm::Kind::commoncase:
  case eTerm::Kind::termreference:
  case eTerm::Kind::bind:
    break;
  default:
    // Any other goal is kept where it is, with no room to ask for.
    return out;
  }
  deepStack::call([&] {
    switch (static_cast<eTerm::Kind>(term->kind)) {
    case eTerm::Kind::andterm: {
      const auto& conjunction = as<eTerm::andterm>(term);
      const split left = bindLocations_split(conjunction.left);
      const split right = bindLocations_split(conjunction.right);
      // A conjunction with nothing taken out of it, whose parts would be joined as they are, is
      // kept, unless the cut mode it stores may not be its parts' (a joined conjunction gets its
      // mode from its parts).
      if (left.binds == none && right.binds == none && left.rest == conjunction.left &&
          right.rest == conjunction.right && modeStaysRight(conjunction) &&
          joinsAsItIs(left.rest, right.rest))
        return;
      const eTerm* binds = left.binds == none && right.binds == none ? none : join(left.binds, right.binds);
      out = {binds, join(left.rest, right.rest)};
      return;
    }
    case eTerm::Kind::orterm: {
      const auto& disjunction = as<eTerm::orterm>(term);
      const eTerm* left = _bindLocations1(disjunction.left);
      const eTerm* right = _bindLocations1(disjunction.right);
      if (left != disjunction.left || right != disjunction.right)
        out = {none, mkTerm::orterm(disjunction.info, left, right)};
      return;
    }
    case eTerm::Kind::commoncase: {
      const auto& selection = as<eTerm::commoncase>(term);
      const eList<eCaseMatch> cases = _bindLocations_cases(selection.cases);
      out = {none, mkTerm::commoncase(selection.info, selection.value, cases,
                                      _bindLocations1(selection.otherwise))};
      return;
    }
    case eTerm::Kind::termreference: {
      eTermReferenceInfo* reference = as<eTerm::termreference>(term).info;
      if (termreference_store_.insert(reference).second) reference->term(_bindLocations1(reference->term()));
      return;
    }
    case eTerm::Kind::bind:
      if (const eTerm* turned = turnedOutputBind(term)) out = {turned, none};
      return;
    default:
      return;
    }
  });
  return out;
}

eList<eCaseMatch> locationBind::_bindLocations_cases(eList<eCaseMatch> cases) {
  return mkListOf<eCaseMatch>(cases.size(), [&](std::uint32_t k) {
    return mk_eCaseMatch(cases[k]->match, _bindLocations1(cases[k]->branch));
  });
}

// bind(argument, V) becomes bind(V, argument) in front, and V lives in the argument's place.
const eTerm* locationBind::turnedOutputBind(const eTerm* term) {
  const auto& bind = as<eTerm::bind>(term);
  if (!is<eLocation::argument>(bind.where) || !is<eTerm::location>(bind.value)) return nullptr;
  variableInfo* argument = bind.where->info->_getVariableInfo();
  argument->isOutputArgument = true;
  if (argument->_tryGetSameAsLocation()) return nullptr;
  const auto& value = as<eTerm::location>(bind.value);
  if (is<eLocation::resultlocation>(value.where) || is<eLocation::functorcomponent>(value.where))
    return nullptr;
  variableInfo* variable = eTools::_getEVariableInfo(value.where)->_getVariableInfo();
  if (variable->_tryGetSameAsLocation()) return nullptr;
  const eTypeExpression* type = value.info->_getType();
  const eTypeExpression* context = value.info->_getContextType();
  if (eTypeTools::needsBoxConv(type, context)) return nullptr;
  const eTerm* turned = mkTerm::bind(bind.info, value.where, mkTerm::location(value.info, bind.where));
  value.info->resetType(context);
  value.info->resetContextType(type);
  variable->setSameAsLocation(bind.where);
  return turned;
}

} // namespace cvx::compiler
