// Where one value lives while a predicate is generated (stack slot, machine register or memory at
// a relocatable entity), how often generated code reads it, its name, the first and last index at
// which it is bound or used, and the code offset where it stops being visible. Code generation
// makes one per value; the native back end calls five operations back through the virtual table.
#pragma once

#include "cvxcgen/backend/placeKeeper_interface.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::compiler {

class placeKeeper : public cgen::placeKeeper_interface {
public:
  // Where the value lives: stack{offset}, register_{number} (the back end's numbering) or
  // memory{entity, offset}; the back end's own place type, shared rather than copied.
  using place = cgen::placeKeeper::place;

  // The first and the last index recorded, in the order of the calls (not a minimum and maximum).
  struct liveInterval {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    friend constexpr bool operator==(const liveInterval&, const liveInterval&) = default;
  };
  struct liveTimeInfo {
    liveInterval interval;
    std::uint32_t entriesCount = 0;
    friend constexpr bool operator==(const liveTimeInfo&, const liveTimeInfo&) = default;
  };

  // No index recorded; no end of visibility set. Storing either value reads back as unset.
  static constexpr std::uint32_t noIndex = 4294967295u;
  static constexpr std::uint32_t noEndVisibility = 2147483647u;

  // A keeper of a known place, named "<unnamed>" (facts stored as data).
  static placeKeeper _new_place(const place& where);
  // A keeper without a place yet, for the named value (clause variables).
  // The name is not copied: it must live as long as the keeper (a symbol, or a text in the
  // keeper's region), so that keepers in tree regions own no memory outside them.
  static placeKeeper _new_default(std::u16string_view name);

  ~placeKeeper() override = default;
  placeKeeper(const placeKeeper&) = default;
  placeKeeper& operator=(const placeKeeper&) = default;

  // The operations of the keeper; those marked "callback" implement placeKeeper_interface and are
  // called by the back end while it translates the instructions that carry the keeper.
  // Callback: the place; without one, the internal error "placeKeeper::getPlace: Place was not set
  // for '<name>'" (does not return).
  using cgen::placeKeeper_interface::getPlace;
  virtual std::optional<place> _tryGetPlace() const { return place_; }
  // Whether this keeper stores a place (what _tryGetPlace answers here), without copying it.
  bool _hasStoredPlace() const { return place_.has_value(); }
  // Replaces the place; an inheriting keeper may also record it elsewhere.
  virtual void setPlace(const place& where) { place_ = where; }
  // Inline: the instruction writers record a binding or a use for nearly every instruction.
  void storeBinding(std::uint32_t index) override {
    increment(tmp_totalbindings_fv, u"placeKeeper::storeBinding");
    recordEntry(index);
  }
  void storeUsage(std::uint32_t index) override { recordEntry(index); }
  // Bound exactly once and used exactly once: the interval's ends.
  virtual std::optional<liveInterval> tryGetIndexesForVariableAnalyzer() const;
  // Bound exactly once and recorded at least twice: the interval's ends.
  virtual std::optional<liveInterval> tryGetIndexesForVariableAllocator() const;
  // The interval (an unset end reads as the first index) and the entry count; empty when nothing
  // was recorded.
  virtual std::optional<liveTimeInfo> tryGetLiveTimeInfo() const;
  std::uint32_t gen_GetUseCount() const override; // callback
  std::u16string gen_GetName() const override;    // callback
  virtual void incrementUseCount();
  // Callback: the value now lives in that register (set through this class's own setPlace, not
  // an inheriting keeper's replacement).
  void gen_SetRegisterPlace(std::uint32_t registerNumber) override;
  // Callback: a later call overwrites an earlier one; noEndVisibility reads back as unset.
  void gen_SetEndVisibilityPC(std::uint32_t codeOffset) override;
  virtual std::optional<std::uint32_t> _tryGetEndVisibilityPC() const;

  static std::u16string classInfo() { return u"basicTypes/placeKeeper"; }

protected:
  placeKeeper(std::optional<place> where, std::u16string_view name);

private:
  [[noreturn]] void placeMissing() const override;
  void recordEntry(std::uint32_t index) {
    increment(liveintervalentriescount_fv, u"placeKeeper::storeUsage");
    liveintervalend_fv = index;
    if (liveintervalbegin_fv == noIndex) liveintervalbegin_fv = index;
  }
  // A checked count: a compare and an add, the overflow out of line.
  static void increment(std::uint32_t& count, const char16_t* operation) {
    if (count == noIndex) [[unlikely]]
      countOverflow(operation);
    ++count;
  }
  [[noreturn]] [[gnu::noinline]] static void countOverflow(const char16_t* operation);

  std::uint32_t liveintervalbegin_fv = noIndex;
  std::uint32_t liveintervalend_fv = noIndex;
  std::uint32_t liveintervalentriescount_fv = 0;
  std::uint32_t tmp_totalbindings_fv = 0;
  std::u16string_view name_fact;
  std::uint32_t usecount = 0;
  std::uint32_t lastpc = noEndVisibility;
};

} // namespace cvx::compiler
