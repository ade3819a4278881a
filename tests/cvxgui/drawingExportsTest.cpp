// A window's drawing state and drawing through call and held device contexts, over the headless
// window and graphics services: the defaults a new window answers, the clip that stays set when
// empty, the tools each drawing selects and gives back, formatted text flags, text measured within
// its text, mapping and point conversion, clearing, the paint context and the owner-draw slots.
#include "cvxgui/drawingTarget.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/guiRecords.h"
#include "cvxgui/libraryState.h"
#include "cvxgui/windowRecords.h"
#include "exportCalls.h"
#include "libraryWindowTest.h"
#include "platform/windowing/headlessGraphics.h"
#include "platform/windowing/headlessUi.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::gui::test {
namespace {

using namespace CVX_XGI;
// Each test acts on one library window and then reads what reached the headless graphics service
// as text lines. The log is shared state: calls() hands it out and empties it, so a bare calls()
// throws away the lines of a setup step, and a compared list holds just what came after the last
// one. Live object and context counts are checked beside the log to show that pens, brushes, fonts
// and contexts are given back.
class DrawingExports : public libraryWindowTest {
protected:
  void SetUp() override {
    libraryWindowTest::SetUp();
    // Lines logged while the base class sets up are dropped here, so tests that look at a fixed
    // index, such as lines[1], count from their own first call.
    graphics.clearLog();
  }
  // Answers the code of a raised library error, or 0 when the call returns normally. Only
  // raisedError is caught; another exception type passes through and fails the test.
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
    // The search starts at index 3, so a space among the first three characters is not taken as
    // the cut; the text after the next space is kept. A line like "dc 7 released" would become
    // "released". With no space from there on, find gives npos, npos + 1 wraps to 0 and the whole
    // line is kept.
    for (const std::string& line : graphics.log()) lines.push_back(line.substr(line.find(' ', 3) + 1));
    graphics.clearLog();
    return lines;
  }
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
  // The same pen is set a second time on purpose: if the library kept the pen it replaces, two
  // objects would be live below instead of one.
  setPen(window, &dashed);
  EXPECT_EQ(getPen(window)->width, 3);
  EXPECT_EQ(getPen(window)->style, 1);
  EXPECT_EQ(graphics.liveObjects(), 1u); // the replaced pen was deleted
  // Pairs of the style set and the style read back. 0, 9 and -1 are outside what the library takes
  // and fall back to 2, the default brush style, while 1 and 5 are kept. The colour is kept in
  // both cases, so a replaced style does not discard the rest of the brush.
  for (const auto& [style, back] :
       std::vector<std::pair<int, int>>{{0, 2}, {9, 2}, {-1, 2}, {1, 1}, {5, 5}}) {
    const brush_struct brush{style, 0x123456};
    setBrush(window, &brush);
    EXPECT_EQ(getBrush(window)->style, back) << style;
    EXPECT_EQ(getBrush(window)->colour, 0x123456u);
  }
  auto setMapMode = bound<void STDCALL(long, int)>("?win_SetMapMode@CVX_XGI@@YGXJH@Z");
  // The same value 7 is passed twice. With argument validation as the fixture leaves it the call
  // raises 6010; after validation is set to 0 the value is stored and read back unchanged.
  EXPECT_EQ(raisedCode([&] { setMapMode(window, 7); }), 6010);
  bound<void STDCALL(int)>("?xgi_ArgValidation@CVX_XGI@@YGXH@Z")(0);
  setMapMode(window, 7);
  EXPECT_EQ(bound<int STDCALL(long)>("?win_GetMapMode@CVX_XGI@@YGHJ@Z")(window), 7);
}

TEST_F(DrawingExports, AnEmptyClipStaysSet) {
  auto setClip =
      bound<void STDCALL(long, const rect_struct*)>("?win_SetClip@CVX_XGI@@YGXJPBUrect_struct@1@@Z");
  auto getClip = bound<rect_struct * STDCALL(long)>("?win_GetClip@CVX_XGI@@YGPAUrect_struct@1@J@Z");
  // An all-zero rectangle is a real clip that lets nothing through, and must not be taken for "no
  // clip", which reads back as -32000 to 32000 on a new window.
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
  // Index 1 allows a single line before the clip, so it is applied ahead of the draw mode and the
  // tools.
  EXPECT_EQ(lines[1], "clip 0,0,0,0");
}

TEST_F(DrawingExports, ShapesAndTextThroughCallContexts) {
  auto drawRect =
      bound<void STDCALL(long, const rect_struct*)>("?draw_Rect@CVX_XGI@@YGXJPBUrect_struct@1@@Z");
  auto setPen = bound<void STDCALL(long, const pen_struct*)>("?win_SetPen@CVX_XGI@@YGXJPBUpen_struct@1@@Z");
  const pen_struct pen{2, 0, 0xFF};
  setPen(window, &pen);
  // The library's draw modes are one below the platform's: 6 set here is logged as "drawmode 7"
  // below, and the default 12 shows as "drawmode 13" in the shape table further down.
  bound<void STDCALL(long, int)>("?win_SetDrawMode@CVX_XGI@@YGXJH@Z")(window, 6);
  const rect_struct shape{1, 2, 30, 40};
  drawRect(window, &shape);
  // The full life of a call context, in order: fetch, prepare, select the window's pen, draw,
  // select the previous pen back, release. The previous pen has to go back before the release,
  // because a GDI object must not be deleted while it is still selected into a context, and the
  // window keeps its pen for later calls.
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
                                             "select 0x7FFFFFF0",
                                             "released"};
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(graphics.liveContexts(), 0u);

  auto drawText =
      bound<void STDCALL(long, int, int, const char16_t*, int)>("?draw_Text@CVX_XGI@@YGXJHHPBGH@Z");
  drawText(window, 5, 6, u"hello", 3);
  drawText(window, 5, 6, u"hello", 99);
  // A length of 0 means the whole text, not an empty one: it gives "hello", just as 99 does after
  // being cut to the five units there are. Only 3 shortens the text, to "hel".
  drawText(window, 5, 6, u"hello", 0);
  std::vector<std::string> texts;
  for (const std::string& line : calls())
    if (line.rfind("textout", 0) == 0 || line.rfind("textalign", 0) == 0) texts.push_back(line);
  // Each text is bracketed by its alignment: 24 is set before the output and 0 is put back after
  // it, so the setting does not leak into later drawing.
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
  // Both start at -1 so that a result the library failed to write cannot pass for a measured or a
  // zeroed one.
  int width = -1, height = -1;
  extent(window, u"abcd", -1, &width, &height);
  // The headless font is 8 units wide per character and 16 high: four characters give 32, and the
  // length of 2 further down gives 16. A length of -1 measures the whole text.
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 16);
  extent(window, u"abcd", 1000000, &width, &height); // clamped to the text's four units
  EXPECT_EQ(width, 32);
  extent(window, u"abcd", 2, &width, &height);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(raisedCode([&] { extent(0x7777, u"a", -1, &width, &height); }), 6001);
  EXPECT_EQ(width, 0); // set to 0 first
  // In the window's logical units: 0.01 mm at 96 pixels per inch.
  bound<void STDCALL(long, int)>("?win_SetMapMode@CVX_XGI@@YGXJH@Z")(window, 2);
  extent(window, u"abcd", -1, &width, &height);
  // An inch is 2540 hundredths of a millimetre, so 32 pixels are 81280 / 96 = 846 and the height
  // of 16 is 40640 / 96 = 423. The product is taken before the integer division, which drops the
  // fraction.
  EXPECT_EQ(width, 32 * 2540 / 96);
  EXPECT_EQ(height, 16 * 2540 / 96);
}

} // namespace
} // namespace cvx::gui::test

namespace cvx::gui::test {
namespace {

using namespace CVX_XGI;

// The drawing calls of the log without the context's own lines (fetching, releasing) and the
// state the call context was prepared with, so that a row shows what was drawn.
std::vector<std::string> drawnOnly(const std::vector<std::string>& lines) {
  // Lines are matched by their beginning. Anything not listed here stays in the result, so an
  // unexpected drawing call appears as an extra row and breaks the comparison instead of being
  // hidden.
  static const char* const preparation[] = {"of window", "released", "drawmode", "backmode", "backcolor",
                                            "select",    "mapmode",  "clip",     "textcolor"};
  std::vector<std::string> drawn;
  for (const std::string& line : lines)
    if (std::none_of(std::begin(preparation), std::end(preparation),
                     [&](const char* p) { return line.rfind(p, 0) == 0; }))
      drawn.push_back(line);
  return drawn;
}

// Keeps the part that drawnOnly hides but a shape test still has to see: the draw mode and every
// object selected, in log order, so that both the choice of tools and their return can be
// compared.
std::vector<std::string> selections(const std::vector<std::string>& lines) {
  std::vector<std::string> selected;
  for (const std::string& line : lines)
    if (line.rfind("select", 0) == 0 || line.rfind("drawmode", 0) == 0) selected.push_back(line);
  return selected;
}

TEST_F(DrawingExports, EachShapeGetsItsToolsAndIsDrawnOnce) {
  const pen_struct pen{2, 0, 0xFF};
  const brush_struct brush{3, 0xFF00};
  win_SetPen(window, &pen);
  win_SetBrush(window, &brush);
  calls();
  const rect_struct r{1, 2, 30, 40};
  const pnt_struct a{3, 4}, b{5, 6}, c{7, 8};
  // Linked from the end cell backwards, so the polygon and polyline rows walk a, b, c and log "3,4
  // 5,6 7,8". The cells hold addresses of locals, which is sound because the rows are drawn before
  // this test returns.
  const pntlist_struct end{2, nullptr, nullptr}, third{1, &c, &end}, second{1, &b, &third},
      first{1, &a, &second};
  const pnt_struct array[] = {{1, 1}, {2, 2}};
  struct row {
    const char* name;
    std::function<void()> draw;
    std::vector<std::string> tools; // the draw mode and the objects selected, then put back
    std::string drawn;
  };
  const std::vector<std::string> penOnly{"drawmode 13", "select 0x40000", "select 0x7FFFFFF0"};
  // The pen is selected first as 0x40000, then the brush as 0x40001. The context's own objects go
  // back in the opposite order, brush 0x7FFFFFF1 and then pen 0x7FFFFFF0. Arcs and polylines
  // enclose no area and take the pen alone; a pixel takes neither.
  const std::vector<std::string> penAndBrush{"drawmode 13", "select 0x40000", "select 0x40001",
                                             "select 0x7FFFFFF1", "select 0x7FFFFFF0"};
  const std::vector<row> rows{
      {"arc", [&] { draw_Arc(window, &r, 1, 2, 3, 4); }, penOnly, "arc 1,2,30,40 1,2 3,4"},
      {"pie", [&] { draw_Pie(window, &r, 1, 2, 3, 4); }, penAndBrush, "pie 1,2,30,40 1,2 3,4"},
      {"roundrect", [&] { draw_RoundRect(window, &r, 5, 6); }, penAndBrush, "roundrect 1,2,30,40 5,6"},
      {"polygon", [&] { draw_Polygon(window, &first); }, penAndBrush, "polygon 3,4 5,6 7,8"},
      {"polygon2", [&] { draw_Polygon2(window, array, 2); }, penAndBrush, "polygon 1,1 2,2"},
      {"polyline", [&] { draw_Polyline(window, &first); }, penOnly, "polyline 3,4 5,6 7,8"},
      {"floodfill", [&] { draw_FloodFill(window, &a, 0x123); }, penAndBrush, "floodfill 3,4 0x123"},
      {"pixel", [&] { draw_Pixel(window, &a, 0x456); }, {"drawmode 13"}, "pixel 3,4 0x456"},
  };
  for (const row& each : rows) {
    each.draw();
    const auto lines = calls();
    EXPECT_EQ(selections(lines), each.tools) << each.name;
    // Comparing with a list of exactly one line also proves that the shape is not drawn twice.
    EXPECT_EQ(drawnOnly(lines), std::vector<std::string>{each.drawn}) << each.name;
    EXPECT_EQ(graphics.liveContexts(), 0u) << each.name;
  }
}

TEST_F(DrawingExports, ListsPixelsAndIconsAreChecked) {
  const pntlist_struct empty{2, nullptr, nullptr};
  EXPECT_EQ(raisedCode([&] { draw_Polygon(window, &empty); }), 6003);
  EXPECT_EQ(raisedCode([&] { draw_Polyline(window, &empty); }), 6003);
  // Both arguments are bad here, and the answer is the window's 6000 rather than the list's 6003:
  // the window is checked before the points.
  EXPECT_EQ(raisedCode([&] { draw_Polygon(0x7777, &empty); }), 6000);
  EXPECT_TRUE(drawnOnly(calls()).empty());
  xgi_ArgValidation(1);
  draw_Polygon(window, &empty); // zero points go to the platform
  EXPECT_EQ(drawnOnly(calls()), std::vector<std::string>{"polygon "});
  // Back to the level at which errors are raised, since the icon checks at the end of this test
  // expect codes again.
  xgi_ArgValidation(2);

  // A pixel set is read back from the device; a device without bitmap transfer sets none.
  const pnt_struct at{7, 9};
  EXPECT_EQ(win_GetPixel(window, &at), 0xFFFFFFu);
  draw_Pixel(window, &at, 0x0000FF);
  EXPECT_EQ(win_GetPixel(window, &at), 0x0000FFu);
  graphics.bitmapTransfer = false;
  draw_Pixel(window, &at, 0x00FF00);
  EXPECT_EQ(win_GetPixel(window, &at), 0x0000FFu);

  // Only the low 16 bits of an icon id count; a missing icon raises 6052.
  graphics.addIcon(0, 5);
  calls();
  // 0x10005 has 5 in its low 16 bits and 1 above them, so it finds the icon added as 5. Id 6 was
  // not added.
  draw_Icon(window, 1, 2, 0x10005);
  EXPECT_EQ(drawnOnly(calls()), std::vector<std::string>{"icon 5 1,2"});
  EXPECT_EQ(raisedCode([&] { draw_Icon(window, 1, 2, 6); }), 6052);
  // The overload with a leading argument looks under 77, while icon 5 was added under 0, so the
  // same id is not found.
  EXPECT_EQ(raisedCode([&] { draw_Icon(77, window, 1, 2, 5); }), 6052);
}

TEST_F(DrawingExports, ClearingFillsAndGivesTheToolsBack) {
  const pen_struct pen{3, 1, 0xAB};
  const brush_struct brush{4, 0xCD};
  win_SetPen(window, &pen);
  win_SetBrush(window, &brush);
  // Counted after the window's own pen and brush exist, so an equal count after the clear means
  // that just the temporary tools came and went.
  const std::size_t objects = graphics.liveObjects();
  calls();
  const rect_struct r{0, 0, 10, 10};
  win_Clear_1(window, &r, 0x112233);
  const auto lines = calls();
  EXPECT_EQ(drawnOnly(lines), std::vector<std::string>{"rectangle 0,0,10,10"});
  const pen_struct* after = win_GetPen(window);
  EXPECT_EQ(std::vector<int>({after->width, after->style, static_cast<int>(after->colour)}),
            std::vector<int>({3, 1, 0xAB}));
  EXPECT_EQ(win_GetBrush(window)->style, 4);
  EXPECT_EQ(win_GetBrush(window)->colour, 0xCDu);
  EXPECT_EQ(graphics.liveObjects(), objects); // the clearing tools were deleted
  // The whole client area, in logical units of the window's mapping.
  win_SetMapMode(window, 3); // 0.1 mm, y up
  calls();
  win_Clear_0(window, 0);
  const cvx::platform::nativeRect client = ui.clientRect(static_cast<cvx::platform::windowHandle>(window));
  // A tenth of a millimetre is 254 to the inch: a client area 100 pixels wide is 25400 / 96 = 264
  // units. The bottom is negated because y grows upwards in this mode, so a height of 100 pixels
  // becomes -264.
  const std::string expected = "rectangle 0,0," + std::to_string(client.right * 254 / 96) + "," +
                               std::to_string(-(client.bottom * 254 / 96));
  EXPECT_EQ(drawnOnly(calls()), std::vector<std::string>{expected});
  EXPECT_EQ(raisedCode([&] { win_Clear_0(0x7777, 0); }), 6001);
}

TEST_F(DrawingExports, MappingIsKeptAppliedAndConvertsPoints) {
  const pnt_struct org{10, 20}, ext{2, 4}, vorg{0, 0}, vext{1, 1};
  // Mode 0 reaches the context as "mapmode 8", the platform's mode in which both axes scale
  // freely. The scale set next takes effect under it.
  win_SetMapMode(window, 0);
  win_SetMapScale(window, &org, &ext, &vorg, &vext);
  pnt_struct *wo = nullptr, *we = nullptr, *vo = nullptr, *ve = nullptr;
  win_GetMapScale(window, &wo, &we, &vo, &ve);
  EXPECT_EQ(std::vector<int>({wo->x, wo->y, we->x, we->y, vo->x, vo->y, ve->x, ve->y}),
            std::vector<int>({10, 20, 2, 4, 0, 0, 1, 1}));
  calls();
  const rect_struct r{0, 0, 4, 4};
  draw_Rect(window, &r);
  const auto lines = calls();
  // Mode first, then the scale parts that differ from the defaults, in their fixed order.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 4),
            (std::vector<std::string>{"mapmode 8", "windoworg 10,20", "windowext 2,4"}));
  const pnt_struct p{1, 1}, q{-3, 5};
  const pntlist_struct end{2, nullptr, nullptr}, second{1, &q, &end}, first{1, &p, &second};
  // Each coordinate is (device - viewport origin) * window extent / viewport extent + window
  // origin. Point 1,1 becomes 1 * 2 + 10 = 12 and 1 * 4 + 20 = 24; point -3,5 becomes -6 + 10 = 4
  // and 20 + 20 = 40. The result is a list in the same order, closed by a tag 2 cell.
  const pntlist_struct* logical = win_DPtoLP(window, &first);
  ASSERT_EQ(logical->tag, 1u);
  EXPECT_EQ(std::vector<int>({logical->value->x, logical->value->y, logical->next->value->x,
                              logical->next->value->y, static_cast<int>(logical->next->next->tag)}),
            std::vector<int>({12, 24, 4, 40, 2}));
  // Feeding the answer back undoes the sum: (12 - 10) / 2 = 1 and (4 - 10) / 2 = -3, so the trip
  // ends at the starting points without rounding loss.
  const pntlist_struct* device = win_LPtoDP(window, logical);
  EXPECT_EQ(
      std::vector<int>({device->value->x, device->value->y, device->next->value->x, device->next->value->y}),
      std::vector<int>({1, 1, -3, 5}));
  const pntlist_struct empty{2, nullptr, nullptr};
  EXPECT_EQ(raisedCode([&] { win_DPtoLP(window, &empty); }), 6003);
  EXPECT_EQ(raisedCode([&] { win_LPtoDP(0x7777, &first); }), 6000);
  // A null list is not the same as an empty one: it answers null and raises nothing, where the
  // empty list raises 6003.
  EXPECT_EQ(win_DPtoLP(window, nullptr), nullptr);
}

TEST_F(DrawingExports, DrawToolsAsOneRecord) {
  const drawtools_struct* fresh = win_GetDrawTools(window);
  EXPECT_EQ(std::vector<long>({fresh->pen->width, fresh->brush->style, fresh->drawMode,
                               static_cast<long>(fresh->foreColor), static_cast<long>(fresh->backColor),
                               fresh->backMode}),
            std::vector<long>({1, 2, 12, 0, 0xFFFFFF, 1}));
  const drawtools_struct* defaults = win_GetDefaultDrawTools();
  // A font is passed as a pointer to its bytes with a 32-bit word just before them; index -1 reads
  // that word, four bytes below the address. A font copied without it would lose part of its
  // record.
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(defaults->font)[-1], 96u);
  const pen_struct pen{4, 2, 0x10};
  const brush_struct brush{7, 0x20};
  // Every value except the font differs from the defaults checked above, so a member that
  // win_SetDrawTools skipped would read back as its old value and show up.
  const drawtools_struct tools{&pen, &brush, 6, defaults->font, 0x30, 0x40, 0};
  win_SetDrawTools(window, &tools);
  const drawtools_struct* back = win_GetDrawTools(window);
  EXPECT_EQ(std::vector<long>({back->pen->width, back->pen->style, back->brush->style,
                               static_cast<long>(back->brush->colour), back->drawMode,
                               static_cast<long>(back->foreColor), static_cast<long>(back->backColor),
                               back->backMode}),
            std::vector<long>({4, 2, 7, 0x20, 6, 0x30, 0x40, 0}));
  EXPECT_EQ(raisedCode([&] { win_SetDrawTools(0x7777, &tools); }), 6001);
}

// A paint in progress: the paint context carries the window's state, drawing goes into it as it
// stands, setters change it at once, and everything goes back when the paint ends.
TEST_F(DrawingExports, ThePaintContextIsHeld) {
  const pen_struct pen{2, 0, 0x1};
  win_SetPen(window, &pen);
  const std::size_t objects = graphics.liveObjects();
  _win_data* record = recordOf(static_cast<cvx::platform::windowHandle>(window));
  const rect_struct painted{0, 0, 50, 50};
  // The record is put by hand into the state of a running paint. updateRect points at a local of
  // this test, so it has to be cleared again before the test returns.
  record->paintWindow = static_cast<std::uint32_t>(window);
  record->updateRect = &painted;
  const paintState paint = beginPaintContext(static_cast<cvx::platform::windowHandle>(window), *record);
  ASSERT_NE(paint.dc, 0u);
  // Preparing the paint context logs its own lines. They are dropped so that the next comparison
  // shows the rectangle alone.
  calls();
  const rect_struct r{1, 1, 2, 2};
  draw_Rect(window, &r);
  EXPECT_EQ(calls(), std::vector<std::string>{"rectangle 1,1,2,2"}); // nothing prepared, nothing released
  const pen_struct wider{5, 0, 0x2};
  win_SetPen(window, &wider);
  win_SetDrawMode(window, 6);
  EXPECT_EQ(win_GetDrawMode(window), 6);
  EXPECT_EQ(win_GetPen(window)->width, 5);
  const rect_struct clip{10, 10, 100, 100};
  win_SetClip(window, &clip);
  const auto lines = calls();
  EXPECT_EQ(
      lines[0], "select 0x" + [&] {
        char text[16];
        // The new pen's handle is taken from the record, which ties the logged select to the
        // object the window now holds.
        std::snprintf(text, sizeof text, "%X", record->pen);
        return std::string(text);
      }());
  // The window's clip 10,10,100,100 is cut by the painted area 0,0,50,50, which leaves 10,10,50,50
  // for the context. The stored clip is not cut: the next check still reads 100 as its right edge.
  EXPECT_EQ(lines.back(), "clip 10,10,50,50"); // within the painted area
  EXPECT_EQ(win_GetClip(window)->right, 100);
  // Undoing comes first, while the context still exists; only then does the service end the paint,
  // after which no context may be live.
  endPaintContext(record, paint);
  record->updateRect = nullptr;
  record->paintWindow = 0;
  graphics.paintEnded(static_cast<cvx::platform::windowHandle>(window));
  EXPECT_EQ(graphics.liveContexts(), 0u);
  EXPECT_EQ(graphics.liveObjects(), objects + 1); // the new pen replaced the old; the clip region stays
  EXPECT_EQ(record->paintClipRegion, 0u);
}

TEST_F(DrawingExports, APaintMessageDrawsThroughThePaintContext) {
  const pen_struct pen{2, 0, 0x1};
  win_SetPen(window, &pen);
  ui.invalidate(static_cast<cvx::platform::windowHandle>(window), nullptr, false);
  // Only the invalidation has happened so far. The lines checked below come from the paint that
  // xgi_ProcessEvents delivers.
  calls();
  xgi_ProcessEvents(1, 1);
  const auto lines = calls();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("paint of window", 0), 0u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "select 0x40000"), lines.end());
  EXPECT_EQ(lines.back(), "paint ended");
  EXPECT_EQ(graphics.liveContexts(), 0u);
}

// The native context the program takes: a new one that it must release, kept in the record so
// that the library draws through it unchanged until it is given back; a window's held context is
// handed out without the duty to release it.
TEST_F(DrawingExports, TheProgramsNativeContextIsHeldUntilGivenBack) {
  int mustRelease = -1;
  const long dc = win_GetNativeGraphicContext(window, &mustRelease);
  ASSERT_NE(dc, 0);
  // 2 tells the caller to release the context and 1, as in the owner-draw case below, that it must
  // not. The starting -1 shows that the value was written.
  EXPECT_EQ(mustRelease, 2);
  EXPECT_EQ(XZBL_GetWinData(window)->nativeDC, static_cast<std::uint32_t>(dc));
  calls();
  const rect_struct r{0, 0, 3, 3};
  draw_Rect(window, &r);
  EXPECT_EQ(calls(), std::vector<std::string>{"rectangle 0,0,3,3"}); // no context fetched or prepared
  EXPECT_EQ(graphics.liveContexts(), 1u);
  win_ReleaseNativeGraphicContext(window, dc, 2); // released once, though asked twice
  EXPECT_EQ(graphics.liveContexts(), 0u);
  EXPECT_EQ(XZBL_GetWinData(window)->nativeDC, 0u);

  // This context is fetched by the test, not by the library, so the test has to release it itself
  // at the end, after endOwnerDraw.
  const cvx::platform::gdiHandle item = graphics.windowDC(static_cast<cvx::platform::windowHandle>(window));
  ASSERT_TRUE(beginOwnerDraw(item, static_cast<cvx::platform::windowHandle>(window)));
  EXPECT_EQ(win_GetNativeGraphicContext(window, &mustRelease), static_cast<long>(item));
  EXPECT_EQ(mustRelease, 1);
  win_ReleaseNativeGraphicContext(window, static_cast<long>(item), 1);
  endOwnerDraw();
  EXPECT_EQ(graphics.liveContexts(), 1u); // the item's context is its owner's
  EXPECT_TRUE(graphics.releaseDC(static_cast<cvx::platform::windowHandle>(window), item));
  EXPECT_EQ(raisedCode([] { win_GetNativeGraphicContext(0x7777, nullptr); }), 6000);
  EXPECT_EQ(raisedCode([] { win_ReleaseNativeGraphicContext(0x7777, 0, 0); }), 6000);
}

// An icon window paints its area in the button face and the program's icon (the low half of its
// word 0) at its top left, with a pen and brush that go afterwards.
TEST_F(DrawingExports, AnIconWindowPaintsItsIcon) {
  cvx::platform::windowCreation c;
  c.className = u"ZBLDynIcon32";
  c.style = 0x50000000;
  c.parent = static_cast<cvx::platform::windowHandle>(window);
  c.rect = {10, 10, 42, 42};
  const cvx::platform::windowHandle icon = ui.createWindow(c);
  // The 7 in the upper half must be ignored: the icon drawn below is 900. The window spans 10 to
  // 42 both ways, hence the 32 by 32 rectangle.
  ui.setWindowWord(icon, 0, 0x70000 | 900);
  graphics.addIcon(0, 900);
  const std::size_t objects = graphics.liveObjects();
  ui.invalidate(icon, nullptr, false);
  calls();
  ui.send(icon, 15, 0, 0);
  const std::vector<std::string> lines = calls();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "rectangle 0,0,32,32"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "icon 900 0,0"), lines.end());
  EXPECT_EQ(graphics.liveObjects(), objects);
  EXPECT_EQ(graphics.liveContexts(), 0u);
  cvx::platform::nativeRect left;
  // No update area may be left, or the window would be asked to paint again without end.
  EXPECT_FALSE(ui.updateRect(icon, left)); // painted
}

// The owner-draw target: setters change only the item context; the first object each replaced
// is selected back and the library's own deleted when the event is over.
TEST_F(DrawingExports, OwnerDrawSlotsAreUndone) {
  const rect_struct rect{0, 0, 50, 20};
  const long button = win_CreateControl(8, &rect, u"b", window, nullptr, 9);
  const std::size_t objects = graphics.liveObjects();
  const cvx::platform::gdiHandle item = graphics.windowDC(static_cast<cvx::platform::windowHandle>(button));
  ASSERT_TRUE(beginOwnerDraw(item, static_cast<cvx::platform::windowHandle>(button)));
  // There is one owner-draw slot, so a second begin is refused until endOwnerDraw clears it.
  EXPECT_FALSE(beginOwnerDraw(item, static_cast<cvx::platform::windowHandle>(button)));
  const pen_struct first{1, 0, 0x1}, second{2, 0, 0x2};
  win_SetPen(button, &first);
  win_SetPen(button, &second);
  EXPECT_EQ(win_GetPen(button)->width, 2);
  const brush_struct brush{2, 0x3};
  win_SetBrush(button, &brush);
  const unsigned char* font = win_GetDefaultDrawTools()->font;
  win_SetFont(button, font);
  win_SetFont(button, font);
  EXPECT_NE(state().taskData.words[heldWord::ownerDrawFont], 0u); // in the item context only
  win_SetForeColor(button, 0x123);
  win_SetBackMode(button, 2);
  const drawtools_struct* tools = win_GetDrawTools(button);
  EXPECT_EQ(tools->foreColor, 0x123u);
  EXPECT_EQ(tools->backMode, 2);
  EXPECT_EQ(ui.send(static_cast<cvx::platform::windowHandle>(button), 0x31, 0, 0),
            0); // the control keeps its own
  win_SetMapMode(button, 2);
  EXPECT_EQ(win_GetMapMode(button), 2);
  const rect_struct clip{1, 1, 5, 5};
  win_SetClip(button, &clip);
  calls();
  const rect_struct r{0, 0, 3, 3};
  draw_Rect(button, &r);
  EXPECT_EQ(calls(), std::vector<std::string>{"rectangle 0,0,3,3"});
  // Six objects were made, but the first pen and the first font were deleted when their successors
  // replaced them, which leaves four.
  EXPECT_EQ(graphics.liveObjects(), objects + 4); // the second pen, the brush, the second font, the clip
  endOwnerDraw();
  EXPECT_EQ(graphics.liveObjects(), objects);
  const auto lines = calls();
  // Exactly one, although the pen was set twice: only the first set replaced the item's own pen,
  // which is remembered. The second replaced the library's own first pen, which is deleted and
  // must not be selected back.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "select 0x7FFFFFF0"),
            1); // the item's own pen, brush, font
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "select 0x7FFFFFF1"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "select 0x7FFFFFF2"), 1);
  // The cleared window word marks the slot as free for the next owner-draw event.
  EXPECT_EQ(state().taskData.words[heldWord::ownerDrawWindow], 0u);
  EXPECT_TRUE(graphics.releaseDC(static_cast<cvx::platform::windowHandle>(button), item));
}

} // namespace
} // namespace cvx::gui::test
