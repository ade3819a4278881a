// Window-definition lists as heap terms: a list laid out word by word as compiled programs lay it
// out reads into the model; built terms read back; null records and endless lists are refused.
#include "cvxgui/core/windefTerms.h"

#include "runtimeCore/termArena.h"

#include <gtest/gtest.h>

namespace cvx::gui {
namespace {

using runtime::TermAddress;

TEST(WindefTerms, ReadsTheProgramsLayout) {
  runtime::TermArena arena;
  const TermAddress end = arena.words({2});
  const TermAddress flags = arena.words({1, 4, arena.words({1, 9, end})});
  const TermAddress wdef = arena.words({6, arena.words({0, 0, 100, 40}), arena.text(u"Find"), 2});
  const TermAddress dlg = arena.words({2, wdef, flags});
  const TermAddress ctlWdef = arena.words({13, arena.words({5, 5, 45, 17}), arena.text(u"x"), 0});
  const TermAddress ctl = arena.words({7, ctlWdef, 100, 0}); // a null flag list reads as empty
  const TermAddress custom = arena.words({8, ctlWdef, arena.text(u"myPanel"), 7, end});
  const TermAddress list = arena.words({1, dlg, arena.words({1, ctl, arena.words({1, custom, end})})});

  windefsFromTerm read = windefListFromTerm(arena.memory(), list);
  ASSERT_EQ(read.error.code, 0);
  ASSERT_EQ(read.list.size(), 3u);
  EXPECT_EQ(read.list[0].kind, windefKind::dlg);
  EXPECT_EQ(read.list[0].shape, (windowShape{6, {0, 0, 100, 40}, u"Find", 2}));
  EXPECT_EQ(read.list[0].flags, (std::vector<std::uint32_t>{4, 9}));
  EXPECT_EQ(read.list[1].kind, windefKind::ctl);
  EXPECT_EQ(read.list[1].controlId, 100);
  EXPECT_TRUE(read.list[1].flags.empty());
  EXPECT_EQ(read.list[2].className, u"myPanel");
  EXPECT_EQ(read.list[2].controlId, 7);

  const runtime::TermWord built = windefListToTerm(arena.memory(), arena, read.list);
  EXPECT_EQ(windefListFromTerm(arena.memory(), built).list, read.list);
  // The built list's cells have the program's layout: {1, item, next}, the item {functor, wdef, ...}.
  EXPECT_EQ(arena.memory().word(built), 1u);
  EXPECT_EQ(arena.memory().word(arena.memory().word(built, 1)), 2u);
}

TEST(WindefTerms, RefusesWhatIsNoWindowDefinition) {
  runtime::TermArena arena;
  const TermAddress end = arena.words({2});
  const TermAddress wdef = arena.words({6, 0, 0, 2});
  const TermAddress loop = arena.words({1, 5, 0});
  arena.set(loop, 2, loop); // a flag list that never ends
  struct row {
    const char* what;
    TermAddress item;
  };
  const row rows[] = {
      {"unknown functor", arena.words({9, wdef, end})},
      {"functor 0", arena.words({0, wdef, end})},
      {"null wdef", arena.words({2, 0, end})},
      {"endless flag list", arena.words({2, wdef, loop})},
  };
  for (const auto& r : rows) {
    windefsFromTerm read = windefListFromTerm(arena.memory(), arena.words({1, r.item, end}));
    EXPECT_EQ(read.error.code, 6004) << r.what;
    EXPECT_TRUE(read.list.empty()) << r.what;
  }
  const TermAddress items = arena.words({1, arena.words({2, wdef, end}), 0});
  arena.set(items, 2, items);
  EXPECT_EQ(windefListFromTerm(arena.memory(), items).error.code, 6004);
}

} // namespace
} // namespace cvx::gui
