// Menus from the program's menu resources, compiled by an outside resource compiler into an image
// that is mapped as the loader maps it: read as menu terms (the help-marked item carries the
// window-menu mark), given to windows at creation and by menu_Set, popped up, and the refusals
// of a missing resource.
#include "cvxgui/windowRecords.h"
#include "programResourcesFixture.h"

#include <gtest/gtest.h>
#include <string>

namespace cvx::gui::test {
namespace {

using namespace CVX_XGI;

// One line per item, indented by depth: its text, then "state N" and "grey" where they apply.
void describe(const menu_item_list_struct* list, int depth, std::string& out) {
  for (; list && list->tag == 1; list = list->next) {
    const auto* item = static_cast<const menu_txt_item*>(list->value);
    out += std::string(2 * depth, ' ');
    if (item->functor != 1) {
      out += "functor " + std::to_string(item->functor) + "\n";
      continue;
    }
    for (const char16_t* c = item->text; c && *c; ++c) out += static_cast<char>(*c);
    if (item->state) out += " state " + std::to_string(item->state);
    if (!item->enabled) out += " grey";
    out += "\n";
    describe(item->subItems, depth + 1, out);
  }
}

class MenuResourceExports : public ProgramResourcesTest {
protected:
  void SetUp() override {
    ProgramResourcesTest::SetUp();
    if (IsSkipped()) return;
    xgi_InitNoTaskWindow();
  }
  std::string described(const menu_struct* menu) {
    std::string out;
    EXPECT_EQ(menu->kind, 2u);
    describe(reinterpret_cast<const menu_item_list_struct*>(static_cast<std::uintptr_t>(menu->argument)), 0,
             out);
    return out;
  }
};

const std::string resourceMenu = "&File\n"
                                 "  &Open\n"
                                 "  &Recent\n"
                                 "    a.cvx\n"
                                 "&Edit\n"
                                 "&Help state 2\n" // where the window menu goes
                                 "  &About grey\n"
                                 "&Last\n";

TEST_F(MenuResourceExports, AResourceReadsAsAMenuTerm) {
  EXPECT_EQ(described(menu_GetRes(400)), resourceMenu);
  EXPECT_EQ(described(menu_GetRes(image.data(), 0x10000 + 400)), resourceMenu); // 16 bits of the id
  // Without the help mark the window menu goes at the end: no item is marked.
  EXPECT_EQ(described(menu_GetRes(9011)), "&Windows\n  &Tile\n");
  raisedError missing = raisedBy([&] { menu_GetRes(401); });
  EXPECT_EQ(missing.code, 6053);
  EXPECT_EQ(missing.text, u"Cannot load menu");
  xgi_ArgValidation(1);
  EXPECT_EQ(raisedBy([&] { menu_GetRes(401); }).code, 6401);
}

TEST_F(MenuResourceExports, WindowsGetResourceMenus) {
  const rect_struct rect{0, 0, 200, 100};
  const menu_struct fromResource{1, 400}, missing{1, 401};
  const long window = win_Create(1, &rect, u"menus", &fromResource, 0, nullptr, nullptr, 0);
  ASSERT_NE(window, 0);
  ASSERT_NE(recordOf(static_cast<platform::windowHandle>(window))->menu, 0u);
  // Read back without the window-menu mark, which lives only in the resource.
  std::string expected = resourceMenu;
  expected.replace(expected.find(" state 2"), 8, "");
  EXPECT_EQ(described(menu_Get(window)), expected);
  const menu_struct other{1, 9011};
  menu_Set(window, &other);
  EXPECT_EQ(described(menu_Get(window)), "&Windows\n  &Tile\n");
  EXPECT_EQ(raisedBy([&] { menu_Set(window, &missing); }).code, 6053);
  EXPECT_EQ(raisedBy([&] { win_Create(1, &rect, u"none", &missing, 0, nullptr, nullptr, 0); }).code, 6053);
  // A pop-up from a resource shows its top-level items.
  ui.system().popupMenuAnswer = 403;
  const pnt_struct at{1, 1};
  EXPECT_EQ(menuPopUp(window, &fromResource, &at, 0), 1);
}

} // namespace
} // namespace cvx::gui::test
