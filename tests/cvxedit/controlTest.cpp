// The editor control against a recording fake of the window services: creation and its
// set-up, the owner-first event table, the creation guard, close requests and e_User results,
// keys, the context menu's commands, scrolling, the mouse, painting and the window check of
// the exports.
#include "cvxedit/contextMenu.h"
#include "cvxedit/editExports.h"
#include "cvxedit/editorContext.h"
#include "cvxedit/editorEvents.h"
#include "cvxedit/libraryAttach.h"
#include "recordingGuiPort.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

namespace cvx::edit::test {
namespace {

using CVX_XGI::event_struct;

constexpr std::uint32_t eCreate = 1, eDestroy = 2, eFocusGained = 3, eSize = 5, ePaint = 7, eErase = 8,
                        eClose = 9, eMouseDown = 10, eMouseUp = 11, eMouseDouble = 12, eMouseMove = 13,
                        eChar = 14, eVScroll = 17, eMenu = 19, eTimer = 22, eUser = 28;

// A non-null owner code pointer: the fake calls `owner` for it.
const CVX_XGI::RAVAVE_EHANDLER_STRUCT withOwner{reinterpret_cast<const void*>(0x1000), nullptr};
const CVX_XGI::RAVAVE_EHANDLER_STRUCT noOwner{nullptr, nullptr};

class Control : public ::testing::Test {
protected:
  void SetUp() override { useGuiPort(&port); }
  void TearDown() override {
    for (auto& [window, w] : port.windows)
      if (findEditor(window)) CVX_EDIT::edit_DestroySubClass(window);
    controlLibrary().creating = false;
    controlLibrary().dragTimer = 0;
    useGuiPort(nullptr);
  }

  long create(const char16_t* text, unsigned caretPos = 1,
              const CVX_XGI::RAVAVE_EHANDLER_STRUCT& owner = noOwner, int wintype = 1,
              const char16_t* title = u"t.cvx") {
    const CVX_XGI::rect_struct rect{0, 0, 400, 100};
    const CVX_XGI::menu_struct noMenu{3, 0};
    return CVX_EDIT::edit_Create(wintype, &rect, title, &noMenu, 0, nullptr, nullptr, 1, 1, text, caretPos,
                                 &owner);
  }

  // Sends an event to the editor's handler: the result, or nullopt when it failed.
  std::optional<std::int32_t> send(long window, event_struct event) {
    std::int32_t result = -1;
    if (!handleEditorEvent(window, &event, &result)) return std::nullopt;
    return result;
  }
  std::optional<std::int32_t> key(long window, std::uint32_t code, std::uint32_t flags = 0) {
    return send(window, {eChar, {code, flags}});
  }
  std::u16string text(long window) { return CVX_EDIT::edit_GetText_0(window); }
  std::pair<int, int> caret(long window) {
    int row = 0, column = 0;
    CVX_EDIT::edit_GetPos_1(window, &row, &column);
    return {row, column};
  }

  RecordingGuiPort port;
};

// Unloading the library frees the extension associations the program set; a later load starts
// from the built-in ones.
TEST(EditorLibrary, UnloadingFreesTheExtensionAssociations) {
  ColourTables& colours = controlLibrary().module.colours;
  const auto has = [](const std::vector<std::pair<std::u16string, std::int32_t>>& list,
                      std::u16string_view name) {
    return std::any_of(list.begin(), list.end(), [&](const auto& entry) { return entry.first == name; });
  };
  colours.setAssociations({{u"zzq", 1}});
  ASSERT_TRUE(has(colours.associations(), u"ZZQ"));
  detachLibrary();
  EXPECT_FALSE(colours.initialised());
  attachLibrary();
  const auto afresh = colours.associations();
  EXPECT_FALSE(has(afresh, u"ZZQ"));
  EXPECT_FALSE(afresh.empty());
  EXPECT_NE(editLibraryModule(), nullptr);
}

TEST_F(Control, CreationLoadsTheTextAndPlacesTheCaret) {
  struct Row {
    const char16_t* text;
    unsigned caretPos;
    std::pair<int, int> caret;
  } rows[] = {
      {u"ab\ncd", 4, {2, 1}}, // position 4 is row 2, column 1
      {u"ab\ncd", 0, {1, 1}}, // 0 means 1
      {u"ab\ncd", 7, {1, 1}}, // beyond the text's end + 1
      {u"ab\ncd", 6, {2, 3}}, // the end itself
  };
  for (const Row& row : rows) {
    const long w = create(row.text, row.caretPos);
    EXPECT_EQ(text(w), u"ab\ncd");
    EXPECT_EQ(caret(w), row.caret) << row.caretPos;
    CVX_EDIT::WIN_CONTEXT* context = findEditor(w);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->window, w);
    EXPECT_EQ(context->editor.topOffset, 20); // window type 1 has a status line
    EXPECT_EQ(context->editor.rowHeight, 16);
    EXPECT_EQ(context->editor.visibleRows, 5);
    EXPECT_FALSE(context->createInfo);
  }
  EXPECT_EQ(findEditor(create(u"", 1, noOwner, 2))->editor.topOffset, 0); // a child window has none
}

TEST_F(Control, TheOwnerGetsCreateAfterTheSetUpAndNothingDuringIt) {
  std::vector<std::u16string> textAtCreate;
  long created = 0;
  port.owner = [&](const event_struct& e) {
    if (e.kind == eCreate) {
      textAtCreate.push_back(CVX_EDIT::edit_GetText_0(created = port.ownerWindow));
      // While the editor handles its e_Create nothing else reaches it; here it is over.
      EXPECT_FALSE(controlLibrary().creating);
    }
    return OwnerAnswer{true, 0};
  };
  create(u"xyz", 1, withOwner);
  EXPECT_EQ(textAtCreate, std::vector<std::u16string>{u"xyz"});

  port.ownerSaw.clear();
  controlLibrary().creating = true;
  EXPECT_EQ(key(created, 'q'), std::nullopt);
  EXPECT_TRUE(port.ownerSaw.empty());
  controlLibrary().creating = false;
}

TEST_F(Control, EventsReachTheOwnerFirst) {
  struct Row {
    const char* what;
    event_struct event;
    OwnerAnswer owner;
    bool ownerCalled;
    std::optional<std::int32_t> result;
    std::u16string textAfter;
  } rows[] = {
      {"typed character, owner handles it", {eChar, {'x'}}, {true, 5}, true, 0, u"ab"},
      {"typed character, owner fails", {eChar, {'x'}}, {false, 0}, true, 0, u"xab"},
      {"menu 9150 never reaches the owner", {eMenu, {9150}}, {true, 3}, false, 0, u"ab"},
      {"context menu cut reaches the owner first", {eMenu, {9063}}, {true, 3}, true, 0, u"ab"},
      {"close request, owner agrees", {eClose, {}}, {true, 0}, true, 1, u"ab"},
      {"close request, owner fails", {eClose, {}}, {false, 0}, true, std::nullopt, u"ab"},
      {"user event gives the owner's result", {eUser, {10006, 2}}, {true, 7}, true, 7, u"ab"},
      {"user event the owner fails", {eUser, {10006, 2}}, {false, 0}, true, std::nullopt, u"ab"},
      {"erase background", {eErase, {}}, {true, 9}, false, 0, u"ab"},
      {"paint goes on whatever the owner did", {ePaint, {}}, {true, 4}, true, std::nullopt, u"ab"},
      {"focus gained, owner handles it", {eFocusGained, {}}, {true, 2}, true, 0, u"ab"},
  };
  for (const Row& row : rows) {
    const long w = create(u"ab", 1, withOwner);
    port.owner = [&](const event_struct&) { return row.owner; };
    port.ownerSaw.clear();
    EXPECT_EQ(send(w, row.event), row.result) << row.what;
    EXPECT_EQ(!port.ownerSaw.empty(), row.ownerCalled) << row.what;
    EXPECT_EQ(text(w), row.textAfter) << row.what;
  }
}

TEST_F(Control, WithoutAnOwnerCloseAndUserEventsFail) {
  const long w = create(u"ab");
  EXPECT_EQ(send(w, {eClose, {}}), std::nullopt);
  EXPECT_EQ(send(w, {eUser, {10006, 1}}), std::nullopt);
  EXPECT_EQ(key(w, 'z'), 0);
  EXPECT_EQ(text(w), u"zab");
  EXPECT_TRUE(port.ownerSaw.empty());
}

TEST_F(Control, DestroyReleasesTheRecord) {
  const long w = create(u"ab", 1, withOwner);
  EXPECT_EQ(send(w, {eDestroy, {}}), std::nullopt);
  EXPECT_EQ(port.ownerSaw.back(), eDestroy);
  EXPECT_EQ(port.windows[w].data, 0);
  EXPECT_EQ(findEditor(w), nullptr);
  EXPECT_EQ(send(w, {eChar, {'a'}}), 0); // no record: handled with 0, nothing done
}

TEST_F(Control, ExportsRefuseWindowsThatAreNoEditor) {
  port.windows[7] = {};
  port.windows[8] = {12345, noOwner, 2, u""}; // a data word that names no editor
  for (long window : {7L, 8L, 999L}) {
    try {
      CVX_EDIT::edit_GetText_0(window);
      ADD_FAILURE() << window;
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.code, 6900);
      EXPECT_EQ(e.text, u"window is not XGI Editor window");
    }
    CVX_EDIT::edit_DestroySubClass(window); // does nothing
    EXPECT_EQ(port.windows[window].data, window == 8 ? 12345 : 0);
  }
}

// A flag is the language's boolean both ways: 2 sets it, 1, 0 and any other value clear it, and
// the reading export gives 2 or 1.
TEST_F(Control, FlagsAreTheLanguagesBooleans) {
  const long w = create(u"ab");
  struct Flag {
    const char* what;
    std::function<void(int)> set;
    std::function<int()> get;
  };
  const Flag flags[] = {
      {"read-only", [&](int v) { CVX_EDIT::edit_SetReadOnly_0(w, v); },
       [&] {
         int v = -1;
         CVX_EDIT::edit_SetReadOnly_1(w, &v);
         return v;
       }},
      {"insert", [&](int v) { CVX_EDIT::edit_SetInsert(w, v); }, [&] { return CVX_EDIT::edit_GetInsert(w); }},
      {"indent", [&](int v) { CVX_EDIT::edit_SetIndent(w, v); }, [&] { return CVX_EDIT::edit_GetIndent(w); }},
      {"tab mode", [](int v) { CVX_EDIT::edit_TabMode_0(v); },
       [] {
         int v = -1;
         CVX_EDIT::edit_TabMode_1(&v);
         return v;
       }},
      {"whole words", [](int v) { CVX_EDIT::edit_SetSearchOptions4(v, 1, 2, 1); },
       [] {
         int words = -1, caseSensitive = -1, forward = -1, regExp = -1;
         CVX_EDIT::edit_GetSearchOptions4(&words, &caseSensitive, &forward, &regExp);
         EXPECT_EQ(caseSensitive, 1);
         EXPECT_EQ(forward, 2);
         EXPECT_EQ(regExp, 1);
         return words;
       }},
  };
  const std::pair<int, int> givenAndRead[] = {{2, 2}, {1, 1}, {2, 2}, {0, 1}, {2, 2}, {3, 1}};
  for (const Flag& flag : flags) {
    for (const auto& [given, read] : givenAndRead) {
      flag.set(given);
      EXPECT_EQ(flag.get(), read) << flag.what << " set to " << given;
    }
  }
  CVX_EDIT::edit_SetReadOnly_0(w, 1);
  CVX_EDIT::edit_TabMode_0(1);
  CVX_EDIT::edit_SetSearchOptions4(1, 1, 2, 1);

  // A result: modified and undo possible only after an edit.
  int undo = -1, redo = -1;
  EXPECT_EQ(CVX_EDIT::edit_IsModified(w), 1);
  CVX_EDIT::edit_PossibleUnDoReDo(w, &undo, &redo);
  EXPECT_EQ(std::pair(undo, redo), std::pair(1, 1));
  CVX_EDIT::edit_Char(w, u'x');
  EXPECT_EQ(CVX_EDIT::edit_IsModified(w), 2);
  CVX_EDIT::edit_PossibleUnDoReDo(w, &undo, &redo);
  EXPECT_EQ(std::pair(undo, redo), std::pair(2, 1));
}

TEST_F(Control, EngineErrorsReachTheErrorCall) {
  const long w = create(u"ab");
  CVX_EDIT::edit_SetReadOnly_0(w, 2);
  try {
    CVX_EDIT::edit_Enter(w);
    ADD_FAILURE();
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.code, 6910);
    EXPECT_EQ(e.text, u"edit_Enter: Editor is read-only");
  }
  try {
    CVX_EDIT::edit_Undo(w);
    ADD_FAILURE();
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.code, 6904);
  }
  EXPECT_EQ(text(w), u"ab");
}

TEST_F(Control, KeysEditAndTheShortcutTableRebinds) {
  const long w = create(u"one\ntwo");
  key(w, 'A');
  key(w, 318); // Delete
  EXPECT_EQ(text(w), u"Ane\ntwo");
  const CVX_XGI::accelerator_struct ctrlY{25, 2, 0};
  CVX_EDIT::edit_SetShortCut(&ctrlY, 6); // Ctrl+Y now upper-cases the selection
  CVX_EDIT::edit_SetSelection(w, 1, 4);
  key(w, 25, 2);
  EXPECT_EQ(text(w), u"ANE\ntwo");
  const CVX_XGI::accelerator_struct deleteLine{25, 2, 0};
  CVX_EDIT::edit_SetShortCut(&deleteLine, 1);
}

TEST_F(Control, ContextMenuCommands) {
  const long w = create(u"hello world");
  CVX_EDIT::edit_SetSelection(w, 1, 6);
  EXPECT_EQ(send(w, {eMenu, {9064}}), 0); // copy
  EXPECT_EQ(port.clipboard, u"hello");
  EXPECT_NE(port.clipboardHtml.find(u"hello"), std::u16string::npos);
  CVX_EDIT::edit_SetSelection(w, 1, 6);
  EXPECT_EQ(send(w, {eMenu, {9063}}), 0); // cut
  EXPECT_EQ(text(w), u" world");
  CVX_EDIT::edit_FileEnd(w);
  EXPECT_EQ(send(w, {eMenu, {9065}}), 0); // paste
  EXPECT_EQ(text(w), u" worldhello");
  EXPECT_EQ(send(w, {eMenu, {9060}}), 0); // undo
  EXPECT_EQ(text(w), u" world");
  EXPECT_EQ(send(w, {eMenu, {9061}}), 0); // redo
  EXPECT_EQ(text(w), u" worldhello");
  EXPECT_EQ(send(w, {eMenu, {9999}}), 0); // an id without a command is handled too
}

TEST_F(Control, ThumbScrollKeepsTheCaretOnItsRowUntilTheNextCommand) {
  std::u16string many;
  for (int i = 1; i <= 30; ++i) many += u"line\n";
  const long w = create(many.c_str());
  CVX_EDIT::WIN_CONTEXT& context = *findEditor(w);
  port.calls.clear();
  EXPECT_EQ(send(w, {eVScroll, {5, 10}}), std::nullopt); // thumb released at position 10
  EXPECT_EQ(context.editor.topLine, 11);
  EXPECT_EQ(caret(w), std::make_pair(1, 1)); // the caret keeps its text row
  EXPECT_EQ(port.calls.back(), "caretOff");  // and is hidden while out of view
  key(w, 303);                               // Right: the view comes back to the caret
  EXPECT_EQ(caret(w), std::make_pair(1, 2));
  EXPECT_LE(context.editor.topLine, 1);
  send(w, {eVScroll, {2, 0}}); // one line down: the caret's row stays in view at row 1 - 1
  EXPECT_EQ(context.editor.topLine, 2);
  EXPECT_EQ(caret(w), std::make_pair(1, 2));
}

TEST_F(Control, MousePressDragAndTheDragTimer) {
  const long w = create(u"abcdef\nghij");
  const CVX_XGI::pnt_struct at{4 + 2 * 8 + 1, 20 + 3}, to{4 + 4 * 8 + 1, 20 + 16 + 3};
  send(w, {eMouseDown, {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&at)), 0, 0}});
  EXPECT_EQ(caret(w), std::make_pair(1, 3));
  EXPECT_TRUE(port.saw("timerSet 40"));
  send(w, {eMouseMove, {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&to)), 0, 0}});
  int a = 0, b = 0, c = 0, d = 0;
  CVX_EDIT::edit_GetSelection(w, &a, &b, &c, &d);
  EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{1, 3, 2, 5}));
  port.mouse = CVX_XGI::pnt_struct{4 + 1 * 8 + 1, 20 + 16 + 3};
  send(w, {eTimer, {901}}); // the drag timer follows the mouse
  CVX_EDIT::edit_GetSelection(w, &a, &b, &c, &d);
  EXPECT_EQ(d, 2);
  send(w, {eMouseUp, {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&to)), 0, 0}});
  EXPECT_TRUE(port.saw("timerKill 901"));
  EXPECT_EQ(controlLibrary().dragTimer, 0u);
}

TEST_F(Control, PaintDrawsTheStatusLineAndTheRows) {
  const long w = create(u"ab");
  const long status = findEditor(w)->statusLine;
  ASSERT_NE(status, 0);
  EXPECT_TRUE(port.saw("statusLine " + std::to_string(status)));
  port.calls.clear();
  const CVX_XGI::rect_struct area{0, 0, 400, 100};
  EXPECT_EQ(send(w, {ePaint, {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&area))}}),
            std::nullopt);
  // The edge under the status line, the space below the text, the margin, then the row: its
  // text's top is the row's baseline (bottom - descent) less the ascent.
  const std::vector<std::string> rows{
      "line 0,19-400,19 FFFFFF", "fill 0,36,400,100 FFFFFF",       "fill 0,20,4,36 FFFFFF",
      "fill 4,20,21,36 FFFFFF",  "text 4,21 \"ab\" 000000/FFFFFF", "fill 20,20,401,36 FFFFFF",
  };
  EXPECT_EQ(port.calls, rows);
  // The status line's window: the button face, "line:column" centred in field 1, the captions.
  port.calls.clear();
  event_struct paint{ePaint, {}};
  std::int32_t result = 0;
  // Painted, but without a read-only or modified mark the event counts as not handled.
  EXPECT_FALSE(handleStatusLineEvent(status, &paint, &result));
  const std::vector<std::string> fields{
      "fill 0,0,400,20 C0C0C0",
      "text 52,2 \"1:1\" 000000/C0C0C0",
      "text 124,2 \"Insert\" 000000/C0C0C0",
      "text 244,2 \"NoIndent\" 000000/C0C0C0",
  };
  EXPECT_EQ(port.calls, fields);
  key(w, 'x'); // a command refreshes the status line's window
  EXPECT_TRUE(port.saw("invalidate"));

  CVX_EDIT::edit_Suspend(w);
  port.calls.clear();
  send(w, {ePaint, {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&area))}});
  EXPECT_TRUE(port.calls.empty());
  CVX_EDIT::edit_Resume(w);
  CVX_EDIT::edit_StatusLineShow(w, 1);
  EXPECT_TRUE(port.saw("move " + std::to_string(status) + " 0,0,2000,0"));
  EXPECT_EQ(findEditor(w)->editor.topOffset, 0);
}

TEST_F(Control, TheOwnerColoursRowsWhileLineColoursAreOn) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> userEvents; // code, data
  port.owner = [&](const event_struct& e) {
    if (e.kind != eUser) return OwnerAnswer{};
    userEvents.emplace_back(e.payload[0], e.payload[1]);
    return OwnerAnswer{true, e.payload[0] == 10004 && e.payload[1] == 2 ? 1 : 0};
  };
  const long w = create(u"ab\ncd", 1, withOwner);
  CVX_EDIT::edit_EnableSetLineColor(w, 2);
  port.calls.clear();
  const CVX_XGI::rect_struct rows{0, 20, 400, 52};
  send(w, {ePaint, {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&rows))}});
  std::vector<std::uint32_t> codes;
  for (const auto& [code, data] : userEvents) codes.push_back(code);
  // Per row: the background strip, then one question per run (the text run and the row's end).
  EXPECT_EQ(codes, (std::vector<std::uint32_t>{10005, 10004, 10004, 10005, 10004, 10004}));
  const auto* strip =
      reinterpret_cast<const std::int32_t*>(static_cast<std::uintptr_t>(userEvents[3].second));
  EXPECT_EQ((std::vector<std::int32_t>{strip[0], strip[1], strip[2], strip[3]}),
            (std::vector<std::int32_t>{1, 36, 0, 2}));
  EXPECT_TRUE(port.saw("text 4,21 \"ab\" 000000/FFFFFF"));
  EXPECT_TRUE(port.saw("text 4,37 \"cd\" 0000FF/00FFFF")); // row 2 in the owner's colours
  EXPECT_TRUE(port.saw("fill 20,36,401,52 00FF00"));

  CVX_EDIT::edit_EnableSetLineColor(w, 1);
  userEvents.clear();
  send(w, {ePaint, {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&rows))}});
  EXPECT_TRUE(userEvents.empty());
}

std::vector<std::string> marksDrawn;
void __attribute__((stdcall)) markOne(long, CVX_EDIT::Bookmarks::RECT* r, int type) {
  marksDrawn.push_back(std::to_string(r->top) + "-" + std::to_string(r->bottom) + ": " +
                       std::to_string(type));
}
void __attribute__((stdcall))
markList(long, CVX_EDIT::Bookmarks::RECT* r, CVX_EDIT::Bookmarks::TypeList* types) {
  std::string text = std::to_string(r->top) + "-" + std::to_string(r->bottom) + ":";
  for (const CVX_EDIT::Bookmarks::TypeList* t = types; t && t->tag == 1; t = t->next)
    text += " " + std::to_string(t->value);
  marksDrawn.push_back(text);
}

TEST_F(Control, BookmarkMarksGoToTheOwnersCallbacks) {
  const long w = create(u"a\nb\nc");
  CVX_EDIT::Bookmarks::SetHandlers(&markOne, &markList);
  CVX_EDIT::edit_BookmarkShow(w);
  EXPECT_EQ(findEditor(w)->editor.textLeft, 20);
  const int first = CVX_EDIT::Bookmarks::SetBookmark(w, 1, 4);
  EXPECT_EQ(CVX_EDIT::Bookmarks::SetBookmark(w, 1, 4), first);
  CVX_EDIT::Bookmarks::SetBookmark(w, 3, 2);
  CVX_EDIT::Bookmarks::SetBookmark(w, 3, 9);
  EXPECT_EQ(CVX_EDIT::Bookmarks::CheckBookmark(w, 1, 4), first);
  EXPECT_THROW(CVX_EDIT::Bookmarks::CheckBookmark(w, 2, 4), Failed);
  marksDrawn.clear();
  const CVX_XGI::rect_struct area{0, 20, 400, 68};
  send(w, {ePaint, {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&area))}});
  EXPECT_EQ(marksDrawn, (std::vector<std::string>{"20-36: 4", "52-68: 2 9"}));
  CVX_EDIT::Bookmarks::SetHandlers(nullptr, nullptr);
}

TEST_F(Control, SubClassedWindowsGetNoCreateAndGiveTheHandlerBack) {
  port.windows[50] = {0, withOwner, 2, u""};
  port.ownerSaw.clear();
  CVX_EDIT::edit_CreateSubClass(50, u"x.cvx", nullptr, 1, 1, 1, u"text", 2, &withOwner);
  EXPECT_TRUE(port.ownerSaw.empty());
  EXPECT_EQ(port.windows[50].handler.code, editorHandler().code);
  EXPECT_EQ(caret(50), std::make_pair(1, 2));
  EXPECT_EQ(text(50), u"text");
  CVX_EDIT::edit_DestroySubClass(50);
  EXPECT_EQ(port.windows[50].handler.code, withOwner.code);
  EXPECT_EQ(port.windows[50].data, 0);
}

} // namespace
} // namespace cvx::edit::test

namespace cvx::edit::test {
namespace {

constexpr std::uint32_t eControl = 21;

TEST_F(Control, TheReplaceDialogReplacesAndTellsTheOwner) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> userEvents;
  port.owner = [&](const event_struct& e) {
    if (e.kind == eUser) userEvents.emplace_back(e.payload[0], e.payload[1]);
    return OwnerAnswer{true, 0};
  };
  const long w = create(u"aaa\nxa", 1, withOwner);
  CVX_EDIT::edit_Set_Search_Pattern(u"old");
  CVX_EDIT::edit_ReplaceDlg(w);
  long dialog = sdlg_OpenReplace();
  ASSERT_NE(dialog, 0);
  EXPECT_EQ((port.comboItems[{dialog, 4}].front()), u"old"); // the newest pattern on top
  ASSERT_FALSE(userEvents.empty());
  EXPECT_EQ(userEvents[0], std::make_pair(9101u, static_cast<std::uint32_t>(dialog)));
  EXPECT_TRUE(port.saw("setIcon " + std::to_string(dialog) + " 9012"));
  CVX_EDIT::edit_ReplaceDlg(w); // one Replace dialog at most
  EXPECT_EQ(sdlg_OpenReplace(), dialog);

  port.controlTexts[{dialog, 4}] = u"a";
  port.controlTexts[{dialog, 6}] = u"bb";
  std::int32_t result = -1;
  event_struct changeAll{eControl, {17, 8, 0, 0}};
  EXPECT_TRUE(handleDialogEvent(dialog, &changeAll, &result));
  EXPECT_EQ(text(w), u"bbbbbb\nxbb");
  ASSERT_GE(userEvents.size(), 2u); // the count, then the dialog closes
  EXPECT_EQ(userEvents[userEvents.size() - 2], std::make_pair(10006u, 4u));
  EXPECT_EQ(userEvents.back(), std::make_pair(0u, static_cast<std::uint32_t>(dialog)));
  EXPECT_EQ(sdlg_OpenReplace(), 0);
  CVX_EDIT::edit_Undo(w); // one undo for the whole change
  EXPECT_EQ(text(w), u"aaa\nxa");

  CVX_EDIT::edit_ReplaceDlg(w);
  dialog = sdlg_OpenReplace();
  EXPECT_EQ((port.comboItems[{dialog, 6}].front()), u"bb");

  event_struct help{eControl, {3, 8, 0, 0}};
  handleDialogEvent(dialog, &help, &result);
  EXPECT_EQ(userEvents.back(), std::make_pair(3u, 5u));
  event_struct close{eControl, {2, 8, 0, 0}};
  handleDialogEvent(dialog, &close, &result);
  EXPECT_EQ(userEvents.back(), std::make_pair(0u, static_cast<std::uint32_t>(dialog)));
  EXPECT_EQ(sdlg_OpenReplace(), 0);

  CVX_EDIT::edit_SetReadOnly_0(w, 2);
  EXPECT_THROW(CVX_EDIT::edit_ReplaceDlg(w), RaisedError);
  EXPECT_EQ(sdlg_OpenReplace(), 0);
}

// A program with dialog resources of the owner's creation codes gets its own dialogs, with the
// editor's handler (the creation code, the history in combo box 4, "&Go to" moving the caret);
// only Replace is modeless. Without the resource the built-in layout is used.
TEST_F(Control, TheProgramsDialogResourcesReplaceTheBuiltInLayouts) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> userEvents;
  port.owner = [&](const event_struct& e) {
    if (e.kind == eUser) userEvents.emplace_back(e.payload[0], e.payload[1]);
    return OwnerAnswer{true, 0};
  };
  const long w = create(u"one\ntwo\nthree", 1, withOwner);
  CVX_EDIT::edit_Set_Search_Pattern(u"two");
  port.dialogResources = {9100, 9101, 9102, 9103};
  struct opening {
    void(CVX_EDIT_STDCALL* command)(long);
    std::uint32_t resource;
    int kind;
  } openings[] = {
      {&CVX_EDIT::edit_GotoLineDlg, 9103, 6},
      {&CVX_EDIT::edit_GotoPosDlg, 9102, 6},
      {&CVX_EDIT::edit_SearchDlg, 9100, 6},
      {&CVX_EDIT::edit_ReplaceDlg, 9101, 7},
  };
  for (const opening& o : openings) {
    userEvents.clear();
    o.command(w);
    const long dialog = port.nextWindow - 1;
    EXPECT_TRUE(port.saw("resourceDialog " + std::to_string(o.resource) + " kind " + std::to_string(o.kind)))
        << o.resource;
    ASSERT_FALSE(userEvents.empty()) << o.resource;
    EXPECT_EQ(userEvents[0], std::make_pair(o.resource, static_cast<std::uint32_t>(dialog)));
    EXPECT_EQ(port.dialogLists.count(dialog), 0u) << o.resource; // no built-in list
  }
  EXPECT_EQ((port.comboItems[{port.nextWindow - 1, 4}].front()), u"two");
  EXPECT_EQ(sdlg_OpenReplace(), port.nextWindow - 1);

  // The resource's Go To Line works as the built-in one.
  CVX_EDIT::edit_GotoLineDlg(w);
  const long gotoLine = port.nextWindow - 1;
  port.controlTexts[{gotoLine, 4}] = u"3";
  std::int32_t result = -1;
  event_struct go{eControl, {1, 8, 0, 0}};
  EXPECT_TRUE(handleDialogEvent(gotoLine, &go, &result));
  EXPECT_EQ(caret(w), std::make_pair(3, 1));

  port.dialogResources.erase(9103);
  CVX_EDIT::edit_GotoLineDlg(w);
  EXPECT_EQ(port.dialogLists.count(port.nextWindow - 1), 1u);
  send(w, {eDestroy, {}});
}

// A dialog belongs to the nearest of the editor window and its ancestors that is a task window
// (4), the screen (3), a dialog (6, 7) or a top-level window (1), built-in or from a resource;
// the editor window itself when the chain has none or turns back on itself.
TEST_F(Control, ADialogBelongsToTheNearestFramingWindowAboveTheEditor) {
  struct Row {
    int editorType;
    std::vector<int> ancestors; // window types, the editor's parent first
    int expected;               // index into ancestors; -1 the editor window
    bool topIsItsOwnParent;
  } rows[] = {
      {2, {2, 2, 4}, 2, false}, {2, {7, 1}, 0, false},    {2, {6}, 0, false},
      {2, {2, 3}, 1, false},    {2, {2, 1, 4}, 1, false}, {1, {4}, -1, false},
      {4, {}, -1, false},       {2, {2, 20}, -1, false},  {2, {2}, -1, true},
  };
  for (const Row& row : rows) {
    std::vector<long> chain;
    for (int type : row.ancestors) {
      const long ancestor = port.nextWindow++;
      port.windows[ancestor].type = type;
      if (!chain.empty()) port.windows[chain.back()].parent = ancestor;
      chain.push_back(ancestor);
    }
    if (row.topIsItsOwnParent) port.windows[chain.back()].parent = chain.back();
    const CVX_XGI::rect_struct rect{0, 0, 400, 100};
    const CVX_XGI::menu_struct noMenu{3, 0};
    const long w =
        CVX_EDIT::edit_Create(row.editorType, &rect, u"t.cvx", &noMenu, chain.empty() ? 0 : chain[0], nullptr,
                              nullptr, 1, 1, u"one\ntwo", 1, &noOwner);
    const long expected = row.expected < 0 ? w : chain[static_cast<std::size_t>(row.expected)];
    port.dialogResources.clear();
    CVX_EDIT::edit_GotoLineDlg(w);
    EXPECT_EQ(port.dialogParents[port.nextWindow - 1], expected) << row.editorType << " " << row.expected;
    port.endDialog(port.nextWindow - 1);
    port.dialogResources = {9100};
    CVX_EDIT::edit_SearchDlg(w);
    EXPECT_EQ(port.dialogParents[port.nextWindow - 1], expected) << row.editorType << " " << row.expected;
    port.endDialog(port.nextWindow - 1);
    send(w, {eDestroy, {}});
  }
}

TEST_F(Control, GoToLineAndFindThroughTheirDialogs) {
  const long w = create(u"one\ntwo\nthree");
  CVX_EDIT::edit_GotoLineDlg(w);
  long dialog = port.nextWindow - 1;
  port.controlTexts[{dialog, 4}] = u"3";
  std::int32_t result = -1;
  event_struct go{eControl, {1, 8, 0, 0}};
  EXPECT_TRUE(handleDialogEvent(dialog, &go, &result));
  EXPECT_EQ(caret(w), std::make_pair(3, 1));
  EXPECT_TRUE(port.saw("endDialog " + std::to_string(dialog))); // a good line closes it
  EXPECT_TRUE(port.saw("caretSize 4x16"));                      // the go-to dialogs widen the caret

  CVX_EDIT::edit_SearchDlg(w);
  dialog = port.nextWindow - 1;
  port.controlTexts[{dialog, 4}] = u"zzz";
  handleDialogEvent(dialog, &go, &result);
  ASSERT_EQ(port.notes.size(), 1u);
  EXPECT_EQ(port.notes[0], u"Search string not found: 'zzz'");
  CVX_EDIT::edit_FileHome(w);
  port.controlTexts[{dialog, 4}] = u"two";
  handleDialogEvent(dialog, &go, &result);
  EXPECT_EQ(caret(w).first, 2);
  send(w, {eDestroy, {}}); // the editor goes: its dialogs end first
}

} // namespace
} // namespace cvx::edit::test

namespace cvx::edit::test {
namespace {

// The point in the left half of a column's character on a view row (status line 20 high).
CVX_XGI::pnt_struct at(int row, int column) {
  return {4 + (column - 1) * 8 + 1, 20 + (row - 1) * 16 + 3};
}
std::uint32_t wordOf(const CVX_XGI::pnt_struct& p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&p));
}

TEST_F(Control, DragAndDropMovesOrCopiesTheSelection) {
  struct Row {
    const char* what;
    std::uint32_t modifiers; // at the press and at the release
    int pressColumn, releaseRow, releaseColumn;
    int readOnly;
    std::u16string after;
  } rows[] = {
      {"move to the row's end: the drop point moves with the text", 0, 2, 1, 12, 0, u" worldhello\nnext"},
      {"copy with Control", 2, 3, 1, 12, 0, u"hello worldhello\nnext"},
      {"move to the next row", 0, 2, 2, 3, 0, u" world\nnehelloxt"},
      {"copy to the next row's start", 2, 3, 2, 1, 0, u"hello world\nhellonext"},
      {"release inside the selection", 0, 2, 1, 4, 0, u"hello world\nnext"},
      {"a read-only editor starts no drag", 0, 2, 1, 12, 1, u"hello world\nnext"},
  };
  for (const Row& row : rows) {
    const long w = create(u"hello world\nnext");
    CVX_EDIT::edit_SetSelection(w, 1, 6); // "hello"
    CVX_EDIT::edit_SetReadOnly_0(w, row.readOnly ? 2 : 1);
    const auto press = at(1, row.pressColumn), release = at(row.releaseRow, row.releaseColumn);
    send(w, {eMouseDown, {wordOf(press), row.modifiers, 0}});
    send(w, {eMouseMove, {wordOf(release), row.modifiers, 0}});
    send(w, {eMouseUp, {wordOf(release), row.modifiers, 0}});
    EXPECT_EQ(text(w), row.after) << row.what;
    if (row.after != u"hello world\nnext") { // one undo step takes the drop back, one redo makes it again
      CVX_EDIT::edit_Undo(w);
      EXPECT_EQ(text(w), u"hello world\nnext") << row.what;
      CVX_EDIT::edit_Redo(w);
      EXPECT_EQ(text(w), row.after) << row.what;
      CVX_EDIT::edit_Undo(w);
      CVX_EDIT::edit_Undo(w); // the press's caret record
      EXPECT_EQ(text(w), u"hello world\nnext") << row.what;
    }
    int a = 0, b = 0, c = 0, d = 0;
    CVX_EDIT::edit_GetSelection(w, &a, &b, &c, &d);
    if (row.readOnly) {
      EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{1, 2, 1, 12})) << row.what;
    }
  }
}

// In an editor with hyperfields a double click on a hyperfield's visible text (past its first
// character) tells the owner with e_User 10003 and {2, hidden text}; elsewhere it selects a word.
TEST_F(Control, ADoubleClickOnAHyperfieldActivatesIt) {
  std::vector<std::pair<std::uint32_t, std::u16string>> activated;
  port.owner = [&](const event_struct& e) {
    if (e.kind == eUser && e.payload[0] == 10003) {
      const auto* record = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(e.payload[1]));
      activated.emplace_back(record[0],
                             reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(record[1])));
    }
    return OwnerAnswer{e.kind == eUser, 0}; // the mouse is the editor's
  };
  const CVX_XGI::rect_struct rect{0, 0, 400, 100};
  const CVX_XGI::menu_struct noMenu{3, 0};
  // Visible text "see Help now": "Help" (columns 5-8) is a hyperfield hiding "topic7".
  const long w = CVX_EDIT::edit_CreateHyper(1, &rect, u"h", &noMenu, 0, nullptr, nullptr, 1, 1, 2,
                                            u"see \x0bHelp\x0etopic7\x0f now", 1, &withOwner);
  struct Row {
    int column;
    bool activates;
  } rows[] = {{6, true}, {8, true}, {5, false}, {2, false}, {11, false}};
  for (const Row& row : rows) {
    activated.clear();
    const auto point = at(1, row.column);
    send(w, {eMouseDouble, {wordOf(point), 0, 0}});
    if (row.activates) {
      ASSERT_EQ(activated.size(), 1u) << row.column;
      EXPECT_EQ(activated[0], std::make_pair(2u, std::u16string(u"topic7"))) << row.column;
    } else {
      EXPECT_TRUE(activated.empty()) << row.column;
    }
  }
  // Beside the hyperfield the double click selected the word "now".
  int a = 0, b = 0, c = 0, d = 0;
  CVX_EDIT::edit_GetSelection(w, &a, &b, &c, &d);
  EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{1, 10, 1, 13}));
}

// A double click on the partly visible row below the view: the plain store counts it as the
// view's last row, the word-wrap store takes it as itself.
TEST_F(Control, AWrappedDoubleClickReachesThePartlyVisibleRow) {
  port.clientHeight = 20 + 5 * 16 + 8; // five rows and half of a sixth
  const CVX_XGI::rect_struct rect{0, 0, 400, 100};
  const CVX_XGI::menu_struct noMenu{3, 0};
  const char16_t* text = u"r1\nr2\nr3\nr4\nfive\nsix words";
  const long plain =
      CVX_EDIT::edit_Create(1, &rect, u"p", &noMenu, 0, nullptr, nullptr, 1, 1, text, 1, &noOwner);
  const long wrapped =
      CVX_EDIT::edit_CreateWrap(1, &rect, u"w", &noMenu, 0, nullptr, nullptr, 1, 1, 1, text, 1, &noOwner);
  const CVX_XGI::pnt_struct point{4 + 8 + 1, 20 + 5 * 16 + 3}; // view row 6, column 2
  const struct {
    long window;
    std::vector<int> selection;
  } rows[] = {{plain, {5, 1, 5, 5}}, {wrapped, {6, 1, 6, 4}}};
  for (const auto& row : rows) {
    send(row.window, {eMouseDouble, {wordOf(point), 0, 0}});
    int a = 0, b = 0, c = 0, d = 0;
    CVX_EDIT::edit_GetSelection(row.window, &a, &b, &c, &d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), row.selection) << (row.window == plain ? "plain" : "wrapped");
  }
}

// In the word-wrap store a drop is placed by character position: the rows reflow when the moved
// text comes out, so a drop after it counts back by its length. In an editor with hyperfields a
// move released on a hyperfield changes nothing.
TEST_F(Control, AWrappedDragDropsAtItsCharacterPosition) {
  port.clientWidth = 100; // rows of ten characters: "aaaa bbbb " and "cccc dddd"
  const CVX_XGI::rect_struct rect{0, 0, 100, 100};
  const CVX_XGI::menu_struct noMenu{3, 0};
  struct Row {
    const char* what;
    bool hyper;
    std::u16string before;
    int releaseRow, releaseColumn;
    std::uint32_t modifiers;
    std::u16string after;
  } rows[] = {
      {"move to the second row: after the first 'c' once the rows reflow", false, u"aaaa bbbb cccc dddd", 2,
       2, 0, u"bbbb caaaa ccc dddd"},
      {"copy keeps the place", false, u"aaaa bbbb cccc dddd", 2, 2, 2, u"aaaa bbbb caaaa ccc dddd"},
      {"move onto a hyperfield", true, u"aaaa bbbb \u000bcccc\u000ex\u000f dddd", 2, 2, 0,
       u"aaaa bbbb \u000bcccc\u000ex\u000f dddd"},
      {"move beside a hyperfield", true, u"aaaa bbbb \u000bcccc\u000ex\u000f dddd", 2, 7, 0,
       u"bbbb \u000bcccc\u000ex\u000f daaaa ddd"},
  };
  for (const Row& row : rows) {
    const long w = row.hyper ? CVX_EDIT::edit_CreateHyper(1, &rect, u"w", &noMenu, 0, nullptr, nullptr, 1, 1,
                                                          2, row.before.c_str(), 1, &noOwner)
                             : CVX_EDIT::edit_CreateWrap(1, &rect, u"w", &noMenu, 0, nullptr, nullptr, 1, 1,
                                                         2, row.before.c_str(), 1, &noOwner);
    ASSERT_EQ(std::u16string(CVX_EDIT::edit_GetLine(w, 2)).substr(0, 1), u"c") // the visible text
        << row.what;
    CVX_EDIT::edit_SetSelection(w, 1, 6); // "aaaa "
    const auto press = at(1, 2), release = at(row.releaseRow, row.releaseColumn);
    send(w, {eMouseDown, {wordOf(press), row.modifiers, 0}});
    send(w, {eMouseMove, {wordOf(release), row.modifiers, 0}});
    send(w, {eMouseUp, {wordOf(release), row.modifiers, 0}});
    EXPECT_EQ(text(w), row.after) << row.what;
    if (row.after != row.before) {
      CVX_EDIT::edit_Undo(w);
      EXPECT_EQ(text(w), row.before) << row.what;
      CVX_EDIT::edit_Redo(w);
      EXPECT_EQ(text(w), row.after) << row.what;
    }
  }
}

// A drag shows the library's own cursors, 102 while moving and 101 while copying, switched by the
// Control key going down or up (only when the mode changes); the release shows the text cursor
// (3), a key that ends the drag the arrow (1). A press that starts no drag shows no drag cursor.
TEST_F(Control, ADragShowsTheMoveAndCopyCursors) {
  constexpr std::uint32_t eKeyDown = 15, eKeyUp = 16, controlKey = 17, ctrl = 2;
  struct Step {
    event_struct event;
    const char* cursor; // the cursor shown by the step, or "" for none
  };
  const auto inside = at(1, 2), outside = at(1, 9);
  const struct {
    const char* what;
    int readOnly;
    std::vector<Step> steps;
  } rows[] = {
      {"move, copy, move again, release",
       0,
       {{{eMouseDown, {wordOf(inside), 0, 0}}, "cursor 102"},
        {{eKeyDown, {controlKey, ctrl}}, "cursor 101"},
        {{eKeyDown, {controlKey, ctrl}}, ""}, // the key repeats: still copying
        {{eKeyUp, {controlKey, 0}}, "cursor 102"},
        {{eMouseUp, {wordOf(outside), 0, 0}}, "cursor 3"}}},
      {"copy from the press",
       0,
       {{{eMouseDown, {wordOf(inside), ctrl, 0}}, "cursor 101"},
        {{eMouseUp, {wordOf(outside), ctrl, 0}}, "cursor 3"}}},
      {"a key ends the drag",
       0,
       {{{eMouseDown, {wordOf(inside), 0, 0}}, "cursor 102"},
        {{eChar, {304, 0}}, "cursor 1"},
        {{eMouseUp, {wordOf(outside), 0, 0}}, ""}}},
      {"a press beside the selection",
       0,
       {{{eMouseDown, {wordOf(outside), 0, 0}}, ""},
        {{eKeyDown, {controlKey, ctrl}}, ""},
        {{eMouseUp, {wordOf(outside), 0, 0}}, "cursor 3"}}},
      {"a read-only editor",
       1,
       {{{eMouseDown, {wordOf(inside), 0, 0}}, ""}, {{eMouseUp, {wordOf(inside), 0, 0}}, "cursor 3"}}},
  };
  for (const auto& row : rows) {
    const long w = create(u"hello world");
    CVX_EDIT::edit_SetSelection(w, 1, 6);
    CVX_EDIT::edit_SetReadOnly_0(w, row.readOnly ? 2 : 1);
    for (const Step& step : row.steps) {
      port.calls.clear();
      send(w, step.event);
      std::vector<std::string> cursors;
      for (const std::string& call : port.calls)
        if (call.rfind("cursor ", 0) == 0) cursors.push_back(call);
      EXPECT_EQ(cursors, *step.cursor ? std::vector<std::string>{step.cursor} : std::vector<std::string>{})
          << row.what << ", event " << step.event.kind;
    }
  }
}

TEST_F(Control, AKeyEndsADragWithoutDropping) {
  const long w = create(u"hello world");
  CVX_EDIT::edit_SetSelection(w, 1, 6);
  const auto press = at(1, 2), release = at(1, 12);
  send(w, {eMouseDown, {wordOf(press), 0, 0}});
  key(w, 304); // Left
  send(w, {eMouseUp, {wordOf(release), 0, 0}});
  EXPECT_EQ(text(w), u"hello world");
}

} // namespace
} // namespace cvx::edit::test

namespace cvx::edit::test {
namespace {

TEST_F(Control, TheRightButtonShowsTheContextMenu) {
  const long w = create(u"hello");
  CVX_EDIT::edit_SetSelection(w, 1, 3);
  CVX_EDIT::edit_SetReadOnly_0(w, 2);
  const auto point = at(1, 2);
  send(w, {eMouseUp, {wordOf(point), 0, 1}}); // right button
  ASSERT_EQ(port.menusShown.size(), 1u);
  EXPECT_TRUE(port.saw("popUp " + std::to_string(point.x) + "," + std::to_string(point.y)));
  const CVX_XGI::menu_struct menu = port.menusShown[0];
  EXPECT_EQ(menu.kind, 2u);
  // The heap list: id, text and enabled flag of each text item, separators as functor 3.
  std::vector<std::string> items;
  for (auto* cell = reinterpret_cast<const CVX_XGI::menu_item_list_struct*>(
           static_cast<std::uintptr_t>(menu.argument));
       cell->tag == 1; cell = cell->next) {
    const auto* item = static_cast<const CVX_XGI::menu_txt_item*>(cell->value);
    if (item->functor == 3) {
      items.push_back("-");
      continue;
    }
    const std::u16string text = item->text;
    items.push_back(std::to_string(item->id) + " " + std::string(text.begin(), text.end()) +
                    (item->enabled ? "" : " (grey)"));
    EXPECT_EQ(*item->accelerator, 1u);
    EXPECT_EQ(item->subItems->tag, 2u);
  }
  // Read-only with a selection and nothing on the clipboard: no undo, redo, cut, paste, delete or
  // replace.
  EXPECT_EQ(items,
            (std::vector<std::string>{"9060 &Undo (grey)", "9061 Re&do (grey)", "-", "9063 Cu&t (grey)",
                                      "9064 &Copy", "9065 &Paste (grey)", "9066 D&elete (grey)", "-",
                                      "9077 Find", "9079 Find next", "9078 &Replace (grey)", "-",
                                      "9081 &Go to line number", "9082 G&o to position", "-", "9085 &Font"}));
  CVX_EDIT::edit_SetReadOnly_0(w, 1);
  port.clipboard = u"x";
  key(w, 'Z');
  const auto enabled = [](const std::vector<ContextMenuItem>& all, int id) {
    for (const auto& item : all)
      if (item.id == id) return item.enabled;
    return false;
  };
  const std::vector<ContextMenuItem> now = menu_Items(findEditor(w)->editor, true);
  EXPECT_TRUE(enabled(now, 9060));
  EXPECT_TRUE(enabled(now, 9065));
  EXPECT_FALSE(enabled(now, 9063)); // typing replaced the selection
}

} // namespace
} // namespace cvx::edit::test

namespace cvx::edit::test {
namespace {

TEST_F(Control, ErrorCodesAndTextsThroughTheExports) {
  const long w = create(u"one\ntwo");
  struct Row {
    const char* what;
    std::function<void()> call;
    int code;
    std::u16string text;
  } rows[] = {
      {"no editor", [] { CVX_EDIT::edit_Left(4242); }, 6900, u"window is not XGI Editor window"},
      {"hyperfield markers out of order",
       [&] {
         const CVX_XGI::rect_struct rect{0, 0, 400, 100};
         const CVX_XGI::menu_struct noMenu{3, 0};
         CVX_EDIT::edit_CreateHyper(1, &rect, u"h", &noMenu, 0, nullptr, nullptr, 1, 1, 2, u"a\x0f", 1,
                                    &noOwner);
       },
       6901, u"wrong sequence of hyperfields"},
      {"a point on the status line",
       [&] {
         const CVX_XGI::pnt_struct point{10, 5};
         int column = 0, row = 0;
         CVX_EDIT::edit_GetPointPos(w, &point, &column, &row);
       },
       6903, u"edit_GetPointPos: There is no point position in window status bar"},
      {"undo", [&] { CVX_EDIT::edit_Undo(w); }, 6904, u"Cannot perform Undo"},
      {"redo", [&] { CVX_EDIT::edit_Redo(w); }, 6905, u"Cannot perform Redo"},
      {"a row past the end", [&] { CVX_EDIT::edit_GetLine(w, 5); }, 6909,
       u"edit_GetLine: Row is out of range. Line  : ' 5 of 2'"},
      {"tab size", [] { CVX_EDIT::edit_SetTabSize_0(0); }, 6911,
       u"edit_SetTabSize: Tab size should be positive"},
      {"indent size", [] { CVX_EDIT::edit_IndentSize_0(-1); }, 6911,
       u"edit_IndentSize: Indent size should be positive"},
      {"colouring type", [&] { CVX_EDIT::edit_SetColoring(w, 6); }, 6912,
       u"edit_SetColoring: Unsupported coloring type"},
      {"colour settings", [] { CVX_EDIT::edit_GetColorSettings(23, 0); }, 6912,
       u"edit_GetColorSettings: Unsupported coloring type"},
  };
  for (const Row& row : rows) {
    try {
      row.call();
      ADD_FAILURE() << row.what;
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.code, row.code) << row.what;
      EXPECT_EQ(e.text, row.text) << row.what;
    }
  }
  CVX_EDIT::edit_SetReadOnly_0(w, 2);
  const std::pair<void(CVX_EDIT_STDCALL*)(long), std::u16string> readOnly[] = {
      {&CVX_EDIT::edit_Del, u"edit_Del: Editor is read-only"},
      {&CVX_EDIT::edit_DeleteLine, u"edit_DeleteLine: Editor is read-only"},
      {&CVX_EDIT::edit_Cut, u"edit_Cut: Editor is read-only"},
      {&CVX_EDIT::edit_ReplaceDlg, u"edit_ReplaceDlg: Editor is read-only"},
      {&CVX_EDIT::edit_DeleteHyperField, u"edit_DeleteHyperField: Editor is read-only"},
  };
  for (const auto& [call, text] : readOnly) {
    try {
      call(w);
      ADD_FAILURE() << std::string(text.begin(), text.end());
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.code, 6910);
      EXPECT_EQ(e.text, text);
    }
  }
  EXPECT_EQ(text(w), u"one\ntwo");
  EXPECT_EQ(CVX_EDIT::edit_GetTabSize(), 4);
}

} // namespace
} // namespace cvx::edit::test

namespace cvx::edit::test {
namespace {

TEST_F(Control, AMovedBlockOfTwoRowsIsOneUndoStep) {
  const long w = create(u"ab\ncd\nef");
  CVX_EDIT::edit_SetSelection(w, 2, 5); // "b", the row end, "c"
  const auto press = at(1, 2), release = at(3, 2);
  send(w, {eMouseDown, {wordOf(press), 0, 0}});
  send(w, {eMouseUp, {wordOf(release), 0, 0}});
  EXPECT_EQ(text(w), u"ad\neb\ncf"); // the drop row moved up with the removed row end
  int a = 0, b = 0, c = 0, d = 0;
  CVX_EDIT::edit_GetSelection(w, &a, &b, &c, &d);
  EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{2, 2, 3, 2})); // the dropped text
  CVX_EDIT::edit_Undo(w);
  EXPECT_EQ(text(w), u"ab\ncd\nef");
  CVX_EDIT::edit_Redo(w);
  EXPECT_EQ(text(w), u"ad\neb\ncf");
}

} // namespace
} // namespace cvx::edit::test

namespace cvx::edit::test {
namespace {

TEST_F(Control, ATextTooBigForTheStoreLeavesNoCreationHalfDone) {
  controlLibrary().pageLimit = 1;
  const std::u16string big(40000, u'x'); // more than one page of chunks
  try {
    create(big.c_str());
    ADD_FAILURE();
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.code, 6902);
    EXPECT_EQ(e.text, u"Editor is too big");
  }
  controlLibrary().pageLimit = maxPages;
  EXPECT_FALSE(controlLibrary().creating);
  const long failed = port.nextWindow - 1;
  ASSERT_NE(findEditor(failed), nullptr);
  EXPECT_EQ(findEditor(failed)->editor.loaded, 0);
  EXPECT_EQ(key(failed, 'a'), 0); // ignored while no store exists
  const long w = create(u"ok");   // the next editor works
  key(w, 'A');
  EXPECT_EQ(text(w), u"Aok");
  send(failed, {eDestroy, {}});
  EXPECT_EQ(findEditor(failed), nullptr);
}

} // namespace
} // namespace cvx::edit::test

namespace cvx::edit::test {
namespace {

TEST_F(Control, TheSearchDialogsShowTheOptionsAndTheCurrentPattern) {
  const long w = create(u"one\ntwo\nthree");
  CVX_EDIT::edit_SetSearchOptions4(2, 1, 1, 2); // whole words, backward, regular expressions
  CVX_EDIT::edit_Set_Search_Pattern(u"tw");
  CVX_EDIT::edit_SetSelection(w, 2, 7); // over two lines: the search keeps to the selection
  CVX_EDIT::edit_ReplaceDlg(w);
  const long dialog = sdlg_OpenReplace();
  EXPECT_EQ((port.controlTexts[{dialog, 4}]), u"tw");
  const std::pair<int, bool> expected[] = {{8, false}, {9, true},  {21, true},  {11, false},
                                           {12, true}, {19, true}, {15, false}, {14, false}};
  for (const auto& [id, on] : expected) EXPECT_EQ((port.checked[{dialog, id}]), on) << id;
  std::int32_t result = 0;
  event_struct fromCursor{eControl, {14, 9, 0, 0}};
  handleDialogEvent(dialog, &fromCursor, &result);
  EXPECT_FALSE((port.checked[{dialog, 19}]));
  EXPECT_TRUE((port.checked[{dialog, 14}]));
  CVX_EDIT::edit_SearchDlg(w);  // with Replace open, Find only focuses it
  CVX_EDIT::edit_ReplaceDlg(w); // and so does Replace
  EXPECT_TRUE(port.saw("focus " + std::to_string(dialog)));
  EXPECT_EQ(sdlg_OpenReplace(), dialog);
  event_struct close{eControl, {2, 8, 0, 0}};
  handleDialogEvent(dialog, &close, &result);
  CVX_EDIT::edit_SetSelection(w, 5, 8); // "two", inside one line: the new pattern
  CVX_EDIT::edit_SearchDlg(w);
  EXPECT_EQ((port.controlTexts[{port.nextWindow - 1, 4}]), u"two");
  CVX_EDIT::edit_SetSearchOptions4(1, 1, 2, 1);
}

} // namespace
} // namespace cvx::edit::test
