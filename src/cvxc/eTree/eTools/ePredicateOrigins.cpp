// Predicates-from chains and clones, cut-mode outcome tests, constant types and zero tests.
#include "cvxc/eTree/eTools/ePredicateOrigins.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/treeServices.h"

#include <vector>

namespace cvx::compiler::eTree::eTools {

using basicTypes::compareResult;

// Follows the links to the end: for a copy of a copy it returns the first source, and for a
// predicate that is no copy it returns the argument itself.
ePredicateInfo* _getOriginalPredicateFrom(ePredicateInfo* info) {
  // Copies of copies are followed in a loop; a chain that came back to an earlier link ends there.
  std::vector<const ePredicateInfo*> seen;
  while (ePredicateInfo* original = info->_tryGetPredicatesFromOriginalInfo()) {
    // The current link is recorded before the test, so an info that names itself as its original
    // also stops the loop. If a first info leads to a second and the second back to the first, a
    // walk from the first returns the second.
    seen.push_back(info);
    for (const ePredicateInfo* s : seen)
      if (s == original) return info;
    info = original;
  }
  return info;
}

ePredicateInfo* _getPredicatesFromOriginalInfo(ePredicateInfo* info) {
  return _getOriginalPredicateFrom(info);
}

eMemberInfo* _getPFOriginalInfo(const eMemberDeclaration* member) {
  // The unchecked cast relies on the info of predicates and of properties alike being an
  // ePredicateInfo. Other members have no such chain and give their own info.
  if (is<eMemberDeclaration::predicate>(member) || is<eMemberDeclaration::property>(member))
    return _getOriginalPredicateFrom(static_cast<ePredicateInfo*>(member->info));
  return _getMemberInfo(member);
}

bool arePredicatesFromClones_PredInfo(ePredicateInfo* a, ePredicateInfo* b) {
  // If neither is a copy the answer is false, even for a predicate compared with itself. One copy
  // is enough to go on, so an original and its copy are clones. Callers that also want identity
  // use isEqOrPredFrom.
  if (!a->_tryGetPredicatesFromOriginalInfo() && !b->_tryGetPredicatesFromOriginalInfo()) return false;
  return _getOriginalPredicateFrom(a) == _getOriginalPredicateFrom(b);
}

bool isSamePredicatesFromOriginalScope_PredInfo(ePredicateInfo* a, ePredicateInfo* b) {
  if (!a->_tryGetPredicatesFromOriginalInfo() && !b->_tryGetPredicatesFromOriginalInfo()) return false;
  // Weaker than being clones: two different predicates pass if their originals belong to the same
  // scope.
  return _getOriginalPredicateFrom(a)->getOwnScope() == _getOriginalPredicateFrom(b)->getOwnScope();
}

bool arePredicatesFromClones(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  ePredicateInfo* p = _tryGetPredicateOrPropertyPredicateInfo(a);
  ePredicateInfo* q = _tryGetPredicateOrPropertyPredicateInfo(b);
  // A member for which the lookup gives no info is a clone of nothing.
  return p && q && arePredicatesFromClones_PredInfo(p, q);
}

bool isSamePredicatesFromOriginalScope(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  ePredicateInfo* p = _tryGetPredicateInfo(a);
  ePredicateInfo* q = _tryGetPredicateInfo(b);
  return p && q && isSamePredicatesFromOriginalScope_PredInfo(p, q);
}

namespace {
// Two declarations equal as terms: the same alternative, information object, name and fields.
bool sameDeclaration(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  if (a == b) return true;
  // Equal kinds must be established before the switch, because b is then read as the alternative
  // found in a.
  if (a->kind != b->kind || a->info != b->info || a->name->name.symbol != b->name->name.symbol) return false;
  using K = eMemberDeclaration::Kind;
  switch (static_cast<K>(a->kind)) {
  case K::predicate:
    return as<eMemberDeclaration::predicate>(a).memberKind ==
               as<eMemberDeclaration::predicate>(b).memberKind &&
           as<eMemberDeclaration::predicate>(a).linkName == as<eMemberDeclaration::predicate>(b).linkName;
  case K::constructor:
    return as<eMemberDeclaration::constructor>(a).linkName == as<eMemberDeclaration::constructor>(b).linkName;
  case K::fact:
  case K::factvariable:
  case K::property:
    return _getMemberKind(a) == _getMemberKind(b);
  case K::domain: {
    const auto& p = as<eMemberDeclaration::domain>(a).parameters;
    const auto& q = as<eMemberDeclaration::domain>(b).parameters;
    // The sizes must agree before the loop, which indexes q by the size of p.
    if (p.size() != q.size()) return false;
    for (std::uint32_t i = 0; i < p.size(); ++i)
      if (p[i] != q[i]) return false;
    return true;
  }
  // For the remaining kinds no further field is compared; kind, info and name decide.
  default:
    return true;
  }
}
} // namespace

bool isEqOrPredFrom(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  // The first test is needed because arePredicatesFromClones is false for one declaration compared
  // with itself when it is no copy.
  return sameDeclaration(a, b) || arePredicatesFromClones(a, b);
}

compareResult _compareFrom_info(ePredicateInfo* a, ePredicateInfo* b) {
  // Here less only means not equal. Swapping the arguments gives less again, so the result is no
  // order to sort by.
  return arePredicatesFromClones_PredInfo(a, b) ? compareResult::equal : compareResult::less;
}

compareResult _compareFrom_member(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  ePredicateInfo* p = _tryGetPredicateOrPropertyPredicateInfo(a);
  ePredicateInfo* q = _tryGetPredicateOrPropertyPredicateInfo(b);
  return p && q ? _compareFrom_info(p, q) : compareResult::less;
}

compareResult _compareFrom_declSubst(const declSubst* a, const declSubst* b) {
  return _compareFrom_member(a->declaration, b->declaration);
}

// Keeps the first of each group of clones and the order of the rest. Two entries for the same
// predicate that is no copy both stay, since the comparison reports equality only when a copy is
// involved.
eList<declSubst> _cutOffPredicatesFrom(eList<declSubst> declarations) {
  std::vector<const declSubst*> kept;
  for (const declSubst* d : declarations) {
    bool clone = false;
    for (const declSubst* k : kept)
      if (_compareFrom_declSubst(k, d) == compareResult::equal) {
        clone = true;
        break;
      }
    if (!clone) kept.push_back(d);
  }
  return mkList<declSubst>(std::span<const declSubst* const>(kept));
}

// Keeps the last of several equal or cloned declarations, the opposite of _cutOffPredicatesFrom:
// the list p, q, p becomes q, p.
eList<eMemberDeclaration> _cutOffDuplAndPF(eList<eMemberDeclaration> declarations) {
  std::vector<const eMemberDeclaration*> kept;
  for (std::uint32_t i = 0; i < declarations.size(); ++i) {
    bool later = false;
    for (std::uint32_t j = i + 1; j < declarations.size() && !later; ++j)
      later = isEqOrPredFrom(declarations[i], declarations[j]);
    if (!later) kept.push_back(declarations[i]);
  }
  return mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(kept));
}

// On a match the entry of b is the one that survives, and the entries of b follow those left from
// a: p, q joined with q, r gives p, q, r. Repeats inside either list are not removed.
eList<eMemberDeclaration> _union_decl(eList<eMemberDeclaration> a, eList<eMemberDeclaration> b) {
  std::vector<const eMemberDeclaration*> result;
  for (const eMemberDeclaration* d : a) {
    bool inB = false;
    for (const eMemberDeclaration* e : b)
      if (isEqOrPredFrom(d, e)) {
        inB = true;
        break;
      }
    if (!inB) result.push_back(d);
  }
  for (const eMemberDeclaration* e : b) result.push_back(e);
  return mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(result));
}

namespace {
// Has the signature of a calculation so that it can take the place of one that was not supplied;
// calling it raises an error instead of giving a mode.
cutMode::mode notCalculated(const eTerm* term) {
  messageMgr::internalErrorf(_getCursor_eTerm(term), u"%s: Cut mode is not calculated", u"getCutMode_eTerm");
}
cutModeCalculation calculation() {
  // Read anew on each call, so the services in force at that moment decide.
  cutModeCalculation given = servicesInForce().cutMode;
  return given ? given : notCalculated;
}

// The shorter way to the outcomes belongs to the calculation it comes with.
cutModeOutcomesCalculation outcomesCalculation() {
  const treeServices& given = servicesInForce();
  // Without a cut-mode calculation the shorter way is not offered either, so
  // _getCutModeOutcomes_eTerm falls through to notCalculated and the gap is reported.
  return given.cutMode ? given.cutModeOutcomes : nullptr;
}
} // namespace

cutMode::mode _getCutMode_eTerm(const eTerm* term) {
  // A mode already held by the term's info is used first; a term without info or without a stored
  // mode is calculated, and this function does not store the result itself.
  if (const eFormulaInfo* info = _tryGetTermInfo(term))
    if (std::optional<cutMode::mode> cached = info->_tryGetCutMode()) return *cached;
  return calculation()(term);
}

cutModeView _viewCutMode_eTerm(const eTerm* term) {
  const eFormulaInfo* info = _tryGetTermInfo(term);
  if (info)
    if (const std::optional<cutMode::mode> cached = info->_tryGetCutMode()) return cutModeView(*cached);
  return cutModeView(calculation()(term));
}

// Tries three sources in turn: outcomes stored with the term, the shorter calculation if there is
// one, and last the full mode reduced to its outcomes.
cutMode::outcomes _getCutModeOutcomes_eTerm(const eTerm* term) {
  const eFormulaInfo* info = _tryGetTermInfo(term);
  if (info)
    if (const std::optional<cutMode::outcomes> cached = info->_tryGetCutModeOutcomes()) return *cached;
  if (const cutModeOutcomesCalculation shorter = outcomesCalculation()) return shorter(term);
  return cutMode::outcomesOf(calculation()(term));
}

bool canFail_cutMode(const cutMode::mode& mode) {
  // Failing before or after a cut both count as failing.
  return mode.FailPreCut.has_value() || mode.FailPostCut.has_value();
}

bool canSucceed_cutMode(const cutMode::mode& mode) {
  return mode.SucceedPreCut.has_value() || mode.SucceedPostCut.has_value();
}

bool canLeaveBackTrackPoint_cutMode(const cutMode::mode& mode) {
  return mode.Backtrack.has_value();
}

bool canFail_eTerm(const eTerm* term) {
  // Asks for the outcomes and not the full mode, so the shorter calculation can serve when nothing
  // is stored.
  const cutMode::outcomes outcomes = _getCutModeOutcomes_eTerm(term);
  return outcomes.has(cutMode::outcomes::FailPreCut) || outcomes.has(cutMode::outcomes::FailPostCut);
}

bool canLeaveBackTrackPoint_eTerm(const eTerm* term) {
  return _getCutModeOutcomes_eTerm(term).has(cutMode::outcomes::Backtrack);
}

bool canSucceedAfterCut_eTerm(const eTerm* term) {
  return _getCutModeOutcomes_eTerm(term).has(cutMode::outcomes::SucceedPostCut);
}

bool isTermErroneous(const eTerm* term) {
  // No outcome bit set means the term neither succeeds nor fails.
  return _getCutModeOutcomes_eTerm(term).bits == 0;
}

bool isCallingConventionRequireBoxing(eCallingConvention convention) {
  return convention == eCallingConvention::cc_ravave;
}

const eTypeExpression* _getActualConstantType(eConstantInfo& constant) {
  // The normalized type comes first, then the declared one. Only a constant declared without a
  // type has its value examined, and the type of that value is used.
  if (const eTypeExpression* normalized = constant._tryGetNormalizedType()) return normalized;
  const eTypeExpression* declared = constant._getType();
  if (!is<eTypeExpression::notypeexpression>(declared)) return declared;
  return _getType(_getActualConstantValue(constant));
}

bool isZero_eLiteral(const eLiteral* literal) {
  if (is<eLiteral::integral>(literal)) return as<eLiteral::integral>(literal).value.value == 0;
  // The comparison also accepts negative zero, while NaN is not zero. Literals that are neither
  // integral nor floating give false.
  if (is<eLiteral::float_>(literal)) return as<eLiteral::float_>(literal).value == 0.0;
  return false;
}

bool isZero_eTerm(const eTerm* term) {
  const eLiteral* literal = _tryGetConstantValue_eTerm(term);
  // False also covers a term with no known constant value, so it does not prove that the term is
  // nonzero.
  return literal && isZero_eLiteral(literal);
}

} // namespace cvx::compiler::eTree::eTools
