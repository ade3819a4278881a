// Fonts of windows and the common boxes over the headless services: a library window keeps the
// font it is given and measures with it, a standard control holds its own, malformed binaries are
// refused before anything changes, the font dialog answers its scripted choice or fails, and
// message boxes map their numbers and answers.
#include "cvxgui/core/fontBinary.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/heapValues.h"
#include "cvxgui/libraryState.h"
#include "cvxgui/windowRecords.h"
#include "cvxkern/engine.h"
#include "exportCalls.h"
#include "headlessLibraryTest.h"
#include "platform/windowing/headlessCommonDialogs.h"
#include "platform/windowing/headlessGraphics.h"
#include "platform/windowing/headlessUi.h"

#include <gtest/gtest.h>
#include <vector>

namespace cvx::gui::test {
namespace {

bool fails(const std::function<void()>& call) {
  return kernel::RunContained([](void* p) { (*static_cast<const std::function<void()>*>(p))(); },
                              const_cast<std::function<void()>*>(&call)) ==
         static_cast<int>(kernel::ContainedEnd::failed);
}

// A font binary as a program holds it: the data, with the size word just before it.
struct fontValue {
  std::vector<std::uint8_t> block;
  explicit fontValue(const logicalFont& font) : block(fontBinaryBytes(font)) {}
  const unsigned char* binary() const { return block.data() + 4; }
};

logicalFont fontOfBinary(const unsigned char* binary) {
  const auto font = readFontBinary(binarySizedBlock(binary));
  EXPECT_TRUE(font.has_value());
  return font.value_or(logicalFont{});
}

class FontExports : public headlessLibraryTest {
protected:
  void SetUp() override {
    headlessLibraryTest::SetUp();
    useGraphicsService(&graphics);
    useCommonDialogService(&dialogs);
    raiseByThrowing();
    CVX_XGI::xgi_InitNoTaskWindow();
    const CVX_XGI::rect_struct rect{0, 0, 200, 100};
    const CVX_XGI::menu_struct noMenu{3, 0};
    window = CVX_XGI::win_Create(1, &rect, u"fonts", &noMenu, 0, nullptr, nullptr, 0);
  }
  void TearDown() override {
    useGraphicsService(nullptr);
    useCommonDialogService(nullptr);
    headlessLibraryTest::TearDown();
  }
  platform::headlessGraphics graphics;
  platform::headlessCommonDialogs dialogs;
  long window = 0;
};

TEST_F(FontExports, ALibraryWindowKeepsItsFontAndMeasuresWithIt) {
  // Without a font of its own the window answers the default font and measures 16 high.
  const logicalFont initial = fontOfBinary(CVX_XGI::win_GetFont(window));
  EXPECT_EQ(initial.face(), u"System");
  EXPECT_EQ(initial.height, -13); // 10 points at 96 pixels per inch
  const std::int32_t bold[] = {1};
  const fontValue big(buildFont(4, bold, 18, 96)); // 24 pixels high
  CVX_XGI::win_SetFont(window, big.binary());
  EXPECT_EQ(fontOfBinary(CVX_XGI::win_GetFont(window)), fontOfBinary(big.binary()));
  int width = 0, height = 0;
  CVX_XGI::win_GetTextExtent(window, u"abc", -1, &width, &height);
  EXPECT_EQ(height, 24);
  int leading = -1, ascent = -1, descent = -1;
  CVX_XGI::win_GetFontMetrics(window, &leading, &ascent, &descent);
  EXPECT_EQ(std::vector<int>({leading, ascent, descent}), std::vector<int>({3, 18, 6}));
  // A second font replaces the first: the window holds one font object.
  const fontValue small(buildFont(2, {}, 9, 96));
  const std::size_t objectsBefore = graphics.liveObjects();
  CVX_XGI::win_SetFont(window, small.binary());
  EXPECT_EQ(graphics.liveObjects(), objectsBefore);
  EXPECT_EQ(fontOfBinary(CVX_XGI::win_GetFont(window)).face(), u"Courier New");
}

TEST_F(FontExports, AStandardControlHoldsItsOwnFont) {
  const CVX_XGI::rect_struct rect{0, 0, 50, 20};
  const long edit = CVX_XGI::win_CreateControl(13, &rect, u"", window, nullptr, 5);
  const fontValue first(buildFont(3, {}, 12, 96)), second(buildFont(4, {}, 12, 96));
  CVX_XGI::win_SetFont(edit, first.binary());
  const auto held =
      static_cast<platform::gdiHandle>(ui.send(static_cast<platform::windowHandle>(edit), 0x31, 0, 0));
  ASSERT_NE(held, 0u);
  EXPECT_EQ(fontOfBinary(CVX_XGI::win_GetFont(edit)).face(), u"Times New Roman");
  CVX_XGI::win_SetFont(edit, second.binary());
  EXPECT_FALSE(graphics.fontOf(held).has_value()); // the replaced font was deleted
  EXPECT_EQ(fontOfBinary(CVX_XGI::win_GetFont(edit)).face(), u"Arial");
  // The control's own font goes with it; a font it shares with its parent stays.
  const std::size_t withFont = graphics.liveObjects();
  CVX_XGI::win_Destroy(edit);
  EXPECT_EQ(graphics.liveObjects(), withFont - 1);
  const long shared = CVX_XGI::win_CreateControl(13, &rect, u"", window, nullptr, 6);
  CVX_XGI::win_SetFont(shared, first.binary());
  const auto sharedFont =
      static_cast<platform::gdiHandle>(ui.send(static_cast<platform::windowHandle>(shared), 0x31, 0, 0));
  recordOf(static_cast<platform::windowHandle>(window))->font = sharedFont; // the parent answers it
  const std::size_t beforeShared = graphics.liveObjects();
  CVX_XGI::win_Destroy(shared);
  EXPECT_EQ(graphics.liveObjects(), beforeShared);
  // A list box the library did not make gets the list box's own procedure from win_SetFont; one it
  // made has it already, once.
  recordOf(static_cast<platform::windowHandle>(window))->font = 0;
  const auto foreign = static_cast<long>(ui.createWindow(
      {u"LISTBOX", u"", 0x50000000, 0, {0, 0, 50, 50}, static_cast<platform::windowHandle>(window), 7, 0}));
  const long own = CVX_XGI::win_CreateControl(15, &rect, u"", window, nullptr, 8);
  for (const long listBox : {foreign, own}) {
    CVX_XGI::win_SetFont(listBox, first.binary());
    const std::size_t withListFont = graphics.liveObjects();
    CVX_XGI::win_Destroy(listBox);
    EXPECT_EQ(graphics.liveObjects(), withListFont - 1) << listBox;
  }
}

TEST_F(FontExports, BadArgumentsAreRefusedBeforeAnythingChanges) {
  const fontValue good(buildFont(3, {}, 12, 96));
  CVX_XGI::win_SetFont(window, good.binary());
  std::vector<std::uint8_t> shortBlock(good.block.begin(), good.block.begin() + 60);
  shortBlock[0] = 60;
  std::vector<std::uint8_t> lyingBlock = good.block;
  lyingBlock[0] = 200; // a size word the block does not hold
  const std::size_t objectsBefore = graphics.liveObjects();
  for (const auto* block : {&shortBlock, &lyingBlock}) {
    const raisedError e = raisedBy([&] { CVX_XGI::win_SetFont(window, block->data() + 4); });
    EXPECT_EQ(e.code, 6150);
    EXPECT_EQ(e.text, u"win_SetFont: Wrong font binary");
  }
  EXPECT_EQ(graphics.liveObjects(), objectsBefore);
  EXPECT_EQ(fontOfBinary(CVX_XGI::win_GetFont(window)).face(), u"Times New Roman");
  EXPECT_EQ(
      raisedBy([&] { CVX_XGI::win_SetFont(static_cast<long>(ui.desktopWindow()), good.binary()); }).text,
      u"win_SetFont: Unsupported window type");
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_GetFont(0x7777); }).text, u"win_GetFont: Window handle is invalid");
}

TEST_F(FontExports, TheFontDialogAnswersItsChoiceOrFails) {
  const fontValue start(buildFont(2, {}, 10, 96));
  char16_t* face = nullptr;
  int size = -1;
  // Nothing scripted: the user cancelled, and the out arguments stay as they were.
  EXPECT_TRUE(fails([&] { CVX_XGI::dlg_ChooseFont(window, start.binary(), &face, &size); }));
  EXPECT_EQ(face, nullptr);
  EXPECT_EQ(size, -1);
  ASSERT_EQ(dialogs.fontDialogs.size(), 1u);
  EXPECT_EQ(dialogs.fontDialogs[0].owner, static_cast<platform::windowHandle>(window));
  EXPECT_EQ(dialogs.fontDialogs[0].flags, 0x41u);
  EXPECT_EQ(dialogs.fontDialogs[0].fontType, 0x2000u);
  EXPECT_EQ(decodeLogicalFont(byteView(dialogs.fontDialogs[0].initial.data(), 92)),
            fontOfBinary(start.binary()));

  const std::int32_t italic[] = {2};
  const logicalFont chosen = buildFont(3, italic, 14, 96);
  dialogs.fontAnswer = platform::fontChoice{encodeLogicalFont(chosen), 145};
  // Without an owner the focus decides: a control's owner is its top-level window.
  const CVX_XGI::rect_struct rect{0, 0, 50, 20};
  CVX_XGI::win_SetFocus(CVX_XGI::win_CreateControl(13, &rect, u"", window, nullptr, 5));
  const unsigned char* answer = CVX_XGI::dlg_ChooseFont(start.binary(), &face, &size);
  EXPECT_EQ(fontOfBinary(answer), chosen);
  EXPECT_EQ(std::u16string(face), u"Times New Roman");
  EXPECT_EQ(size, 14); // tenths, truncated
  EXPECT_EQ(dialogs.fontDialogs.back().owner, static_cast<platform::windowHandle>(window));
}

TEST_F(FontExports, MessageBoxesMapTheirNumbersAndAnswers) {
  struct row {
    int buttons;
    std::int32_t nativeAnswer;
    int result;
  };
  for (const row& r :
       std::vector<row>{{5, 3, 1}, {5, 4, 2}, {5, 5, 3}, {4, 4, 1}, {4, 2, 2}, {3, 2, 3}, {2, 7, 2}}) {
    ui.system().messageBoxAnswer = r.nativeAnswer;
    EXPECT_EQ(CVX_XGI::dlg_MessageBox(window, u"c", u"t", 3, r.buttons, 1, 0), r.result) << r.buttons;
  }
  EXPECT_EQ(ui.log().back(), "messagebox 0x100 0x2134 \"c\" \"t\"");
  ui.system().messageBoxAnswer = 0;
  // An unknown number is refused whatever the validation, before any box is shown.
  CVX_XGI::xgi_ArgValidation(1);
  const std::size_t logged = ui.log().size();
  const raisedError e = raisedBy([&] { CVX_XGI::dlg_MessageBox(window, u"c", u"t", 4, 0, 0, 0); });
  EXPECT_EQ(e.code, 6010);
  EXPECT_EQ(e.text, u"dlg_MessageBox: unsupported icon type");
  EXPECT_EQ(ui.log().size(), logged);
  // The note and error boxes: OK alone, task-modal, owned by the focus's top-level window.
  CVX_XGI::win_SetFocus(window);
  CVX_XGI::dlg_Note(u"Note", u"all done");
  EXPECT_EQ(ui.log().back(), "messagebox 0x100 0x2040 \"Note\" \"all done\"");
  CVX_XGI::dlg_Error(u"Error", u"gone");
  EXPECT_EQ(ui.log().back(), "messagebox 0x100 0x2010 \"Error\" \"gone\"");
}

} // namespace
} // namespace cvx::gui::test
