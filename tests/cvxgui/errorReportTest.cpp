// The report of an error that an event handler raised: the program's error handler (with or
// without its object) gets the task window and the error; without one, or without a task window,
// the library's box names the error's code and text and, on Yes, puts that line on the clipboard.
// Errors raised while reporting are dropped.
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxkern/engine.h"
#include "headlessLibraryTest.h"
#include "platform/textEncoding.h"
#include "platform/windowing/headlessClipboard.h"
#include "platform/windowing/headlessUi.h"

#include <gtest/gtest.h>

// These tests drive an error from a window's event handler into the library's report and check
// where it ends up. raisingTaskWindow makes a window whose handler raises, a sent event triggers
// it, and the outcome is read from errorsSeen (filled by gui_errorSeen), the headless log or the
// clipboard. errorsSeen and logMark carry state between these steps, so the tests that loop over
// rows call SetUp for each row to start afresh.
extern "C" void gui_handler_raises();
extern "C" void gui_errorHandler_records();
extern "C" void gui_errorHandler_recordsWithObject();
extern "C" void gui_errorHandler_raises();

namespace cvx::gui::test {
namespace {

struct errorSeen {
  void* object;
  long window;
  std::uint32_t code;
};
std::vector<errorSeen> errorsSeen;

} // namespace
} // namespace cvx::gui::test

// Has C linkage and stands outside the unnamed namespace so that handlers defined elsewhere can
// call it. A null error is recorded as code 0, which the check for 1234 tells apart from a real
// one.
extern "C" void gui_errorSeen(void* object, long window, cvx::kernel::trapInfo_interface* error) {
  cvx::gui::test::errorsSeen.push_back({object, window, error ? error->getErrorCode() : 0});
}

namespace cvx::gui::test {
namespace {

// The handler records hold their code as a plain data pointer, hence the cast from a function
// pointer.
const void* code(void (*routine)()) {
  return reinterpret_cast<const void*>(routine);
}

class ErrorReport : public headlessLibraryTest {
protected:
  void SetUp() override {
    headlessLibraryTest::SetUp();
    useClipboardService(&clipboard);
    errorsSeen.clear();
    logMark = ui.log().size();
    // Emptied on every SetUp, so text that a previous row copied cannot pass for this row's.
    clipboard.open(0), clipboard.empty(), clipboard.close();
  }
  void TearDown() override {
    // The library has to let go of the clipboard before the fixture, which owns it, is destroyed.
    useClipboardService(nullptr);
    headlessLibraryTest::TearDown();
  }
  // A task window whose handler raises run-time error 1234 at every event after its creation.
  long raisingTaskWindow() {
    CVX_XGI::xgi_InitNoTaskWindow();
    const CVX_XGI::RAVAVE_EHANDLER_STRUCT raises{code(&gui_handler_raises), nullptr};
    const CVX_XGI::rect_struct rect{0, 0, 10, 10};
    const CVX_XGI::menu_struct noMenu{3, 0};
    const long window = CVX_XGI::win_Create(1, &rect, u"task", &noMenu, 0, nullptr, &raises, 0);
    // The library was started without a task window, so this one is named by hand, and only after
    // win_Create has returned.
    state().taskWindow = static_cast<platform::windowHandle>(window);
    logMark = ui.log().size(); // its creation was reported too
    return window;
  }
  // Looks only from logMark on. rfind at position 0 matches a prefix alone, so "beep" finds "beep
  // 0x10" but not a line with beep further in.
  std::vector<std::string> linesStarting(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (std::size_t i = logMark; i < ui.log().size(); ++i)
      if (ui.log()[i].rfind(prefix, 0) == 0) lines.push_back(ui.log()[i]);
    return lines;
  }
  platform::headlessClipboard clipboard;
  std::size_t logMark = 0; // where the lines of interest start
};

TEST_F(ErrorReport, TheProgramsErrorHandlerGetsTheTaskWindowAndTheError) {
  int object = 0;
  struct row {
    const char* what;
    CVX_XGI::RAVAVE_ERRHANDLER_STRUCT handler;
    bool setBeforeInitialisation;
    void* objectSeen;
  };
  const row rows[] = {
      {"a class predicate, set before initialisation",
       {code(&gui_errorHandler_records), nullptr},
       true,
       nullptr},
      {"an object's predicate, set afterwards",
       {code(&gui_errorHandler_recordsWithObject), &object},
       false,
       &object},
  };
  for (const auto& r : rows) {
    SetUp();
    // Here the handler has to survive xgi_InitNoTaskWindow, which raisingTaskWindow calls; the
    // other row sets it once the window exists.
    if (r.setBeforeInitialisation) CVX_XGI::xgi_SetErrorHandler(&r.handler);
    const long task = raisingTaskWindow();
    if (!r.setBeforeInitialisation) CVX_XGI::xgi_SetErrorHandler(&r.handler);
    EXPECT_EQ(state().taskData.words[10], reinterpret_cast<std::uintptr_t>(r.handler.code)) << r.what;
    // Equal counts before and after show that the raise and its report left no backtrack point
    // behind.
    const std::uint32_t pointsBefore = kernel::GetBackTrackPoints();
    EXPECT_EQ(ui.send(static_cast<platform::windowHandle>(task), 0xC00F, 1, 2), 0) << r.what; // not handled
    // Ends the test on a mismatch, because the checks below read the first element.
    ASSERT_EQ(errorsSeen.size(), 1u) << r.what;
    EXPECT_EQ(errorsSeen[0].object, r.objectSeen) << r.what;
    EXPECT_EQ(errorsSeen[0].window, task) << r.what;
    EXPECT_EQ(errorsSeen[0].code, 1234u) << r.what;
    EXPECT_TRUE(linesStarting("messagebox").empty()) << r.what;
    EXPECT_EQ(kernel::GetBackTrackPoints(), pointsBefore) << r.what;
  }
}

TEST_F(ErrorReport, AnErrorOfTheErrorHandlerIsDropped) {
  const CVX_XGI::RAVAVE_ERRHANDLER_STRUCT raises{code(&gui_errorHandler_raises), nullptr};
  CVX_XGI::xgi_SetErrorHandler(&raises);
  const long task = raisingTaskWindow();
  const std::uint32_t pointsBefore = kernel::GetBackTrackPoints();
  ui.send(static_cast<platform::windowHandle>(task), 0xC00F, 1, 2);
  ui.send(static_cast<platform::windowHandle>(task), 0xC00F, 1, 2); // the guard was cleared
  EXPECT_TRUE(linesStarting("messagebox").empty());
  EXPECT_EQ(kernel::GetBackTrackPoints(), pointsBefore);
}

TEST_F(ErrorReport, TheLibrarysBoxNamesTheErrorAndCopiesItOnYes) {
  struct row {
    const char* what;
    std::int32_t answer;
    bool withHandlerButNoTaskWindow;
    bool copied;
  };
  const row rows[] = {
      {"No, the box's default", 0, false, false},
      {"Yes", 6, false, true},
      {"an error handler without a task window", 6, true, true},
  };
  for (const auto& r : rows) {
    SetUp();
    ui.system().messageBoxAnswer = r.answer;
    const long task = raisingTaskWindow();
    if (r.withHandlerButNoTaskWindow) {
      const CVX_XGI::RAVAVE_ERRHANDLER_STRUCT handler{code(&gui_errorHandler_records), nullptr};
      CVX_XGI::xgi_SetErrorHandler(&handler);
      // Only the library's note of the task window goes; the native window stays and still
      // receives the event that raises.
      state().taskWindow = 0;
    }
    ui.send(static_cast<platform::windowHandle>(task), 0xC00F, 1, 2);
    EXPECT_TRUE(errorsSeen.empty()) << r.what;
    EXPECT_EQ(linesStarting("beep"), std::vector<std::string>{"beep 0x10"}) << r.what;
    const std::vector<std::string> boxes = linesStarting("messagebox");
    ASSERT_EQ(boxes.size(), 1u) << r.what;
    const std::string expected = "messagebox 0x0 0x2114 \"Program Error\" \"XGI: Exception 1234";
    EXPECT_EQ(boxes[0].substr(0, expected.size()), expected) << r.what;
    EXPECT_NE(boxes[0].find("\r\nRegister On Clipboard?\""), std::string::npos) << r.what;
    clipboard.open(0);
    const auto copied = clipboard.data(platform::clipboardFormat::unicodeText);
    clipboard.close();
    EXPECT_EQ(copied.has_value(), r.copied) << r.what;
    if (copied) {
      const std::string firstLine = boxes[0].substr(boxes[0].find("XGI: "));
      const std::string line = firstLine.substr(0, firstLine.find("\r\n"));
      // The clipboard gives bytes, low byte first: 0x58 0x00 becomes 0x0058, the letter X. So the
      // text has half as many units as there are bytes.
      std::u16string text(copied->size() / 2, u'\0');
      for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>((*copied)[2 * i] | ((*copied)[2 * i + 1] << 8));
      // c_str() ends the view at the first null, so a terminator copied with the text does not
      // spoil the comparison.
      EXPECT_EQ(platform::utf16ToUtf8(std::u16string_view(text.c_str())), line) << r.what;
    }
  }
}

TEST_F(ErrorReport, TheExportedReportWithoutAnError) {
  CVX_XGI::xgi_ErrorMsg();
  EXPECT_EQ(
      linesStarting("messagebox"),
      std::vector<std::string>{
          "messagebox 0x0 0x2114 \"Program Error\" \"XGI: Nested exception cannot be handled\r\nRegister "
          "On Clipboard?\""});
}

TEST_F(ErrorReport, AlarmKinds) {
  state().errorHandler = [](int code, const char16_t*) { throw code; };
  for (int kind : {0, 1, 2, 3}) CVX_XGI::xgi_Alarm(kind);
  // Kind 7 is refused with validation on and adds no beep; with it off the same kind gives the
  // final beep 0x0, so six calls leave five lines.
  EXPECT_THROW(CVX_XGI::xgi_Alarm(7), int);
  state().validation = false;
  CVX_XGI::xgi_Alarm(7);
  EXPECT_EQ(linesStarting("beep"),
            (std::vector<std::string>{"beep 0x40", "beep 0x20", "beep 0x10", "beep 0x30", "beep 0x0"}));
}

} // namespace
} // namespace cvx::gui::test
