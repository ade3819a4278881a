/*
 * Estimates how control leaves a term without coding it, and uses the estimate to register, and
 * later code, the terms a clause shares. Registration stores a mode in each reference and queues
 * the reference with a label. Lookups read that queue, and the final pass empties it from the
 * front, replacing each estimate with the mode the real coding returned. The estimator walks the
 * term recursively and joins the modes of its parts with the csTools operators. The queue and the
 * start flag are file-level state for one clause at a time, so registration must precede any
 * lookup and reset must run before the next clause.
 */
#include "cvxc/Generation/CodesGeneration/CodeSchemas/localSubroutines.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/callCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/finalCallCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/Support/placeKeeper/placeKeeper.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxcgen/backend/generation.h"

#include <deque>

namespace cvx::compiler::Generation::localSubroutines {

namespace {

using namespace eTree;
using cm = basicTypes::continuedMode;
using shp = basicTypes::speciallyHandledPredicates;
using lastCall = eApplicationInfo::lastCallOptimizationMode;

// The pointer itself is the key, so two references to equal terms are two entries. The label
// exists from registration on, which lets a call be coded before its subroutine is.
struct localSubroutine {
  eTermReferenceInfo* reference;
  cgen::LocalLabel* label;
};

// The current clause's subroutines in registration order (found by identity of the reference).
std::deque<localSubroutine> registered;
// Set by the first prologue under full debug information, so that all subroutines of a clause
// share one start mark.
bool wasCodedStartOffset = false;

// Both the estimate and the coding fetch the term here, so they work on the same tree.
const eTerm* referencedTerm(const eTermReferenceInfo* reference) {
  return eTools::_getDereferencedTerm(reference->term());
}

// A specially handled predicate: errorExit never returns, every other one continues.
std::optional<cm> _lsTry_Calculate_specialCall(const eMemberDeclaration* member) {
  // A member that is no predicate gives null here. Like a predicate without special handling, it
  // yields an empty result, which tells the caller to go by type and call mode.
  ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member);
  std::optional<shp> kind = predicate ? predicate->speciallyHandledPredicateOpt() : std::nullopt;
  if (!kind) return std::nullopt;
  return *kind == shp::errorexitpredicate ? cm::cm_erroneouscall : cm::cm_continued;
}

cm _ls_Calculate_call(const eTerm* application, const eMemberDeclaration* member,
                      const schemaParameter& parameter) {
  if (std::optional<cm> special = _lsTry_Calculate_specialCall(member)) return *special;
  const eTypeExpression* type = eTools::_getMemberNormalizedType(member);
  const auto& applied = as<eTerm::termapplication>(application);
  // Without a last-call mark on the application this is an ordinary call, and the declared mode of
  // the predicate decides.
  if (!applied.info->_tryGetLastCallOptimizationMode()) return _ls_Calculate_eTypeExpression(type);
  genTools::call_Attributes attributes = genTools::_mk_CallAttributes(
      type, applied.arguments, callCodeSchemas::_getReturnType_fromContext(applied.applied));
  std::optional<lastCall> mode =
      finalCallCodeSchemas::_tryCalculateOptimizedCallMode(applied.info, member, attributes, parameter);
  // The mark only makes the call a candidate. An empty answer means the call is not optimized, so
  // the declared mode counts again.
  if (!mode) return _ls_Calculate_eTypeExpression(type);
  return *mode == lastCall::finalcall ? cm::cm_finalcall : cm::cm_tailcall;
}

cm _ls_Calculate_termApplication(const eTerm* application, const schemaParameter& parameter) {
  const eTerm* applied = as<eTerm::termapplication>(application).applied;
  if (is<eTerm::location>(applied))
    return _ls_Calculate_eTypeExpression(eTools::_getType_eLocation(as<eTerm::location>(applied).where));
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTerm(applied);
  if (!member) return cm::cm_continued;
  if (eTools::memberCanBeCalled(member)) return _ls_Calculate_call(application, member, parameter);
  // A fact variable may hold a predicate value. Its arrow type then gives the mode, while a fact
  // of any other type counts as continuing.
  if (is<eMemberDeclaration::factvariable>(member))
    return _ls_Calculate_eTypeExpression(eTools::_getFactInfo(member)->_getMayBeNormalizedType());
  return cm::cm_continued;
}

cm _ls_Calculate_commonCase_Default(const eTerm* otherwise, const schemaParameter& parameter) {
  // Without a default, running past the last case counts as an error and not as a failure.
  if (is<eTerm::noterm>(otherwise)) return cm::cm_erroneouscall;
  if (is<eTerm::failterm>(otherwise)) return cm::cm_failurecall;
  return _ls_Calculate(otherwise, parameter);
}

void code_LocalSubroutine(eTermReferenceInfo* reference, cgen::LocalLabel* label, schemaParameter& parameter);

} // namespace

cm _ls_Calculate_eTypeExpression(const eTypeExpression* type) {
  // The type may be null or no arrow type. Both count as continuing, so callers can pass the type
  // of whatever is applied.
  if (type && is<eTypeExpression::arrowtype>(type))
    return csTools::_predicateMode_2_ContinuedMode(as<eTypeExpression::arrowtype>(type).info->_getMode());
  return cm::cm_continued;
}

cm _ls_Calculate(const eTerm* term, const schemaParameter& parameter) {
  using K = eTerm::Kind;
  switch (static_cast<K>(term->kind)) {
  case K::andterm: {
    // Right-nested conjunctions in a loop: the modes combine left to right.
    cm mode = cm::cm_continued;
    // Following the right spine keeps the recursion from growing with the length of the
    // conjunction. For a, b, c the result is AND(AND(AND(continued, a), b), c).
    while (is<eTerm::andterm>(term)) {
      mode = csTools::_continuedMode_AND(mode, _ls_Calculate(as<eTerm::andterm>(term).left, parameter));
      term = as<eTerm::andterm>(term).right;
    }
    return csTools::_continuedMode_AND(mode, _ls_Calculate(term, parameter));
  }
  case K::orterm:
    return csTools::_continuedMode_OR(_ls_Calculate(as<eTerm::orterm>(term).left, parameter),
                                      _ls_Calculate(as<eTerm::orterm>(term).right, parameter));
  case K::failterm:
    return cm::cm_failurecall;
  case K::termapplication:
    return _ls_Calculate_termApplication(term, parameter);
  case K::termreference: {
    const eTermReferenceInfo* reference = as<eTerm::termreference>(term).info;
    // A marked reference answers with the mode last stored in it, without a walk of its term: the
    // estimate at first, the mode of the real code once its subroutine is done.
    if (reference->isLocalSubroutine()) return reference->localSubroutineContinueMode();
    return _ls_Calculate(reference->term(), parameter);
  }
  case K::unbox:
    return _ls_Calculate(as<eTerm::unbox>(term).value, parameter);
  case K::cutscope:
    return _ls_Calculate(as<eTerm::cutscope>(term).goal, parameter);
  case K::ifthenelseterm: {
    const auto& construct = as<eTerm::ifthenelseterm>(term);
    cm otherwise = _ls_Calculate(construct.elsePart, parameter);
    // If the condition cannot succeed, the then part is never reached and must not influence the
    // result. With a condition that is just a failterm, the answer is the mode of the else part,
    // which is also all that gets coded.
    if (!csTools::isContinuedCodes(_ls_Calculate(construct.condition, parameter))) return otherwise;
    return csTools::_continuedMode_OR(_ls_Calculate(construct.thenPart, parameter), otherwise);
  }
  case K::notterm:
    return csTools::_continuedMode_NOT(_ls_Calculate(as<eTerm::notterm>(term).goal, parameter));
  case K::commoncase: {
    const auto& construct = as<eTerm::commoncase>(term);
    // The default seeds the result, so a construct with an empty case list still has a mode.
    cm mode = _ls_Calculate_commonCase_Default(construct.otherwise, parameter);
    for (const eCaseMatch* match : construct.cases)
      mode = csTools::_continuedMode_OR(mode, _ls_Calculate(match->branch, parameter));
    return mode;
  }
  case K::finallyterm:
    return csTools::_continuedMode_FINALLY(_ls_Calculate(as<eTerm::finallyterm>(term).goal, parameter),
                                           _ls_Calculate(as<eTerm::finallyterm>(term).always, parameter));
  case K::trapterm:
    return csTools::_continuedMode_TRAP(_ls_Calculate(as<eTerm::trapterm>(term).goal, parameter),
                                        _ls_Calculate(as<eTerm::trapterm>(term).handler, parameter));
  // Kinds not named above are taken to run through to their end.
  default:
    return cm::cm_continued;
  }
}

void registerLocalSubroutineAll(eClauseInfo* clause, const schemaParameter& parameter) {
  clause->_getLocalSubroutine_nd([&](eTermReferenceInfo* reference) {
    // The estimate is stored now because code that uses the reference may ask for its mode before
    // the subroutine has been coded.
    reference->localSubroutineContinueMode(_ls_Calculate(referencedTerm(reference), parameter));
    registered.push_back({reference, cgen::GEN_CreateLocalLabel()});
    return true;
  });
}

// A linear search by pointer. Nothing is returned after the error because internalErrorf does not
// come back.
cgen::LocalLabel* _getLocalSubroutineReference(const eTermReferenceInfo* reference) {
  for (const localSubroutine& subroutine : registered)
    if (subroutine.reference == reference) return subroutine.label;
  messageMgr::internalErrorf(reference->_getCursor(), u"%s::%s: Local subroutine is not regitered: %s",
                             u"codeSchemas", u"getLocalSubroutineReference",
                             eTools::_term2Message(reference->term()));
}

// Already false while the last subroutine is being coded, since its entry has left the queue by
// then.
bool areLocalSubroutinePresent() {
  return !registered.empty();
}

void code_LocalSubroutineAll(schemaParameter& parameter) {
  while (!registered.empty()) {
    // The entry is copied and removed before it is coded, so lookups made meanwhile see only the
    // subroutines still waiting.
    localSubroutine next = registered.front();
    registered.pop_front();
    code_LocalSubroutine(next.reference, next.label, parameter);
  }
}

void reset() {
  registered.clear();
  // If this stayed set, the next clause would get no start mark for its subroutines.
  wasCodedStartOffset = false;
}

namespace {

placeKeeper* _code_LS_Prologue(cgen::LocalLabel* label, const eTerm* term, schemaParameter& parameter) {
  placeKeeper* returnPlace = nullptr;
  // Decided before the term is coded, because the entry instruction already needs the place. The
  // usage added here is the entry's; the epilogue adds its own for the return.
  if (eTools::canSucceedAfterCut_eTerm(term))
    returnPlace = &virType::_location2placeKeeper_addUsage(variables()._createAddressTempVariable());
  if (compilerState::isDebugFull()) {
    if (!wasCodedStartOffset) {
      wasCodedStartOffset = true;
      parameter.debugScopes().markAddressRange(
          parameter.clauseInfo()->deb_AddressRange(),
          cgen::eAddressRange::startOrEndKind::localsubroutinesstartkind);
    }
    csTools::code_StartCursor_eTerm(term);
  }
  cgen::VI_Code_LocalSubroutine_Entry(label, returnPlace);
  return returnPlace;
}

void code_LS_Epilogue(const eTerm* term, cm mode, placeKeeper* returnPlace) {
  if (compilerState::isDebugFull()) csTools::code_EndCursor_eTerm(term);
  // The mode is that of the code just made, not the estimate. If control cannot reach the end, no
  // return is coded and the place keeps the one usage of the entry.
  if (csTools::isContinuedCodes(mode)) {
    if (returnPlace) returnPlace->incrementUseCount();
    cgen::VI_Code_LocalSubroutine_Return(returnPlace);
  }
}

void code_LocalSubroutine(eTermReferenceInfo* reference, cgen::LocalLabel* label,
                          schemaParameter& parameter) {
  // The brackets nest: the parameter opens first and closes last. The variables' bracket must be
  // open before the prologue, which may create the temporary for the return address.
  parameter.beginLocalSubroutine();
  variables().startLocalSubroutine(reference);
  const eTerm* term = referencedTerm(reference);
  placeKeeper* returnPlace = _code_LS_Prologue(label, term, parameter);
  cgen::VI_Code_AvoidStackOptimization();
  cm mode = csTools::_code_NestedScope(reference, term, parameter);
  code_LS_Epilogue(term, mode, returnPlace);
  // Replaces the estimate, so a later _ls_Calculate over this reference sees how the code really
  // ends.
  reference->localSubroutineContinueMode(mode);
  variables().stopLocalSubroutine();
  parameter.endLocalSubroutine();
}

} // namespace

} // namespace cvx::compiler::Generation::localSubroutines
