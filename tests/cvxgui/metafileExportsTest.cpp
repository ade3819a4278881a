// Metafiles over the headless services: recording through the hidden window's slots, playing
// into windows and into another recording, the placeable Windows-format file (its header read
// back by Python's struct, its checksum worked out by hand), enhanced files, files that are not
// metafiles, failed writes, and metafiles through the clipboard.
#include "cvxgui/guiExports.h"
#include "cvxgui/guiRecords.h"
#include "cvxgui/libraryState.h"
#include "exportCalls.h"
#include "libraryWindowTest.h"
#include "platform/windowing/headlessClipboard.h"
#include "platform/windowing/headlessGraphics.h"
#include "platform/windowing/headlessUi.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace cvx::gui::test {
namespace {

using namespace CVX_XGI;

// The memory behind a metafile handle, 28 bytes: two 16-bit words, four 32-bit edges and two
// 32-bit graphics handles. recordOf lays this over the library's own record, so order and widths
// must stay as they are. The tests find one of the two last fields set and the other 0, by the
// kind of recording.
struct metafileRecord {
  std::uint16_t unitsPerInch, unused;
  std::int32_t left, top, right, bottom;
  std::uint32_t windowsMetafile, enhancedMetafile;
};

// Widens char by char without decoding, so it suits ASCII names and paths alone.
std::u16string wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// A file that cannot be opened gives an empty vector, so a caller checks the size before indexing.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary: it is flushed and closed at the end of the statement, so the file is
// complete on disk before a test loads it.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class MetafileExports : public libraryWindowTest {
protected:
  long open(int kind) { return bound<long STDCALL(int)>("?mf_Open_1@CVX_XGI@@YGJH@Z")(kind); }
  // Takes the recording's window handle and gives back a metafile handle, a different kind of
  // number: the address that recordOf reads.
  unsigned close(long target) { return bound<unsigned STDCALL(long)>("?mf_Close@CVX_XGI@@YGIJ@Z")(target); }
  void rect(long target, rect_struct r) {
    bound<void STDCALL(long, const rect_struct*)>("?draw_Rect@CVX_XGI@@YGXJPBUrect_struct@1@@Z")(target, &r);
  }
  // Without a third argument this still passes a pointer, to an all-zero rectangle. The form with
  // no rectangle parameter is mf_Play_0, which one test binds for itself.
  void play(long target, unsigned metafile, rect_struct r = {}) {
    bound<void STDCALL(long, unsigned, const rect_struct*)>("?mf_Play_1@CVX_XGI@@YGXJIPBUrect_struct@1@@Z")(
        target, metafile, &r);
  }
  void save(unsigned metafile, rect_struct box, const std::string& name) {
    const std::u16string file = wide(name);
    bound<void STDCALL(unsigned, const rect_struct*, const char16_t*)>(
        "?mf_Save@CVX_XGI@@YGXIPBUrect_struct@1@PBG@Z")(metafile, &box, file.c_str());
  }
  // The export hands back a pointer to its rectangle, which is copied into box; units is written
  // directly. If the load raises an error, box keeps what the caller put there.
  unsigned load(const std::string& name, rect_struct& box, unsigned& units) {
    const std::u16string file = wide(name);
    rect_struct* bounds = nullptr;
    const unsigned metafile = bound<unsigned STDCALL(const char16_t*, rect_struct**, unsigned*)>(
        "?mf_Load@CVX_XGI@@YGIPBGPAPAUrect_struct@1@PAI@Z")(file.c_str(), &bounds, &units);
    if (bounds) box = *bounds;
    return metafile;
  }
  void destroy(unsigned metafile) { bound<void STDCALL(unsigned)>("?mf_Destroy@CVX_XGI@@YGXI@Z")(metafile); }
  long typeOf(long target) { return bound<long STDCALL(long)>("?win_GetType@CVX_XGI@@YGJJ@Z")(target); }
  // The handle is a 32-bit address. The reference shows the live record and not a copy, so a later
  // destroy is visible through it.
  static const metafileRecord& recordOf(unsigned metafile) {
    return *reinterpret_cast<const metafileRecord*>(static_cast<std::uintptr_t>(metafile));
  }
  // A recording of one rectangle.
  unsigned recordedRectangle(int kind) {
    // Kind 0 records a Windows-format metafile and kind 1 an enhanced one. The rectangle
    // 10,20,30,40 is what later tests look for in logs and file bytes, so a change here must be
    // made there too.
    const long recording = open(kind);
    rect(recording, {10, 20, 30, 40});
    return close(recording);
  }
  // The drawing calls of the log since the last look, without context handles.
  std::vector<std::string> calls() {
    std::vector<std::string> lines;
    // Cuts after the first space found from position 3 on: a line such as "dc 7 mapmode 8" becomes
    // "mapmode 8". With no such space, find gives npos, npos + 1 wraps to 0, and the line is kept
    // whole.
    for (const std::string& line : graphics.log()) lines.push_back(line.substr(line.find(' ', 3) + 1));
    // Clearing here is what makes the next look start afresh. Tests also call this and drop the
    // result, to discard the lines of their own preparation.
    graphics.clearLog();
    return lines;
  }
  // Compares whole lines, so the numbers in the wanted text must match exactly.
  bool called(const std::vector<std::string>& lines, const std::string& what) {
    return std::find(lines.begin(), lines.end(), what) != lines.end();
  }
  std::string path(const std::string& name) const { return folder.path(name); }

  temporaryFolder folder{"cvxgui-metafiles"};
};

TEST_F(MetafileExports, FourRecordingsAtATimeAndTheFreedSlotIsTakenAgain) {
  std::vector<long> open4;
  // Fills the four slots, so that the fifth open below has nowhere to go.
  for (int i = 0; i < 4; ++i) open4.push_back(open(0));
  for (const long recording : open4) EXPECT_EQ(typeOf(recording), 27);
  EXPECT_EQ(raisedBy([&] { open(0); }).code, 6359);
  // Closes the second recording, not the last, so that the reuse seen below is of a gap in the
  // middle.
  close(open4[1]);
  EXPECT_FALSE(ui.isWindow(static_cast<platform::windowHandle>(open4[1])))
      << "the hidden window is destroyed";
  const long again = open(1);
  // The recordings' window handles stand in the task data from word 28 on. The second slot is word
  // 29, and the new recording has to appear there although its kind differs.
  EXPECT_EQ(state().taskData.words[28 + 1], static_cast<std::uint32_t>(again));
  // An ordinary window is refused with the same code as a recording that is already closed.
  EXPECT_EQ(raisedBy([&] { close(window); }).code, 6354);
  EXPECT_EQ(raisedBy([&] { close(open4[1]); }).code, 6354) << "closed twice";
}

TEST_F(MetafileExports, ARecordedRectanglePlaysTheSameCallsIntoAnotherRecording) {
  const unsigned first = recordedRectangle(0);
  const metafileRecord& handle = recordOf(first);
  EXPECT_NE(handle.windowsMetafile, 0u);
  EXPECT_EQ(handle.enhancedMetafile, 0u);
  EXPECT_EQ(handle.unitsPerInch, 0);
  // A Windows-format recording comes out with an empty rectangle; a size is known once it is
  // loaded from a placed file.
  EXPECT_EQ(handle.right - handle.left, 0);
  const long recording = open(0);
  // The target is itself a recording, so the played calls are recorded a second time.
  play(recording, first);
  const unsigned second = close(recording);
  const auto original = graphics.windowsMetafileBytes(handle.windowsMetafile, false);
  const auto replayed = graphics.windowsMetafileBytes(recordOf(second).windowsMetafile, false);
  // The byte reads return optionals; stopping here keeps the searches below from dereferencing an
  // empty one.
  ASSERT_TRUE(original && replayed);
  // The replay adds the map mode it plays in; the rectangle record is the same.
  const std::vector<std::uint8_t> rectangleRecord{7, 0, 0, 0, 0x1B, 0x04, 40, 0, 30, 0, 20, 0, 10, 0};
  // The record is 7 words of 16 bits: the size 7 as 32 bits, the function 0x041B, then the edges
  // in reverse order, bottom 40, right 30, top 20, left 10. It is searched for, as the two files
  // differ around it.
  EXPECT_NE(std::search(original->begin(), original->end(), rectangleRecord.begin(), rectangleRecord.end()),
            original->end());
  EXPECT_NE(std::search(replayed->begin(), replayed->end(), rectangleRecord.begin(), rectangleRecord.end()),
            replayed->end());
}

TEST_F(MetafileExports, PlayingWithoutBoundsSetsTheModeAloneAndRestoresTheTarget) {
  const unsigned metafile = recordedRectangle(0);
  // Drops the lines logged while recording, which would otherwise satisfy the rectangle check
  // below.
  calls();
  bound<void STDCALL(long, unsigned)>("?mf_Play_0@CVX_XGI@@YGXJI@Z")(window, metafile);
  const std::vector<std::string> lines = calls();
  // Mode 8 is the anisotropic map mode.
  EXPECT_TRUE(called(lines, "mapmode 8"));
  EXPECT_TRUE(called(lines, "rectangle 10,20,30,40"));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("window"); }),
            0)
      << "no origins or extents";
  EXPECT_TRUE(called(lines, "restore"));
  EXPECT_EQ(graphics.liveContexts(), 0u) << "the call context is released";
}

TEST_F(MetafileExports, PlacedFileHeaderIsCheckedByPythonAndLoadsBack) {
  const unsigned metafile = recordedRectangle(0);
  // The negative left edge makes the header hold a signed word, 0xFF9C for -100.
  save(metafile, {-100, 0, 100, 50}, path("rect.wmf"));
  const std::vector<std::uint8_t> bytes = fileBytes(path("rect.wmf"));
  // The placeable header is 22 bytes long, and its checksum is read from bytes 20 and 21 below.
  ASSERT_GE(bytes.size(), 22u);
  // Worked out by hand: XOR of 0xCDD7, 0x9AC6, 0, 0xFF9C, 0, 0x0064, 0x0032, 0x0060, 0, 0.
  EXPECT_EQ(bytes[20] | bytes[21] << 8, 0xA8BB);
  // The format "<IHhhhhHIH" is little-endian and unpadded: 4+2+8+2+4+2 = 22 bytes. The checksum is
  // the XOR of the ten words before it. The loop needs real line breaks, because Python accepts no
  // "for" after a semicolon. The path goes to the shell unquoted, so it must hold no spaces.
  const std::string check =
      "python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(); "
      "k,h,l,t,r,b,u,z,c=struct.unpack_from('<IHhhhhHIH',d,0); w=struct.unpack_from('<10H',d,0); "
      "x=0\nfor v in w: x^=v\nprint(hex(k),h,l,t,r,b,u,z,c==x)\" " +
      path("rect.wmf");
  FILE* pipe = popen(check.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  // The pipe is closed before the assertion, which would leave the function on failure.
  pclose(pipe);
  ASSERT_TRUE(read);
  // The 96 is put in by the save: a fresh Windows-format recording has 0 units per inch.
  EXPECT_EQ(std::string(line), "0x9ac6cdd7 0 -100 0 100 50 96 0 True\n");

  rect_struct box{};
  unsigned units = 0;
  const unsigned loaded = load(path("rect.wmf"), box, units);
  EXPECT_EQ(box.left, -100) << "65436 as a signed word";
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 100);
  EXPECT_EQ(box.bottom, 50);
  EXPECT_EQ(units, 96u);
  calls();
  play(window, loaded);
  EXPECT_TRUE(called(calls(), "rectangle 10,20,30,40"));
}

TEST_F(MetafileExports, AFileWithoutThePlaceableHeaderGetsTheDefaultBox) {
  const unsigned metafile = recordedRectangle(0);
  // These bytes come straight from the graphics service, so they begin with the metafile's own
  // header and carry no box. The upper-case name below shows that the ending is recognised in
  // capitals too.
  const auto bytes = graphics.windowsMetafileBytes(recordOf(metafile).windowsMetafile, false);
  ASSERT_TRUE(bytes);
  writeFile(path("A.WMF"), *bytes);
  rect_struct box{};
  // Starts at 7 so that the 0 expected below must have been written by the load.
  unsigned units = 7;
  load(path("A.WMF"), box, units);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 100);
  EXPECT_EQ(box.bottom, 100);
  EXPECT_EQ(units, 0u);
}

TEST_F(MetafileExports, FilesThatAreNoMetafilesAreRefused) {
  const unsigned metafile = recordedRectangle(0);
  save(metafile, {0, 0, 10, 10}, path("good.wmf"));
  const std::vector<std::uint8_t> good = fileBytes(path("good.wmf"));
  std::vector<std::uint8_t> lying = good;
  // The placeable header takes 22 bytes and the metafile's own header 18, so byte 40 is the low
  // byte of the first record's size. It then claims at least 255 words.
  lying[22 + 18] = 0xFF; // the first record's size runs past the end
  // The first four bytes are the right key, 0x9AC6CDD7, so this file fails by its length and not
  // by its key.
  writeFile(path("short.wmf"), {0xD7, 0xCD, 0xC6, 0x9A, 1, 2, 3, 4, 5, 6});
  // One byte short of a full placeable header; the next file has the full header and nothing after
  // it.
  writeFile(path("cut.wmf"), std::vector<std::uint8_t>(good.begin(), good.begin() + 21));
  writeFile(path("headeronly.wmf"), std::vector<std::uint8_t>(good.begin(), good.begin() + 22));
  writeFile(path("lying.wmf"), lying);
  writeFile(path("empty.emf"), {});
  // A sound Windows-format file under the enhanced ending: the name picks the reader, and the
  // content then has to fit.
  writeFile(path("notemf.emf"), good);
  // A file that cannot be opened gives 6005, a wrong ending or wrong content 6356. The names "a.b"
  // and "pic.bmp" are not created here and still give 6356, so the ending is judged before the
  // file is opened.
  const struct {
    std::string name;
    int code;
  } cases[] = {
      {"", 6005},
      {"a.b", 6356},
      {"pic.bmp", 6356},
      {path("missing.wmf"), 6005},
      {path("short.wmf"), 6356},
      {path("cut.wmf"), 6356},
      {path("headeronly.wmf"), 6356},
      {path("lying.wmf"), 6356},
      {path("empty.emf"), 6356},
      {path("notemf.emf"), 6356},
  };
  for (const auto& c : cases) {
    rect_struct box{};
    unsigned units = 0;
    EXPECT_EQ(raisedBy([&] { load(c.name, box, units); }).code, c.code) << c.name;
  }
}

TEST_F(MetafileExports, EnhancedRecordingsKeepTheirBoundsAndSaveByTheNamesKind) {
  const unsigned metafile = recordedRectangle(1);
  const metafileRecord& handle = recordOf(metafile);
  EXPECT_NE(handle.enhancedMetafile, 0u);
  EXPECT_EQ(handle.windowsMetafile, 0u);
  // The bounds come from the drawing itself: 10,20,30,40 covers pixels 10 to 29 across and 20 to
  // 39 down.
  EXPECT_EQ(handle.left, 10);
  EXPECT_EQ(handle.top, 20);
  EXPECT_EQ(handle.right, 29) << "inclusive";
  EXPECT_EQ(handle.bottom, 39);
  EXPECT_EQ(handle.unitsPerInch, (1024 + 768) / 2);

  // The box passed here is empty, yet 10 and 39 come back below: an enhanced file carries its own
  // bounds.
  save(metafile, {}, path("x.emf"));
  rect_struct box{};
  unsigned units = 0;
  const unsigned loaded = load(path("x.emf"), box, units);
  EXPECT_NE(recordOf(loaded).enhancedMetafile, 0u);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.bottom, 39);
  EXPECT_EQ(units, 896u);

  // Under ".wmf" an enhanced metafile is written as a Windows-format one, which loads as such.
  save(metafile, {0, 0, 20, 20}, path("x.wmf"));
  const unsigned asWindows = load(path("x.wmf"), box, units);
  EXPECT_NE(recordOf(asWindows).windowsMetafile, 0u);
  // This is the edge of the box given to the save, not the recorded 29, since the placeable header
  // stores the caller's box.
  EXPECT_EQ(box.right, 20);
  calls();
  play(window, asWindows);
  EXPECT_TRUE(called(calls(), "rectangle 10,20,30,40"));

  // And a Windows-format one under ".emf" as an enhanced one.
  save(recordedRectangle(0), {}, path("y.emf"));
  EXPECT_NE(recordOf(load(path("y.emf"), box, units)).enhancedMetafile, 0u);
}

TEST_F(MetafileExports, DestroyedMetafilesAreNotUsedAgain) {
  const unsigned metafile = recordedRectangle(0);
  const std::size_t live = graphics.liveMetafiles();
  destroy(metafile);
  EXPECT_EQ(graphics.liveMetafiles(), live - 1);
  // The record itself stays readable after the destroy, with its handle cleared. That is how the
  // second destroy and the refusals below can tell that it is gone.
  EXPECT_EQ(recordOf(metafile).windowsMetafile, 0u);
  destroy(metafile); // nothing left to delete
  destroy(0);
  EXPECT_EQ(raisedBy([&] { play(window, metafile); }).code, 6002);
  EXPECT_EQ(raisedBy([&] { save(metafile, {}, path("gone.wmf")); }).code, 6002);
  EXPECT_EQ(raisedBy([&] { save(0, {}, path("gone.wmf")); }).code, 6002);
}

TEST_F(MetafileExports, FailedWritesAreReported) {
  const unsigned metafile = recordedRectangle(0);
  // Here the file cannot be created, as its folder does not exist.
  EXPECT_EQ(raisedBy([&] { save(metafile, {}, path("no/such/dir.wmf")); }).code, 6006);
  // This device opens normally and refuses the data, which reaches the failure of the write
  // itself. Where it is absent the check is left out.
  if (access("/dev/full", W_OK) == 0) {
    EXPECT_EQ(raisedBy([&] { save(metafile, {}, "/dev/full"); }).code, 6006);
  }
}

TEST_F(MetafileExports, MetafilesThroughTheClipboard) {
  platform::headlessClipboard clipboard;
  // The library now points at a local object, so the last line of the test takes it out again
  // before the object goes.
  useClipboardService(&clipboard);
  auto put = bound<void STDCALL(unsigned)>("?cb_PutMetafile@CVX_XGI@@YGXI@Z");
  auto get = bound<unsigned STDCALL()>("?cb_GetMetafile@CVX_XGI@@YGIXZ");
  // Looks at the clipboard directly, past the exports. It closes the clipboard again so that the
  // next export can open it.
  const auto onClipboard = [&](std::uint32_t format) {
    clipboard.open(0);
    auto block = clipboard.data(format);
    clipboard.close();
    return block;
  };
  EXPECT_EQ(raisedBy([&] { get(); }).code, 6456) << "nothing there";

  // A Windows-format metafile goes as a metafile picture of its size, with a copy of its own.
  save(recordedRectangle(0), {0, 0, 100, 50}, path("placed.wmf"));
  rect_struct box{};
  unsigned units = 0;
  // The way through a file gives the metafile a size of 100 by 50, which a fresh recording lacks.
  const unsigned placed = load(path("placed.wmf"), box, units);
  put(placed);
  // Format 3 is the standard metafile picture, format 14 the enhanced metafile.
  const auto picture = onClipboard(3);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->size(), 16u);
  // Map mode 8, width 100, height 50, each 4 bytes. The last 4 of the 16 bytes are a handle whose
  // value is not fixed, so they are not compared.
  const std::vector<std::uint8_t> head{8, 0, 0, 0, 100, 0, 0, 0, 50, 0, 0, 0};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), picture->begin()));
  bound<void STDCALL()>("?cb_MetaFileAvailable@CVX_XGI@@YGXXZ")(); // present: returns
  destroy(placed);                                                 // the clipboard keeps its copy
  const unsigned taken = get();
  EXPECT_EQ(recordOf(taken).right, 100);
  EXPECT_EQ(recordOf(taken).bottom, 50);
  // A metafile picture has no place for units per inch, so they are lost on the way.
  EXPECT_EQ(recordOf(taken).unitsPerInch, 0);
  calls();
  play(window, taken);
  EXPECT_TRUE(called(calls(), "rectangle 10,20,30,40"));

  // An enhanced one goes as itself, and comes back with an empty rectangle.
  put(recordedRectangle(1));
  // The earlier metafile picture is gone, so a put replaces the clipboard's content.
  EXPECT_FALSE(onClipboard(3));
  ASSERT_TRUE(onClipboard(14));
  const metafileRecord& enhanced = recordOf(get());
  EXPECT_NE(enhanced.enhancedMetafile, 0u);
  EXPECT_EQ(enhanced.right - enhanced.left, 0);
  EXPECT_EQ(enhanced.windowsMetafile, 0u);

  // A block of another program that is too short for a metafile picture is not read.
  clipboard.open(0);
  clipboard.empty();
  // Five bytes, where a metafile picture takes 16.
  clipboard.setData(3, {8, 0, 0, 0, 1});
  clipboard.close();
  EXPECT_EQ(raisedBy([&] { get(); }).code, 6456);
  EXPECT_EQ(raisedBy([&] { put(0); }).code, 6002);
  clipboard.holdByAnotherProgram(true);
  // A clipboard held elsewhere gives 6450 for both directions, unlike 6456, which means that
  // nothing usable is there.
  EXPECT_EQ(raisedBy([&] { put(recordedRectangle(0)); }).code, 6450);
  EXPECT_EQ(raisedBy([&] { get(); }).code, 6450);
  useClipboardService(nullptr);
}

} // namespace
} // namespace cvx::gui::test
