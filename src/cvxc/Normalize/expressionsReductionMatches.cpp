// Matches in the reducer. A literal or functor match of a variable whose value is known is
// decided by that value, silently. Otherwise a literal match is decided by the range of the
// matched domain where the range alone decides it (c666): a literal outside the range of a
// numeric domain of its own kind always fails, one inside a domain of a single value always
// succeeds. A must-match decided to fail is c540, once. A match left in place keeps the bind of
// its variable.
#include "cvxc/Normalize/expressionsReduction.h"
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

namespace cvx::compiler {

using calculate::termValue;
using numericProperties = eDomainInfo::numericProperties;
using basicTypes::unifyOperationKind;

namespace {

// Only integral bounds are compared, under the domain's signed or unsigned kind, so a domain with
// other properties never counts as single-valued. A domain 5..5 qualifies; 5..6 does not.
bool isSingleValueRange(unifyOperationKind kind, const numericProperties& properties) {
  return properties.kind == numericProperties::Kind::integralproperties &&
         compileTimeIntSupport::isEqual_ex(kind, properties.integralMin, properties.integralMax);
}

// Signed and unsigned domains both take integral literals and real domains take float literals.
// For any other kind the answer is false, which leaves the match undecided instead of failing it.
bool isNumericLiteralOfSameKind(unifyOperationKind kind, const eLiteral* literal) {
  switch (kind) {
  case unifyOperationKind::unifyas_signed:
  case unifyOperationKind::unifyas_unsigned:
    return is<eLiteral::integral>(literal);
  case unifyOperationKind::unifyas_real:
    return is<eLiteral::float_>(literal);
  default:
    return false;
  }
}

// Turns the result of a calculated test into a term carrying the match's own info. Any result
// other than succeed or fail gives nullptr, which callers read as "not decided, keep the match".
const eTerm* decidedMatch(eBaseInfo* info, const termValue& value) {
  if (value.kind == termValue::Kind::succeedvalue) return eTools::_mk_succeedTerm(*info);
  if (value.kind == termValue::Kind::failurevalue) return eTools::_mk_failTerm(*info);
  return nullptr;
}

bool mustMatchFails(const eUnifyTermInfo* info, const eTerm* decided) {
  return is<eTerm::failterm>(decided) && info->isMustUnify();
}

} // namespace

void expressionsReduction::errorAndContinue_MustMatchFails(eUnifyTermInfo* info, const eLocation* matched,
                                                           std::u16string_view text) {
  // The diagnostics flag is tested first, so a silenced walk does not ask firstMustMatchReport and
  // cannot use up the single report for this match.
  if (!state_.diagnostics_isenabled || !state_.firstMustMatchReport(info)) return;
  state_.errorAndContinue_local(
      info->_getCursor(),
      message::termscannotbematched(eTools::_location2Message(matched), std::u16string(text)));
}

// --- Literal matches -----------------------------------------------------------------------------

const eTerm* expressionsReduction::_tryCalculateLiteral_byRange(eBaseInfo* info, const eTypeExpression* type,
                                                                const eLiteral* literal) {
  // A domain without numeric properties has no range to reason from, so the match stays.
  const auto numeric = eTypeTools::tryGetNumericTypeProperties(type);
  if (!numeric) return nullptr;
  const numericProperties& properties = *numeric->properties;
  // For a domain 1..10, the literal 5 is in range but other values remain possible, so nothing is
  // decided. For 5..5, the literal 5 is the sole value, so the match becomes succeed with a
  // warning.
  if (eTypeTools::isInRange_IfSameNumericProperties(numeric->unifyKind, properties, literal)) {
    if (!isSingleValueRange(numeric->unifyKind, properties)) return nullptr;
    state_.warning_local(info->_getCursor(), message::tautologyrangetest(u"succeeds"));
    return eTools::_mk_succeedTerm(*info);
  }
  // Failing the range test is not enough to decide, because the literal may be of another kind.
  // Against an integral domain 1..10, the literal 12 goes on to the fail term, while 2.5 leaves
  // the match in place.
  if (!isNumericLiteralOfSameKind(numeric->unifyKind, literal)) return nullptr;
  state_.warning_local(info->_getCursor(), message::tautologyrangetest(u"fails"));
  return eTools::_mk_failTerm(*info);
}

const eTerm* expressionsReduction::_tryCalculateLiteralMatch_ByLocation(eUnifyTermInfo* info,
                                                                        const eLocation* matched,
                                                                        const eLiteral* literal) {
  // A known value takes precedence and the range is then not consulted, even when the calculation
  // decides nothing. This path therefore gives no range warning.
  if (const std::optional<knownValue> known = tryGetVariableInfoAndValue_forUnification(matched)) {
    // Set before the test is calculated, so the variable counts as reduced whatever the outcome.
    known->variable->_getVariableInfo()->isVariableReduced = true;
    const eTypeExpression* type = known->variable->_getType();
    const cursor at = info->_getCursor();
    // Builds a throwaway unification of a copy of the value with the literal, typed as the
    // variable, and uses just its outcome. With a known value of 3, the literal 3 gives succeed
    // and 4 gives fail. The test gets its own unify info, separate from that of the match.
    const eTerm* test = mkTerm::unify(eUnifyTermInfo::_new_info(*info),
                                      _mk_VariableValueCopy(known->variable->_getCursor(), known->value),
                                      mkTerm::constant(eTermInfo::_new(at, type, type), literal));
    return decidedMatch(info, _calculate_eTerm(test, true));
  }
  return _tryCalculateLiteral_byRange(info, eTools::_getType_eLocation(matched), literal);
}

const eTerm* expressionsReduction::_visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched,
                                                       const eLiteral* literal) {
  // The parts are walked first, and that walk may return something other than a literal match.
  // Such a term is handed on as it is, since the code below relies on the match's fields.
  const eTerm* walked = eTermRewriterSupport::_visit_literalMatch(info, matched, literal);
  if (!is<eTerm::literalmatch>(walked)) return walked;
  const auto& match = as<eTerm::literalmatch>(walked);
  // Matches are replaced only in the simplification mode; in other modes the walked match is kept
  // and its variable's bind is protected below.
  if (state_.currentreducemode == reduceMode::rm_simplification) {
    // Property reads are handled before any decision: the match becomes a unification of the
    // matched location with the term that reads the property.
    if (const eTerm* read = _tryGetPropertyUsageTerm_literalMatch(match.matched, match.literal))
      return _mk_unifyTerm(info, match.matched, read);
    if (const eTerm* decided = _tryCalculateLiteralMatch_ByLocation(info, match.matched, match.literal)) {
      // The report has to come before the return, because the term handed back no longer contains
      // the match or its must-match flag.
      if (mustMatchFails(info, decided))
        errorAndContinue_MustMatchFails(info, match.matched, eTools::_literal2Message(match.literal));
      return decided;
    }
  }
  // Reached only when the match survives. It still needs its variable at run time, so the bind
  // must not be dropped by a later removal.
  markVariableBindingAsUnremovable_IfAny(match.matched);
  return walked;
}

// A member named as a value may use THIS; a constant whose value names a member stands for that
// member, with the qualifier as written.
const eLiteral* expressionsReduction::_visit_eLiteral(const eLiteral* literal) {
  const eLiteral* walked = eTermRewriterSupport::_visit_eLiteral(literal);
  if (!is<eLiteral::predicate>(walked)) return walked;
  const auto& reference = as<eLiteral::predicate>(walked);
  // Use and THIS checks apply to the selector as written, before a constant is replaced by the
  // member it names.
  onUse_eSelector(reference.selector);
  checkUsage_THIS_eSelector(reference.selector);
  const eMemberDeclaration* declared =
      reference.selector->info ? reference.selector->info->_tryGetMemberDeclaration() : nullptr;
  if (!declared || !is<eMemberDeclaration::constant>(declared)) return walked;
  eConstantInfo* constant = eTools::_getConstantInfo(declared);
  const eTerm* value = constant->_tryGetValueTerm();
  // Only a value that is itself a name can be substituted. A constant with no value term, or one
  // whose value is a plain literal, leaves the reference unchanged.
  const eSelector* named = value ? eTools::_tryGetSelector_eTerm(value) : nullptr;
  if (!named) return walked;
  // The constant's name disappears from the clause with the substitution, so its use and the
  // dependency on its scope are recorded here.
  constant->setUsed(eMemberInfo::isUsedState::usedstate);
  eTools::addScopeDependency_eScope(implementation_, constant->_getCursor(), constant->getOwnScope());
  if (named->info) {
    named->info->constantSubstitutionOpt(constant);
    if (const eMemberDeclaration* member = named->info->_tryGetMemberDeclaration())
      eTools::addScopeDependency_eMemberDeclaration(implementation_, member);
  }
  // The qualifier comes from the reference, while the selector is the one held by the constant's
  // value, not a copy of it.
  return mkLiteral::predicate(reference.object, named);
}

// --- Functor matches -----------------------------------------------------------------------------

const eTerm* expressionsReduction::_tryCalculateFunctorMatch_ByLocation(eBaseInfo* info,
                                                                        const eLocation* matched,
                                                                        const eFunctor* functor) {
  // Without a known value there is nothing to fall back on: functor matches have no counterpart to
  // the range test.
  const std::optional<knownValue> known = tryGetVariableInfoAndValue_forUnification(matched);
  if (!known) return nullptr;
  const eSelector* valueSelector = eTools::_tryGetSelector_eTerm_full(known->value);
  const eMemberDeclaration* held =
      valueSelector && valueSelector->info ? valueSelector->info->_tryGetMemberDeclaration() : nullptr;
  const eMemberDeclaration* tested = functor->info ? functor->info->_tryGetMemberDeclaration() : nullptr;
  // Both sides must resolve to functor declarations. If the value is, for example, the result of a
  // call, no functor can be compared and the match stays.
  if (!held || !tested || !is<eMemberDeclaration::functor>(held) || !is<eMemberDeclaration::functor>(tested))
    return nullptr;
  // Set only once the match is sure to be decided, unlike in the literal case.
  known->variable->_getVariableInfo()->isVariableReduced = true;
  // Functors are compared by the identity of their declaration info, so two declarations sharing
  // one info count as the same functor.
  return held->info == tested->info ? eTools::_mk_succeedTerm(*info) : eTools::_mk_failTerm(*info);
}

const eTerm* expressionsReduction::_visit_functorMatch(eUnifyTermInfo* info, const eLocation* matched,
                                                       const eFunctor* functor) {
  const eTerm* walked = eTermRewriterSupport::_visit_functorMatch(info, matched, functor);
  if (!is<eTerm::functormatch>(walked)) return walked;
  const auto& match = as<eTerm::functormatch>(walked);
  // No reduce mode is tested here, in contrast to _visit_literalMatch, so a known functor value
  // decides the match whenever this visit runs.
  if (const eTerm* decided = _tryCalculateFunctorMatch_ByLocation(info, match.matched, match.functor)) {
    if (mustMatchFails(info, decided))
      errorAndContinue_MustMatchFails(info, match.matched, eTools::_functor2Message(match.functor));
    return decided;
  }
  markVariableBindingAsUnremovable_IfAny(match.matched);
  return walked;
}

} // namespace cvx::compiler
