// Predicates taken over from other scopes (the chain of predicates-from originals, clones, same
// original scope, clone-free declaration lists), the outcome tests of a term's cut mode, and the
// type and zero test of constants.
#pragma once

#include "cvxc/eTree/ClauseInfo/cutMode.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <optional>

namespace cvx::compiler::eTree::eTools {

// The end of the chain of predicates-from originals (the information itself without one).
ePredicateInfo* _getOriginalPredicateFrom(ePredicateInfo* info);
ePredicateInfo* _getPredicatesFromOriginalInfo(ePredicateInfo* info);
// Predicates and properties: the end of their chain; other members: their own information.
eMemberInfo* _getPFOriginalInfo(const eMemberDeclaration* member);
// At least one is a predicates-from copy and both chains end in the same information.
bool arePredicatesFromClones_PredInfo(ePredicateInfo* a, ePredicateInfo* b);
bool isSamePredicatesFromOriginalScope_PredInfo(ePredicateInfo* a, ePredicateInfo* b);
bool arePredicatesFromClones(const eMemberDeclaration* a, const eMemberDeclaration* b);
bool isSamePredicatesFromOriginalScope(const eMemberDeclaration* a, const eMemberDeclaration* b);
// Equal declarations, or predicates-from clones.
bool isEqOrPredFrom(const eMemberDeclaration* a, const eMemberDeclaration* b);
basicTypes::compareResult _compareFrom_info(ePredicateInfo* a, ePredicateInfo* b);
basicTypes::compareResult _compareFrom_member(const eMemberDeclaration* a, const eMemberDeclaration* b);
basicTypes::compareResult _compareFrom_declSubst(const declSubst* a, const declSubst* b);
// Keeps the first of each group of clones, in order.
eList<declSubst> _cutOffPredicatesFrom(eList<declSubst> declarations);
// Drops each declaration that a later one equals or clones.
eList<eMemberDeclaration> _cutOffDuplAndPF(eList<eMemberDeclaration> declarations);
// The members of a that b holds no equal or clone of, then all of b.
eList<eMemberDeclaration> _union_decl(eList<eMemberDeclaration> a, eList<eMemberDeclaration> b);

// The mode cached in the term's information, else the one mode analysis calculates (and caches).
cutMode::mode _getCutMode_eTerm(const eTerm* term);

// A term's cut mode for reading a field or two: a mode cached in information is read where it is
// stored (no copy), a calculated one that has no information to stay in is held in the view.
// It may point into itself, so it is neither copied nor moved: use it within the expression that
// asks for it, or keep it in a local made from the call.
class cutModeView {
public:
  explicit cutModeView(const cutMode::mode* stored) : at_(stored) {}
  explicit cutModeView(const cutMode::mode& calculated) : held_(calculated), at_(&*held_) {}
  cutModeView(const cutModeView&) = delete;
  cutModeView& operator=(const cutModeView&) = delete;
  const cutMode::mode& operator*() const { return *at_; }
  const cutMode::mode* operator->() const { return at_; }

private:
  std::optional<cutMode::mode> held_;
  const cutMode::mode* at_;
};
// The same mode as _getCutMode_eTerm, and the same modes stored on the way.
cutModeView _viewCutMode_eTerm(const eTerm* term);
// The outcomes of the mode _getCutMode_eTerm gives, with the same modes stored on the way; a
// cached mode is not read, only its outcomes.
cutMode::outcomes _getCutModeOutcomes_eTerm(const eTerm* term);
// Mode analysis gives its calculation as a tree service. Without one, a term whose mode is not
// cached is an internal error.
using cutModeCalculation = cutMode::mode (*)(const eTerm* term);
// With its calculation, mode analysis gives a shorter way to the outcomes of a term whose
// information stores no mode (the same modes stored on the way); without the calculation it does
// not apply.
using cutModeOutcomesCalculation = cutMode::outcomes (*)(const eTerm* term);
bool canFail_cutMode(const cutMode::mode& mode);
bool canSucceed_cutMode(const cutMode::mode& mode);
bool canLeaveBackTrackPoint_cutMode(const cutMode::mode& mode);
bool canFail_eTerm(const eTerm* term);
bool canLeaveBackTrackPoint_eTerm(const eTerm* term);
bool canSucceedAfterCut_eTerm(const eTerm* term);
// The term can only end in an error: no outcome of its cut mode can arise.
bool isTermErroneous(const eTerm* term);
bool isCallingConventionRequireBoxing(eCallingConvention convention);

// The normalised type, else the declared type, else (declared without one) its value's type.
const eTypeExpression* _getActualConstantType(eConstantInfo& constant);
// An integral 0, a float 0 or -0.
bool isZero_eLiteral(const eLiteral* literal);
bool isZero_eTerm(const eTerm* term);

} // namespace cvx::compiler::eTree::eTools
