// Colour settings, extension associations and the layout of a line's runs.
#include "cvxedit/core/colourTables.h"

#include "cvxedit/core/editorError.h"

#include <gtest/gtest.h>

namespace cvx::edit {
namespace {

using Runs = std::vector<cvx::edit::Run>;

// Returns 0 when the call completes, so 0 cannot be told apart from an error whose code is 0.
// Exceptions of other types pass through and fail the calling test.
int errorCode(auto&& call) {
  try {
    call();
  } catch (const EditorError& e) {
    return e.code();
  }
  return 0;
}

// The extension is what follows the last dot, compared without regard to case: "a.b.cpp" is judged
// by "cpp", and "x.Rc" matches too. A title without a dot, one whose only dot comes first, and an
// unknown extension fall back to type 5.
TEST(ColourTables, TitlesChooseTheirColouringType) {
  ColourTables t;
  struct Case {
    std::u16string_view title;
    int type;
  } cases[] = {{u"main.cvx", 0}, {u"Makefile", 5}, {u".cvx", 5},
               {u"a.b.cpp", 3},  {u"x.Rc", 1},     {u"x.txt", 5}};
  for (const Case& c : cases)
    EXPECT_EQ(t.ofTitle(c.title), c.type) << std::string(c.title.begin(), c.title.end());
}

// A known extension such as cvx changes its type where it stands, while a new one goes to the
// front in upper case. Type 4 has the effect of 5, and txt gets no entry in the list because 5 is
// what an unlisted extension gives anyway. Type 6 is refused.
TEST(ColourTables, AssociationsChangeInPlaceAndType4IsStoredAs5) {
  ColourTables t;
  t.setAssociations({{u"cvx", 3}, {u"txt", 4}, {u"new", 1}});
  auto list = t.associations();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front(), (std::pair<std::u16string, std::int32_t>{u"NEW", 1}));
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](auto& a) { return a.first == u"TXT"; }), 0);
  EXPECT_EQ(t.ofTitle(u"a.cvx"), 3);
  EXPECT_EQ(t.ofTitle(u"a.txt"), 5);
  EXPECT_EQ(errorCode([&] { t.setAssociations({{u"bad", 6}}); }), 6912);
}

TEST(ColourTables, ExtensionsBeyond127AreIgnoredSilently) {
  ColourTables t;
  std::vector<std::pair<std::u16string, std::int32_t>> many;
  // The two varying letters make all 200 names distinct: 0 gives "EAA", 26 gives "EAB" and 199
  // gives "ERH". No name replaces another, so the limit of 127 is really reached.
  for (int k = 0; k < 200; ++k)
    many.push_back({u"E" + std::u16string(1, static_cast<char16_t>(u'A' + k % 26)) +
                        std::u16string(1, static_cast<char16_t>(u'A' + k / 26)),
                    0});
  t.setAssociations(many);
  EXPECT_EQ(t.associations().size(), 127u);
  t.setAssociations({{u"CVX", 2}}); // a change of an existing entry is ignored too
  EXPECT_EQ(t.ofTitle(u"a.cvx"), 0);
}

TEST(ColourTables, SettingsCheckTypeAndAttribute) {
  ColourTables t;
  t.init();
  EXPECT_EQ(t.get(3, 0).text, 0x008000);
  EXPECT_EQ(t.get(11, 0).bold, 1);
  EXPECT_EQ(t.get(20, 5).text, 0x008000);
  // Each pair has one bad value: attribute 23 is too high, and types 6 and -1 lie just outside 0
  // to 5. Both kinds of mistake give the same code and text.
  for (auto [attribute, type] : {std::pair{0u, 0}, {23u, 0}, {1u, 6}, {1u, -1}}) {
    try {
      t.get(attribute, type);
      ADD_FAILURE() << attribute << " " << type;
    } catch (const EditorError& e) {
      EXPECT_EQ(e.code(), 6912);
      EXPECT_EQ(e.text(), u"edit_GetColorSettings: Unsupported coloring type");
    }
  }
  // Mind the argument order: get and set take the attribute first, foreColour and backColour the
  // type. What is stored as attribute 1 of type 2 is also the colour for attribute 0 of that type.
  t.set(1, 2, {0x123456, 0x654321, 1});
  EXPECT_EQ(t.foreColour(2, 0), 0x123456);
  EXPECT_EQ(t.backColour(2, 0), 0x654321);
  EXPECT_EQ(t.foreColour(0, 20), t.system.highlightText);
  EXPECT_EQ(t.backColour(0, 0), t.system.window);
}

// Writes each run as length:attribute and leaves out runs of length zero, so the closing run does
// not have to be listed in the expected text.
std::string show(const Runs& runs) {
  std::string out;
  for (const auto& r : runs)
    if (r.length != 0)
      out += (out.empty() ? "" : " ") + std::to_string(r.length) + ":" + std::to_string(r.attribute);
  return out;
}

// Selection columns count from 1 and the end is exclusive: 3 to 6 over ten units gives two units
// before, three with attribute 20 and five after. Selected pieces merge even across runs of
// different attributes. Beyond the text, attribute 200 fills unselected space and 201 selected
// space, so with four units and a selection from 7, columns 5 and 6 become 2:200. Equal start and
// end mean no selection.
TEST(LayoutRuns, MergeClipSelectionAndTail) {
  ColourTables t;
  t.init();
  struct Case {
    Runs runs;
    int type;
    int length;
    int start;
    int end;
    const char* out;
  } cases[] = {
      {{{3, 1}, {1, 0}, {0, 0}}, 0, 4, 0, 0, "4:1"},                  // identifier and operator look alike
      {{{2, 19}, {2, 19}, {0, 0}}, 5, 4, 0, 0, "2:19 2:19"},          // hyperfield texts never merge
      {{{1, 101}, {2, 19}, {1, 100}, {0, 0}}, 5, 2, 0, 0, "2:19"},    // invisible runs dropped
      {{{10, 1}, {0, 0}}, 0, 10, 3, 6, "2:1 3:20 5:1"},               // selection splice
      {{{10, 1}, {0, 0}}, 0, 12, 8, 14, "7:1 3:20 1:201"},            // selection past the text
      {{{4, 1}, {0, 0}}, 0, 12, 7, 9, "4:1 2:200 1:201 1:200"},       // selection after the text
      {{{8, 1}, {0, 0}}, 0, 5, 0, 0, "5:1"},                          // clipped
      {{{2, 3}, {2, 7}, {2, 1}, {0, 0}}, 0, 6, 2, 5, "1:3 3:20 2:1"}, // selection over three runs
  };
  for (const Case& c : cases)
    EXPECT_EQ(show(col_LayoutRuns(c.runs, t, c.type, c.length, c.start, c.end)), c.out);
}

} // namespace
} // namespace cvx::edit
