// The constraint state of one item being typed (a clause, a constant's value, a term): its
// isles, no two of which share a meta-variable. Every typing rule adds its constraints here; a
// new constraint merges the isles it touches, is reduced at once, and the reduced isle goes to
// the front. Once an isle fails, the state is that conflict alone until it is resolved.
#pragma once

#include "cvxc/TypeAnalysis/typeConstraint.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cvx::compiler::typeConstraintState {

using eTree::cursor;
using eTree::eTypeExpression;
using typeConstraintIsle::isle;
using typeConstraintIsle::literalSubtype;

// The isles of an item. The rules see them newest first; they are kept in the order they were
// put back (oldest first). A small state is searched by passing over its isles; once it holds
// more isles or variables than that suits, it keeps an index from the end of each isle
// variable's chain of bindings to the isles that hold it, so that a constraint finds the isles it
// touches without passing over the others. The log of bindings between meta-variables keeps the
// index exact: a chain that changed under a resting isle has the index rebuilt. An isle put back
// enters the index only after look-ups have passed over it a few times: one that the next
// constraints take out again (the isle that grows with every conjunct of a chain) is never
// indexed and forgotten, which would cost far more than the passes.
class state {
public:
  state() = default;
  // The isles go back to a spare kept for the next state: a state's slots outgrow the allocator's
  // fast path after a few isles, and every item typed makes a state. A state is a handle, so
  // that every typing rule passes it on by moving one pointer; most states end moved on, with
  // nothing to give back.
  ~state() {
    if (isles_) giveBack(isles_);
  }
  state(const state& other);
  state(state&& other) noexcept : isles_(std::exchange(other.isles_, nullptr)) {}
  state& operator=(const state& other);
  state& operator=(state&& other) noexcept {
    if (this != &other) {
      if (isles_) giveBack(isles_);
      isles_ = std::exchange(other.isles_, nullptr);
    }
    return *this;
  }
  // Gives up the spare (at the end of every run of the phase).
  static void dropSpareSlots();
  // Newest first.
  std::vector<isle> isles() const;
  // The one live isle is a conflict, which absorbs every later constraint.
  bool isFailed() const;
  template <class Visit> void forEachIsle(Visit visit) const;

private:
  friend isle _takeIsle_isle2(const eTypeExpression* a, const eTypeExpression* b, state& s);
  friend state _addIsle(isle i, state s);
  class islesOfItem;
  // The isles, made (or taken from the spare) when the first is put.
  islesOfItem& made();
  static void giveBack(islesOfItem* isles);
  // The emptied isles of a finished state, kept with the room of their slots for the next one.
  static std::unique_ptr<islesOfItem>& spareIsles();
  islesOfItem* isles_ = nullptr; // none: no isle was ever put
};

class state::islesOfItem {
public:
  islesOfItem() = default;
  islesOfItem(const islesOfItem& other);
  // Empties the isles, keeping the room of the slots.
  void clear();
  std::size_t slotRoom() const { return slots_.capacity(); }
  bool isFailed() const { return conflict_; }
  template <class Visit> void forEachIsle(Visit visit) const {
    for (std::size_t k = slots_.size(); k-- > 0;)
      if (live_[k]) visit(slots_[k]);
  }
  std::size_t liveCount() const { return liveCount_; }

private:
  friend isle _takeIsle_isle2(const eTypeExpression* a, const eTypeExpression* b, state& s);
  friend state _addIsle(isle i, state s);
  struct holder {
    eTree::eTypeMetaVariableInfo* stored;
    std::size_t slot;
  };
  // Past these the state keeps its index.
  static constexpr std::size_t smallStateIsles = 8;
  static constexpr std::size_t smallStateVariables = 64;
  // The look-ups that pass over an isle before it enters the index.
  static constexpr std::uint8_t passesBeforeIndex = 8;
  static constexpr std::uint8_t inIndex = 0xFF;
  void put(isle i);
  // Drops the holes that taken isles left.
  void compact();
  // Starts the index with every isle in it.
  void startIndex();
  // The live slots with a variable whose effective variable is one of the given ones.
  void passOver(const eTypeMetaVariableInfoSet::set& variables, std::vector<std::size_t>& touched);
  // Marks the variables with a fresh token, which touches reads.
  static std::uint64_t markAll(const eTypeMetaVariableInfoSet::set& variables);
  // Whether the effective variable of one of the slot's variables carries the mark.
  bool touches(std::size_t slot, std::uint64_t marked) const;
  // When an isle was put back: the last meta-variable made then, and the place in the log of
  // bindings between meta-variables.
  struct putTime {
    std::uint32_t lastVariable = 0;
    std::uint64_t logEpoch = 0;
    std::size_t logPosition = 0;
  };
  static putTime now();
  // Whether no variable made after the slot's isle was put back can end a chain of one of its
  // variables: true while the log holds no binding of an older variable since then. Variables
  // made after it then cannot touch the isle, which need not be passed over for them.
  bool chainsUnchangedSincePut(std::size_t slot) const;
  // The indexed slots the variables touch, then the slots not indexed yet (passed over; those
  // passed over often enough join the index).
  void lookUp(const eTypeMetaVariableInfoSet::set& variables, std::vector<std::size_t>& touched);
  void index(std::size_t slot);
  void forgetChains(std::size_t slot);
  // Compacts the slots and builds the index again from the isles that were in it; the others stay
  // out of it with their counts of passes. Reads the log from its current end.
  void rebuild();
  // Reads the log since the last look; rebuilds the index when a chain under a resting isle moved.
  void sync();

  // Per slot, while the state keeps its index: inIndex, or the look-ups that passed over it; and
  // when the isle was put back.
  struct rest {
    std::uint8_t passes = 0;
    putTime put;
  };
  // What only an indexed state keeps. Most states stay small and never make it, so that a state
  // is moved and dropped (every typing rule passes one on) without maps to move or clear.
  struct lookupIndex {
    std::vector<rest> rests;
    std::vector<std::size_t> unindexed; // the slots put back and not indexed yet (some taken since)
    std::unordered_map<const eTree::eTypeMetaVariableInfo*, std::vector<holder>> holders;
    std::unordered_map<const eTree::eTypeMetaVariableInfo*, std::uint32_t> chains; // variable -> isles
    // The place in the log of bindings between meta-variables read last.
    std::uint64_t logEpoch = 0;
    std::size_t logPosition = 0;
  };
  bool indexed() const { return index_ != nullptr; }

  std::vector<isle> slots_;
  std::vector<char> live_;
  std::size_t liveCount_ = 0;
  bool conflict_ = false;           // the one live isle is a conflict
  std::size_t storedVariables_ = 0; // of the live isles, while the state is small
  std::unique_ptr<lookupIndex> index_;
};

inline bool state::isFailed() const {
  return isles_ && isles_->isFailed();
}

template <class Visit> void state::forEachIsle(Visit visit) const {
  if (isles_) isles_->forEachIsle(visit);
}

isle emptyIsle();
// The isles the two types touch, taken out of the state and merged with the types' variables.
isle _takeIsle_isle2(const eTypeExpression* a, const eTypeExpression* b, state& s);
state _addIsle(isle i, state s);

state addSubtype_info(eTree::eTermInfo& term, const eTypeExpression* sub, const eTypeExpression* super,
                      state s);
state addLiteralSubtype_info(eTree::eTermInfo& term, const eTypeExpression* sub, const eTypeExpression* super,
                             state s);
state _addSubType_info_literal(literalSubtype flag, eTree::eTermInfo& term, const eTypeExpression* sub,
                               const eTypeExpression* super, state s);
state addSubtype_cursor(const cursor& position, const eTypeExpression* sub, const eTypeExpression* super,
                        state s);
state addLiteralSubtype_cursor(const cursor& position, const eTypeExpression* sub,
                               const eTypeExpression* super, state s);
state _addSubType_cursor_literal(literalSubtype flag, const cursor& position, const eTypeExpression* sub,
                                 const eTypeExpression* super, state s);
state addObjectSelector(const eTree::eTerm* term, const eTypeExpression* objectType,
                        const eTree::eSelector* selector, const eTypeExpression* memberType, state s);
// The overloaded name at the term must take one of its candidates, with the type.
state _unifyOneOf(eTree::eNamedTermInfo& name, const eTree::eTerm* term, eTree::eSymbol symbol,
                  const eTypeExpression* type, state s);
state _mustUnify(const cursor& position, const eTypeExpression* a, const eTypeExpression* b, state s);
// A fresh meta-variable "FactType" that must name a fact database; the state is unchanged.
const eTypeExpression* expectFactDomain(const eTree::eTerm* term);
state _expectTypeConversionPossible(const eTree::eTerm* term, const eTypeExpression* termType,
                                    const eTypeExpression* conversionType, eTree::eConversionInfo& conversion,
                                    const eTypeExpression* target, state s);
// Resolves every isle in order; each unsolvable one reports one error.
void resolveState(const state& s);
void resolveAnyflows(const std::function<void(eTree::eClauseFamily)>& listener);
// Forgets the class-wide data of the constraint machinery (at the end of every run of the phase).
void clear();

} // namespace cvx::compiler::typeConstraintState
