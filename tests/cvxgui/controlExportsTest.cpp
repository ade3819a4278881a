// Controls made by the library: single controls from a wintype and flags, the controls of a
// window-definition list, a window with its controls from one list, and the items and selection of
// list boxes and combo boxes, all read back from the window model.
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxkern/engine.h"
#include "exportCalls.h"
#include "headlessLibraryTest.h"
#include "platform/windowing/headlessUi.h"

#include <gtest/gtest.h>

namespace cvx::gui::test {
namespace {

using platform::windowHandle;

// The program's terms of window definitions, laid out as a compiled program lays them out.
struct wdefTerm {
  std::int32_t wintype;
  const CVX_XGI::rect_struct* rect;
  const char16_t* title;
  // The tests use 0, 1 and 2 here. With 1 and with 2 the rectangle is taken in dialog units, x
  // times 7 / 4 and y times 16 / 8 at this fixture's font size.
  std::int32_t units;
};
struct itemTerm {
  // Selects how the words after wdef are read. The tests build 4 for a top-level window, 5 for a
  // child window, 6 for an icon, 7 for a plain control, 8 for a custom control and 2 for a dialog.
  std::uint32_t functor;
  const wdefTerm* wdef;
  // Functors 5 and 7 hold the id, then the flags. Functor 6 puts the icon's resource number
  // between them, 8 puts the class name before them, and 4 has a menu and flags. Words left over
  // are 0.
  std::uint32_t second, third, fourth; // by functor: id and flags; class, id and flags; ...
};
// In the library's lists tag 1 marks a cell with a value and a next pointer, and tag 2 marks the
// end. This lone end cell is therefore the empty flag list, and also the tail of the flag lists
// below.
constexpr CVX_XGI::wsflags_struct noFlags{2, 0, nullptr};

// Owns the cells that the library walks. A list stays valid until the next build on the same
// builder, which refills the vector, or until the builder goes. The item terms are only pointed
// at, so they must outlive the call too.
struct listBuilder {
  std::vector<CVX_XGI::windef_list_struct> cells;
  const CVX_XGI::windef_list_struct* build(const std::vector<const itemTerm*>& items) {
    // One cell more than there are items, all set as end cells. The vector must have its full size
    // before the loop takes addresses, since growing it later could move the cells. With no items
    // the single end cell is the whole list.
    cells.assign(items.size() + 1, {2, nullptr, nullptr});
    for (std::size_t i = 0; i < items.size(); ++i) cells[i] = {1, items[i], &cells[i + 1]};
    return cells.data();
  }
};

// Whether the call failed through the kernel (the answer "no" of a yes-or-no operation).
bool fails(const std::function<void()>& call) {
  // RunContained takes a plain function pointer and a void pointer, so the lambda captures nothing
  // and the call travels by address. The cast drops const only for that trip; the lambda puts it
  // back before calling.
  return kernel::RunContained([](void* p) { (*static_cast<const std::function<void()>*>(p))(); },
                              const_cast<std::function<void()>*>(&call)) ==
         static_cast<int>(kernel::ContainedEnd::failed);
}

// Item terms hold their pointers as 32-bit words. The cast keeps the low 32 bits, so the address
// survives whole only where it fits in them.
std::uint32_t word(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// Gives every test a fresh child window to hold its controls, with errors turned into exceptions
// so that raisedBy can report their code and text.
class ControlExports : public headlessLibraryTest {
protected:
  // The 7 x 16 size is the basis of the dialog unit arithmetic in these tests: 4 horizontal units
  // make 7 pixels and 8 vertical units make 16.
  ControlExports() : headlessLibraryTest(7, 16) {}
  void SetUp() override {
    headlessLibraryTest::SetUp();
    raiseByThrowing();
    CVX_XGI::xgi_InitNoTaskWindow();
    const CVX_XGI::rect_struct rect{0, 0, 300, 200};
    const CVX_XGI::menu_struct noMenu{3, 0};
    // Wintype 2 gives a child window of class ZBLChild32, the name that the last test expects in
    // an error message. Being a child window also matters to the test that tries to put a
    // top-level window under it.
    parent = static_cast<windowHandle>(CVX_XGI::win_Create(2, &rect, u"p", &noMenu, 0, &noFlags, nullptr, 0));
  }
  windowHandle parent = 0;
};

TEST_F(ControlExports, SingleControls) {
  // Flag 22 makes the check box start checked. Flag 27 adds 0x800, the read-only edit style, which
  // turns 0x54000000 into 0x54000800.
  const CVX_XGI::wsflags_struct checked{1, 22, &noFlags}, readOnly{1, 27, &noFlags};
  struct row {
    const char* what;
    int wintype;
    const CVX_XGI::wsflags_struct* flags;
    const char16_t* text;
    const char16_t* className;
    std::uint32_t style, extendedStyle;
    // Where the window ends up, which differs from the requested {10, 20, 40, 40} when there is a
    // client edge: 2 pixels more at the left and right and 3 more at the top and bottom give {8,
    // 17, 42, 43}.
    platform::nativeRect rect;
    const char16_t* shownText;
    std::int32_t checkState;
  };
  // 0x54000000 is WS_CHILD, WS_VISIBLE and WS_CLIPSIBLINGS together, and the low digits belong to
  // the control's class. Extended style 0x200 is WS_EX_CLIENTEDGE, which goes with the wider
  // rectangles.
  const row rows[] = {
      {"an edit with its default border gets the client edge, two edges wider",
       13,
       nullptr,
       u"a\nb",
       u"EDIT",
       0x54000000,
       0x200,
       {8, 17, 42, 43},
       u"a\r\nb",
       0},
      {"a read-only edit", 13, &readOnly, u"", u"EDIT", 0x54000800, 0x200, {8, 17, 42, 43}, u"", 0},
      {"a checked check box", 10, &checked, u"c", u"BUTTON", 0x54000002, 0, {10, 20, 40, 40}, u"c", 1},
      {"a list box with its border",
       15,
       nullptr,
       u"",
       u"LISTBOX",
       0x54000001,
       0x200,
       {8, 17, 42, 43},
       u"",
       0},
      {"an editable combo box", 17, nullptr, u"x", u"COMBOBOX", 0x54000002, 0, {10, 20, 40, 40}, u"x", 0},
  };
  for (const auto& r : rows) {
    const CVX_XGI::rect_struct rect{10, 20, 40, 40};
    const auto control = static_cast<windowHandle>(
        CVX_XGI::win_CreateControl(r.wintype, &rect, r.text, static_cast<long>(parent), r.flags, 5));
    // An assertion rather than an expectation, because the checks that follow would read a window
    // that does not exist.
    ASSERT_TRUE(ui.isWindow(control)) << r.what;
    EXPECT_EQ(ui.className(control), r.className) << r.what;
    EXPECT_EQ(ui.parent(control), parent) << r.what;
    EXPECT_EQ(ui.controlId(control), 5u) << r.what;
    EXPECT_EQ(ui.style(control), r.style) << r.what;
    const platform::nativeRect at = ui.windowRect(control);
    EXPECT_EQ((std::vector<int>{at.left, at.top, at.right, at.bottom}),
              (std::vector<int>{r.rect.left, r.rect.top, r.rect.right, r.rect.bottom}))
        << r.what;
    EXPECT_EQ(ui.windowText(control), r.shownText) << r.what;
    // 0xF0 is BM_GETCHECK. The edits, the list box and the combo box are asked as well and must
    // answer 0.
    EXPECT_EQ(ui.send(control, 0xF0, 0, 0), r.checkState) << r.what;
    EXPECT_EQ(CVX_XGI::win_GetType(static_cast<long>(control)), r.wintype) << r.what;
    // Each row uses id 5 under the same parent, so the control goes before the next row makes its
    // own.
    ui.destroyWindow(control);
  }
  // Wintype 19, the icon, cannot be made by this call, though an icon item of a definition list
  // makes one. The message names winCreateControl even when the call came through
  // win_CreateControl.
  EXPECT_EQ(raisedBy([&] {
              CVX_XGI::win_CreateControl(19, nullptr, u"", static_cast<long>(parent), nullptr, 1);
            }).text,
            u"winCreateControl: Unsupported window type");
}

TEST_F(ControlExports, AListBoxAnswersEnterAsADoubleClick) {
  std::vector<std::uint32_t> commands;
  // The list box reports to its parent, so the parent here is a window whose procedure keeps the
  // wParam of each WM_COMMAND (0x111).
  ui.registerClass(u"host", 0, [&](windowHandle, std::uint32_t m, std::uint32_t wp, std::uint32_t) {
    if (m == 0x111) commands.push_back(wp);
    return 0;
  });
  const windowHandle host = ui.createWindow({u"host", u"", 0, 0, {}, 0, 0, 0});
  const CVX_XGI::rect_struct rect{0, 0, 50, 50};
  const auto list = static_cast<windowHandle>(
      CVX_XGI::win_CreateControl(15, &rect, u"", static_cast<long>(host), nullptr, 9));
  // 0x100 is WM_KEYDOWN, with the key code in wParam.
  ui.send(list, 0x100, 13, 0); // Enter
  ui.send(list, 0x100, 65, 0); // a letter
  // The low word is the control's id and the high word the notification, here 2, LBN_DBLCLK: 9 | 2
  // << 16 is 0x20009. A single entry shows that the letter key sent no command.
  EXPECT_EQ(commands, (std::vector<std::uint32_t>{9 | (2u << 16)}));
}

TEST_F(ControlExports, RescaledToTheDialogFont) {
  // A modeless dialog "" (a template by hand) holds the controls; its font is the system font, so
  // rescaling shows as the round trip through dialog units at 7 x 16: 10 -> 5 units -> 8 pixels.
  alignas(4) const std::uint8_t bytes[] = {0x00, 0x00, 0xC0, 0x90, 0,    0, 0, 0, 0, 0, 0, 0,
                                           0,    0,    0x64, 0,    0x28, 0, 0, 0, 0, 0, 0, 0};
  const long dialog = CVX_XGI::win_CreateDynDialog(0, CVX_XGI::XZBL_GetWindefFromTemplate(bytes), nullptr, 0);
  const CVX_XGI::rect_struct rect{10, 10, 30, 30};
  const auto scaled =
      static_cast<windowHandle>(CVX_XGI::win_CreateControl(8, &rect, u"", dialog, nullptr, 1));
  // The form with one more argument, passed as 0, leaves the rectangle in pixels even inside the
  // dialog.
  const auto kept =
      static_cast<windowHandle>(CVX_XGI::winCreateControl(8, &rect, u"", dialog, nullptr, 2, 0));
  EXPECT_EQ(ui.windowRect(scaled).left, 8);
  // The right edge is converted on its own. Had the width been converted instead, 20 -> 11 units,
  // the edge would lie at 5 + 11 = 16 units, which is 28 pixels and not 29.
  EXPECT_EQ(ui.windowRect(scaled).right, 29); // 30 -> 17 units -> 29
  EXPECT_EQ(ui.windowRect(kept).left, 10);
  // Outside a dialog nothing is rescaled.
  const auto plain = static_cast<windowHandle>(
      CVX_XGI::win_CreateControl(8, &rect, u"", static_cast<long>(parent), nullptr, 3));
  EXPECT_EQ(ui.windowRect(plain).left, 10);
}

TEST_F(ControlExports, ControlsOfAWindowDefinitionList) {
  // A custom control needs its class registered beforehand. The class Nowhere below is left out on
  // purpose and gives 6309.
  ui.registerClass(u"Gauge", 0, [](windowHandle, std::uint32_t, std::uint32_t, std::uint32_t) { return 0; });
  const CVX_XGI::rect_struct r1{1, 2, 11, 12}, r2{4, 8, 8, 16};
  const wdefTerm editShape{13, &r1, u"e", 0}, iconShape{19, &r2, u"", 2}, gaugeShape{20, &r1, u"g", 0},
      wrongIcon{14, &r1, u"", 0}, missingShape{20, &r1, u"", 0};
  const CVX_XGI::wsflags_struct border{1, 2, &noFlags};
  // The three good items cover a plain control, an icon with resource number 900 and a custom
  // control. The others fail for different reasons: an icon item whose shape has wintype 14, a
  // class that is not registered, and a dialog among controls.
  const itemTerm edit{7, &editShape, 31, word(&noFlags), 0}, icon{6, &iconShape, 32, 900, word(&noFlags)},
      gauge{8, &gaugeShape, word(u"Gauge"), 33, word(&border)}, badIcon{6, &wrongIcon, 34, 1, 0},
      unregistered{8, &missingShape, word(u"Nowhere"), 35, 0}, dialogItem{2, &editShape, 0, 0, 0};
  listBuilder list;
  // The result is the first control of the list, not the last one made.
  const long first =
      CVX_XGI::winCreateDynControl(list.build({&edit, &icon, &gauge}), static_cast<long>(parent), 0);
  const windowHandle made[] = {ui.childWithId(parent, 31), ui.childWithId(parent, 32),
                               ui.childWithId(parent, 33)};
  EXPECT_EQ(static_cast<windowHandle>(first), made[0]);
  EXPECT_EQ(ui.className(made[1]), u"ZBLDynIcon32");
  // The icon window keeps its resource number in its window word at offset 0.
  EXPECT_EQ(ui.windowWord(made[1], 0), 900u);
  EXPECT_EQ(ui.windowRect(made[1]).right, 8 * 7 / 4); // dialog units at 7 x 16
  EXPECT_EQ(CVX_XGI::win_GetType(static_cast<long>(made[1])), 19);
  EXPECT_EQ(ui.className(made[2]), u"Gauge");
  EXPECT_EQ(ui.style(made[2]) & 0x00800000u, 0u); // the border became the client edge
  struct row {
    const char* what;
    std::vector<const itemTerm*> items;
    int code;
    windowHandle madeBefore; // the id of a control made before the error, which stays
  };
  const row rows[] = {
      {"an icon item whose wintype is no icon", {&badIcon}, 6001, 0},
      {"an unregistered custom class, after an edit", {&edit, &unregistered}, 6309, 31},
      {"a dialog item", {&dialogItem}, 6004, 0},
      {"an empty list", {}, 6003, 0},
  };
  for (const auto& r : rows) {
    // Removes what the good list or an earlier row left behind. Without this, the edit with id 31
    // could be a leftover and the check after the error would prove nothing.
    for (windowHandle id : {31u, 32u, 33u})
      if (windowHandle w = ui.childWithId(parent, id)) ui.destroyWindow(w);
    // The empty list raises 6003, while a list with an item of the wrong kind raises 6004.
    EXPECT_EQ(
        raisedBy([&] { CVX_XGI::win_CreateDynControl(list.build(r.items), static_cast<long>(parent)); }).code,
        r.code)
        << r.what;
    // An error partway does not undo earlier work: the edit made before the unregistered class is
    // still a child of the parent.
    if (r.madeBefore) {
      EXPECT_NE(ui.childWithId(parent, r.madeBefore), 0u) << r.what;
    }
  }
  state().validation = false; // the icon's wintype is checked whatever the validation
  EXPECT_EQ(raisedBy([&] {
              CVX_XGI::win_CreateDynControl(list.build({&badIcon}), static_cast<long>(parent));
            }).code,
            6001);
}

TEST_F(ControlExports, AWindowAndItsControlsFromOneList) {
  const CVX_XGI::rect_struct childRect{10, 10, 50, 30}, editRect{1, 1, 9, 9};
  // A flag value can also be a raw style bit: 0x80000000 is WS_POPUP.
  const CVX_XGI::wsflags_struct popup{1, 0x80000000u, &noFlags};
  const wdefTerm childShape{2, &childRect, u"c", 1}, editShape{13, &editRect, u"", 0};
  const CVX_XGI::menu_struct noMenu{3, 0};
  // The first item of a list describes the window and the rest its controls, so child, popupChild
  // and top are built to come first. The single edit term appears twice in the list below, which
  // makes two controls with the same id.
  const itemTerm child{5, &childShape, 44, word(&noFlags), 0}, edit{7, &editShape, 45, word(&noFlags), 0},
      popupChild{5, &childShape, 46, word(&popup), 0}, top{4, &childShape, word(&noMenu), word(&noFlags), 0};
  listBuilder list;
  const auto window = static_cast<windowHandle>(
      CVX_XGI::win_CreateDyn(list.build({&child, &edit, &edit}), static_cast<long>(parent), nullptr, 7));
  EXPECT_EQ(ui.parent(window), parent);
  EXPECT_EQ(ui.controlId(window), 44u);
  const platform::nativeRect at = ui.windowRect(window); // dialog units at 7 x 16
  // Left 10 * 7 / 4 = 17, top 10 * 16 / 8 = 20, right 50 * 7 / 4 = 87 and bottom 30 * 16 / 8 = 60,
  // with the fractions dropped.
  EXPECT_EQ((std::vector<int>{at.left, at.top, at.right, at.bottom}), (std::vector<int>{17, 20, 87, 60}));
  // The last argument of win_CreateDyn is stored with the window and can be read back from its
  // data.
  EXPECT_EQ(CVX_XGI::XZBL_GetWinData(static_cast<long>(window))->data, 7u);
  EXPECT_NE(ui.childWithId(window, 45), 0u); // both controls, in list order
  // Both edits have id 45, so a lookup by id cannot tell one from two. The log lines that name the
  // EDIT class are counted instead.
  std::size_t controls = 0;
  for (const std::string& line : ui.log())
    if (line.find(" EDIT ") != std::string::npos) ++controls;
  EXPECT_EQ(controls, 2u);
  const auto popupWindow = static_cast<windowHandle>(
      CVX_XGI::win_CreateDyn(list.build({&popupChild}), static_cast<long>(parent), nullptr, 0));
  // A popup window has no control id, so the 46 of its item is dropped.
  EXPECT_EQ(ui.controlId(popupWindow), 0u);
  EXPECT_EQ(ui.style(popupWindow) & 0x40000000u, 0u); // no WS_CHILD
  EXPECT_EQ(raisedBy([&] {
              CVX_XGI::win_CreateDyn(list.build({&top}), static_cast<long>(parent), nullptr, 0);
            }).text,
            u"win_CreateDyn: Unsupported window type"); // a top-level window under a child window
  // A list that starts with a control has no window to put it in.
  EXPECT_EQ(raisedBy([&] {
              CVX_XGI::win_CreateDyn(list.build({&edit}), static_cast<long>(parent), nullptr, 0);
            }).code,
            6004);
}

TEST_F(ControlExports, ListBoxesAndComboBoxes) {
  const CVX_XGI::rect_struct rect{0, 0, 50, 50};
  const auto list = CVX_XGI::win_CreateControl(15, &rect, u"", static_cast<long>(parent), nullptr, 1);
  // Flag 29 makes a list box that allows several selected items.
  const CVX_XGI::wsflags_struct multipleFlag{1, 29, &noFlags};
  const auto combo = CVX_XGI::win_CreateControl(16, &rect, u"", static_cast<long>(parent), nullptr, 2);
  // Copies the texts out of the returned list, walking cells of tag 1 up to the end cell, so that
  // a whole list box can be compared at once.
  auto all = [](long w) {
    std::vector<std::u16string> texts;
    for (const CVX_XGI::slist_struct* c = CVX_XGI::lbox_GetAll(w); c->tag == 1; c = c->next)
      texts.push_back(c->value);
    return texts;
  };
  // Built from the end backwards, because each cell needs the address of the one after it.
  const CVX_XGI::slist_struct end{2, nullptr, nullptr}, two{1, u"d", &end}, one{1, u"c", &two};
  // The same calls must behave alike on a list box and on a combo box. The additions run b, then a
  // at index 0, then c and d from the list, then e at index -1, which means the end.
  for (long w : {list, combo}) {
    CVX_XGI::lbox_Add_2(w, u"b");
    CVX_XGI::lbox_Add_0(w, 0, u"a");
    CVX_XGI::lbox_Add_3(w, &one);
    CVX_XGI::lbox_Add_0(w, -1, u"e");
    EXPECT_EQ(all(w), (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"e"}));
    // Index 9 lies past the five items. The addition raises 6260 and leaves nothing behind, as the
    // count on the next line shows.
    EXPECT_EQ(raisedBy([&] { CVX_XGI::lbox_Add_0(w, 9, u"x"); }).code, 6260);
    EXPECT_EQ(CVX_XGI::lbox_CountAll(w), 5);
    EXPECT_EQ(std::u16string(CVX_XGI::lbox_GetItem(w, 4)), u"e");
    EXPECT_EQ(std::u16string(CVX_XGI::lbox_GetItem(w, 5)), u""); // out of range
    // With no selection the call fails in the kernel's sense, as a "no", and raises no error.
    EXPECT_TRUE(fails([&] { CVX_XGI::lbox_GetSelIndex(w); }));
    // The last argument is 2 to select and 1 to clear.
    CVX_XGI::lbox_SetSel(w, 2, 2);
    EXPECT_EQ(CVX_XGI::lbox_GetSelIndex(w), 2);
    EXPECT_FALSE(fails([&] { CVX_XGI::lbox_IsSel(w, 2); }));
    // An item that is not selected and an index outside the list give the same answer, a plain
    // failure.
    for (int index : {1, 5, -1}) EXPECT_TRUE(fails([&] { CVX_XGI::lbox_IsSel(w, index); })) << index;
    CVX_XGI::slist_struct* texts = nullptr;
    CVX_XGI::ilist_struct* indexes = nullptr;
    // Fills two parallel lists, the texts and their indexes. With nothing selected both are empty
    // lists rather than null pointers, so their tags can be read.
    CVX_XGI::lbox_GetSel(w, &texts, &indexes);
    EXPECT_EQ(std::u16string(texts->value), u"c");
    EXPECT_EQ(indexes->value, 2);
    EXPECT_EQ(indexes->next->tag, 2u);
    // Item 2 is the selected one, yet clearing with index 3 still removes the selection.
    CVX_XGI::lbox_SetSel(w, 3, 1); // clears whatever the index
    CVX_XGI::lbox_GetSel(w, &texts, &indexes);
    EXPECT_EQ(texts->tag, 2u);
    EXPECT_EQ(indexes->tag, 2u);
  }
  // A combo box that loses its last item loses its edit text too.
  CVX_XGI::lbox_Clear(combo);
  CVX_XGI::lbox_Add_2(combo, u"only");
  CVX_XGI::lbox_SetSel(combo, 0, 2);
  EXPECT_EQ(ui.windowText(static_cast<windowHandle>(combo)), u"only");
  CVX_XGI::lbox_Delete(combo, 0);
  EXPECT_EQ(ui.windowText(static_cast<windowHandle>(combo)), u"");
  // Scrolling to an item and tab stops are for list boxes. A combo box raises 6001 even when the
  // tab stop list is null, so its kind is looked at before the list, whose absence gives 6003 on a
  // list box.
  EXPECT_EQ(raisedBy([&] { CVX_XGI::lbox_SetTopIndex(combo, 1); }).code, 6001);
  EXPECT_EQ(raisedBy([&] { CVX_XGI::lbox_SetTabStops(combo, nullptr); }).code, 6001);
  EXPECT_EQ(raisedBy([&] { CVX_XGI::lbox_SetTabStops(list, nullptr); }).code, 6003);
  const CVX_XGI::ilist_struct iend{2, 0, nullptr}, stop2{1, 40, &iend}, stop1{1, 20, &stop2};
  CVX_XGI::lbox_SetTabStops(list, &stop1);
  // The text before the message name is cut off, so the comparison does not depend on how the log
  // line begins. The 0x2 is the number of tab stops.
  EXPECT_EQ(ui.log().back().substr(ui.log().back().find("LB_SETTABSTOPS")), "LB_SETTABSTOPS 0x2 [20,40]");
  CVX_XGI::lbox_SetColumnWidth(combo, 5); // nothing for a combo box
  // Multiple selection: every selected item, in order.
  const auto multi = CVX_XGI::win_CreateControl(15, &rect, u"", static_cast<long>(parent), &multipleFlag, 3);
  CVX_XGI::lbox_Add_3(multi, &one);
  CVX_XGI::lbox_Add_2(multi, u"e");
  // Selected in the order 2, 0 but read back as 0, 2: the result follows the position in the list,
  // so the texts are c and e.
  CVX_XGI::lbox_SetSel(multi, 2, 2);
  CVX_XGI::lbox_SetSel(multi, 0, 2);
  CVX_XGI::slist_struct* texts = nullptr;
  CVX_XGI::ilist_struct* indexes = nullptr;
  CVX_XGI::lbox_GetSel(multi, &texts, &indexes);
  // Must stop the test if there is no second cell, since the next lines read its value.
  ASSERT_EQ(texts->next->tag, 1u);
  EXPECT_EQ(std::u16string(texts->value) + texts->next->value, u"ce");
  EXPECT_EQ(indexes->next->value, 2);
  EXPECT_FALSE(fails([&] { CVX_XGI::lbox_IsSel(multi, 2); }));
  EXPECT_TRUE(fails([&] { CVX_XGI::lbox_IsSel(multi, 1); }));
  // Not a list: 6001 naming the class; not a window: 6000.
  const raisedError e = raisedBy([&] { CVX_XGI::lbox_CountAll(static_cast<long>(parent)); });
  EXPECT_EQ(e.code, 6001);
  EXPECT_EQ(e.text, u"Validate: Unsupported window type. Class : 'ZBLChild32'");
  EXPECT_EQ(raisedBy([&] { CVX_XGI::lbox_Clear(0x7777); }).code, 6000);
}

} // namespace
} // namespace cvx::gui::test
