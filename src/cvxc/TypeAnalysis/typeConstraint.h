// Solving the isles of type constraints: the reduction that applies every constraint that can
// be decided without guessing, the backtracking search over the choices left (overloaded names
// and bounded meta-variables), and the one report per isle that cannot be solved.
#pragma once

#include "cvxc/TypeAnalysis/sharedCandidateInstances.h"
#include "cvxc/TypeAnalysis/typeConstraintIsle.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace cvx::compiler::typeConstraint {

using eTree::cursor;
using eTree::eTypeExpression;
using eTree::eTypeMetaVariableInfo;
using eTree::eUndoSource;
using typeConstraintIsle::conflictDescriptor;
using typeConstraintIsle::isle;
using typeConstraintIsle::literalSubtype;
using candidateList = std::vector<const eTree::memberAndTypeInstance*>;

// --- Reduction --------------------------------------------------------------------------------
// Object selectors first, then variables, then one-ofs; within each list the last first. The
// forms without an undo source make their changes for good.
isle _reduceIsle(isle&& i);
isle _reduceIsle_undo(eUndoSource& undo, isle&& i);
isle _reduceIsle_subType(literalSubtype flag, const cursor& position, const eTypeExpression* sub,
                         const eTypeExpression* super, isle&& i);
// The same on a copy, for callers that keep their isle.
inline isle _reduceIsle(const isle& i) {
  return _reduceIsle(isle(i));
}
inline isle _reduceIsle_subType(literalSubtype flag, const cursor& position, const eTypeExpression* sub,
                                const eTypeExpression* super, const isle& i) {
  return _reduceIsle_subType(flag, position, sub, super, isle(i));
}
isle _reduceIsle_subtype_undo(literalSubtype flag, eUndoSource& undo, const cursor& position,
                              const eTypeExpression* sub, const eTypeExpression* super, isle&& i);
// The two types must be equal; the bindings are propagated and the isle reduced again.
isle _mustUnify_isle(eUndoSource& undo, const cursor& position, const eTypeExpression* a,
                     const eTypeExpression* b, isle&& i);
inline isle _mustUnify_isle(eUndoSource& undo, const cursor& position, const eTypeExpression* a,
                            const eTypeExpression* b, const isle& i) {
  return _mustUnify_isle(undo, position, a, b, isle(i));
}
isle _mustUnify_isle_info(eUndoSource& undo, const cursor& position, eTypeMetaVariableInfo* variable,
                          const eTypeExpression* type, isle&& i);
isle _reduceIsle_variableConstraints(eUndoSource& undo, eTypeMetaVariableInfo* variable, isle&& i);
// The lookup's bindings, bounds and the choice it leads to go on the undo source.
isle _reduceIsle_objectSelector(eUndoSource& undo, const eTree::eTerm* term,
                                const eTypeExpression* objectType, const eTree::eSelector* selector,
                                const eTypeExpression* memberType, isle&& i);
isle _reduceIsle_oneof(eUndoSource& undo, const typeConstraintIsle::oneof& o, isle&& i);
isle _reduceOneof(eUndoSource& undo, eTree::eNamedTermInfo* name, const eTree::eTerm* term,
                  eTree::eSymbol symbol, const eTypeExpression* expected, const candidateList& candidates,
                  isle&& i);
// Applies one candidate to the named term and reduces what the choice implies.
isle _reduceSingleOneof(eUndoSource& undo, eTree::eNamedTermInfo* name, const eTree::eTerm* term,
                        const eTypeExpression* expected, const eTree::memberAndTypeInstance* candidate,
                        isle&& i);
// Runs the steps, during which a forced unification on the isle binds and adds its bindings but
// leaves the reduction of the isle to the end, and then reduces the isle once when one did (and
// no conflict came out): a chain of constraints that would each reduce the whole isle again
// reduces it once. Reductions run by the steps themselves, and those nested in that last one,
// reduce at once.
void reduceOnceAfter(eUndoSource& undo, isle& i, const std::function<void()>& steps);
// In-place forms of the reduction, for chains that transform one isle: each leaves in the isle
// what the value form returns.
void _reduceIsle_undo_inPlace(eUndoSource& undo, isle& i);
void _reduceIsle_subtype_inPlace(literalSubtype flag, eUndoSource& undo, const cursor& position,
                                 const eTypeExpression* sub, const eTypeExpression* super, isle& i);
void _mustUnify_inPlace(eUndoSource& undo, const cursor& position, const eTypeExpression* a,
                        const eTypeExpression* b, isle& i);
void _mustUnify_info_inPlace(eUndoSource& undo, const cursor& position, eTypeMetaVariableInfo* variable,
                             const eTypeExpression* type, isle& i);
void _reduceIsle_variableConstraints_inPlace(eUndoSource& undo, eTypeMetaVariableInfo* variable, isle& i);
void _reduceIsle_objectSelector_inPlace(eUndoSource& undo, const eTree::eTerm* term,
                                        const eTypeExpression* objectType, const eTree::eSelector* selector,
                                        const eTypeExpression* memberType, isle& i);
// A one-of left with several candidates keeps their origin for its refilters.
void _reduceOneof_inPlace(eUndoSource& undo, eTree::eNamedTermInfo* name, const eTree::eTerm* term,
                          eTree::eSymbol symbol, const eTypeExpression* expected,
                          const candidateList& candidates, isle& i, candidateListOrigin origin = {});
void _reduceSingleOneof_inPlace(eUndoSource& undo, eTree::eNamedTermInfo* name, const eTree::eTerm* term,
                                const eTypeExpression* expected,
                                const eTree::memberAndTypeInstance* candidate, isle& i);

// --- Candidates ---------------------------------------------------------------------------------
// The candidates whose instance type can match; the first alone when none can.
candidateList
_removeImpossibleInstances_keepOne(const eTypeExpression* expected,
                                   std::span<const eTree::memberAndTypeInstance* const> candidates);
// The same, leaving the kept candidates in the list; given the list's origin, an answer kept for it
// is found by that.
void removeImpossibleInstances_keepOne_inPlace(const eTypeExpression* expected, candidateList& candidates,
                                               candidateListOrigin origin = {});
bool isPossibleInstanceType(const eTypeExpression* instance, const eTypeExpression* expected);
// The test of one place of that filter: a meta-variable is open to what its bounds and tests
// allow; applications compare names and arguments; everything else must unify (on the source).
bool canUnify(eUndoSource& undo, const eTypeExpression* candidatePlace, const eTypeExpression* expectedPlace);
// The same filter without keeping one, when the expected type is an arrow whose places are open
// or bounded meta-variables without tests, declared domains or no type, and each candidate's
// places are meta-variables, declared domains or no type: the candidates kept, in their order,
// and true. False, with the list as it came, for any other expected type or candidate.
// Given the list's origin, its answer is found again by the origin and the expected places alone.
bool keepPossibleInstances_byOperandKinds(const eTypeExpression* expected, candidateList& candidates,
                                          candidateListOrigin origin = {});
// While it lives (one run of type analysis; an inner scope keeps the outer one's), the answers of
// that filter are kept from one use to the next, and from one run to the next until the file
// region or the run region is released; without one, each call finds its own.
class operandKindScope {
public:
  operandKindScope();
  ~operandKindScope();
  operandKindScope(const operandKindScope&) = delete;
  operandKindScope& operator=(const operandKindScope&) = delete;

private:
  bool owns_;
};
// The same filter on a one-of whose candidates are what it last left: the places of the expected
// type that are known to hold for every candidate are not tested again.
candidateList _refilterOneof_keepOne(const typeConstraintIsle::oneof& o);
// The same into `kept` (emptied first), which keeps its room from one call to the next. An answer
// kept for the one-of's origin is found by that (the origin of what it keeps is narrowedOrigin's).
void refilterOneof_keepOne_into(const typeConstraintIsle::oneof& o, candidateList& kept);
isle addObjectScopeConstraint(eUndoSource& undo, const eTree::eTerm* term,
                              const eTree::eMemberDeclaration* member, typeSubstitution* substitution,
                              isle&& i);
void addObjectScopeConstraint_inPlace(eUndoSource& undo, const eTree::eTerm* term,
                                      const eTree::eMemberDeclaration* member, typeSubstitution* substitution,
                                      isle& i);

// --- Candidate filters and anyflow calls ------------------------------------------------------
// By direction of use: a call's flow pattern, or reading or assigning a property (c603, c283 when
// nothing is left).
candidateList _flowAndPropertyFilterDeclarations(eTree::eNamedTermInfo& name, const candidateList& candidates,
                                                 const eTypeExpression* expected);
// The same, leaving the kept candidates in the list.
void flowAndPropertyFilterDeclarations_inPlace(eTree::eNamedTermInfo& name, candidateList& candidates,
                                               const eTypeExpression* expected);
const eTree::eFlowPattern* _tryGetDeclarationPattern(const eTree::eNamedTermInfo& name,
                                                     const eTree::eMemberDeclaration* member);
// Those that can unify with the expected type; the first alone when none can. With
// `flowsAccepted`, the candidates are what the flow filter left for the same expected type: a
// candidate whose type has its declaration's flow pattern is not asked about flows again.
candidateList _calcPossibleUnify_keepOne(eTree::eNamedTermInfo& name, const eTypeExpression* expected,
                                         const candidateList& candidates, bool flowsAccepted = false);
// The same, leaving the kept candidates in the list.
void calcPossibleUnify_keepOne_inPlace(eTree::eNamedTermInfo& name, const eTypeExpression* expected,
                                       candidateList& candidates, bool flowsAccepted = false);
bool isPossibleUnify(eTree::eNamedTermInfo& name, const eTypeExpression* expected,
                     const eTree::memberAndTypeInstance* candidate, bool flowsAccepted = false);
// The flow (and property) filter and then the possible-unify filter with `flowsAccepted`, in one
// pass: the same candidates, diagnostics and anyflow records. Gives the number the flow filter
// kept (0: c603 or c283 reported, or there were no candidates).
std::size_t flowAndPossibleUnifyFilter_inPlace(eTree::eNamedTermInfo& name, candidateList& candidates,
                                               const eTypeExpression* expected);
// The same on the candidates of a numbered candidate list (all of its items, in order; see
// numberedInstances::candidates), with the answer kept for the list and the use's shape where the
// filter reads nothing else (flowFilterAnswers.cpp).
std::size_t flowAndPossibleUnifyFilter_numbered(eTree::eNamedTermInfo& name,
                                                const sharedCandidateInstances::numberedInstances& shared,
                                                candidateList& candidates, const eTypeExpression* expected);
// Enters an overloaded name: filtered candidates, a name conflict when none is left, applied at
// once when one is left, a one-of otherwise.
isle _unifyOneof_isle(eUndoSource& undo, eTree::eNamedTermInfo& name, const eTree::eTerm* term,
                      eTree::eSymbol symbol, const eTypeExpression* expected, isle&& i);
void _unifyOneof_inPlace(eUndoSource& undo, eTree::eNamedTermInfo& name, const eTree::eTerm* term,
                         eTree::eSymbol symbol, const eTypeExpression* expected, isle& i);
void maybeAddPotentialAnyflowTerm(const eTree::eFlowPattern* declared, eTree::eNamedTermInfo& name,
                                  const eTree::eMemberDeclaration* declaration,
                                  const eTree::eFlowPattern* call);
// Every recorded call that chose its anyflow declaration gets the variant for its flows; the
// clauses of new variants go to the listener.
void resolveAnyflows(const std::function<void(eTree::eClauseFamily)>& listener);
void validateContextFlowPattern_eMemberDeclaration(const eTree::eMemberDeclaration* declaration,
                                                   eTree::eList<eTree::eFlow> flows,
                                                   const eTree::eNamedTermInfo& name);
void validateContextFlowPattern_eTypeExpression_list(eTree::eList<eTree::eFlow> flows,
                                                     eTree::eList<eTypeExpression> types,
                                                     const eTree::eNamedTermInfo& name);
std::size_t pendingAnyflowCalls();
void clearAnyflowCalls();

// --- Work of one item ------------------------------------------------------------------------------
// Merging isles and passing over their settled pieces costs in proportion to their size, so one
// item whose constraints all meet in one isle can cost the square of its size. The work of an item
// is counted in units: a piece reduced for real, or a unification, costs pieceWork; a piece merged
// or passed over as settled costs settledPieceWork. Past the budget the item ends with
// reductionBudgetExceeded (the driver reports the limit, c750). The budget fits 32 bits.
inline constexpr std::uint64_t pieceWork = 20;
inline constexpr std::uint64_t settledPieceWork = 1;
inline constexpr std::uint64_t reductionBudget = 75000000;
static_assert(reductionBudget <= UINT32_MAX);
struct reductionBudgetExceeded {};
// Starts counting the work of an item from zero; nothing is counted until the first call.
void resetReductionWork();
std::uint64_t reductionWork();
// Every unit counted since the program started, over all items (for tests and benchmarks).
std::uint64_t allReductionWork();
// Counts units of work; raises past the budget.
void countReductionWork(std::uint64_t units);

// --- Resolution ---------------------------------------------------------------------------------
// The most search steps one isle may take; a search that needs more ends with what it recorded.
inline constexpr std::uint64_t searchBudget = 1000000;
// Reduces and searches the isle; reports at most one error for it.
void resolveIsle(const isle& i);
// The empty isle when a path solves it; else the recorded conflict, or the isle unchanged.
isle _resolveIsle2(const isle& i, std::uint64_t budget = searchBudget);
// The steps the last search took (one more than its budget when it ran out).
std::uint64_t lastSearchSteps();

// --- Conflicts -------------------------------------------------------------------------------------
void clearConflictDB();
void maybeSetConflict_cd(const conflictDescriptor& d);
std::optional<conflictDescriptor> recordedConflict();
// The cursor, message and see-also cursors of a descriptor.
struct conflictMessage {
  cursor position;
  message::message text;
  std::vector<cursor> seeAlso;
};
conflictMessage getConflictMessage(const conflictDescriptor& d);
void maybeReportConflict(const isle& i);
std::optional<cursor> _tryGetCursor_isle(const isle& i);
// Where errors of the item being typed go: its validity info (the error flag is set), or, with
// none installed, straight to the message manager.
void setCurrentValidity(eTree::eValidityInfo* validity);
// The validity info installed now, or null.
eTree::eValidityInfo* currentValidity();
// The validity info installed now; an internal error when none is.
eTree::eValidityInfo& validityInfo();
// Forgets the class-wide data: the conflict record and the validity info.
void clear();

} // namespace cvx::compiler::typeConstraint
