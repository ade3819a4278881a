// Where one value lives while a predicate is generated (stack slot, machine register or memory at
// a relocatable entity), how often generated code reads it, its name, the first and last index at
// which it is bound or used, and the code offset where it stops being visible. Code generation
// makes one per value; the native back end calls five operations back through the virtual table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::compiler {

// A place in the term layout the back end reads: the alternative's number, then one 32-bit word
// per argument (stack: offset; register: register number; memory: entity handle, offset).
struct place {
  enum class kind : std::uint32_t { stack = 1, machineRegister = 2, memory = 3 };
  kind alternative = kind::stack;
  std::int32_t argument1 = 0;
  std::int32_t argument2 = 0;

  static constexpr place stack(std::int32_t offset) { return {kind::stack, offset, 0}; }
  // The register number in the back end's own numbering.
  static constexpr place machineRegister(std::int32_t number) { return {kind::machineRegister, number, 0}; }
  // The address of an entity of the object file (its handle) plus a byte offset.
  static constexpr place memory(std::uint32_t entity, std::int32_t offset) {
    return {kind::memory, static_cast<std::int32_t>(entity), offset};
  }
  friend constexpr bool operator==(const place&, const place&) = default;
};

class placeKeeper {
public:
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
  static constexpr std::int32_t noEndVisibility = 2147483647;

  // A keeper of a known place, named "<unnamed>" (facts stored as data).
  static placeKeeper _new_place(const place& where);
  // A keeper without a place yet, for the named value (clause variables).
  static placeKeeper _new_default(std::u16string name);

  virtual ~placeKeeper() = default;
  placeKeeper(const placeKeeper&) = default;
  placeKeeper& operator=(const placeKeeper&) = default;

  // Operations in the order of the interface's virtual table.
  // 0: the place; without one, the internal error "placeKeeper::getPlace: Place was not set for
  // '<name>'" (does not return).
  virtual const place& getPlace() const;
  virtual std::optional<place> _tryGetPlace() const; // 1
  virtual void setPlace(const place& where);         // 2
  virtual void storeBinding(std::uint32_t index);    // 3
  virtual void storeUsage(std::uint32_t index);      // 4
  // 5: bound exactly once and used exactly once: the interval's ends.
  virtual std::optional<liveInterval> tryGetIndexesForVariableAnalyzer() const;
  // 6: bound exactly once and recorded at least twice: the interval's ends.
  virtual std::optional<liveInterval> tryGetIndexesForVariableAllocator() const;
  // 7: the interval (an unset end reads as the first index) and the entry count; empty when
  // nothing was recorded.
  virtual std::optional<liveTimeInfo> tryGetLiveTimeInfo() const;
  virtual std::uint32_t gen_GetUseCount() const; // 8
  virtual std::u16string gen_GetName() const;    // 9
  virtual void incrementUseCount();              // 10
  // 11: the value now lives in that register (set through this class's own setPlace).
  virtual void gen_SetRegisterPlace(std::int32_t registerNumber);
  virtual void gen_SetEndVisibilityPC(std::int32_t codeOffset);       // 12: later calls overwrite
  virtual std::optional<std::int32_t> _tryGetEndVisibilityPC() const; // 13

  static std::u16string classInfo() { return u"basicTypes/placeKeeper"; }

protected:
  placeKeeper(std::optional<place> where, std::u16string name);

private:
  void recordEntry(std::uint32_t index);

  std::uint32_t liveintervalbegin_fv = noIndex;
  std::uint32_t liveintervalend_fv = noIndex;
  std::uint32_t liveintervalentriescount_fv = 0;
  std::uint32_t tmp_totalbindings_fv = 0;
  std::optional<place> place_fact;
  std::u16string name_fact;
  std::uint32_t usecount = 0;
  std::int32_t lastpc = noEndVisibility;
};

} // namespace cvx::compiler
