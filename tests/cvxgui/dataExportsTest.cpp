// The exports that exchange data: the clipboard (text both ways, the "HTML Format" text, named
// binaries, pictures), font binaries and picture values, called through the loader's resolver as
// programs bind them, over the headless window service and clipboard.
#include "cvxgui/core/byteFields.h"
#include "cvxgui/core/dibFormat.h"
#include "cvxgui/guiRecords.h"
#include "cvxgui/libraryState.h"
#include "exportCalls.h"
#include "headlessLibraryTest.h"
#include "platform/windowing/headlessClipboard.h"
#include "platform/windowing/headlessUi.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::gui::test {
namespace {

using bytes = std::vector<std::uint8_t>;
// A binary of the run time: the data with its size word before it.
struct binary {
  // The size word counts itself: 5 bytes of data give a block of 9 with 9 stored in front.
  explicit binary(const bytes& data) : block(data.size() + 4) {
    storeU32(block.data(), static_cast<std::uint32_t>(block.size()));
    std::copy(data.begin(), data.end(), block.begin() + 4);
  }
  // Points past the size word, which stays readable at value - 4. The pointer is good only while
  // this object lives.
  const unsigned char* value() const { return block.data() + 4; }
  bytes block;
};

// Copies the data out of a binary. It trusts the word in front of the pointer, so it must be given
// a pointer from an export or from binary::value, never a bare buffer.
bytes dataOf(const unsigned char* value) {
  return bytes(value, value + loadU32(value - 4) - 4);
}

class DataExports : public headlessLibraryTest {
protected:
  // The base set-up runs first; the clipboard and the error handling are then put in place for the
  // exports to use.
  void SetUp() override {
    headlessLibraryTest::SetUp();
    useClipboardService(&clipboard);
    raiseByThrowing();
  }
  void TearDown() override {
    // The service points at a member of this fixture, so it is taken away before the fixture is
    // destroyed.
    useClipboardService(nullptr);
    headlessLibraryTest::TearDown();
  }
  // Runs the call and returns the error it raised. Code 0 with empty text means that nothing was
  // raised; exceptions of other types pass through.
  raisedError raised(const std::function<void()>& call) {
    try {
      call();
    } catch (const raisedError& e) {
      return e;
    }
    return {0, u""};
  }
  // Reads one format straight from the clipboard, past the exports. It closes the clipboard again
  // so that the next export can open it.
  std::optional<bytes> onClipboard(std::uint32_t format) {
    clipboard.open(0);
    auto block = clipboard.data(format);
    clipboard.close();
    return block;
  }
  platform::headlessClipboard clipboard;
};

TEST_F(DataExports, TextBothWaysAndItsSize) {
  // The YG in a decorated name marks the stdcall convention, which the function type given here
  // has to match.
  auto put = bound<void STDCALL(const char16_t*)>("?cb_PutString@CVX_XGI@@YGXPBG@Z");
  auto get = bound<char16_t * STDCALL()>("?cb_GetString@CVX_XGI@@YGPAGXZ");
  auto size = bound<unsigned STDCALL()>("?cb_GetSize@CVX_XGI@@YGIXZ");
  EXPECT_EQ(size(), 0u);
  put(u"abc");
  // Format 13 is CF_UNICODETEXT and format 1 is CF_TEXT; one put fills both, each with its
  // terminating NUL.
  EXPECT_EQ(onClipboard(13), (bytes{'a', 0, 'b', 0, 'c', 0, 0, 0}));
  EXPECT_EQ(onClipboard(1), (bytes{'a', 'b', 'c', 0}));
  EXPECT_EQ(std::u16string(get()), u"abc");
  // The size is in bytes of the Unicode text: three characters and the NUL, two bytes each.
  EXPECT_EQ(size(), 8u);
  put(u"x\u00A0y\u20AC");
  EXPECT_EQ(onClipboard(1), (bytes{'x', 0xA0, 'y', 0x80, 0})); // the euro sign in the ANSI code page
  // The no-break space was stored as such but is read back as an ordinary space.
  EXPECT_EQ(std::u16string(get()), u"x y\u20AC");
  put(u"");
  EXPECT_EQ(std::u16string(get()), u"");
  // The exports must leave the clipboard closed, or other programs could not open it.
  EXPECT_FALSE(clipboard.isOpen());
  clipboard.holdByAnotherProgram(true);
  EXPECT_EQ(raised([&] { put(u"a"); }).text, u"cb_PutString: Cannot use clipboard");
  EXPECT_EQ(raised([&] { get(); }).code, 6450);
  EXPECT_EQ(ui.isWindow(0x100), false); // the owner windows are gone
}

TEST_F(DataExports, HtmlFormatText) {
  auto putHtml =
      bound<void STDCALL(const char16_t*, const char16_t*)>("?cb_PutHtmlString@CVX_XGI@@YGXPBG0@Z");
  putHtml(u"plain", u"abc");
  clipboard.open(0);
  const auto html = clipboard.data(clipboard.registerFormat(u"HTML Format"));
  clipboard.close();
  ASSERT_TRUE(html);
  const std::string text(html->begin(), html->end());
  // Offsets count bytes from the start of the text. The header itself is 83 long, so StartHTML is
  // 83; the fragment "abc" runs from 133 to 136.
  EXPECT_EQ(text.substr(0, 83),
            "Version:0.9\rStartHTML:000083\rEndHTML:000171\rStartFragment:000133\rEndFragment:000136");
  EXPECT_EQ(html->size(), 172u); // the text and its NUL
  EXPECT_EQ(std::u16string(bound<char16_t * STDCALL()>("?cb_GetString@CVX_XGI@@YGPAGXZ")()), u"plain");
  clipboard.holdByAnotherProgram(true);
  EXPECT_EQ(raised([&] { putHtml(u"p", u"h"); }).code, 6450); // not a silent success
}

TEST_F(DataExports, NamedBinaries) {
  auto putBin = bound<void STDCALL(const char16_t*, const unsigned char*)>("?cb_PutBin@CVX_XGI@@YGXPBGPBE@Z");
  auto getBin = bound<unsigned char * STDCALL(const char16_t*)>("?cb_GetBin@CVX_XGI@@YGPAEPBG@Z");
  auto available = bound<void STDCALL(const char16_t*)>("?cb_BinAvailable@CVX_XGI@@YGXPBG@Z");
  const binary data(bytes{1, 2, 3, 4, 5});
  putBin(u"cvx.sample", data.value());
  // Format names ignore case, so this finds what was stored as cvx.sample.
  EXPECT_EQ(dataOf(getBin(u"CVX.Sample")), (bytes{1, 2, 3, 4, 5}));
  const raisedError missing = raised([&] { getBin(u"other"); });
  EXPECT_EQ(missing.code, 6454);
  EXPECT_EQ(missing.text, u"cb_GetBin: No binary in clipboard");
  // A block whose size word claims more than the block holds is read within the block.
  clipboard.open(0);
  clipboard.empty();
  // The size word claims 65535 bytes while the block has 6; after the word itself only 9 and 8 are
  // left to return.
  clipboard.setData(clipboard.registerFormat(u"cvx.sample"), bytes{0xFF, 0xFF, 0, 0, 9, 8});
  clipboard.close();
  EXPECT_EQ(dataOf(getBin(u"cvx.sample")), (bytes{9, 8}));
  available(u"cvx.sample"); // present: returns (absent, it fails through the kernel)
}

TEST_F(DataExports, FontBinaries) {
  using CVX_XGI::fontstyle_struct;
  auto create = bound<unsigned char * STDCALL(int, const fontstyle_struct*, int)>(
      "?font_Create@CVX_XGI@@YGPAEHPBUfontstyle_struct@1@H@Z");
  auto getAttrs = bound<char16_t * STDCALL(const unsigned char*, fontstyle_struct**, int*)>(
      "?font_GetAttrs@CVX_XGI@@YGPAGPBEPAPAUfontstyle_struct@1@PAH@Z");
  auto setAttrs = bound<unsigned char * STDCALL(const unsigned char*, const fontstyle_struct*, int)>(
      "?font_SetAttrs@CVX_XGI@@YGPAEPBEPBUfontstyle_struct@1@H@Z");
  // Styles form a linked list: tag 1 carries a value and a next pointer, tag 2 ends it. The end is
  // declared first because the others point to it.
  const fontstyle_struct end{2, 0, nullptr}, underline{1, 4, &end}, bold{1, 1, &underline};
  const unsigned char* font = create(3, &bold, 12);
  // 92 bytes of LOGFONTW and the size word make 96. The offsets below are fields of that
  // structure: height at 0, weight at 16, underline at 21, pitch and family at 27.
  EXPECT_EQ(loadU32(font - 4), 96u);
  // A negative height means character height; 12 points at 96 dots per inch are 12 * 96 / 72 = 16.
  EXPECT_EQ(static_cast<std::int32_t>(loadU32(font)), -16);
  EXPECT_EQ(loadU32(font + 16), 700u);
  EXPECT_EQ(font[21], 1);
  EXPECT_EQ(font[27], 0x12);
  fontstyle_struct* styles = nullptr;
  int size = 0;
  EXPECT_EQ(std::u16string(getAttrs(font, &styles, &size)), u"Times New Roman");
  EXPECT_EQ(size, 12);
  ASSERT_EQ(styles->tag, 1u);
  EXPECT_EQ(styles->value, 1);
  EXPECT_EQ(styles->next->value, 4);
  EXPECT_EQ(styles->next->next->tag, 2u);
  // Size 0 keeps the height as it was, while the empty style list takes bold away and brings the
  // weight back to 400.
  const unsigned char* plain = setAttrs(font, &end, 0);
  EXPECT_EQ(loadU32(plain + 16), 400u);
  EXPECT_EQ(static_cast<std::int32_t>(loadU32(plain)), -16);
  // A binary of another size is no font: refused, never read past its end.
  const binary shortBlock(bytes(20, 0));
  EXPECT_EQ(raised([&] { getAttrs(shortBlock.value(), &styles, &size); }).code, 6150);
  EXPECT_EQ(raised([&] { setAttrs(shortBlock.value(), nullptr, 10); }).text,
            u"font_SetAttrs: Wrong font binary");
}

TEST_F(DataExports, PicturesThroughBinariesFilesAndTheClipboard) {
  auto fromBin = bound<long STDCALL(const unsigned char*)>("?pict_FromBin@CVX_XGI@@YGJPBE@Z");
  auto toBin = bound<unsigned char * STDCALL(long)>("?pict_ToBin@CVX_XGI@@YGPAEJ@Z");
  auto rotate = bound<long STDCALL(long, int)>("?pict_Rotate@CVX_XGI@@YGJJH@Z");
  auto getSize = bound<void STDCALL(long, int*, int*, long*)>("?pict_GetSize@CVX_XGI@@YGXJPAH0PAJ@Z");
  auto save = bound<void STDCALL(long, const char16_t*)>("?pict_Save@CVX_XGI@@YGXJPBG@Z");
  auto load = bound<long STDCALL(const char16_t*)>("?pict_Load@CVX_XGI@@YGJPBG@Z");
  auto putPicture = bound<void STDCALL(long)>("?cb_PutPicture@CVX_XGI@@YGXJ@Z");
  auto getPicture = bound<long STDCALL()>("?cb_GetPicture@CVX_XGI@@YGJXZ");

  // A 3 x 2, 24-bit BMP image: header, then two rows of 12 bytes.
  const auto header = dibInitHeader(3, 2, 24);
  // 14 bytes of file header, 40 of info header and 24 of pixels. A row of 3 pixels takes 9 bytes
  // and is padded to 12.
  bytes image(78, 0);
  const std::uint8_t fileHeader[] = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  std::copy(std::begin(fileHeader), std::end(fileHeader), image.begin());
  std::copy(header.begin(), header.end(), image.begin() + 14);
  // Every pixel byte differs, so a shifted or swapped row would show in the comparisons.
  for (std::size_t i = 0; i < 24; ++i) image[54 + i] = static_cast<std::uint8_t>(i);
  const binary imageBinary(image);
  const long picture = fromBin(imageBinary.value());
  EXPECT_EQ(dataOf(toBin(picture)), image);
  int width = 0, height = 0;
  long size = 0;
  // A quarter turn exchanges width and height.
  getSize(rotate(picture, 1), &width, &height, &size);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 3);
  // The info header plus three rows of two pixels, 6 bytes padded to 8; the 14-byte file header is
  // not counted.
  EXPECT_EQ(size, 40 + 3 * 8);
  EXPECT_EQ(raised([&] { rotate(picture, 4); }).code, 6010);

  const std::string path = ::testing::TempDir() + "saved.bmp";
  const std::u16string name(path.begin(), path.end());
  save(picture, name.c_str());
  std::ifstream saved(path, std::ios::binary);
  EXPECT_EQ(bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>()), image);
  EXPECT_EQ(dataOf(toBin(load(name.c_str()))), image);
  const raisedError unwritable = raised([&] { save(picture, u"/nonexistent-dir/x.bmp"); });
  EXPECT_EQ(unwritable.code, 6006);
  EXPECT_EQ(unwritable.text, u"Cannot create file : ''/nonexistent-dir/x.bmp' rc:00000002'");
  // A file that cannot be opened gives the system's code; one that cannot be read (a folder
  // opens but gives no bytes) gives the name.
  EXPECT_EQ(raised([&] { load(u"/nonexistent-dir/x.bmp"); }).text,
            u"pict_Load: Cannot open file : ''/nonexistent-dir/x.bmp' rc:00000002'");
  const std::string folder = ::testing::TempDir();
  const std::u16string folderName(folder.begin(), folder.end());
  const raisedError unreadable = raised([&] { load(folderName.c_str()); });
  EXPECT_EQ(unreadable.code, 6101);
  EXPECT_EQ(unreadable.text, u"pict_Load: Cannot load picture : '" + folderName + u"'");

  // One byte short of the 78 that its own header states.
  const binary lying(bytes(image.begin(), image.end() - 1));
  EXPECT_EQ(raised([&] { fromBin(lying.value()); }).text, u"pict_FromBin: Cannot load picture");
  const binary tooShort(bytes{'B', 'M'});
  EXPECT_EQ(raised([&] { fromBin(tooShort.value()); }).code, 6101);

  putPicture(picture);
  EXPECT_EQ(dataOf(toBin(getPicture())), image);
  clipboard.open(0);
  clipboard.empty();
  // Format 8 is CF_DIB, and 10 bytes cannot hold even the 40-byte info header.
  clipboard.setData(8, bytes(10, 0x28)); // a block no bitmap: refused
  clipboard.close();
  EXPECT_EQ(raised([&] { getPicture(); }).code, 6455);
}

} // namespace
} // namespace cvx::gui::test
