// Resource exports over the program's module: an image linked from compiled resources, mapped and
// recorded as the loader does, and made the executable's module; the overloads that name a module,
// a module that is no recorded image, and the validation flag's part in a missing string.

#include "programResourcesFixture.h"

#include <gtest/gtest.h>

namespace cvx::gui::test {
namespace {

class ResourceExports : public ProgramResourcesTest {
protected:
  std::string logFrom(std::size_t mark) const {
    std::string text;
    for (std::size_t i = mark; i < ui.log().size(); ++i) text += ui.log()[i] + "\n";
    return text;
  }
};

TEST_F(ResourceExports, StringsOfTheProgramAndOfANamedModule) {
  using getResStr = char16_t* STDCALL(unsigned);
  using getModuleResStr = char16_t* STDCALL(const void*, unsigned);
  auto get = bound<getResStr>("?xgi_GetResStr@CVX_XGI@@YGPAGI@Z");
  auto getFrom = bound<getModuleResStr>("?xgi_GetResStr@CVX_XGI@@YGPAGPAUHINSTANCE__@@I@Z");
  EXPECT_EQ(std::u16string(get(1)), u"one");
  EXPECT_EQ(std::u16string(get(41)), u"t\u00e9");
  EXPECT_EQ(std::u16string(getFrom(image.data(), 17)), u"seventeen");
  EXPECT_EQ(std::u16string(getFrom(nullptr, 9000)), u"Abort"); // a null module is the program's
  const std::u16string longest = get(18);                      // 300 characters in the resource
  EXPECT_EQ(longest.size(), 257u);
  EXPECT_EQ(longest.substr(250), u"0123456");

  for (unsigned missing : {5000u, 2u}) { // no block; an empty string in a block
    raisedError e = raisedBy([&] { get(missing); });
    EXPECT_EQ(e.code, 6055) << missing;
    EXPECT_EQ(e.text, u"xgi_GetResStr: Cannot find string resource");
  }
  std::vector<std::uint8_t> stray = image; // the same bytes, but no recorded module
  EXPECT_EQ(raisedBy([&] { getFrom(stray.data(), 1); }).code, 6055);
  CVX_XGI::xgi_ArgValidation(1);
  EXPECT_EQ(std::u16string(get(5000)), u"");
  EXPECT_EQ(std::u16string(getFrom(stray.data(), 1)), u"");
}

TEST_F(ResourceExports, DialogsAndStringBlocksExist) {
  auto dialog = bound<int STDCALL(unsigned)>("?xgi_CheckExistDialog@CVX_XGI@@YGHI@Z");
  auto dialogIn =
      bound<int STDCALL(const void*, unsigned)>("?xgi_CheckExistDialog@CVX_XGI@@YGHPAUHINSTANCE__@@I@Z");
  auto strings = bound<int STDCALL(unsigned)>("?xgi_CheckExistString@CVX_XGI@@YGHI@Z");
  auto stringsIn =
      bound<int STDCALL(const void*, unsigned)>("?xgi_CheckExistString@CVX_XGI@@YGHPAUHINSTANCE__@@I@Z");
  std::vector<std::uint8_t> stray = image;
  EXPECT_EQ(dialog(100), 1);
  EXPECT_EQ(dialog(101), 0);
  EXPECT_EQ(dialog(0x10064), 1) << "resource ids are 16 bits";
  EXPECT_EQ(dialogIn(image.data(), 100), 1);
  EXPECT_EQ(dialogIn(stray.data(), 100), 0);
  // A string-table resource is named by its block: strings 0-15 are block 1, 9000 block 563.
  struct row {
    unsigned id;
    int exists;
  } rows[] = {{1, 1}, {2, 1}, {3, 1}, {4, 0}, {563, 1}, {9000, 0}};
  for (const row& r : rows) EXPECT_EQ(strings(r.id), r.exists) << r.id;
  EXPECT_EQ(stringsIn(image.data(), 563), 1);
  EXPECT_EQ(stringsIn(stray.data(), 563), 0);
}

TEST_F(ResourceExports, DialogsFromResourcesFitTheirKind) {
  using createRes = long STDCALL(long, int, unsigned, const CVX_XGI::RAVAVE_EHANDLER_STRUCT*, long);
  using createResIn =
      long STDCALL(const void*, long, int, unsigned, const CVX_XGI::RAVAVE_EHANDLER_STRUCT*, long);
  auto create = bound<createRes>("?win_CreateResDialog@CVX_XGI@@YGJJHIPBURAVAVE_EHANDLER_STRUCT@1@J@Z");
  auto createIn = bound<createResIn>(
      "?win_CreateResDialog@CVX_XGI@@YGJPAUHINSTANCE__@@JHIPBURAVAVE_EHANDLER_STRUCT@1@J@Z");
  CVX_XGI::xgi_InitNoTaskWindow();
  // The resource's style is 0x80C800C0 (pop-up, caption, system menu, modal frame, font).
  std::size_t mark = ui.log().size();
  const long modeless = create(0, 7, 100, nullptr, 5);
  EXPECT_EQ(CVX_XGI::win_GetType(modeless), 7);
  EXPECT_EQ(CVX_XGI::win_GetData(modeless), 5);
  EXPECT_EQ(ui.style(static_cast<platform::windowHandle>(modeless)) & 0x80, 0u) << logFrom(mark);
  const platform::windowHandle edit = ui.childWithId(static_cast<platform::windowHandle>(modeless), 10);
  EXPECT_EQ(ui.className(edit), u"EDIT");
  mark = ui.log().size();
  const long modal = createIn(image.data(), modeless, 6, 100, nullptr, 0);
  EXPECT_NE(modal, 0);
  EXPECT_NE(logFrom(mark).find("modal "), std::string::npos) << logFrom(mark);

  const int notAModule = 0;
  struct refusal {
    const char* what;
    std::function<long()> call;
    int code;
    std::u16string text;
  } refusals[] = {
      {"no such dialog", [&] { return create(0, 7, 101, nullptr, 0); }, 6050,
       u"win_CreateResDialog: Cannot find dialog"},
      {"a module that is no image", [&] { return createIn(&notAModule, 0, 7, 100, nullptr, 0); }, 6050,
       u"win_CreateResDialog: Cannot find dialog"},
      {"a kind that is no dialog", [&] { return create(0, 4, 100, nullptr, 0); }, 6001,
       u"win_CreateResDialog: Unsupported window type"},
      {"a parent that is no window", [&] { return create(0x7777, 7, 100, nullptr, 0); }, 6000,
       u"win_CreateResDialog: Window handle is invalid"},
      {"a control as parent", [&] { return create(static_cast<long>(edit), 7, 100, nullptr, 0); }, 6001,
       u"win_CreateResDialog: Unsupported window type"},
  };
  for (const refusal& r : refusals) {
    raisedError e = raisedBy([&] { r.call(); });
    EXPECT_EQ(e.code, r.code) << r.what;
    EXPECT_EQ(e.text, r.text) << r.what;
  }
  CVX_XGI::xgi_ArgValidation(1); // still no dialog of another kind
  EXPECT_EQ(raisedBy([&] { create(0, 4, 100, nullptr, 0); }).code, 6001);
}

TEST_F(ResourceExports, CursorsAndIconsFromResources) {
  CVX_XGI::xgi_InitNoTaskWindow();
  const CVX_XGI::rect_struct where{10, 10, 200, 100};
  const CVX_XGI::menu_struct noMenu{3, 0};
  const long window = CVX_XGI::win_Create(2, &where, u"", &noMenu, 0, nullptr, nullptr, 0);
  // Cursor 200: 32 x 32, hot spot (5, 4), a white diagonal, the right half transparent.
  CVX_XGI::cursor_Set(window, 200, 1);
  EXPECT_EQ(CVX_XGI::cursor_Get(window), 200);
  const platform::cursorHandle shown = ui.cursors().shown();
  const platform::headlessCursor* cursor = ui.cursors().find(shown);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(CVX_XGI::XZBL_GetWinData(window)->cursorHandle, shown);
  EXPECT_EQ(cursor->hotSpotX, 5);
  EXPECT_EQ(cursor->hotSpotY, 4);
  EXPECT_EQ(cursor->width, 32);
  EXPECT_EQ(cursor->height, 32);
  ASSERT_EQ(cursor->xorPlane.size(), 128u);
  EXPECT_EQ(std::vector<std::uint8_t>(cursor->xorPlane.begin(), cursor->xorPlane.begin() + 8),
            (std::vector<std::uint8_t>{0x80, 0, 0, 0, 0x40, 0, 0, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(cursor->andPlane.begin(), cursor->andPlane.begin() + 4),
            (std::vector<std::uint8_t>{0, 0, 0xFF, 0xFF}));
  // A number that names no cursor leaves the record's cursor; another number destroys it.
  EXPECT_EQ(raisedBy([&] { CVX_XGI::cursor_Set(window, 201, 1); }).code, 6051);
  EXPECT_EQ(CVX_XGI::cursor_Get(window), 200);
  CVX_XGI::cursor_Set(window, 3, 0);
  EXPECT_EQ(ui.cursors().find(shown), nullptr);
  // Through a named module: one that is no image has no cursor.
  const int notAModule = 0;
  EXPECT_EQ(raisedBy([&] {
              CVX_XGI::cursorSet(window, static_cast<long>(reinterpret_cast<std::uintptr_t>(&notAModule)),
                                 200, 0);
            }).code,
            6051);

  const std::size_t mark = ui.log().size();
  CVX_XGI::win_SetIcon(window, 300);
  ASSERT_EQ(ui.icons().size(), 1u);
  EXPECT_EQ(ui.icons()[0][0], 40); // the icon image's bitmap header
  // WM_SETICON with ICON_BIG and the icon.
  EXPECT_NE(logFrom(mark).find("send 0x100 0x80 0x1 0x40000"), std::string::npos) << logFrom(mark);
  raisedError e = raisedBy([&] { CVX_XGI::win_SetIcon(window, 301); });
  EXPECT_EQ(e.code, 6052);
  EXPECT_EQ(e.text, u"win_SetIcon: Cannot find icon");
}

TEST_F(ResourceExports, DialogResourcesReadBackAsLists) {
  auto read = bound<const CVX_XGI::windef_list_struct * STDCALL(unsigned)>(
      "?win_GetResDialog@CVX_XGI@@YGPAUwindef_list_struct@1@I@Z");
  auto readIn = bound<const CVX_XGI::windef_list_struct * STDCALL(const void*, unsigned)>(
      "?win_GetResDialog@CVX_XGI@@YGPAUwindef_list_struct@1@PAUHINSTANCE__@@I@Z");
  const CVX_XGI::windef_list_struct* list = read(100);
  ASSERT_EQ(list->tag, 1u);
  const auto* dialog = static_cast<const std::uint32_t*>(list->value);
  EXPECT_EQ(dialog[0], 3u); // a dialog with its font
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(dialog[2]))),
            u"MS Shell Dlg");
  const auto* control = static_cast<const std::uint32_t*>(list->next->value);
  EXPECT_EQ(control[2], 10u); // the edit's id
  EXPECT_EQ(list->next->next->tag, 2u);
  EXPECT_EQ(readIn(image.data(), 100)->tag, 1u);

  EXPECT_EQ(raisedBy([&] { read(101); }).text, u"win_GetResDialog: Cannot find dialog");
  CVX_XGI::xgi_ArgValidation(1);
  EXPECT_EQ(read(101)->tag, 2u); // the empty list
  EXPECT_EQ(readIn(&list, 100)->tag, 2u);
}

} // namespace
} // namespace cvx::gui::test
