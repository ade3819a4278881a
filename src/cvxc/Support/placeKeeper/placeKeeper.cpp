// The place keeper's bookkeeping: entries widen the live interval in call order, counts are
// checked 32-bit counters, and a missing place is an internal error of the compiler.
#include "cvxc/Support/placeKeeper/placeKeeper.h"

#include "cvxc/Support/basicTypes/compileTimeInt.h"
#include "cvxc/Support/messageMgr/messageMgr.h"

namespace cvx::compiler {

// Reached from increment before the add, so a counter at 4294967295 keeps its value instead of
// wrapping to 0.
void placeKeeper::countOverflow(const char16_t* operation) {
  throw compileTimeIntError(compileTimeIntError::kind::overflow, operation, u"Integral overflow");
}

placeKeeper::placeKeeper(std::optional<place> where, std::u16string_view name)
    : placeKeeper_interface(where), name_fact(name) {}

placeKeeper placeKeeper::_new_place(const place& where) {
  // The literal has static storage, so the stored view stays valid in every copy of the keeper.
  return placeKeeper(where, u"<unnamed>");
}

placeKeeper placeKeeper::_new_default(std::u16string_view name) {
  return placeKeeper(std::nullopt, std::move(name));
}

// internalErrorf records a fatal diagnostic without a position, then throws fatalException, so
// control never returns to the caller.
void placeKeeper::placeMissing() const {
  messageMgr::internalErrorf(basicTypes::_createPredefinedCursor(), u"%s: Place was not set for '%s'",
                             u"placeKeeper::getPlace", name_fact);
}

std::optional<placeKeeper::liveInterval> placeKeeper::tryGetIndexesForVariableAnalyzer() const {
  // storeBinding also records an entry, so one binding plus one use makes two. Bound at 5 and used
  // at 9 gives {5, 9}; another use at 12 makes three entries and an empty result here, while the
  // allocator's query gives {5, 12}.
  if (tmp_totalbindings_fv != 1 || liveintervalentriescount_fv != 2) return std::nullopt;
  if (liveintervalbegin_fv == noIndex || liveintervalend_fv == noIndex) return std::nullopt;
  return liveInterval{liveintervalbegin_fv, liveintervalend_fv};
}

std::optional<placeKeeper::liveInterval> placeKeeper::tryGetIndexesForVariableAllocator() const {
  if (tmp_totalbindings_fv != 1 || liveintervalentriescount_fv < 2) return std::nullopt;
  if (liveintervalbegin_fv == noIndex || liveintervalend_fv == noIndex) return std::nullopt;
  return liveInterval{liveintervalbegin_fv, liveintervalend_fv};
}

std::optional<placeKeeper::liveTimeInfo> placeKeeper::tryGetLiveTimeInfo() const {
  if (liveintervalentriescount_fv == 0) return std::nullopt;
  // Recording noIndex still counts as an entry but leaves the end unset: 7 followed by noIndex
  // yields {7, 7} with a count of 2.
  const std::uint32_t last = liveintervalend_fv == noIndex ? liveintervalbegin_fv : liveintervalend_fv;
  return liveTimeInfo{{liveintervalbegin_fv, last}, liveintervalentriescount_fv};
}

std::uint32_t placeKeeper::gen_GetUseCount() const {
  return usecount;
}

std::u16string placeKeeper::gen_GetName() const {
  return std::u16string(name_fact);
}

// Separate from the live interval: storeUsage leaves this counter alone, and this call records no
// index.
void placeKeeper::incrementUseCount() {
  increment(usecount, u"placeKeeper::incrementUseCount");
}

void placeKeeper::gen_SetRegisterPlace(std::uint32_t registerNumber) {
  // The qualified name turns off virtual dispatch; a plain setPlace call would run an override.
  placeKeeper::setPlace(cgen::placeKeeper::register_{registerNumber});
}

void placeKeeper::gen_SetEndVisibilityPC(std::uint32_t codeOffset) {
  lastpc = codeOffset;
}

std::optional<std::uint32_t> placeKeeper::_tryGetEndVisibilityPC() const {
  // Offset 0 is a real end and is returned.
  if (lastpc == noEndVisibility) return std::nullopt;
  return lastpc;
}

} // namespace cvx::compiler
