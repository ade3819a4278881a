// The numbered system attributes read from the window model's system, the settings that live
// library-wide before initialisation and in the task data after it, and the modifier keys.
#include "cvxgui/libraryState.h"
#include "cvxkern/startup.h"
#include "exportCalls.h"
#include "headlessLibraryTest.h"
#include "platform/windowing/headlessUi.h"

#include <gtest/gtest.h>

namespace cvx::gui::test {
namespace {

class AttributeExports : public headlessLibraryTest {
protected:
  void SetUp() override {
    headlessLibraryTest::SetUp();
    raiseByThrowing();
  }
  decltype(bound<long STDCALL(int)>("")) get = bound<long STDCALL(int)>("?xgi_GetAttrVal@CVX_XGI@@YGJH@Z");
  decltype(bound<void STDCALL(int, long)>("")) set =
      bound<void STDCALL(int, long)>("?xgi_SetAttrVal@CVX_XGI@@YGXHJ@Z");
};

TEST_F(AttributeExports, ValuesOfTheSystem) {
  ui.system().colours[18] = 0x123456; // COLOR_BTNTEXT
  ui.system().colours[7] = 0x0000FF;  // COLOR_MENUTEXT
  ui.system().printer = {{10, 6600}, {8, 4800}, {88, 600}, {90, 601}};
  struct row {
    int attribute;
    long value;
  };
  const row rows[] = {
      {103, 10000},
      {104, 0xA0A1A2},
      {120, 0x000102},
      {121, 0x505152}, // the model's own colours of 10, 0, 5
      {110, 0x123456},
      {126, 0x123456}, // both the button text
      {119, 0x0000FF},
      {200, 24},
      {202, 24},
      {205, 18},
      {206, 18},
      {203, 16},
      {204, 17},
      {207, 32},
      {208, 31}, // scroll bars and icons
      {500, 4},
      {501, 5},
      {502, 1},
      {503, 2},
      {504, 3},
      {505, 6},
      {506, 19},
      {507, 23},
      {102, 1},
      {300, 0x10}, // mouse, the screen's window
      {400, 768},
      {401, 1024},
      {402, 96},
      {403, 96}, // the screen
      {404, 6600},
      {405, 4800},
      {406, 600},
      {407, 601}, // the printer
      {301, 0},
      {10003, 0},
      {10013, 0}, // no task window, MDI client or print job
      {10001, static_cast<long>(reinterpret_cast<std::uintptr_t>(kernel::GetHinstanceFromWinMain()))},
  };
  for (const auto& r : rows) EXPECT_EQ(get(r.attribute), r.value) << r.attribute;
  ui.system().printer.clear(); // no printer: 0, nothing raised
  EXPECT_EQ(get(404), 0);
}

TEST_F(AttributeExports, ScreenWithMoreThanTwoColours) {
  struct row {
    const char* what;
    std::int32_t bitsPerPixel, planes, numColours;
    long value;
  };
  const row rows[] = {
      {"true colour (no palette count)", 32, 1, -1, 1},
      {"16 colours on four planes", 1, 4, 16, 1},
      {"monochrome", 1, 1, 2, 0},
  };
  for (const auto& r : rows) {
    ui.system().screen[12] = r.bitsPerPixel, ui.system().screen[14] = r.planes,
    ui.system().screen[24] = r.numColours;
    EXPECT_EQ(get(101), r.value) << r.what;
  }
}

TEST_F(AttributeExports, SettingsBeforeAndAfterInitialisation) {
  struct row {
    int attribute;
    long setTo, readsBack;
    int taskWord; // the task-data word that holds it once initialised; -1 none
  };
  const row rows[] = {
      {10004, 7, 7, 4}, {10005, -3, -3, 5}, {10010, 30, 30, 7}, {10011, 11, 11, 6}, {10007, 5, 1, 3},
      {10008, 0, 0, 2}, {10002, 5, 1, -1},  {408, 9, 1, -1},    {10009, 0, 0, -1},  {10012, 2, 1, -1},
  };
  const long defaults[] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0};
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(get(rows[i].attribute), defaults[i]) << rows[i].attribute;
  for (const auto& r : rows) set(r.attribute, r.setTo);
  for (const auto& r : rows) EXPECT_EQ(get(r.attribute), r.readsBack) << r.attribute;

  // Initialisation copies them into the task data; from then on they are read and set there.
  bound<void STDCALL()>("?xgi_InitNoTaskWindow@CVX_XGI@@YGXXZ")();
  for (const auto& r : rows) {
    EXPECT_EQ(get(r.attribute), r.readsBack) << r.attribute;
    if (r.taskWord >= 0) {
      EXPECT_EQ(static_cast<std::int32_t>(state().taskData.words[r.taskWord]), r.readsBack) << r.attribute;
    }
  }
  EXPECT_EQ(state().taskData.words[1], 1u); // MDI mode
  set(10010, 12);
  EXPECT_EQ(state().taskData.words[7], 12u);
  EXPECT_EQ(state().settings.leftMargin, 30); // the library-wide default stays
}

TEST_F(AttributeExports, UnsupportedNumbers) {
  for (int attribute : {10006, 100, 130, 209, 302, 409, 508, 10014, -1}) {
    EXPECT_EQ(raisedBy([&] { get(attribute); }).text, u"xgi_GetAttrVal: unsupported attribute") << attribute;
    EXPECT_EQ(raisedBy([&] { set(attribute, 1); }).text, u"xgi_SetAttrVal: unsupported attribute")
        << attribute;
  }
  EXPECT_EQ(raisedBy([&] { set(103, 1); }).code, 6010); // readable, but not settable
  state().validation = false;
  EXPECT_EQ(get(10006), 0);
  EXPECT_EQ(raisedBy([&] { set(10006, 1); }).code, 0);
}

TEST_F(AttributeExports, PressedModifierKeys) {
  auto pressed = bound<int STDCALL()>("?xgi_GetPressedKey@CVX_XGI@@YGHXZ");
  EXPECT_EQ(pressed(), 0);
  ui.system().keysHeld = {0x10, 0x12}; // shift and alt
  EXPECT_EQ(pressed(), 5);
  ui.system().keysHeld = {0x11};
  EXPECT_EQ(pressed(), 2);
}

} // namespace
} // namespace cvx::gui::test
