// Place keepers: live intervals and the index queries over sequences of bindings and uses, the
// place callbacks of the back end, the end of visibility, and the missing-place internal error.
#include "cvxc/Support/placeKeeper/placeKeeper.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxcgen/backend/referedEntity.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using cvx::compiler::placeKeeper;
using place = placeKeeper::place;
using cvx::cgen::placeKeeper::memory;
using cvx::cgen::placeKeeper::register_;
using cvx::cgen::placeKeeper::stack;
using interval = placeKeeper::liveInterval;

// Feeds place keepers short sequences of binding and usage indexes and checks the live interval
// that each of three queries derives from them. An entry is one such call, and the order of the
// entries matters, because the interval follows the order of calls. The other tests check the
// place, the use count and the end of visibility, partly through the interface that the back end
// uses. Asking for a place that was not set goes through the message manager, whose shared state
// that test resets before and after.
struct entry {
  bool binding;
  std::uint32_t index;
};

struct liveCase {
  const char* what;
  std::vector<entry> entries;
  // In these cases present only after exactly one binding and exactly one use; a second use
  // already makes it empty.
  std::optional<interval> analyzer;
  // Less strict than the analyzer's answer: one binding and one or more uses are enough, and the
  // interval ends at the last use.
  std::optional<interval> allocator;
  // Given after any call at all: the index of the first call, that of the last, and the number of
  // calls. Bindings at 1 and 2 and a use at 4 give {1, 4} and 3; a lone call gives an interval
  // with equal ends.
  std::optional<placeKeeper::liveTimeInfo> liveTime;
};

TEST(PlaceKeeper, LiveIntervals) {
  const liveCase cases[] = {
      {"fresh", {}, std::nullopt, std::nullopt, std::nullopt},
      {"bound once, used once", {{true, 3}, {false, 9}}, interval{3, 9}, interval{3, 9}, {{{3, 9}, 2}}},
      {"bound once, used twice",
       {{true, 3}, {false, 5}, {false, 9}},
       std::nullopt,
       interval{3, 9},
       {{{3, 9}, 3}}},
      {"only used", {{false, 7}}, std::nullopt, std::nullopt, {{{7, 7}, 1}}},
      {"order of calls, not min and max",
       {{false, 9}, {true, 3}},
       interval{9, 3},
       interval{9, 3},
       {{{9, 3}, 2}}},
      {"bound twice", {{true, 1}, {true, 2}, {false, 4}}, std::nullopt, std::nullopt, {{{1, 4}, 3}}},
      {"only bound", {{true, 4}}, std::nullopt, std::nullopt, {{{4, 4}, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto keeper = placeKeeper::_new_default(u"V");
    for (const auto& e : c.entries) e.binding ? keeper.storeBinding(e.index) : keeper.storeUsage(e.index);
    EXPECT_EQ(keeper.tryGetIndexesForVariableAnalyzer(), c.analyzer);
    EXPECT_EQ(keeper.tryGetIndexesForVariableAllocator(), c.allocator);
    EXPECT_EQ(keeper.tryGetLiveTimeInfo(), c.liveTime);
  }
}

TEST(PlaceKeeper, PlacesAndCallbacks) {
  cvx::cgen::TReferedEntity entity;
  auto fact = placeKeeper::_new_place(memory{&entity, 8});
  EXPECT_EQ(fact.gen_GetName(), u"<unnamed>");
  EXPECT_EQ(fact.getPlace(), place(memory{&entity, 8}));
  // Only the second value differs, so equality must compare it as well as the entity's address.
  EXPECT_NE(fact.getPlace(), place(memory{&entity, 4}));
  EXPECT_EQ(fact.gen_GetUseCount(), 0u);

  // The back end sees the keeper only through its interface.
  auto variable = placeKeeper::_new_default(u"X");
  cvx::cgen::placeKeeper_interface& backEnd = variable;
  variable.setPlace(stack{-8});
  variable.incrementUseCount();
  EXPECT_EQ(backEnd.getPlace(), place(stack{-8}));
  EXPECT_EQ(backEnd.gen_GetUseCount(), 1u);
  EXPECT_EQ(backEnd.gen_GetName(), u"X");
  // Replaces the stack place set above: a keeper has one current place, and both getPlace and
  // _tryGetPlace return the latest.
  backEnd.gen_SetRegisterPlace(2);
  EXPECT_EQ(variable.getPlace(), place(register_{2}));
  EXPECT_EQ(variable._tryGetPlace(), place(register_{2}));

  EXPECT_FALSE(variable._tryGetEndVisibilityPC());
  backEnd.gen_SetEndVisibilityPC(40);
  // The later call wins although 12 is below 40; the value is neither a maximum nor a minimum.
  backEnd.gen_SetEndVisibilityPC(12);
  EXPECT_EQ(variable._tryGetEndVisibilityPC(), 12u);
  // This value clears the end again, so the query is empty and does not return the marker itself.
  backEnd.gen_SetEndVisibilityPC(placeKeeper::noEndVisibility);
  EXPECT_FALSE(variable._tryGetEndVisibilityPC());
}

// An inheriting keeper replaces setPlace; the register callback still goes through the base's.
class recordingKeeper : public placeKeeper {
public:
  recordingKeeper() : placeKeeper(std::nullopt, u"R") {}
  void setPlace(const place& where) override {
    ++replacedCalls;
    placeKeeper::setPlace(where);
  }
  int replacedCalls = 0;
};

TEST(PlaceKeeper, RegisterPlaceBypassesTheReplacedSetPlace) {
  recordingKeeper keeper;
  placeKeeper& asBase = keeper;
  asBase.setPlace(stack{4});
  // Sets the place without the virtual call: setPlace(stack{4}) made replacedCalls 1, and it stays
  // 1 here while the place becomes register 5. A derived class that follows places by replacing
  // setPlace does not see this change.
  asBase.gen_SetRegisterPlace(5);
  EXPECT_EQ(keeper.replacedCalls, 1);
  EXPECT_EQ(asBase.getPlace(), place(register_{5}));
}

TEST(PlaceKeeper, MissingPlaceIsAnInternalError) {
  namespace messageMgr = cvx::compiler::messageMgr;
  // The highest severity checked below must come from this test alone, and the reset at the end
  // keeps the fatal error from reaching later tests.
  messageMgr::reset();
  auto keeper = placeKeeper::_new_default(u"X");
  EXPECT_FALSE(keeper._tryGetPlace());
  try {
    // Where _tryGetPlace answers with an empty value, getPlace records an internal error naming
    // the variable and raises.
    keeper.getPlace();
    FAIL() << "getPlace returned without a place";
  } catch (const messageMgr::fatalException& e) {
    EXPECT_EQ(e.text(), u"placeKeeper::getPlace: Place was not set for 'X'");
  }
  EXPECT_EQ(messageMgr::_getMaximalSeverity(), cvx::compiler::message::severity::fatalerror);
  messageMgr::reset();
}

} // namespace
