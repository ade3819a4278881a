// Isles: the unit in which type constraints are solved. A working isle holds the meta-variables
// that constraints tied together, the overloaded names (one-ofs) and the object selectors still
// waiting for them; a failed isle holds one conflict. Isles are values: every operation returns
// the isle it made. An operation takes the isle it builds on as an rvalue and gives it back
// changed, so that a chain of them moves the isle once, not at every call; the forms taking a
// const isle work on a copy. This header also holds the bound rules and the choice of types from
// bounds.
#pragma once

#include "cvxc/TypeAnalysis/candidateListOrigin.h"
#include "cvxc/TypeAnalysis/eTypeMetaVariableInfoSet.h"
#include "cvxc/TypeAnalysis/twoEndedList.h"
#include "cvxc/TypeAnalysis/typeConstraintSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eYield.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cvx::compiler::typeConstraintIsle {

using eTree::cursor;
using eTree::eTypeExpression;
using eTree::eTypeMetaVariableInfo;
using eTree::eUndoSource;
using typeConstraintSupport::bound;
using typeConstraintSupport::boundKind;
using typeConstraintSupport::boxedVariable;
using typeConstraintSupport::boxUnbox;
using typeConstraintSupport::conflictDescriptor;
using typeConstraintSupport::literalSubtype;
using variableSet = eTypeMetaVariableInfoSet::set;
using boundList = std::vector<bound>;

// A read-only view of bounds: a vector of them, or a variable's stored list (pointers to them)
// read in place. Index access and iteration give the bounds. The viewed list must outlive the
// view; a stored list is never changed, so its view stays as it was read whatever the variable
// stores later.
class boundsView {
public:
  boundsView() = default;
  boundsView(const boundList& list) : values_(list.data()), size_(list.size()) {}
  boundsView(const eTypeMetaVariableInfo::boundList& stored)
      : pointers_(stored.begin()), size_(stored.size()) {}
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const bound& operator[](std::size_t k) const { return pointers_ ? *pointers_[k] : values_[k]; }
  const bound& front() const { return (*this)[0]; }
  const bound& back() const { return (*this)[size_ - 1]; }
  class iterator {
  public:
    iterator(const boundsView* view, std::size_t at) : view_(view), at_(at) {}
    const bound& operator*() const { return (*view_)[at_]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const iterator& other) const { return at_ != other.at_; }

  private:
    const boundsView* view_;
    std::size_t at_;
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size_}; }

private:
  const bound* values_ = nullptr;
  const bound* const* pointers_ = nullptr;
  std::size_t size_ = 0;
};

// The solver's lists that one-ofs share: candidate lists and the variables a filter read. They
// are never changed once made, so every copy of a one-of (the search copies its working isle at
// each step) points to the same list, and a one-of is copied as plain bytes. They live in the
// clause's record region while a clause is typed, else in a region of the solver's own that the
// end of each run of the phase empties (typeConstraintState::clear).
eTree::eRegion& solverListRegion();
void releaseSolverLists();

// The candidates of a one-of, in look-up order. Adding a candidate, which only building does,
// gives this set a list of its own.
class candidateSet {
public:
  using item = const eTree::memberAndTypeInstance*;
  candidateSet() = default;
  candidateSet(std::span<const item> candidates);
  candidateSet(const std::vector<item>& candidates) : candidateSet(std::span<const item>(candidates)) {}
  operator std::span<const item>() const { return {items_, size_}; }
  const item* begin() const { return items_; }
  const item* end() const { return items_ + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  item front() const { return items_[0]; }
  item operator[](std::size_t k) const { return items_[k]; }
  void push_back(item candidate);
  friend bool operator==(const candidateSet& a, const candidateSet& b) {
    return (a.items_ == b.items_ && a.size_ == b.size_) || std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

private:
  const item* items_ = nullptr;
  std::size_t size_ = 0;
};

// The meta-variables a one-of's filter read, or none noted (which differs from an empty list).
class readList {
public:
  readList() = default;
  explicit readList(std::span<eTypeMetaVariableInfo* const> reads);
  explicit operator bool() const { return noted_; }
  eTypeMetaVariableInfo* const* begin() const { return items_; }
  eTypeMetaVariableInfo* const* end() const { return items_ + size_; }
  // The same list (not merely equal contents).
  friend bool operator==(const readList& a, const readList& b) {
    return a.noted_ == b.noted_ && a.items_ == b.items_ && a.size_ == b.size_;
  }

private:
  eTypeMetaVariableInfo* const* items_ = nullptr;
  std::size_t size_ = 0;
  bool noted_ = false;
};

// An overloaded name still waiting for its declaration: the candidates that can still be meant,
// in look-up order.
struct oneof {
  oneof(eTree::eNamedTermInfo* namedTerm, const eTree::eTerm* term, eTree::eSymbol name,
        const eTypeExpression* type, candidateSet candidates, typeConstraint::candidateListOrigin origin = {})
      : namedTerm(namedTerm), term(term), name(name), type(type), candidates(candidates), origin(origin) {}

  eTree::eNamedTermInfo* namedTerm;
  const eTree::eTerm* term;
  eTree::eSymbol name;
  const eTypeExpression* type;
  candidateSet candidates;
  // Where the candidates came from, when known: a refilter finds its answer by it.
  typeConstraint::candidateListOrigin origin;
  // When the candidates were last filtered, and the meta-variables the filter read then; without
  // them the one-of is filtered again at every reduction.
  std::uint64_t filteredAt = 0;
  readList filterReads;
  // Whether the candidates were spoiled when last asked, and when: the answer holds while the
  // one-of stays settled, as the filter reads all that the question reads.
  mutable std::uint64_t spoiledAt = 0;
  mutable bool spoiled = false;
  // Every candidate's type is fixed for good (isFixedType), as the last filter's note found: such
  // a type never changes, and a refilter keeps a part of the list, so the answer carries over.
  bool candidatesFixed = false;
  // When the candidates were last filtered (and their reads noted) with every place of the
  // expected arrow type (arguments and result) an unbound meta-variable, so that each place was
  // tested on its own, with nothing bound in between; 0: not known.
  std::uint64_t placesOpenAt = 0;
};
// One-ofs are put in front of an isle's list and taken from anywhere in it: a list with room at
// both ends.
using oneofList = twoEnded::list<oneof, true>;

// A selector applied to an object whose type is not known well enough yet.
struct objSel {
  const eTree::eTerm* term;
  const eTypeExpression* objectType;
  const eTree::eSelector* selector;
  const eTypeExpression* memberType;
};

// A block of one of an isle's lists that a reduction found settled. While the list still holds
// it where it was and nothing its pieces read has changed since, a reduction keeps the block as it
// stands without looking at its pieces one by one. Its place is counted from the back of the
// list, which pieces put in front do not change.
struct settledRun {
  std::size_t fromBack = 0; // the pieces after it
  std::size_t size = 0;
  std::uint64_t token = 0;
  // The pieces at its two ends, by which the list is seen to still hold it there.
  const void* first = nullptr;
  const void* last = nullptr;
};
using runList = std::vector<settledRun>; // the nearest the back first

struct isle {
  std::optional<conflictDescriptor> conflict; // set: a failed isle, the lists are empty
  oneofList oneofs;
  variableSet variables;
  std::vector<objSel> objectSelectors;
  runList variableRuns;
  runList oneofRuns;
  // Runs of the variables for merging: each still the end of its chain of bindings.
  runList mergeRuns;

  static isle working(oneofList oneofs, variableSet variables, std::vector<objSel> selectors) {
    return isle{std::nullopt, std::move(oneofs), std::move(variables), std::move(selectors), {}, {}, {}};
  }
  static isle failed(conflictDescriptor descriptor) {
    return isle{std::move(descriptor), {}, {}, {}, {}, {}, {}};
  }
  bool isConflict() const { return conflict.has_value(); }
};

// --- Records, merging and one-of choice -------------------------------------------------------
bool isEmpty_isle(const isle& i);
std::optional<std::pair<isle, oneof>> _tryGetOneOf(const isle& i);
std::optional<std::pair<isle, eTypeMetaVariableInfo*>> _tryGetVariableConstraints(const isle& i);
std::optional<std::pair<isle, objSel>> _tryGetObjSel(const isle& i);
isle _addOneof_isle(oneof o, isle&& i);
isle _addVariableConstraints_isle(eTypeMetaVariableInfo* variable, isle&& i);
isle _insertVariableConstraints_isle(eTypeMetaVariableInfo* variable, isle&& i);
isle _addTest_isle(eTypeMetaVariableInfo* variable, const eTypeMetaVariableInfo::test& test, isle&& i);
isle _addVariableTypes_isle(eTree::eList<eTypeExpression> types, isle&& i);
// The one-ofs and selectors of the first, then the second's; the variables as one set.
isle _mergeIsle(isle&& first, const isle& second);
inline isle _mergeIsle(const isle& first, const isle& second) {
  return _mergeIsle(isle(first), second);
}
// The same, adding to the work the pieces it looked at: those of the shorter one-of and selector
// lists, the variables one by one, and a run that moved whole as one.
isle _mergeIsle(isle&& first, isle&& second, std::uint64_t& work);
// The same, leaving the merged isle in the second.
void _mergeIsle_inPlace(isle&& first, isle& second, std::uint64_t& work);
inline isle _mergeIsle(const isle& first, isle&& second, std::uint64_t& work) {
  return _mergeIsle(isle(first), std::move(second), work);
}
// The one-of to try next: the fewest candidates among the unspoiled ones, the last among equals.
std::optional<std::pair<isle, oneof>> _trySelectBestOneof(const isle& i);
// Where that one-of stands in the isle's list.
std::optional<std::size_t> _tryGetBestOneofIndex(const isle& i);
bool isBetterOneof(const oneof& x, const oneof& y);
// The first candidate's return type and some later one's have different kinds.
bool isSpoiled(std::span<const eTree::memberAndTypeInstance* const> candidates);
// The same for the one-of's candidates, answered from its last answer while that still holds.
bool isSpoiledOneof(const oneof& o);
struct variableBounds {
  isle rest;
  eTypeMetaVariableInfo* variable;
  boundList lower;
  boundList upper;
};
// The first variable of the set with a bound, taken out of the isle.
std::optional<variableBounds> tryGetBoundsConstraints(const isle& i);
// Where that variable stands in the isle's set.
std::optional<std::size_t> _tryGetBoundedVariableIndex(const isle& i);
// The cursor of the first relation between variables of the isle.
std::optional<cursor> _tryGetRelatedVariableCursor(const isle& i);

// --- Bounds, propagation and conflicts (the changes are registered on the undo source) ----------
boundList _getLowerBounds(const eTypeMetaVariableInfo* variable);
boundList _getUpperBounds(const eTypeMetaVariableInfo* variable);
// The variable's present lists, read in place (no copy).
boundsView storedLowerBounds(const eTypeMetaVariableInfo* variable);
boundsView storedUpperBounds(const eTypeMetaVariableInfo* variable);
// In-place forms of the operations below, for chains that transform one isle: a failed operation
// leaves the isle failed, as the value forms return a failed isle.
void _addVariableConstraints_inPlace(eTypeMetaVariableInfo* variable, isle& i);
void _addBound_inPlace(eUndoSource& undo, eTypeMetaVariableInfo* variable, const bound& b, isle& i);
void _addBound_list_normal_inPlace(eUndoSource& undo, eTypeMetaVariableInfo* variable, boundsView bounds,
                                   isle& i);
void _addVariableSubtype_inPlace(eUndoSource& undo, literalSubtype flag, boxedVariable mark1,
                                 eTypeMetaVariableInfo* v1, boxedVariable mark2, eTypeMetaVariableInfo* v2,
                                 const cursor& position, isle& i);
void _addVariablesConstraints_inPlace(eUndoSource& undo, eTypeMetaVariableInfo* variable, isle& i);
void _addBindings_inPlace(eUndoSource& undo, const std::vector<eTypeMetaVariableInfo*>& variables, isle& i);
// Replaces the isle by the failed isle of the conflict.
inline void failIsle(isle& i, conflictDescriptor descriptor) {
  i = isle::failed(std::move(descriptor));
}
isle _addBound(eUndoSource& undo, eTypeMetaVariableInfo* variable, const bound& b, isle&& i);
// The same on a copy, for callers that keep their isle.
inline isle _addBound(eUndoSource& undo, eTypeMetaVariableInfo* variable, const bound& b, const isle& i) {
  return _addBound(undo, variable, b, isle(i));
}
isle _addBound_list_normal(eUndoSource& undo, eTypeMetaVariableInfo* variable, boundsView bounds, isle&& i);
isle _addVariableSubtype(eUndoSource& undo, literalSubtype flag, boxedVariable mark1,
                         eTypeMetaVariableInfo* v1, boxedVariable mark2, eTypeMetaVariableInfo* v2,
                         const cursor& position, isle&& i);
inline isle _addVariableSubtype(eUndoSource& undo, literalSubtype flag, boxedVariable mark1,
                                eTypeMetaVariableInfo* v1, boxedVariable mark2, eTypeMetaVariableInfo* v2,
                                const cursor& position, const isle& i) {
  return _addVariableSubtype(undo, flag, mark1, v1, mark2, v2, position, isle(i));
}
isle _addVariablesConstraints_isle(eUndoSource& undo, eTypeMetaVariableInfo* variable, isle&& i);
isle _addBindings_isle(eUndoSource& undo, const std::vector<eTypeMetaVariableInfo*>& variables, isle&& i);

std::optional<conflictDescriptor> _tryGetConflict_addBound(eUndoSource& undo, eTypeMetaVariableInfo* variable,
                                                           const bound& b);
// The list rule: the list with the bound in it, or a kind conflict; none when it adds nothing.
struct boundInsertion {
  boundList list;
  std::optional<conflictDescriptor> conflict;
};
std::optional<boundInsertion> _mustAddBoundToBoundsList(eUndoSource& undo, const bound& b,
                                                        const boundList& list);
// A test that may bind meta-variables: an object type reaches its supertype by unification,
// whose bindings stay on the source. Where `bindings` is given, the variables bound are appended.
bool isBetterOrSameBound(eUndoSource& undo, const bound& b1, const bound& b2,
                         std::vector<eTypeMetaVariableInfo*>* bindings = nullptr);
bool isSubtype_undo(eUndoSource& undo, const eTypeExpression* sub, const eTypeExpression* super,
                    std::vector<eTypeMetaVariableInfo*>* bindings = nullptr);
bool isCompatible_kind(boundKind kind, eTree::eTypeTools::typeKind k1, eTree::eTypeTools::typeKind k2);
boxUnbox _boxUnbox_fromTo(boxedVariable own, boxedVariable other);
std::pair<boxedVariable, boxedVariable> boxUnbox2boxed(boxUnbox relation);
boxedVariable _orBoxed(boxedVariable a, boxedVariable b);

// --- Bound solutions and type choice -------------------------------------------------------------
// The types that satisfy the variable's bounds and tests, best first; the yield may stop early.
void _tryGetBoundsConstraintsSolution_nd(eTypeMetaVariableInfo* variable, boundsView lower, boundsView upper,
                                         eTree::eYield<const eTypeExpression*> yield);
void _getSuperTypeOrUpperBound_multi(literalSubtype flag, const eTypeExpression* type, boundsView upper,
                                     eTree::eYield<const eTypeExpression*> yield);
void _getLowerSuperType_multi(const eTypeExpression* type, eTree::eYield<const eTypeExpression*> yield);
void _firstGetBetterType_multi(const eTypeExpression* type, eTree::eYield<const eTypeExpression*> yield);
std::optional<conflictDescriptor> _tryGetConflict_variableConstraints_info(eUndoSource& undo,
                                                                           eTypeMetaVariableInfo* variable);
std::optional<conflictDescriptor> _tryGetConflict_variableConstraints(eTypeMetaVariableInfo* variable,
                                                                      const eTypeExpression* type,
                                                                      boundsView lower, boundsView upper);
std::optional<conflictDescriptor> _tryGetConflict_subtype(const cursor& position, literalSubtype flag,
                                                          const eTypeExpression* sub,
                                                          const eTypeExpression* super);
// The first of the variable's tests that the type fails. Most variables have none: that is
// answered here, without a call.
std::optional<conflictDescriptor> _tryGetConflict_tests_type(eTypeMetaVariableInfo* variable,
                                                             const eTypeExpression* type);
inline std::optional<conflictDescriptor> _tryGetConflict_test_type(eTypeMetaVariableInfo* variable,
                                                                   const eTypeExpression* type) {
  if (!variable->hasTests()) return std::nullopt;
  return _tryGetConflict_tests_type(variable, type);
}
bool isFactType(const eTypeExpression* type);

} // namespace cvx::compiler::typeConstraintIsle
