// The headless model's modal dialogs (their own loop, ended by the dialog or by the model once
// nothing can come), subclassed controls, and the items and selection of list and combo boxes.
#include "platform/windowing/headlessUi.h"

#include <gtest/gtest.h>

namespace cvx::platform {
namespace {

// A dialog "D" without items.
const std::vector<std::uint8_t> emptyDialog{0x00, 0x00, 0xC0, 0x90, 0, 0, 0, 0, 0,    0, 0, 0, 0, 0,
                                            0x10, 0x00, 0x10, 0x00, 0, 0, 0, 0, 0x44, 0, 0, 0, 0, 0};

TEST(HeadlessControls, ModalDialogsRunTheirOwnLoop) {
  struct row {
    const char* what;
    bool endsOnClose;
    bool quitQueued;
    std::int32_t result;
    std::vector<std::uint32_t> seen; // messages the dialog's procedure received
  };
  const row rows[] = {
      {"ended by the dialog when it is closed", true, false, 77, {272, 0x400, 16, 2}},
      {"a dialog that stays open is ended by the model", false, false, 2, {272, 0x400, 16, 2}},
      {"a quit message ends it and stays queued", true, true, 2, {272, 0x400, 2}},
  };
  for (const auto& r : rows) {
    headlessUi ui;
    std::vector<std::uint32_t> seen;
    windowHandle dialogSeen = 0;
    auto procedure = [&](windowHandle dialog, std::uint32_t m, std::uint32_t, std::uint32_t) {
      seen.push_back(m);
      dialogSeen = dialog;
      if (m == 272) {
        ui.post(dialog, 0x400, 0, 0);
        if (r.quitQueued) ui.postQuit(3);
      }
      if (m == 16 && r.endsOnClose) ui.endDialog(dialog, 77);
      return 1;
    };
    EXPECT_EQ(ui.runModalDialog(emptyDialog, 0, procedure, 0), r.result) << r.what;
    EXPECT_EQ(seen, r.seen) << r.what;
    EXPECT_FALSE(ui.isWindow(dialogSeen)) << r.what; // destroyed once ended
    nativeMessage left;
    EXPECT_EQ(ui.nextMessage(left) && left.message == quitMessage, r.quitQueued) << r.what;
  }
  headlessUi ui;
  EXPECT_EQ(ui.runModalDialog(std::vector<std::uint8_t>(emptyDialog.begin(), emptyDialog.begin() + 10), 0,
                              nullptr, 0),
            -1);
  EXPECT_FALSE(ui.endDialog(0x999, 1));
}

TEST(HeadlessControls, SubclassedControlsPassMessagesOn) {
  headlessUi ui;
  const windowHandle button = ui.createWindow({u"BUTTON", u"", 3, 0, {}, 0, 0, 0});
  std::vector<std::uint32_t> seen;
  windowProcedure previous;
  previous =
      ui.subclassWindow(button, [&](windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
        seen.push_back(m);
        return previous(w, m, wp, lp);
      });
  ASSERT_TRUE(previous);
  ui.send(button, 0xF1, 1, 0); // BM_SETCHECK reaches the button's own state
  EXPECT_EQ(ui.send(button, 0xF0, 0, 0), 1);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0xF1, 0xF0}));
  EXPECT_FALSE(ui.subclassWindow(0x999, nullptr));
}

TEST(HeadlessControls, ListAndComboBoxItems) {
  headlessUi ui;
  const windowHandle list = ui.createWindow({u"LISTBOX", u"", 0, 0, {}, 0, 0, 0});
  const windowHandle multi = ui.createWindow({u"LISTBOX", u"", 0x8, 0, {}, 0, 0, 0});
  const windowHandle combo = ui.createWindow({u"COMBOBOX", u"", 0, 0, {}, 0, 0, 0});
  auto withText = [&ui](windowHandle w, std::uint32_t message, std::uint32_t wParam, std::u16string text) {
    return ui.sendText(w, message, wParam, text);
  };
  for (windowHandle w : {list, multi}) {
    withText(w, 0x180, 0, u"b"), withText(w, 0x180, 0, u"d");
    EXPECT_EQ(withText(w, 0x181, 0, u"a"), 0);
    EXPECT_EQ(withText(w, 0x181, 2, u"c"), 2);
    EXPECT_EQ(withText(w, 0x181, 9, u"e"), -1); // beyond the end
    EXPECT_EQ(ui.send(w, 0x18B, 0, 0), 4);
    EXPECT_EQ(ui.send(w, 0x18A, 3, 0), 1);
    EXPECT_EQ(ui.send(w, 0x18A, 4, 0), -1);
    std::u16string text;
    EXPECT_EQ(ui.sendText(w, 0x189, 2, text), 1);
    EXPECT_EQ(text, u"c");
  }
  // Single selection: one current item, cleared by -1.
  EXPECT_EQ(ui.send(list, 0x188, 0, 0), -1);
  ui.send(list, 0x186, 1, 0);
  EXPECT_EQ(ui.send(list, 0x188, 0, 0), 1);
  EXPECT_EQ(ui.send(list, 0x187, 1, 0), 1);
  ui.send(list, 0x182, 0, 0); // deleting before the current item moves it
  EXPECT_EQ(ui.send(list, 0x188, 0, 0), 0);
  ui.send(list, 0x186, 0xFFFFFFFF, 0);
  EXPECT_EQ(ui.send(list, 0x188, 0, 0), -1);
  // Multiple selection: a flag per item.
  ui.send(multi, 0x185, 1, 3);
  ui.send(multi, 0x185, 1, 1);
  EXPECT_EQ(ui.send(multi, 0x190, 0, 0), 2);
  std::vector<std::int32_t> chosen(2);
  EXPECT_EQ(ui.sendValues(multi, 0x191, 2, chosen), 2);
  EXPECT_EQ(chosen, (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(ui.send(multi, 0x188, 0, 0), -1);
  // A combo box shows its current item; resetting it clears the edit field.
  withText(combo, 0x143, 0, u"x");
  ui.send(combo, 0x14E, 0, 0);
  EXPECT_EQ(ui.windowText(combo), u"x");
  EXPECT_EQ(ui.send(combo, 0x147, 0, 0), 0);
  ui.send(combo, 0x14B, 0, 0);
  EXPECT_EQ(ui.windowText(combo), u"");
  EXPECT_EQ(ui.send(combo, 0x146, 0, 0), 0);
}

} // namespace
} // namespace cvx::platform
