// The information code generation reads about variables and shared terms: which variables need
// storage of their own, which arguments are written (output arguments), which variables share
// the storage of an argument or of the result (same-as links) and when such a link must be
// broken; how often each shared term is referenced, and which ones become local subroutines when
// optimising for size. Also the walk of type-library terms. Anonymous predicates are walked by
// the base walk (their captured terms and body), so what they use counts as used.
#include "cvxc/PreGenerationCheck/commonPass.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxc/eTree/variableInfo/variableInfo_deb.h"

#include <limits>

namespace cvx::compiler::preGenerationCheck {

namespace {

// The comparison is made before adding, since an unsigned sum would wrap to a small number and
// make a huge term look cheap. With b = 1 only the largest value of a is refused.
std::uint32_t addChecked(std::uint32_t a, std::uint32_t b) {
  if (a > std::numeric_limits<std::uint32_t>::max() - b)
    messageMgr::internalError(cursor{}, u"local subroutine complexity overflows");
  return a + b;
}

// Declared ahead because it and the complexity function call each other: the size of a term
// depends on whether the shared terms inside it become subroutines themselves.
bool tr_CanBeRepresentedAsLocalSubroutine(eTermReferenceInfo* info);

// The size of a shared term as code: composite terms add up their parts, others count fixed.
// Conjunction chains are summed in a loop; other nesting runs on deepStack segments.
std::uint32_t _tr_LocalSubroutineComplexity(const eTerm* term) {
  using K = eTerm::Kind;
  std::uint32_t sum = 0;
  // Only the left conjunct recurses, so a long chain takes no stack for its length. The
  // conjunction itself adds nothing.
  while (is<eTerm::andterm>(term)) {
    sum = addChecked(sum, _tr_LocalSubroutineComplexity(as<eTerm::andterm>(term).left));
    term = as<eTerm::andterm>(term).right;
  }
  std::uint32_t own = 0;
  deepStack::call([&] {
    switch (static_cast<K>(term->kind)) {
    case K::orterm:
      own = addChecked(addChecked(_tr_LocalSubroutineComplexity(as<eTerm::orterm>(term).left), 1),
                       _tr_LocalSubroutineComplexity(as<eTerm::orterm>(term).right));
      return;
    // Comparing two locations gives 0 + 1 + 0 = 1, too small for a subroutine. With a predicate
    // constant on one side it is 2 + 1 + 0 = 3.
    case K::unify:
      own = addChecked(addChecked(_tr_LocalSubroutineComplexity(as<eTerm::unify>(term).left), 1),
                       _tr_LocalSubroutineComplexity(as<eTerm::unify>(term).right));
      return;
    case K::bind:
      own = addChecked(1, _tr_LocalSubroutineComplexity(as<eTerm::bind>(term).value));
      return;
    case K::cutscope:
      own = _tr_LocalSubroutineComplexity(as<eTerm::cutscope>(term).goal);
      return;
    case K::termreference: {
      eTermReferenceInfo* inner = as<eTerm::termreference>(term).info;
      // A nested shared term that can be a subroutine adds nothing here, as its code would stand
      // elsewhere. Otherwise its full size counts.
      own = tr_CanBeRepresentedAsLocalSubroutine(inner) ? 0 : _tr_LocalSubroutineComplexity(inner->term());
      return;
    }
    case K::constant:
      own = is<eLiteral::predicate>(as<eTerm::constant>(term).literal) ? 2 : 0;
      return;
    // These count 3 whatever they contain; their parts are not walked.
    case K::commoncase:
    case K::ifthenelseterm:
    case K::foreachterm:
    case K::trapterm:
    case K::finallyterm:
    case K::findalloperation:
    case K::anonymouspredicateterm:
      own = 3;
      return;
    case K::notterm:
    case K::box:
    case K::typelib:
    case K::factoperation:
    case K::tobooleanoperation:
      own = 2;
      return;
    case K::noterm:
    case K::erroneousvalue:
    case K::location:
    case K::childthis:
    case K::boundnessoperation:
    case K::hasdomainterm:
      own = 0;
      return;
    // Calls fall here and count 1, with their arguments left out. Two calls joined by a
    // conjunction thus make 2, just enough to pass the limit of the function below.
    default:
      own = 1;
      return;
    }
  });
  return addChecked(sum, own);
}

bool tr_CanBeRepresentedAsLocalSubroutine(eTermReferenceInfo* info) {
  // A term that can leave a backtrack point is refused whatever its size. That test comes first,
  // so the size is not worked out for it.
  const eTerm* shared = eTools::_getDereferencedTerm(info->term());
  return !eTools::canLeaveBackTrackPoint_eTerm(shared) && _tr_LocalSubroutineComplexity(shared) > 1;
}

// The value, seen through boxes, unboxes, conversions and shared terms, is the location itself.
bool needBreakSameAsLink(const eLocation* sameAs, const eTerm* value) {
  // Each turn takes off one wrapper, in whatever order they are nested. An unbox of a box of X
  // ends at X and matches a link to X; a call or a constant ends the loop without a match.
  for (;;) {
    if (is<eTerm::box>(value))
      value = as<eTerm::box>(value).value;
    else if (is<eTerm::unbox>(value))
      value = as<eTerm::unbox>(value).value;
    else if (is<eTerm::conversionoperation>(value))
      value = as<eTerm::conversionoperation>(value).term;
    else if (is<eTerm::termreference>(value))
      value = as<eTerm::termreference>(value).info->term();
    else
      break;
  }
  return is<eTerm::location>(value) && eTools::isEqual_eLocation(as<eTerm::location>(value).where, sameAs);
}

// A plain location as the value leaves the link alone. It is broken when the value is the linked
// location behind a box, unbox, conversion or shared term, because the variable then holds another
// representation and cannot share that storage.
void verifySameAsLocationLink_onBind(variableInfo* variable, const eTerm* value) {
  if (is<eTerm::location>(value)) return;
  const eLocation* sameAs = variable->_tryGetSameAsLocation();
  if (!sameAs || !needBreakSameAsLink(sameAs, value)) return;
  variable->breakSameAsLocationLink_IfAny();
  // Only an unbox directly around the location is noted for the debugger, not one buried under
  // further wrappers. `sameAs` was fetched before the link was broken and still names the location
  // here.
  if (!is<eTerm::unbox>(value) || !is<eTerm::location>(as<eTerm::unbox>(value).value)) return;
  if (!eTools::isEqual_eLocation(as<eTerm::location>(as<eTerm::unbox>(value).value).where, sameAs)) return;
  if (variableInfo_deb* debug = variable->_needs2DebugInfo()) debug->unboxedArgumentOpt(sameAs);
}

} // namespace

void commonPass::visit_bind(eBaseInfo*, const eLocation* where, const eTerm* value) {
  // The context lives on this stack frame, so the outer one must be put back before returning. It
  // carries no member, and `_tryGetMember_fromContext` steps over it to the clause's own.
  const visitorContext context{nullptr, where, visitorcontext_};
  const visitorContext* outer = std::exchange(visitorcontext_, &context);
  visit_eTerm(value);
  visitorcontext_ = outer;
  // The target variable is not visited as a location, so being bound does not by itself demand
  // storage; the value decides that.
  if (eTools::is_VariableLocation(where)) {
    setExtraInfoForVariableBinding_IfNeed(where, value);
  } else if (is<eLocation::argument>(where)) {
    variableInfo* argument = eTools::_getVariableInfo(where);
    argument->isOutputArgument = true;
    argument->needsNoAllocation = false;
  } else if (is<eLocation::functorcomponent>(where)) {
    // Binding a component needs the functor that holds it, so the parent is treated as read and
    // its variable gets storage.
    visit_eLocation(as<eLocation::functorcomponent>(where).parent);
  }
}

void commonPass::setExtraInfoForVariableBinding_IfNeed(const eLocation* where, const eTerm* value) {
  if (!is<eTerm::location>(value)) {
    verify_IfBindingCannotBeOmitted(where, value);
    return;
  }
  const eLocation* source = as<eTerm::location>(value).where;
  variableInfo* variable = eTools::_getVariableInfo(where);
  // The variable is linked to the argument it is bound to and marked as needing storage.
  if (is<eLocation::argument>(source)) {
    variable->setSameAsLocation(source);
    variable->isLocationBoundToArgument = true;
    variable->needsNoAllocation = false;
  } else if (is<eLocation::resultlocation>(source)) {
    // The link runs the other way here: the result's information is made to point to the variable,
    // not the variable's to the result.
    eTools::_getVariableInfo(source)->setSameAsLocation(where);
    variable->needsNoAllocation = false;
  } else {
    // With a location as the value the link check inside returns at once, so this call only
    // settles the storage.
    verify_IfBindingCannotBeOmitted(where, value);
    variable->deb_maybeSetFunctorComponentInfo_onBinding(source);
  }
}

void commonPass::verify_IfBindingCannotBeOmitted(const eLocation* where, const eTerm* value) {
  // When the binding can be omitted, the storage flag and the link stay as they are.
  if (eTools::variableBindingCanBeOmitted(where, value)) return;
  variableInfo* variable = eTools::_getVariableInfo(where);
  variable->needsNoAllocation = false;
  verifySameAsLocationLink_onBind(variable, value);
}

// A location read outside the left side of a bind: its variable needs storage.
void commonPass::visit_eLocation(const eLocation* location) {
  eTermVisitorSupport::visit_eLocation(location);
  updateInformation_eLocation(location);
}

void commonPass::updateInformation_eLocation(const eLocation* location) {
  // A component has no storage of its own, so the mark goes to the variable at the root: for a
  // component of a component of X, that is X.
  while (is<eLocation::functorcomponent>(location))
    location = as<eLocation::functorcomponent>(location).parent;
  if (!is<eLocation::resultlocation>(location)) eTools::_getVariableInfo(location)->needsNoAllocation = false;
  verify_IfSameAsLinkIsCorrect(location);
}

void commonPass::verify_IfSameAsLinkIsCorrect(const eLocation* location) {
  if (!eTools::is_VariableLocation(location)) return;
  variableInfo* variable = eTools::_getVariableInfo(location);
  const eLocation* sameAs = variable->_tryGetSameAsLocation();
  // Only a link to a variable deleted from the clause is broken, as it would name storage that the
  // clause no longer has.
  if (sameAs && eTools::is_VariableLocation(sameAs) && isDeletedClauseVariable(sameAs))
    variable->breakSameAsLocationLink_IfAny();
}

bool commonPass::isDeletedClauseVariable(const eLocation* location) {
  // The set is filled on the first question of a clause and reused for the later ones.
  // `processClause` resets `deletedvariablesof_`, so each clause visit reads the deleted variables
  // anew.
  if (deletedvariablesof_ != currentclause_) {
    deletedvariables_.clear();
    if (currentclause_)
      for (variableInfo* variable : currentclause_->deletedVariableInfos())
        deletedvariables_.insert(variable);
    deletedvariablesof_ = currentclause_;
  }
  return deletedvariables_.contains(eTools::_getVariableInfo(location));
}

void commonPass::visit_termReference(eTermReferenceInfo* info) {
  eTermVisitorSupport::visit_termReference(info);
  const std::uint32_t usages = info->totalUsages();
  // Tested before the increment, which would otherwise wrap to 0 and make a heavily shared term
  // look unused.
  if (usages == std::numeric_limits<std::uint32_t>::max())
    messageMgr::internalError(info->_getCursor(), u"shared term reference count overflows");
  info->totalUsages(usages + 1);
  // `usages` is the count before this reference, so 1 means the second one. A term referenced once
  // is never considered, and a third reference sees 2 and does not register it again.
  if (usages == 1) tr_CalculatePossibleLocalSubroutine(info);
}

void commonPass::tr_CalculatePossibleLocalSubroutine(eTermReferenceInfo* info) {
  // The size is worked out last, only when optimising for size and inside a clause.
  if (!compilerState::isOptimizeSize() || !currentclause_ || !tr_CanBeRepresentedAsLocalSubroutine(info))
    return;
  info->isLocalSubroutine(true);
  currentclause_->registerLocalSubroutine(info);
}

void commonPass::visit_typeLib(eTermInfo* info, const eTypeName* name, eList<eTerm> parameterLibraries) {
  eTermVisitorSupport::visit_typeLib(info, name, parameterLibraries);
  visit_eTypeName(name);
  visit_eTerm_list(parameterLibraries);
}

} // namespace cvx::compiler::preGenerationCheck
