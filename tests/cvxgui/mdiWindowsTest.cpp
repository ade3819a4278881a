// A multiple-document program through the real kernel over the headless window service: xgi_Init
// makes the task window an MDI frame whose client sits within the margins and whose menu holds the
// window menu; documents carry the window menu in their own menus, show them in the frame while
// active and receive their commands; the window menu's commands, the keyboard's document
// commands, menu changes that move the window menu, and a frame close that asks each document.
#include "cvxgui/core/events.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxgui/windowRecords.h"
#include "eventRecorder.h"
#include "headlessLibraryTest.h"
#include "menuTerms.h"
#include "platform/windowing/headlessUi.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::gui::test {
namespace {

using platform::windowHandle;

constexpr std::uint32_t wmCommand = 273, wmClose = 16, wmKeyDown = 256, wmMdiActivate = 0x222, vkF4 = 0x73,
                        vkControl = 0x11;

class MdiWindows : public headlessLibraryTest {
protected:
  void SetUp() override {
    headlessLibraryTest::SetUp();
    state().settings.mdiMode = 1;
    state().settings.leftMargin = 10;
    state().settings.topMargin = 5;
    current = &events;
  }
  void TearDown() override {
    current = nullptr;
    headlessLibraryTest::TearDown();
  }
  // The top-level texts of a menu, a pop-up's texts in braces.
  std::string texts(platform::menuHandle menu) {
    std::string out;
    for (std::int32_t i = 0; i < ui.menuItemCount(menu); ++i) {
      std::u16string text(64, u'\0');
      text.resize(static_cast<std::size_t>(ui.menuItemText(menu, static_cast<std::uint32_t>(i), text, 64)));
      out += (out.empty() ? "" : " ") + std::string(text.begin(), text.end());
      if (const platform::menuHandle sub = ui.subMenu(menu, static_cast<std::uint32_t>(i)))
        out += "{" + texts(sub) + "}";
    }
    return out;
  }
  long document(const CVX_XGI::menu_item_list_struct* items) {
    const CVX_XGI::rect_struct rect{0, 0, 100, 80};
    const CVX_XGI::menu_struct menu{items ? 2u : 3u,
                                    static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(items))};
    return CVX_XGI::win_Create(1, &rect, u"doc", &menu, CVX_XGI::xgi_GetTaskWin(), nullptr, &handler, 0);
  }
  // Runs xgi_Init with `scenario` played from the main loop once the task window exists.
  void run(const CVX_XGI::menu_item_list_struct* items,
           const std::function<void(windowHandle task)>& scenario) {
    bool played = false;
    events.action = [&](long w, const CVX_XGI::event_struct& e) {
      if (e.kind == static_cast<std::uint32_t>(eventKind::menu))
        menuCommands.emplace_back(handle(w), e.payload[0]);
      if (CVX_XGI::win_GetType(w) != 4) return;
      if (e.kind == static_cast<std::uint32_t>(eventKind::create)) ui.post(handle(w), 0xC00F, 0, 0);
      if (e.kind == static_cast<std::uint32_t>(eventKind::user) && !played) {
        played = true;
        scenario(handle(w));
      }
    };
    const CVX_XGI::menu_struct menu{2, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(items))};
    CVX_XGI::xgi_Init(nullptr, &handler, &menu, nullptr, u"Frame");
    EXPECT_TRUE(played);
  }
  windowHandle handle(long w) const { return static_cast<windowHandle>(w); }
  // The windows that heard e_menu, with the command.
  std::vector<std::pair<windowHandle, std::uint32_t>> menuCommands;
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{reinterpret_cast<const void*>(&gui_handler_records), nullptr};
  recorder events;
  menuTerms terms;
};

TEST_F(MdiWindows, DocumentsShareTheWindowMenuAndTakeTheirCommands) {
  const auto* taskItems = terms.list({terms.txt(100, u"&File"), terms.txt(101, u"&Help", true, 2)});
  const auto* editItems = terms.list({terms.txt(200, u"&Edit")});
  run(taskItems, [&](windowHandle task) {
    const windowHandle client = state().taskData.words[44];
    ASSERT_EQ(ui.className(client), u"MDICLIENT");
    EXPECT_EQ(ui.windowRect(client).left, 10);
    EXPECT_EQ(ui.windowRect(client).top, 5);
    const platform::menuHandle taskMenu = ui.windowMenu(task);
    EXPECT_EQ(texts(taskMenu), "&File &Window{&Tile &Cascade &Arrange Icons} &Help");
    const platform::menuHandle windowMenu = ui.subMenu(taskMenu, 1);
    EXPECT_EQ(ui.mdiWindowMenu(client), windowMenu);

    // A document with a menu of its own shows it in the frame, with the window menu.
    const long first = document(editItems);
    EXPECT_EQ(ui.className(handle(first)), u"ZBLMDI32");
    EXPECT_EQ(ui.parent(handle(first)), client);
    // Its parent for the program is the task window above the client.
    EXPECT_EQ(CVX_XGI::win_GetParent(first), static_cast<long>(task));
    EXPECT_EQ(CVX_XGI::win_GetType(first), 1);
    EXPECT_EQ(texts(ui.windowMenu(task)), "&Edit &Window{&Tile &Cascade &Arrange Icons  &1 doc}");
    const long second = document(nullptr);
    EXPECT_EQ(ui.windowMenu(task), taskMenu);
    CVX_XGI::win_SetText(second, u"two");
    EXPECT_EQ(texts(ui.windowMenu(task)),
              "&File &Window{&Tile &Cascade &Arrange Icons  &1 doc &2 two} &Help");
    ui.send(task, wmCommand, 100, 0);
    // A document picked in the window menu becomes active.
    ui.send(task, wmCommand, 9300, 0);
    EXPECT_EQ(static_cast<windowHandle>(ui.send(client, 0x229, 0, 0)), handle(first));
    EXPECT_EQ(ui.menuState(windowMenu, 4) & 8, 8);
    EXPECT_EQ(texts(ui.windowMenu(task)), "&Edit &Window{&Tile &Cascade &Arrange Icons  &1 doc &2 two}");
    ui.send(task, wmCommand, 200, 0);
    EXPECT_EQ(menuCommands,
              (std::vector<std::pair<windowHandle, std::uint32_t>>{{task, 100}, {handle(first), 200}}));

    // The window menu's commands: the next document, tiling.
    ui.send(task, wmCommand, 9204, 0);
    EXPECT_EQ(static_cast<windowHandle>(ui.send(client, 0x229, 0, 0)), handle(second));
    ui.send(task, wmCommand, 9201, 0);
    EXPECT_EQ(ui.log().back().rfind("send ", 0), 0u);
    // Ctrl+F4 closes the active document when its handler lets it.
    events.failsFor = [](long, const CVX_XGI::event_struct& e) {
      return e.kind == static_cast<std::uint32_t>(eventKind::closeRequest);
    };
    ui.system().keysHeld.insert(static_cast<std::int32_t>(vkControl));
    ui.post(handle(second), wmKeyDown, vkF4, 0);
    CVX_XGI::xgi_ProcessEvents(2, 1);
    ui.system().keysHeld.clear();
    EXPECT_FALSE(ui.isWindow(handle(second)));
    EXPECT_EQ(static_cast<windowHandle>(ui.send(client, 0x229, 0, 0)), handle(first));

    // A closed document's menu goes, the window menu stays; a new task menu takes it over.
    CVX_XGI::win_Destroy(first);
    EXPECT_FALSE(ui.isWindow(handle(first)));
    EXPECT_EQ(ui.menuItemCount(windowMenu), 3);
    EXPECT_EQ(ui.windowMenu(task), taskMenu);
    const auto* viewItems = terms.list({terms.txt(300, u"&View"), terms.txt(301, u"&Help", true, 2)});
    const CVX_XGI::menu_struct view{2,
                                    static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(viewItems))};
    CVX_XGI::menu_Set(static_cast<long>(task), &view);
    EXPECT_EQ(texts(ui.windowMenu(task)), "&View &Window{&Tile &Cascade &Arrange Icons} &Help");
    const CVX_XGI::menu_struct* read = CVX_XGI::menu_Get(static_cast<long>(task));
    std::vector<std::uint32_t> ids;
    for (auto* cell = reinterpret_cast<const CVX_XGI::menu_item_list_struct*>(
             static_cast<std::uintptr_t>(read->argument));
         cell && cell->tag == 1; cell = cell->next)
      ids.push_back(static_cast<const CVX_XGI::menu_txt_item*>(cell->value)->id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{300, 301})); // never the window menu
    EXPECT_EQ(texts(ui.windowMenu(task)), "&View &Window{&Tile &Cascade &Arrange Icons} &Help");
    events.failsFor = nullptr;
  });
  EXPECT_EQ(state().windowMenu, 0u);
}

// Closing the frame asks each document; one that stays keeps the frame open. Icon titles of
// minimised documents are owned by them: they are never asked, and they keep no frame open. Without
// a menu a multiple-document program does not start.
TEST_F(MdiWindows, AFrameCloseAsksEachDocument) {
  const auto* taskItems = terms.list({terms.txt(100, u"&File")});
  run(taskItems, [&](windowHandle task) {
    const long keeps = document(nullptr);
    const long goes = document(nullptr);
    ui.showWindow(handle(keeps), 2);
    ui.showWindow(handle(goes), 2);
    const windowHandle client = state().taskData.words[44];
    std::vector<windowHandle> titles;
    for (windowHandle w : ui.descendants(client))
      if (ui.owner(w) != 0) titles.push_back(w);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(ui.owner(titles[0]), handle(keeps));
    events.failsFor = [&](long w, const CVX_XGI::event_struct& e) {
      return e.kind == static_cast<std::uint32_t>(eventKind::closeRequest) && w != keeps;
    };
    ui.send(task, wmClose, 0, 0);
    EXPECT_TRUE(ui.isWindow(task));
    EXPECT_TRUE(ui.isWindow(handle(keeps)));
    EXPECT_TRUE(ui.isWindow(titles[0])); // asked to close, an icon title would have gone
    EXPECT_FALSE(ui.isWindow(handle(goes)));
    EXPECT_FALSE(ui.isWindow(titles[1]));
    ui.showWindow(handle(keeps), 2);
    events.failsFor = [](long, const CVX_XGI::event_struct& e) {
      return e.kind == static_cast<std::uint32_t>(eventKind::closeRequest);
    };
    ui.send(task, wmClose, 0, 0);
    EXPECT_FALSE(ui.isWindow(task));
  });
  state() = libraryState{};
  state().settings.mdiMode = 1;
  int code = 0;
  state().errorHandler = [](int c, const char16_t*) { throw c; };
  const CVX_XGI::menu_struct none{3, 0};
  try {
    CVX_XGI::xgi_Init(nullptr, &handler, &none, nullptr, u"Frame");
  } catch (int c) {
    code = c;
  }
  EXPECT_EQ(code, 6405);
}

} // namespace
} // namespace cvx::gui::test
