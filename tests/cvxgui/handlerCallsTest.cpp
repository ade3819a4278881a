// Handler calls through the real kernel: a handler that returns is handled with its result, one
// that fails or raises is not handled, and the kernel's chains are as before after each call.
#include "cvxgui/handlerCalls.h"

#include "cvxgui/core/events.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxkern/engine.h"
#include "cvxkern/errors.h"
#include "platform/windowing/headlessUi.h"

#include <gtest/gtest.h>

// Runs handlers through the library at growing depth: a direct call, a single window, the task
// window's main loop, modeless and modal dialogs, and events sent by win_SendEvent. Where a test
// needs to watch or steer events, its handler is gui_handler_callsBack, and gui_eventSeen logs and
// acts by the taskScript that script points to, so script is set before such a window is created.
// Apart from the direct call, each test installs a headless window service and a fresh library
// state first and takes both away last, as they are global.
extern "C" void gui_handler_kindTimesTen();
extern "C" void gui_handler_fails();
extern "C" void gui_handler_raises();
extern "C" void gui_handler_callsBack();
extern "C" [[noreturn]] void gui_raiseFromHandler() {
  cvx::kernel::RunTimeError(1234);
}

namespace cvx::gui::test {
namespace {

// What gui_handler_callsBack's events do: the task window's handler records each event with the
// window's type, and may post a user event at creation and destroy its own window on it, posting
// to a bystander window once that is done (behind the quit message).
struct taskScript {
  // The tests fill this struct by position, for example {false, 0, false, {}, true}, so the order
  // of the fields matters and a new one belongs at the end.
  bool userEventAtCreation = false;
  platform::windowHandle bystander = 0;
  bool closeRequestFails = false;
  std::vector<std::pair<std::uint32_t, long>> seen; // event kind, win_GetType of the window
  // The user event destroys through win_Destroy (and e_destroy asks for it once more) instead of
  // destroying the native window directly.
  bool destroyThroughLibrary = false;
};
// gui_eventSeen reads it without a null check, so it must point to a live taskScript from the
// window's creation until its destruction.
taskScript* script = nullptr;

} // namespace
} // namespace cvx::gui::test

// Returns 1 for handled and 0 for not handled; the result stays 0 either way. It runs while the
// library delivers an event, so destroying the window from here leads to a nested call for the
// destroy event.
extern "C" int gui_eventSeen(long window, CVX_XGI::event_struct* event, long* result) {
  using namespace cvx::gui;
  // Recorded before acting: the destroy event that a user event causes arrives in a nested call,
  // and the list still reads 1, 28, 2.
  test::script->seen.emplace_back(event->kind, CVX_XGI::win_GetType(window));
  *result = 0;
  const auto handle = static_cast<cvx::platform::windowHandle>(window);
  // Posting only queues the message; it is delivered once a message loop runs, after the creation
  // event has returned.
  if (test::script->userEventAtCreation && event->kind == static_cast<std::uint32_t>(eventKind::create))
    windowService().post(handle, 0xC00F, 1, 2);
  if (test::script->closeRequestFails && event->kind == static_cast<std::uint32_t>(eventKind::closeRequest))
    return 0;
  if (test::script->destroyThroughLibrary && event->kind == static_cast<std::uint32_t>(eventKind::destroy))
    CVX_XGI::win_Destroy(window); // nothing while its own e_destroy is delivered
  if (event->kind == static_cast<std::uint32_t>(eventKind::user)) {
    if (test::script->destroyThroughLibrary)
      CVX_XGI::win_Destroy(window);
    else
      windowService().destroyWindow(handle);
    // The window may no longer exist here, so nothing from this point on uses its handle.
    windowService().post(test::script->bystander, 0xC00F, 3, 4);
  }
  return 1;
}

namespace cvx::gui::test {
namespace {

TEST(HandlerCalls, HandledFailedAndRaised) {
  struct row {
    const char* what;
    const void* code;
    bool nativeSend;
    int notHandled;
    long result;
  };
  // The first row's result is the event's kind times ten, 22 * 10 = 220. The last row gives the
  // same code, but with a native send in progress the event counts as not handled and the result
  // is 0.
  const row rows[] = {
      {"returns", reinterpret_cast<const void*>(&gui_handler_kindTimesTen), false, 0, 220},
      {"fails", reinterpret_cast<const void*>(&gui_handler_fails), false, 1, 0},
      {"raises", reinterpret_cast<const void*>(&gui_handler_raises), false, 1, 0},
      {"no code", nullptr, false, 1, 0},
      {"during a native send", reinterpret_cast<const void*>(&gui_handler_kindTimesTen), true, 1, 0},
  };
  for (const auto& r : rows) {
    const std::uint32_t pointsBefore = kernel::GetBackTrackPoints();
    CVX_XGI::event_struct event{22, {901}};
    const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{r.code, nullptr};
    // Starts as neither 0 nor 1, so a call that does not write it is noticed.
    int notHandled = -1;
    setNativeSendInProgress(r.nativeSend);
    const long result = CVX_XGI::XZBL_DirectCallHandler(0x100, &event, &handler, &notHandled);
    setNativeSendInProgress(false);
    EXPECT_EQ(notHandled, r.notHandled) << r.what;
    EXPECT_EQ(result, r.result) << r.what;
    EXPECT_EQ(kernel::GetBackTrackPoints(), pointsBefore) << r.what;
  }
}

TEST(HandlerCalls, ACloseRequestThatIsNotHandledClosesTheWindow) {
  platform::headlessUi ui;
  useWindowService(&ui);
  state() = libraryState{};
  CVX_XGI::xgi_InitNoTaskWindow();
  struct row {
    const char* what;
    const void* code;
    bool stillOpen;
  };
  const row rows[] = {
      {"handled", reinterpret_cast<const void*>(&gui_handler_kindTimesTen), true},
      {"failed", reinterpret_cast<const void*>(&gui_handler_fails), false},
      {"raised", reinterpret_cast<const void*>(&gui_handler_raises), false},
  };
  for (const auto& r : rows) {
    const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{r.code, nullptr};
    const CVX_XGI::rect_struct rect{1, 2, 30, 40};
    const CVX_XGI::menu_struct noMenu{3, 0};
    // Taken before the window is made, so the comparison also covers what its creation event does
    // to the kernel's chains.
    const std::uint32_t pointsBefore = kernel::GetBackTrackPoints();
    const long window = CVX_XGI::win_Create(2, &rect, u"w", &noMenu, 0, nullptr, &handler, 77);
    // A handler that fails or raises on the creation event does not stop the window from being
    // made. A zero handle ends the test, since the window's record is read next.
    ASSERT_NE(window, 0) << r.what;
    const CVX_XGI::_win_data* record = CVX_XGI::XZBL_GetWinData(window);
    EXPECT_EQ(record->valid, 1u) << r.what;
    EXPECT_EQ(record->data, 77u) << r.what;
    EXPECT_EQ(record->winType, 2) << r.what;
    EXPECT_EQ(record->style, 0x50000000u) << r.what;                                    // visible child
    EXPECT_EQ(ui.controlId(static_cast<platform::windowHandle>(window)), 3u) << r.what; // the menu kind
    // A user event comes back with the handler's result: kind 28 times ten when handled.
    EXPECT_EQ(ui.send(static_cast<platform::windowHandle>(window), 0xC00F, 1, 2), r.stillOpen ? 280 : 0)
        << r.what;
    // Message 16 is WM_CLOSE. When the handler handles it the window stays, and the test has to
    // destroy it by hand below.
    ui.send(static_cast<platform::windowHandle>(window), 16, 0, 0);
    EXPECT_EQ(ui.isWindow(static_cast<platform::windowHandle>(window)), r.stillOpen) << r.what;
    EXPECT_EQ(kernel::GetBackTrackPoints(), pointsBefore) << r.what;
    if (r.stillOpen) ui.destroyWindow(static_cast<platform::windowHandle>(window));
    EXPECT_EQ(CVX_XGI::XZBL_GetWinData(window)->valid, 0u) << r.what; // the record went with the window
  }
  useWindowService(nullptr);
  state() = libraryState{};
}

struct raisedError {
  int code;
  std::u16string text;
};
// Throws out of the library's call back to the test, which catches the code and text; a null text
// becomes an empty one.
void throwingHandler(int code, const char16_t* text) {
  throw raisedError{code, text ? text : u""};
}

TEST(TaskWindow, RunsTheMainLoopUntilTheTaskWindowIsGone) {
  struct row {
    const char* what;
    bool userEventAtCreation;
    std::vector<std::pair<std::uint32_t, long>> seen;
    std::vector<std::string> log;
  };
  // The bystander takes the first handle, 0x100, so the task window is 0x101. In the first row the
  // user event (28) posted at creation destroys it; in the second nothing is queued and the loop
  // does so itself, hence no dispatch line.
  const row rows[] = {
      {"the handler destroys its own window while it is delivered",
       true,
       {{1, 4}, {28, 4}, {2, 4}},
       {"registerclass bystander 0x0", "create 0x100 bystander", "send 0x100 WM_CREATE",
        "registerclass ZBLFrame32 0x8", "registerclass ZBLChild32 0x8", "registerclass ZBLMDI32 0x8",
        "registerclass ZBLDynIcon32 0x8",
        "create 0x101 ZBLFrame32 \"Demo\" style 0x90000000 id 0 parent 0x0 rect 100,100,600,500",
        "send 0x101 WM_CREATE 0x0 0x", "dispatch 0x101 XGI_USER 0x1 0x2", "destroy 0x101",
        "send 0x101 WM_DESTROY 0x0 0x0", "postquit 0"}},
      {"no message can come: the loop destroys the task window",
       false,
       {{1, 4}, {2, 4}},
       {"registerclass bystander 0x0", "create 0x100 bystander", "send 0x100 WM_CREATE",
        "registerclass ZBLFrame32 0x8", "registerclass ZBLChild32 0x8", "registerclass ZBLMDI32 0x8",
        "registerclass ZBLDynIcon32 0x8",
        "create 0x101 ZBLFrame32 \"Demo\" style 0x90000000 id 0 parent 0x0 rect 100,100,600,500",
        "send 0x101 WM_CREATE 0x0 0x", "destroy 0x101", "send 0x101 WM_DESTROY 0x0 0x0", "postquit 0"}},
  };
  for (const auto& r : rows) {
    platform::headlessUi ui;
    useWindowService(&ui);
    state() = libraryState{};
    ui.registerClass(u"bystander", 0,
                     [](platform::windowHandle, std::uint32_t, std::uint32_t, std::uint32_t) { return 0; });
    // Built before xgi_Init because the bystander must already have its handle when the handler
    // posts to it.
    taskScript seen{
        r.userEventAtCreation, ui.createWindow({u"bystander", u"", 0, 0, {}, 0, 0, 0}), false, {}};
    script = &seen;
    const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{reinterpret_cast<const void*>(&gui_handler_callsBack),
                                                  nullptr};
    const CVX_XGI::menu_struct noMenu{3, 0};
    const std::uint32_t pointsBefore = kernel::GetBackTrackPoints();
    // Runs the main loop and returns only once the task window is gone, so the checks below look
    // at the state after shutdown.
    CVX_XGI::xgi_Init(nullptr, &handler, &noMenu, nullptr, u"Demo");
    EXPECT_EQ(seen.seen, r.seen) << r.what;
    ASSERT_EQ(ui.log().size(), r.log.size()) << r.what;
    for (std::size_t i = 0; i < r.log.size(); ++i)
      EXPECT_EQ(ui.log()[i].substr(0, r.log[i].size()), r.log[i])
          << r.what; // the creation record's address varies
    EXPECT_EQ(state().taskWindow, 0x101u) << r.what;
    EXPECT_FALSE(ui.isWindow(0x101)) << r.what;
    EXPECT_FALSE(state().initialised) << r.what; // shut down: a new start-up is allowed
    EXPECT_EQ(state().taskData.words[0], 0u) << r.what;
    EXPECT_EQ(kernel::GetBackTrackPoints(), pointsBefore) << r.what;
    // The loop ended at the quit message: what was posted after it is still queued.
    platform::nativeMessage left;
    // Only the first row posts to the bystander, so only there is a message left; in the second
    // row the queue is empty.
    EXPECT_EQ(ui.nextMessage(left), r.userEventAtCreation) << r.what;
    if (r.userEventAtCreation) {
      EXPECT_EQ(left.window, seen.bystander) << r.what;
    }
  }
  script = nullptr;
  useWindowService(nullptr);
  state() = libraryState{};
}

TEST(TaskWindow, StartUpRefusals) {
  platform::headlessUi ui;
  useWindowService(&ui);
  state() = libraryState{};
  // With this handler a refusal leaves the call as an exception, so the ADD_FAILURE after a call
  // is reached only when nothing was refused.
  state().errorHandler = &throwingHandler;
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT none{nullptr, nullptr};
  const CVX_XGI::menu_struct resourceMenu{1, 300}, noMenu{3, 0};
  try {
    CVX_XGI::xgi_Init(nullptr, &none, &resourceMenu, nullptr, u"Demo");
    ADD_FAILURE() << "a missing menu resource is not refused";
  } catch (const raisedError& e) {
    EXPECT_EQ(e.code, 6053);
  }
  EXPECT_FALSE(state().initialised); // nothing was started
  CVX_XGI::wsflags_struct endless{1, 9, nullptr};
  // The one node points to itself, so walking the list to a null next would never end; the library
  // has to refuse it with 6004.
  endless.next = &endless;
  try {
    CVX_XGI::xgi_Init(&endless, &none, &noMenu, nullptr, u"Demo");
    ADD_FAILURE() << "an endless flag list is not refused";
  } catch (const raisedError& e) {
    EXPECT_EQ(e.code, 6004);
  }
  EXPECT_FALSE(state().initialised);
  // The two refused calls must leave the library able to start. This start succeeds and sets word
  // 0 to 1, and the refusal of a second start-up below depends on it.
  CVX_XGI::xgi_InitNoTaskWindow();
  EXPECT_EQ(state().taskData.words[0], 1u);
  try {
    CVX_XGI::xgi_Init(nullptr, &none, &noMenu, nullptr, u"Demo");
    ADD_FAILURE() << "a second start-up is not refused";
  } catch (const raisedError& e) {
    EXPECT_EQ(e.code, 6012);
    EXPECT_EQ(e.text.substr(0, 27), u"XGI is already initialized!");
  }
  // 0x100 is the first handle the headless service gives, so it would belong to the first window
  // made here.
  EXPECT_FALSE(ui.isWindow(0x100)); // no task window was made
  useWindowService(nullptr);
  state() = libraryState{};
}

// The call that creates a modeless dialog returns while the dialog lives, so the test itself can
// change the edit's text and send the close. The bytes are aligned to 4 because Win32 dialog
// templates have to be DWORD aligned.
TEST(Dialogs, ModelessDialogFromAWindowDefinitionList) {
  // dlg "Ab" (wintype 7, modeless) with one edit (id 100, text "x"), written by hand.
  alignas(4) const std::uint8_t bytes[] = {
      0x00, 0x00, 0xC0, 0x90, 0,    0,    0,    0,    0x01, 0x00, 0xFC, 0xFF, 0x02, 0x00,
      0x64, 0x00, 0x28, 0x00, 0,    0,    0,    0,    0x41, 0x00, 0x62, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x81, 0x54, 0,    0,    0,    0,    0x05, 0x00, 0x05, 0x00, 0x28, 0x00,
      0x0C, 0x00, 0x64, 0x00, 0xFF, 0xFF, 0x81, 0x00, 0x78, 0x00, 0x00, 0x00, 0x00, 0x00};
  struct row {
    const char* what;
    bool closeRequestFails;
    std::vector<std::pair<std::uint32_t, long>> seen;
  };
  // Both rows expect the same events for different reasons: after a handled close request (9) the
  // destroy event (2) comes from the test's own destroyWindow, after a failed one from the
  // library. Event 21 comes from the edit's text change.
  const row rows[] = {
      {"a handled close request keeps the dialog", false, {{1, 7}, {21, 7}, {9, 7}, {2, 7}}},
      {"a failed close request destroys it", true, {{1, 7}, {21, 7}, {9, 7}, {2, 7}}},
  };
  for (const auto& r : rows) {
    platform::headlessUi ui;
    useWindowService(&ui);
    state() = libraryState{};
    CVX_XGI::xgi_InitNoTaskWindow();
    taskScript seen{false, 0, r.closeRequestFails, {}};
    script = &seen;
    const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{reinterpret_cast<const void*>(&gui_handler_callsBack),
                                                  nullptr};
    const std::uint32_t pointsBefore = kernel::GetBackTrackPoints();
    const long dialog =
        CVX_XGI::win_CreateDynDialog(0, CVX_XGI::XZBL_GetWindefFromTemplate(bytes), &handler, 42);
    const auto handle = static_cast<platform::windowHandle>(dialog);
    ASSERT_TRUE(ui.isWindow(handle)) << r.what;
    EXPECT_EQ(CVX_XGI::XZBL_GetWinData(dialog)->data, 42u) << r.what;
    EXPECT_FALSE(state().dialogBeingCreated) << r.what;
    ui.setWindowText(ui.childWithId(handle, 100), u"needle"); // the edit tells its dialog
    ui.send(handle, 16, 0, 0);
    EXPECT_EQ(ui.isWindow(handle), !r.closeRequestFails) << r.what;
    // Needed for the row whose close request was handled; the destroy event it causes completes
    // the expected list.
    if (ui.isWindow(handle)) ui.destroyWindow(handle);
    EXPECT_EQ(seen.seen, r.seen) << r.what;
    EXPECT_EQ(CVX_XGI::XZBL_GetWinData(dialog)->valid, 0u) << r.what; // the record went with the dialog
    EXPECT_TRUE(state().dialogRecords.empty()) << r.what;
    EXPECT_EQ(kernel::GetBackTrackPoints(), pointsBefore) << r.what;
  }
  script = nullptr;
  useWindowService(nullptr);
  state() = libraryState{};
}

TEST(Dialogs, CreationRefusals) {
  platform::headlessUi ui;
  useWindowService(&ui);
  state() = libraryState{};
  state().errorHandler = &throwingHandler;
  CVX_XGI::xgi_InitNoTaskWindow();
  // dlg "" as a modal dialog (DS_MODALFRAME), and as a modeless one whose title overflows nothing.
  alignas(4) const std::uint8_t modal[] = {0x80, 0x00, 0xC0, 0x90, 0,    0, 0, 0, 0x00, 0x00, 0, 0, 0,
                                           0,    0x10, 0x00, 0x10, 0x00, 0, 0, 0, 0,    0,    0, 0, 0};
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT none{nullptr, nullptr};
  const long edit = static_cast<long>(ui.createWindow({u"EDIT", u"", 0x50000000, 0, {}, 0, 0, 0}));
  struct row {
    const char* what;
    long parent;
    const CVX_XGI::windef_list_struct* list;
    int code;
  };
  const row rows[] = {
      {"an empty list", 0, nullptr, 6003},
      {"a control as parent", edit, CVX_XGI::XZBL_GetWindefFromTemplate(modal), 6001},
  };
  for (const auto& r : rows) {
    try {
      CVX_XGI::win_CreateDynDialog(r.parent, r.list, &none, 0);
      ADD_FAILURE() << r.what << ": not refused";
    } catch (const raisedError& e) {
      EXPECT_EQ(e.code, r.code) << r.what;
    }
    // The flag lives in the global state that the next row uses, so a refused call must leave it
    // clear.
    EXPECT_FALSE(state().dialogBeingCreated) << r.what;
  }
  useWindowService(nullptr);
  state() = libraryState{};
}

} // namespace
} // namespace cvx::gui::test

namespace cvx::gui::test {
namespace {

// The creating call returns only after the dialog has ended, so the test cannot act in between;
// what ends the dialog must come from the script or from within the call.
TEST(Dialogs, AModalDialogRunsInsideTheCreatingCall) {
  // dlg "" of 16 x 16 units, modal (DS_MODALFRAME), without items.
  alignas(4) const std::uint8_t modal[] = {0x80, 0x00, 0xC0, 0x90, 0,    0, 0, 0, 0x00, 0x00, 0, 0, 0,
                                           0,    0x10, 0x00, 0x10, 0x00, 0, 0, 0, 0,    0,    0, 0, 0};
  struct row {
    const char* what;
    bool closeRequestFails, userEventAtCreation, destroyThroughLibrary;
    int code; // 0: the call returns the dialog's handle
    std::vector<std::pair<std::uint32_t, long>> seen;
  };
  // The first row posts nothing, yet a close request (9) arrives during the call, and failing it
  // ends the dialog. In the others the user event (28) destroys it: through win_Destroy the call
  // still gives back the handle, while the native destroy leaves no result and raises 6305. In the
  // win_Destroy row the handler asks again during the destroy event, and 2 still appears once.
  const row rows[] = {
      {"a close request it does not handle ends it with its own handle",
       true,
       false,
       false,
       0,
       {{1, 6}, {9, 6}, {2, 6}}},
      {"win_Destroy ends it with its own handle", false, true, true, 0, {{1, 6}, {28, 6}, {2, 6}}},
      {"destroyed natively without being ended: no dialog to give",
       false,
       true,
       false,
       6305,
       {{1, 6}, {28, 6}, {2, 6}}},
  };
  for (const auto& r : rows) {
    platform::headlessUi ui;
    useWindowService(&ui);
    state() = libraryState{};
    state().errorHandler = &throwingHandler;
    CVX_XGI::xgi_InitNoTaskWindow();
    taskScript seen{r.userEventAtCreation, 0, r.closeRequestFails, {}, r.destroyThroughLibrary};
    script = &seen;
    const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{reinterpret_cast<const void*>(&gui_handler_callsBack),
                                                  nullptr};
    const std::uint32_t pointsBefore = kernel::GetBackTrackPoints();
    long result = 0;
    int code = 0;
    try {
      result = CVX_XGI::win_CreateDynDialog(0, CVX_XGI::XZBL_GetWindefFromTemplate(modal), &handler, 5);
    } catch (const raisedError& e) {
      code = e.code;
    }
    EXPECT_EQ(code, r.code) << r.what;
    EXPECT_EQ(seen.seen, r.seen) << r.what;
    if (r.code == 0) {
      EXPECT_EQ(result, 0x100) << r.what; // the dialog's handle, which names no window any more
      EXPECT_FALSE(ui.isWindow(static_cast<platform::windowHandle>(result))) << r.what;
    }
    EXPECT_TRUE(state().dialogRecords.empty()) << r.what;
    EXPECT_FALSE(state().dialogBeingCreated) << r.what;
    EXPECT_EQ(kernel::GetBackTrackPoints(), pointsBefore) << r.what;
  }
  script = nullptr;
  useWindowService(nullptr);
  state() = libraryState{};
}

TEST(SendEvent, DeliveredToTheWindowOrSentNatively) {
  platform::headlessUi ui;
  useWindowService(&ui);
  state() = libraryState{};
  state().errorHandler = &throwingHandler;
  CVX_XGI::xgi_InitNoTaskWindow();
  // Answers 7 to every message, so a result of 7 shows that the native message reached the
  // window's procedure.
  ui.registerClass(u"foreign", 0,
                   [](platform::windowHandle, std::uint32_t, std::uint32_t, std::uint32_t) { return 7; });
  const long foreign = static_cast<long>(ui.createWindow({u"foreign", u"", 0, 0, {}, 0, 0, 0}));
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{reinterpret_cast<const void*>(&gui_handler_kindTimesTen),
                                                nullptr};
  const CVX_XGI::rect_struct rect{0, 0, 10, 10};
  const CVX_XGI::menu_struct noMenu{3, 0};
  const long window = CVX_XGI::win_Create(2, &rect, u"w", &noMenu, 0, nullptr, &handler, 0);
  const long button = static_cast<long>(ui.createWindow(
      {u"BUTTON", u"", 0x50000000, 0, {}, static_cast<platform::windowHandle>(window), 4, 0}));
  // The payload of a native event is the message and its two parameters; 0xC00F with 1 and 2 is
  // the message the other tests send to cause a user event.
  const CVX_XGI::event_struct user{28, {1, 2}}, native{27, {0xC00F, 1, 2}},
      nativeToForeign{27, {0x400, 0, 0}};
  struct row {
    const char* what;
    long target;
    const CVX_XGI::event_struct* event;
    int deliver;
    long result;
    int code;
  };
  // The fourth value of a row switches delivery, 2 for on and 1 for off. The native event has kind
  // 27 but answers 280, not 270, which shows that the handler saw a user event of kind 28.
  const row rows[] = {
      {"an event to the window's handler", window, &user, 2, 280, 0},
      {"with delivery off nothing happens", window, &user, 1, 0, 0},
      {"a control of a library window has no handler", button, &user, 2, 0, 0},
      {"e_native is the native message, delivered as e_user", window, &native, 2, 280, 0},
      {"e_native with delivery off: no handler runs", window, &native, 1, 0, 0},
      {"e_native to a foreign window", foreign, &nativeToForeign, 2, 7, 0},
      {"any other event to a foreign window", foreign, &user, 2, 0, 6311},
  };
  for (const auto& r : rows) {
    long result = -1;
    int code = 0;
    try {
      result = CVX_XGI::win_SendEvent(r.target, r.event, r.deliver);
    } catch (const raisedError& e) {
      code = e.code;
    }
    EXPECT_EQ(code, r.code) << r.what;
    if (code == 0) {
      EXPECT_EQ(result, r.result) << r.what;
    }
  }
  EXPECT_EQ(CVX_XGI::win_SendEvent(window, &user), 280); // delivery on
  useWindowService(nullptr);
  state() = libraryState{};
}

} // namespace
} // namespace cvx::gui::test

namespace cvx::gui::test {
namespace {

// The user event's handler calls win_Destroy, the library delivers the destroy event, and its
// handler calls win_Destroy again while the first call is under way. The inner call must not start
// a second destruction, so the list holds a single 2.
TEST(HandlerCalls, DestroyingAWindowFromItsOwnDestroyEventDoesNothing) {
  platform::headlessUi ui;
  useWindowService(&ui);
  state() = libraryState{};
  CVX_XGI::xgi_InitNoTaskWindow();
  taskScript seen{false, 0, false, {}, true};
  script = &seen;
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{reinterpret_cast<const void*>(&gui_handler_callsBack),
                                                nullptr};
  const CVX_XGI::rect_struct rect{0, 0, 10, 10};
  const CVX_XGI::menu_struct noMenu{3, 0};
  const long window = CVX_XGI::win_Create(2, &rect, u"w", &noMenu, 0, nullptr, &handler, 0);
  // Sent rather than posted, as no message loop runs here; the whole nested destruction is over
  // when it returns.
  ui.send(static_cast<platform::windowHandle>(window), 0xC00F, 1, 2); // its handler calls win_Destroy
  EXPECT_FALSE(ui.isWindow(static_cast<platform::windowHandle>(window)));
  EXPECT_EQ(seen.seen, (std::vector<std::pair<std::uint32_t, long>>{{1, 2}, {28, 2}, {2, 2}}));
  // The mark has to be back at 0 once the outer destruction is done, so that it does not outlive
  // the window.
  EXPECT_EQ(state().taskData.words[destroyingWord], 0u);
  script = nullptr;
  useWindowService(nullptr);
  state() = libraryState{};
}

} // namespace
} // namespace cvx::gui::test
