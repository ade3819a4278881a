// A window's drawing state and drawing through call device contexts, over the headless window and
// graphics services: the defaults a new window answers, the clip that stays set when empty, the
// tools a drawing selects and gives back, formatted text flags, and text measured within its text.
#include "cvxgui/guiRecords.h"
#include "cvxgui/libraryState.h"
#include "exportCalls.h"
#include "platform/windowing/headlessGraphics.h"
#include "platform/windowing/headlessUi.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::gui::test {
namespace {

using namespace CVX_XGI;
class DrawingExports : public ::testing::Test {
protected:
  void SetUp() override {
    useWindowService(&ui);
    useGraphicsService(&graphics);
    state() = libraryState{};
    raiseByThrowing();
    bound<void STDCALL()>("?xgi_InitNoTaskWindow@CVX_XGI@@YGXXZ")();
    auto create = bound<long STDCALL(int, const rect_struct*, const char16_t*, const menu_struct*, long,
                                     const wsflags_struct*, const RAVAVE_EHANDLER_STRUCT*, long)>(
        "?win_Create@CVX_XGI@@YGJHPBUrect_struct@1@PBGPBUmenu_struct@1@JPBUwsflags_struct@1@PBURAVAVE_"
        "EHANDLER_STRUCT@1@J@Z");
    const rect_struct rect{0, 0, 100, 100};
    const menu_struct noMenu{3, 0};
    const RAVAVE_EHANDLER_STRUCT none{nullptr, nullptr};
    window = create(1, &rect, u"drawing", &noMenu, 0, nullptr, &none, 0);
    graphics.clearLog();
  }
  void TearDown() override {
    useWindowService(nullptr);
    useGraphicsService(nullptr);
    state() = libraryState{};
  }
  int raisedCode(const std::function<void()>& call) {
    try {
      call();
    } catch (const raisedError& e) {
      return e.code;
    }
    return 0;
  }
  // The log lines of the drawing calls, without the context handles.
  std::vector<std::string> calls() {
    std::vector<std::string> lines;
    for (const std::string& line : graphics.log()) lines.push_back(line.substr(line.find(' ', 3) + 1));
    graphics.clearLog();
    return lines;
  }
  platform::headlessUi ui;
  platform::headlessGraphics graphics;
  long window = 0;
};

TEST_F(DrawingExports, NewWindowAnswersTheDefaultTools) {
  const pen_struct* pen =
      bound<pen_struct * STDCALL(long)>("?win_GetPen@CVX_XGI@@YGPAUpen_struct@1@J@Z")(window);
  EXPECT_EQ(pen->width, 1);
  EXPECT_EQ(pen->style, 0);
  EXPECT_EQ(pen->colour, 0u);
  const brush_struct* brush =
      bound<brush_struct * STDCALL(long)>("?win_GetBrush@CVX_XGI@@YGPAUbrush_struct@1@J@Z")(window);
  EXPECT_EQ(brush->style, 2);
  EXPECT_EQ(brush->colour, 0xFFFFFFu);
  EXPECT_EQ(bound<int STDCALL(long)>("?win_GetDrawMode@CVX_XGI@@YGHJ@Z")(window), 12);
  EXPECT_EQ(bound<int STDCALL(long)>("?win_GetMapMode@CVX_XGI@@YGHJ@Z")(window), 1);
  const rect_struct* clip =
      bound<rect_struct * STDCALL(long)>("?win_GetClip@CVX_XGI@@YGPAUrect_struct@1@J@Z")(window);
  EXPECT_EQ(clip->left, -32000);
  EXPECT_EQ(clip->bottom, 32000);
}

TEST_F(DrawingExports, ToolsAreKeptAndReadBack) {
  auto setPen = bound<void STDCALL(long, const pen_struct*)>("?win_SetPen@CVX_XGI@@YGXJPBUpen_struct@1@@Z");
  auto getPen = bound<pen_struct * STDCALL(long)>("?win_GetPen@CVX_XGI@@YGPAUpen_struct@1@J@Z");
  auto setBrush =
      bound<void STDCALL(long, const brush_struct*)>("?win_SetBrush@CVX_XGI@@YGXJPBUbrush_struct@1@@Z");
  auto getBrush = bound<brush_struct * STDCALL(long)>("?win_GetBrush@CVX_XGI@@YGPAUbrush_struct@1@J@Z");
  const pen_struct dashed{3, 1, 0xFF};
  setPen(window, &dashed);
  setPen(window, &dashed);
  EXPECT_EQ(getPen(window)->width, 3);
  EXPECT_EQ(getPen(window)->style, 1);
  EXPECT_EQ(graphics.liveObjects(), 1u); // the replaced pen was deleted
  for (const auto& [style, back] :
       std::vector<std::pair<int, int>>{{0, 2}, {9, 2}, {-1, 2}, {1, 1}, {5, 5}}) {
    const brush_struct brush{style, 0x123456};
    setBrush(window, &brush);
    EXPECT_EQ(getBrush(window)->style, back) << style;
    EXPECT_EQ(getBrush(window)->colour, 0x123456u);
  }
  auto setMapMode = bound<void STDCALL(long, int)>("?win_SetMapMode@CVX_XGI@@YGXJH@Z");
  EXPECT_EQ(raisedCode([&] { setMapMode(window, 7); }), 6010);
  bound<void STDCALL(int)>("?xgi_ArgValidation@CVX_XGI@@YGXH@Z")(0);
  setMapMode(window, 7);
  EXPECT_EQ(bound<int STDCALL(long)>("?win_GetMapMode@CVX_XGI@@YGHJ@Z")(window), 7);
}

TEST_F(DrawingExports, AnEmptyClipStaysSet) {
  auto setClip =
      bound<void STDCALL(long, const rect_struct*)>("?win_SetClip@CVX_XGI@@YGXJPBUrect_struct@1@@Z");
  auto getClip = bound<rect_struct * STDCALL(long)>("?win_GetClip@CVX_XGI@@YGPAUrect_struct@1@J@Z");
  const rect_struct empty{0, 0, 0, 0};
  setClip(window, &empty);
  const rect_struct* clip = getClip(window);
  EXPECT_EQ(clip->left, 0);
  EXPECT_EQ(clip->right, 0);
  auto drawRect =
      bound<void STDCALL(long, const rect_struct*)>("?draw_Rect@CVX_XGI@@YGXJPBUrect_struct@1@@Z");
  const rect_struct shape{1, 2, 3, 4};
  drawRect(window, &shape);
  const auto lines = calls();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "clip 0,0,0,0");
}

TEST_F(DrawingExports, ShapesAndTextThroughCallContexts) {
  auto drawRect =
      bound<void STDCALL(long, const rect_struct*)>("?draw_Rect@CVX_XGI@@YGXJPBUrect_struct@1@@Z");
  auto setPen = bound<void STDCALL(long, const pen_struct*)>("?win_SetPen@CVX_XGI@@YGXJPBUpen_struct@1@@Z");
  const pen_struct pen{2, 0, 0xFF};
  setPen(window, &pen);
  bound<void STDCALL(long, int)>("?win_SetDrawMode@CVX_XGI@@YGXJH@Z")(window, 6);
  const rect_struct shape{1, 2, 30, 40};
  drawRect(window, &shape);
  const std::vector<std::string> expected = {"of window 0x" +
                                                 [&] {
                                                   char text[16];
                                                   std::snprintf(text, sizeof text, "%lX", window);
                                                   return std::string(text);
                                                 }(),
                                             "drawmode 7",
                                             "backmode 1",
                                             "backcolor 0xFFFFFF",
                                             "select 0x40000",
                                             "rectangle 1,2,30,40",
                                             "released"};
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(graphics.liveContexts(), 0u);

  auto drawText =
      bound<void STDCALL(long, int, int, const char16_t*, int)>("?draw_Text@CVX_XGI@@YGXJHHPBGH@Z");
  drawText(window, 5, 6, u"hello", 3);
  drawText(window, 5, 6, u"hello", 99);
  drawText(window, 5, 6, u"hello", 0);
  std::vector<std::string> texts;
  for (const std::string& line : calls())
    if (line.rfind("textout", 0) == 0 || line.rfind("textalign", 0) == 0) texts.push_back(line);
  EXPECT_EQ(texts, (std::vector<std::string>{"textalign 24", "textout 5,6 \"hel\"", "textalign 0",
                                             "textalign 24", "textout 5,6 \"hello\"", "textalign 0"}));

  auto inRect = bound<void STDCALL(long, const rect_struct*, const char16_t*, int, const ilist_struct*)>(
      "?draw_TextInRect@CVX_XGI@@YGXJPBUrect_struct@1@PBGHPBUilist_struct@1@@Z");
  const ilist_struct end{2, 0, nullptr}, vcentre{1, 12, &end}, centre{1, 2, &vcentre}, single{1, 9, &centre};
  inRect(window, &shape, u"abc", -1, &single);
  EXPECT_EQ(calls()[1], "drawtext 1,2,30,40 0x25 \"abc\"");
  const ilist_struct refused{1, 1, &end};
  EXPECT_EQ(raisedCode([&] { inRect(window, &shape, u"abc", -1, &refused); }), 6010);
  EXPECT_TRUE(calls().empty()); // refused before anything was drawn
}

TEST_F(DrawingExports, TextExtentStaysInsideItsText) {
  auto extent = bound<void STDCALL(long, const char16_t*, int, int*, int*)>(
      "?win_GetTextExtent@CVX_XGI@@YGXJPBGHPAH1@Z");
  int width = -1, height = -1;
  extent(window, u"abcd", -1, &width, &height);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 16);
  extent(window, u"abcd", 1000000, &width, &height); // clamped to the text's four units
  EXPECT_EQ(width, 32);
  extent(window, u"abcd", 2, &width, &height);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(raisedCode([&] { extent(0x7777, u"a", -1, &width, &height); }), 6001);
  EXPECT_EQ(width, 0); // set to 0 first
}

} // namespace
} // namespace cvx::gui::test
