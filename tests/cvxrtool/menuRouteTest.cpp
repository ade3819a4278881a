// The menu reader's two routes agree: every menu of a file that an outside resource compiler
// wrote, made into a native menu by the window service and read back by the GUI library
// (res_get_menu), gives the items that the template reader of the host tool prints. Pop-up ids
// are not in a template: the native route gives them 1, the template reader 0.
#include "cvxrtool/core/resFileWriter.h"
#include "cvxrtool/core/resListing.h"
#include "cvxrtool/core/resMenuReader.h"
#include "exportsFixture.h"
#include "resTestSupport.h"

namespace cvx::rtool::testing {
namespace {

using namespace testSupport;

std::vector<ResMenuItem> itemsOfList(const CVX_XGI::menu_item_list_struct* list) {
  std::vector<ResMenuItem> items;
  for (; list && list->tag == 1; list = list->next) {
    const auto* txt = static_cast<const CVX_XGI::menu_txt_item*>(list->value);
    ResMenuItem item;
    if (txt->functor == CVX_XGI::menuItemFunctor::separator) {
      item.separator = true;
    } else {
      item.subItems = itemsOfList(txt->subItems);
      item.id = item.subItems.empty() ? txt->id : 0;
      item.text = txt->text;
      item.enabled = txt->enabled != 0;
      item.flags = txt->state;
    }
    items.push_back(std::move(item));
  }
  return items;
}

TEST_F(ResourceExports, NativeMenuRouteAgreesWithTheTemplateReader) {
  const std::string menus = CVX_MENUS_RES;
  const std::u16string name(menus.begin(), menus.end());
  const std::vector<std::uint8_t> file = bytesOf(name);
  CVX_XGI::ilist_struct* types = nullptr;
  int status = -1;
  CvxResource::res_get_types(name.c_str(), &types, nullptr, &status);
  const std::vector<std::int32_t> rows = valuesOf(types);
  std::size_t compared = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i - 1] != 4) continue;
    const auto number = static_cast<std::uint32_t>(rows[i] - 100);
    const CVX_XGI::menu_struct* menu = CvxResource::res_get_menu(static_cast<int>(number));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->kind, 2u) << number;
    const std::optional<ResLocation> at = locateResEntry(file, 4, number);
    ASSERT_TRUE(at);
    const std::optional<std::vector<ResMenuItem>> read =
        readMenuTemplate(std::span<const std::uint8_t>(file).subspan(at->dataOffset, at->dataSize));
    ASSERT_TRUE(read);
    const std::vector<ResMenuItem> native = itemsOfList(
        reinterpret_cast<const CVX_XGI::menu_item_list_struct*>(static_cast<std::uintptr_t>(menu->argument)));
    EXPECT_TRUE(sameItems(native, *read)) << "menu " << number;
    ++compared;
  }
  EXPECT_EQ(compared, 3u);
  EXPECT_EQ(ui.menus().liveMenus(), 0u); // every native menu was destroyed

  // What the routes agree on, by hand: the help item of menu 1, the new columns of menu 2 (whose
  // help item lies past the items shown), the grey pop-up and the first help item of menu 3.
  auto itemsOf = [](int number) {
    const CVX_XGI::menu_struct* menu = CvxResource::res_get_menu(number);
    return itemsOfList(
        reinterpret_cast<const CVX_XGI::menu_item_list_struct*>(static_cast<std::uintptr_t>(menu->argument)));
  };
  EXPECT_TRUE(
      sameItems(itemsOf(1), {popupItem(u"&File", {textItem(101, u"&Open"), separatorItem(),
                                                  textItem(102, u"Recent", true, menuItemChecked),
                                                  popupItem(u"More", {textItem(103, u"Deep", false)})}),
                             textItem(104, u"Go"), textItem(105, u"Help", true, menuItemHelp)}));
  EXPECT_TRUE(sameItems(itemsOf(2), {textItem(202, u"Left"), textItem(203, u"|Right"),
                                     textItem(204, u"|Below"), textItem(205, u"Later help")}));
  ResMenuItem edit = popupItem(u"Edit", {textItem(301, u"Cut", false), textItem(303, u"Paste")});
  edit.enabled = false;
  EXPECT_TRUE(sameItems(itemsOf(3),
                        {edit, textItem(304, u"Assist", true, menuItemHelp), textItem(305, u"Second help")}));
}

TEST_F(ResourceExports, MenuTheWindowServiceRefusesIsNoMenu) {
  // An extended menu template (version 1) is refused by the native call: the result is kind 3.
  const std::u16string out = path("ext.res");
  ResFileWriter writer;
  const std::vector<std::uint8_t> extended = {1, 0, 4, 0, 0,    0, 0,   0, 0, 0, 0, 0,
                                              0, 0, 0, 0, 0x80, 0, 'a', 0, 0, 0, 0, 0};
  writer.addEntry(ResName::ordinal(4), ResName::ordinal(9), moveableDiscardableFlags, extended);
  const std::vector<std::uint8_t> bytes = writer.finish();
  std::ofstream(std::string(out.begin(), out.end()), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  int status = -1;
  CvxResource::res_get_types(out.c_str(), nullptr, nullptr, &status);
  const CVX_XGI::menu_struct* menu = CvxResource::res_get_menu(9);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->kind, 3u);
}

} // namespace
} // namespace cvx::rtool::testing
