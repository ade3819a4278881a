// The resource tools' exports as the development environment calls them: names read by an
// outside decoder and found by the loader's resolver; a file an outside resource compiler wrote
// listed and read; a .res file generated through the exports, byte for byte what the core writes;
// the version resource and its stamp; the image editor's buffers and files; the cursor preview
// against the window service; and the errors and failures of each.
#include "cvxexec/importBinding.h"
#include "cvxgui/guiExports.h"
#include "cvxrtool/core/resGenerators.h"
#include "cvxrtool/core/resListing.h"
#include "cvxrtool/core/resMenuWriter.h"
#include "cvxrtool/resourceTerms.h"
#include "decodedNames.h"
#include "exportsFixture.h"

#include <map>

namespace cvx::rtool::testing {
namespace {

using runtime::test::fails;
using namespace CvxResource;

// Maps each decorated name to the declaration it must decode to. In
// "?end_resgen@CvxResource@@YGHXZ", YG is __stdcall, H the int result and X the empty parameter
// list. Text parameters are encoded as unsigned short, so a parameter type that changes the
// encoding would break callers that bind by name. A digit such as the 3 in "@3@" refers back to a
// name already spelled out. A new export needs an entry here, since the test compares the counts
// too.
const std::map<std::string, std::string> expectedSignatures{
    {"?res_get_types@CvxResource@@YGXPBGPAPAUilist_struct@CVX_XGI@@PAPAUslist_struct@3@PAH@Z",
     "void __stdcall CvxResource::res_get_types(unsigned short const *, struct CVX_XGI::ilist_struct **, "
     "struct "
     "CVX_XGI::slist_struct **, int *)"},
    {"?res_get_dialog@CvxResource@@YGPBUwindef_list_struct@CVX_XGI@@H@Z",
     "struct CVX_XGI::windef_list_struct const * __stdcall CvxResource::res_get_dialog(int)"},
    {"?res_get_menu@CvxResource@@YGPAUmenu_struct@CVX_XGI@@H@Z",
     "struct CVX_XGI::menu_struct * __stdcall CvxResource::res_get_menu(int)"},
    {"?res_get_str@CvxResource@@YGXHPAPAUslist_struct@CVX_XGI@@PAPAUilist_struct@3@@Z",
     "void __stdcall CvxResource::res_get_str(int, struct CVX_XGI::slist_struct **, struct "
     "CVX_XGI::ilist_struct "
     "**)"},
    {"?res_get_icon@CvxResource@@YGPAEPAHH@Z",
     "unsigned char * __stdcall CvxResource::res_get_icon(int *, int)"},
    {"?res_get_cursor@CvxResource@@YGPAEPAHH@Z",
     "unsigned char * __stdcall CvxResource::res_get_cursor(int *, int)"},
    {"?res_get_bitmap@CvxResource@@YGPAEPAHH@Z",
     "unsigned char * __stdcall CvxResource::res_get_bitmap(int *, int)"},
    {"?res_get_write_bitmap@CvxResource@@YGHPBGH@Z",
     "int __stdcall CvxResource::res_get_write_bitmap(unsigned short const *, int)"},
    {"?begin_resgen@CvxResource@@YGHPBG0@Z",
     "int __stdcall CvxResource::begin_resgen(unsigned short const *, unsigned short const *)"},
    {"?end_resgen@CvxResource@@YGHXZ", "int __stdcall CvxResource::end_resgen(void)"},
    {"?gen_dialog@CvxResource@@YGXPBUwindef_list_struct@CVX_XGI@@HPBG@Z",
     "void __stdcall CvxResource::gen_dialog(struct CVX_XGI::windef_list_struct const *, int, unsigned short "
     "const *)"},
    {"?gen_menu@CvxResource@@YGXPBUmenu_struct@CVX_XGI@@HPBG@Z",
     "void __stdcall CvxResource::gen_menu(struct CVX_XGI::menu_struct const *, int, unsigned short const "
     "*)"},
    {"?gen_accel@CvxResource@@YGXHPBUilist_struct@CVX_XGI@@00@Z",
     "void __stdcall CvxResource::gen_accel(int, struct CVX_XGI::ilist_struct const *, struct "
     "CVX_XGI::ilist_struct const *, struct CVX_XGI::ilist_struct const *)"},
    {"?gen_strings@CvxResource@@YGXPBUslist_struct@CVX_XGI@@PBUilist_struct@3@@Z",
     "void __stdcall CvxResource::gen_strings(struct CVX_XGI::slist_struct const *, struct "
     "CVX_XGI::ilist_struct "
     "const *)"},
    {"?gen_icon@CvxResource@@YGXPBGH0@Z",
     "void __stdcall CvxResource::gen_icon(unsigned short const *, int, unsigned short const *)"},
    {"?gen_cursor@CvxResource@@YGXPBGH0@Z",
     "void __stdcall CvxResource::gen_cursor(unsigned short const *, int, unsigned short const *)"},
    {"?gen_bitmap@CvxResource@@YGXPBGH0@Z",
     "void __stdcall CvxResource::gen_bitmap(unsigned short const *, int, unsigned short const *)"},
    {"?gen_typelibinfo@CvxResource@@YGXPBG@Z",
     "void __stdcall CvxResource::gen_typelibinfo(unsigned short const *)"},
    {"?gen_manifestInfo@CvxResource@@YGXPBD@Z", "void __stdcall CvxResource::gen_manifestInfo(char const *)"},
    {"?add_ResFile@CvxResource@@YGXPBG@Z", "void __stdcall CvxResource::add_ResFile(unsigned short const *)"},
    {"?gen_versioninfo@CvxResource@@YGXPBUHEAD_VERSIONINFO@1@PBUversioninfo_blocklist@1@@Z",
     "void __stdcall CvxResource::gen_versioninfo(struct CvxResource::HEAD_VERSIONINFO const *, struct "
     "CvxResource::versioninfo_blocklist const *)"},
    {"?res_get_versioninfo@CvxResource@@YGXHPAPAUHEAD_VERSIONINFO@1@PAPAUversioninfo_blocklist@1@@Z",
     "void __stdcall CvxResource::res_get_versioninfo(int, struct CvxResource::HEAD_VERSIONINFO **, struct "
     "CvxResource::versioninfo_blocklist **)"},
    {"?update_timeinfo@CvxResource@@YGHPBG00@Z", "int __stdcall CvxResource::update_timeinfo(unsigned short "
                                                 "const *, unsigned short const *, unsigned short "
                                                 "const *)"},
    {"?edicon_NewImage@CvxResource@@YGPAVTBinary@@HHHHPAPAV2@@Z",
     "class TBinary * __stdcall CvxResource::edicon_NewImage(int, int, int, int, class TBinary **)"},
    {"?edicon_BackCopy@CvxResource@@YGPAVTBinary@@PBV2@HHH@Z",
     "class TBinary * __stdcall CvxResource::edicon_BackCopy(class TBinary const *, int, int, int)"},
    {"?edicon_GetNumColor@CvxResource@@YGEPBVTBinary@@HHHHHPAH@Z",
     "unsigned char __stdcall CvxResource::edicon_GetNumColor(class TBinary const *, int, int, int, int, "
     "int, int "
     "*)"},
    {"?edicon_SetNumColor@CvxResource@@YGXPAVTBinary@@HHHHHHE@Z",
     "void __stdcall CvxResource::edicon_SetNumColor(class TBinary *, int, int, int, int, int, int, unsigned "
     "char)"},
    {"?edicon_InverseImage@CvxResource@@YGXPAVTBinary@@HHH@Z",
     "void __stdcall CvxResource::edicon_InverseImage(class TBinary *, int, int, int)"},
    {"?edicon_FloodFill@CvxResource@@YGXPAVTBinary@@HHHHHEH@Z",
     "void __stdcall CvxResource::edicon_FloodFill(class TBinary *, int, int, int, int, int, unsigned char, "
     "int)"},
    {"?edicon_ByteColor@CvxResource@@YGKEPBVTBinary@@@Z",
     "unsigned long __stdcall CvxResource::edicon_ByteColor(unsigned char, class TBinary const *)"},
    {"?edicon_ColorByte@CvxResource@@YGEPBVTBinary@@K@Z",
     "unsigned char __stdcall CvxResource::edicon_ColorByte(class TBinary const *, unsigned long)"},
    {"?edicon_TestCursor@CvxResource@@YGXJPBVTBinary@@HHHH@Z",
     "void __stdcall CvxResource::edicon_TestCursor(long, class TBinary const *, int, int, int, int)"},
    {"?edicon_GetIconFromFile@CvxResource@@YGPAVTBinary@@PBGPAHPAPAV2@11@Z",
     "class TBinary * __stdcall CvxResource::edicon_GetIconFromFile(unsigned short const *, int *, class "
     "TBinary "
     "**, int *, int *)"},
    {"?edicon_GetCursorFromFile@CvxResource@@YGPAVTBinary@@PBGPAHPAPAV2@1111@Z",
     "class TBinary * __stdcall CvxResource::edicon_GetCursorFromFile(unsigned short const *, int *, class "
     "TBinary **, int *, int *, int *, int *)"},
    {"?edicon_GetBitMapFromFile@CvxResource@@YGPAVTBinary@@PBGPAHPAPAV2@11@Z",
     "class TBinary * __stdcall CvxResource::edicon_GetBitMapFromFile(unsigned short const *, int *, class "
     "TBinary **, int *, int *)"},
    {"?edicon_SetIconToFile@CvxResource@@YGHPBGPBVTBinary@@H1HH@Z",
     "int __stdcall CvxResource::edicon_SetIconToFile(unsigned short const *, class TBinary const *, int, "
     "class "
     "TBinary const *, int, int)"},
    {"?edicon_SetCursorToFile@CvxResource@@YGHPBGPBVTBinary@@H1HHHH@Z",
     "int __stdcall CvxResource::edicon_SetCursorToFile(unsigned short const *, class TBinary const *, int, "
     "class "
     "TBinary const *, int, int, int, int)"},
    {"?edicon_SetBitMapToFile@CvxResource@@YGHPBGPBVTBinary@@H1HH@Z",
     "int __stdcall CvxResource::edicon_SetBitMapToFile(unsigned short const *, class TBinary const *, int, "
     "class "
     "TBinary const *, int, int)"},
};

TEST_F(ResourceExports, NamesDecodeToTheSignaturesCallersUse) {
  std::uint32_t count = 0;
  const ResourceExport* exports = resourceExports(&count);
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < count; ++i) names.push_back(exports[i].decoratedName);
  // The loop below walks only the expected names, so an export that is missing from the map would
  // go unnoticed without this count.
  EXPECT_EQ(names.size(), expectedSignatures.size());
  const auto decodings = cvx::test::decodedNames(names);
  for (const auto& [name, signature] : expectedSignatures) {
    EXPECT_EQ(decodings.count(name) ? decodings.at(name) : "(not exported)", signature) << name;
    // The loader's general resolver must give the same address as the table's own lookup;
    // otherwise a program would bind to something other than what these tests exercise.
    EXPECT_EQ(findResourceExport(name), exec::libraryImportResolver(nullptr, nullptr)(name)) << name;
  }
}

using ListTypes = void CVX_XGI_STDCALL(const char16_t*, ilist_struct**, slist_struct**, int*);
// Bound by decorated name while the file's statics are initialised, before a test runs. The cast
// inside bound is unchecked, so ListTypes has to match the signature listed for this name above.
const auto listTypes = bound<ListTypes>(
    "?res_get_types@CvxResource@@YGXPBGPAPAUilist_struct@CVX_XGI@@PAPAUslist_struct@3@PAH@Z");

// The listing export selects the file, and the readers that follow take only a number and work on
// that file. The order of calls therefore matters: listTypes has to come first. The core lists the
// same bytes independently, which gives a second opinion besides the fixed numbers.
TEST_F(ResourceExports, ListsAndReadsWhatAnOutsideCompilerWrites) {
  const std::string mixed = CVX_MIXED_RES;
  ilist_struct* types = nullptr;
  slist_struct* names = nullptr;
  // Starts at a value the export does not report here, so a 0 afterwards proves that the status
  // was written.
  int status = -1;
  listTypes(std::u16string(mixed.begin(), mixed.end()).c_str(), &types, &names, &status);
  EXPECT_EQ(status, 0);
  const ResListing core = listResFile(bytesOf(std::u16string(mixed.begin(), mixed.end())));
  EXPECT_EQ(valuesOf(types), core.values);
  EXPECT_EQ(textsOfList(names), core.names);
  // The values go in pairs of kind and number, and the listed number is 100 above the one a reader
  // takes. Dialog 100 is listed as 5, 200, and string block 2 as 6, 102.
  EXPECT_EQ(valuesOf(types), (std::vector<std::int32_t>{99, 101, 4, 101, 5, 200, 6, 101, 6, 102, 9, 107}));

  // The dialog through the GUI library's template reader: the dialog first, with its caption.
  const windef_list_struct* dialog = CvxResource::res_get_dialog(100);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->tag, 1u);
  EXPECT_EQ(*static_cast<const std::uint32_t*>(dialog->value), 2u);

  slist_struct* strings = nullptr;
  ilist_struct* ids = nullptr;
  // The argument is a block number, not a string id. Block 2 covers ids 16 to 31, and empty slots
  // are left out, so only 17 comes back.
  CvxResource::res_get_str(2, &strings, &ids);
  EXPECT_EQ(textsOfList(strings), std::vector<std::u16string>{u"seventeen"});
  EXPECT_EQ(valuesOf(ids), std::vector<std::int32_t>{17});

  // A number the listing did not show, and a kind of another number: the reader fails.
  EXPECT_TRUE(fails([] { CvxResource::res_get_dialog(101); }));
  EXPECT_TRUE(fails([] {
    int length = 0;
    CvxResource::res_get_icon(&length, 1);
  }));
  // Both output pointers may be null; block 1 exists in the file, so the call has no other cause
  // to fail.
  EXPECT_FALSE(fails([] { CvxResource::res_get_str(1, nullptr, nullptr); }));
}

// The listing reports a missing file through its status, whereas the readers raise error 6005 with
// their own name in the text. The listing still has to run first, because it makes the missing
// file the one the readers try to load.
TEST_F(ResourceExports, ReadersOfAFileThatCannotBeOpenedRaiseTheirTexts) {
  const std::u16string missing = path("missing.res");
  int status = -1;
  ilist_struct* types = nullptr;
  listTypes(missing.c_str(), &types, nullptr, &status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(types, nullptr); // the lists are not written
  int length = 0;
  const std::pair<std::function<void()>, std::u16string> readers[] = {
      {[] { CvxResource::res_get_dialog(1); }, u"res_get_dialog: cannot load file"},
      {[] { CvxResource::res_get_menu(1); }, u"res_get_menu: cannot load file"},
      {[] { CvxResource::res_get_str(1, nullptr, nullptr); }, u"res_get_str: cannot load file"},
      {[&] { CvxResource::res_get_icon(&length, 1); }, u"res_get_icon: cannot load file"},
      {[&] { CvxResource::res_get_cursor(&length, 1); }, u"res_get_cursor: cannot load file"},
      {[&] { CvxResource::res_get_bitmap(&length, 1); }, u"res_get_bitmap: cannot load file"},
      {[&] { CvxResource::res_get_write_bitmap(path("out.bmp").c_str(), 1); },
       u"res_get_write_bitmap: cannot load file"},
      {[] { CvxResource::res_get_versioninfo(1, nullptr, nullptr); },
       u"res_get_versioninfo: cannot load file"},
  };
  for (const auto& [call, text] : readers) {
    const raisedError e = raised(call);
    EXPECT_EQ(e.code, 6005);
    EXPECT_EQ(e.text, text);
  }
  // Another extension: nothing is opened, the lists are empty.
  listTypes(path("x.Res").c_str(), &types, nullptr, &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(valuesOf(types).empty());
}

// Lists of the program's layout built on the stack of the test.
template <class Cell, class Value> struct testList {
  // Builds one cell per value, tagged 1, and a closing cell tagged 2, so two values give three
  // cells with the tags 1, 1, 2. No values give just the closing cell. The vector gets its full
  // size before the links are set, because they point into it and growing it would leave them
  // dangling. A copied testList would still link to the cells of the original.
  explicit testList(const std::vector<Value>& values) : cells(values.size() + 1) {
    for (std::size_t i = 0; i < values.size(); ++i) cells[i] = {1, values[i], &cells[i + 1]};
    cells.back() = {2, Value{}, nullptr};
  }
  // The pointer is good only while the testList lives, so the lists are kept in named variables
  // across the calls.
  const Cell* head() const { return cells.data(); }
  std::vector<Cell> cells;
};
using intList = testList<ilist_struct, std::int32_t>;
using textList = testList<slist_struct, const char16_t*>;

// Writes the same entries twice, once through the exports into a file and once through the core
// into memory, and compares the bytes. The entries must come in the same order on both sides. The
// second half checks that a refusal leaves nothing in the file.
TEST_F(ResourceExports, GeneratesWhatTheCoreWritesAndRefusesWhatItCannotWrite) {
  const std::u16string out = path("gen.res");
  EXPECT_EQ(CvxResource::begin_resgen(out.c_str(), nullptr), 2);
  const textList strings({u"one", u"two"});
  const intList ids({1, 2});
  CvxResource::gen_strings(strings.head(), ids.head());
  // Three parallel lists: position by position they form one accelerator. The second is flags 5,
  // key 0x10070, command 21, as in the core call further down.
  const intList flags({2, 1 | 4}), keys({'B', 0x10070}), commands({20, 21});
  CvxResource::gen_accel(5, flags.head(), keys.head(), commands.head());
  // A pop-up with a grey item and a separator, then a help item.
  const CVX_XGI::menu_item_list_struct empty{2, nullptr, nullptr};
  const std::uint32_t noAccelerator = 1;
  // The two numbers before the submenu are the enabled state and the item state. The 0 here makes
  // "Open" grey, matching the false in the core's item. An item without a submenu points to a list
  // holding only the closing cell.
  CVX_XGI::menu_txt_item open{1, 101, u"Open", &noAccelerator, 0, 0, &empty};
  const std::uint32_t separator = 3;
  // The cells link to later elements of the same array, which is allowed because their addresses
  // are fixed before they are filled. An item's leading word tells its kind: 1 is a text item, and
  // 3 is a separator with no further fields.
  CVX_XGI::menu_item_list_struct subCells[3] = {
      {1, &open, &subCells[1]}, {1, &separator, &subCells[2]}, {2, nullptr, nullptr}};
  CVX_XGI::menu_txt_item file{1, 0, u"File", &noAccelerator, 1, 0, subCells};
  CVX_XGI::menu_txt_item help{1, 200, u"Help", &noAccelerator, 1, 2, &empty};
  CVX_XGI::menu_item_list_struct topCells[3] = {
      {1, &file, &topCells[1]}, {1, &help, &topCells[2]}, {2, nullptr, nullptr}};
  // The menu stores the address of its first cell as a 32-bit number, so that address has to fit
  // in 32 bits and the cells must stay alive until gen_menu returns.
  const CVX_XGI::menu_struct menu{2, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(topCells))};
  CvxResource::gen_menu(&menu, 3, u"");
  CvxResource::gen_manifestInfo("<a/>");
  // These exports answer 2 for success and 1 for failure, so the second call's 1 is how a caller
  // learns that no file was open.
  EXPECT_EQ(CvxResource::end_resgen(), 2);
  EXPECT_EQ(CvxResource::end_resgen(), 1); // nothing is being written

  ResFileWriter core;
  ASSERT_FALSE(cvx::rtool::gen_strings(core, {{1, u"one"}, {2, u"two"}}));
  ASSERT_FALSE(cvx::rtool::gen_accel(core, 5, {{2, 'B', 20}, {5, 0x10070, 21}}));
  ResMenuItem fileItem{false, 0, u"File",
                       true,  0, {{false, 101, u"Open", false, 0, {}}, {true, 0, u"", true, 0, {}}}};
  ASSERT_FALSE(cvx::rtool::gen_menu(core, 3, u"", {fileItem, {false, 200, u"Help", true, 2, {}}}));
  cvx::rtool::gen_manifestInfo(core, "<a/>");
  EXPECT_EQ(bytesOf(out), core.finish());

  // The cases depend on their order. The first runs while no file is open; the second opens one
  // and leaves it open for the third and fourth.
  const std::pair<std::function<void()>, std::u16string> refusals[] = {
      {[&] { CvxResource::gen_strings(strings.head(), ids.head()); },
       u"gen_strings: no resource file is being generated"},
      {[&] {
         CvxResource::begin_resgen(out.c_str(), nullptr);
         const intList twice({4, 4});
         CvxResource::gen_strings(strings.head(), twice.head());
       },
       u"gen_strings: Duplicate string id 4"},
      {[&] {
         const intList one({4});
         // Two strings against one id: the lengths are compared, so the surplus string is not
         // silently dropped.
         CvxResource::gen_strings(strings.head(), one.head());
       },
       u"gen_strings: the string and id lists differ in length"},
      {[&] { CvxResource::gen_icon(path("none.ico").c_str(), 1, u""); },
       u"gen_icon: cannot read " + path("none.ico")},
  };
  for (const auto& [call, text] : refusals) {
    const raisedError e = raised(call);
    EXPECT_EQ(e.code, 6005);
    EXPECT_EQ(e.text, text);
  }
  // The refusals did not close or spoil the file, so it can still be finished. Opening it again
  // had also discarded the entries written earlier, which leaves just the lead entry.
  EXPECT_EQ(CvxResource::end_resgen(), 2);
  EXPECT_EQ(bytesOf(out), ResFileWriter().finish()); // the refused entries left nothing behind

  // Unlike the status results above, a file that cannot be opened for writing raises an error. A
  // read-only file and a missing directory have different texts.
  std::filesystem::permissions(dir / "gen.res", std::filesystem::perms::owner_read);
  EXPECT_EQ(raised([&] { CvxResource::begin_resgen(out.c_str(), nullptr); }).text,
            u"begin_resgen: RES file is read-only");
  EXPECT_EQ(raised([&] { CvxResource::begin_resgen(path("no/such/dir.res").c_str(), nullptr); }).text,
            u"begin_resgen: Cannot open file");
}

// Follows a version resource through writing, reading and stamping. The file is listed after
// end_resgen, because the reader takes a resource number and not a path.
TEST_F(ResourceExports, VersionResourceAndItsStamp) {
  const std::u16string out = path("version.res");
  CvxResource::begin_resgen(out.c_str(), nullptr);
  const HEAD_VERSIONINFO head{1, 2, 3, 4, 0, 4, 1, 0};
  const versioninfo_pair built{u"Built", u"12:00"}, company{u"CompanyName", u"Corvex"};
  versioninfo_pairlist pairs[3] = {{1, &built, &pairs[1]}, {1, &company, &pairs[2]}, {2, nullptr, nullptr}};
  const versioninfo_block block{0x409, 1200, pairs};
  versioninfo_blocklist blocks[2] = {{1, &block, &blocks[1]}, {2, nullptr, nullptr}};
  CvxResource::gen_versioninfo(&head, blocks);
  CvxResource::end_resgen();

  int status = -1;
  listTypes(out.c_str(), nullptr, nullptr, &status);
  HEAD_VERSIONINFO* readHead = nullptr;
  versioninfo_blocklist* readBlocks = nullptr;
  CvxResource::res_get_versioninfo(1, &readHead, &readBlocks);
  ASSERT_NE(readHead, nullptr);
  EXPECT_EQ(readHead->productVersionLow, 4u);
  EXPECT_EQ(readHead->fileOs, 4u);
  ASSERT_EQ(readBlocks->tag, 1u);
  EXPECT_EQ(readBlocks->value->language, 0x409u);
  EXPECT_EQ(readBlocks->value->codePage, 1200u);
  // The pairs keep their order, so the company name is the second one, and the closing cell of the
  // block list has the tag 2 here too.
  EXPECT_EQ(std::u16string(readBlocks->value->pairs->next->value->value), u"Corvex");
  EXPECT_EQ(readBlocks->next->tag, 2u);

  // The stamp keeps the first five characters of the new text, as many as the stored "12:00" has,
  // so "13:45:59" becomes "13:45". The next read sees the change without a new listing.
  EXPECT_EQ(CvxResource::update_timeinfo(out.c_str(), u"Built", u"13:45:59"), 2);
  CvxResource::res_get_versioninfo(1, &readHead, &readBlocks);
  EXPECT_EQ(std::u16string(readBlocks->value->pairs->value->value), u"13:45");
  // Both calls answer 1 and raise nothing, so a caller has to look at the result to know whether
  // the stamp was written.
  EXPECT_EQ(CvxResource::update_timeinfo(out.c_str(), u"CompanyName", u"x"), 1);
  EXPECT_EQ(CvxResource::update_timeinfo(path("missing.res").c_str(), u"Built", u"x"), 1);
}

// An image buffer holds one byte per pixel followed by a mask of one bit per pixel: 32 x 32 = 1024
// and 1024 / 8 = 128 bytes. The palette has 4 bytes per colour, 64 for 16 colours.
TEST_F(ResourceExports, ImageBuffersChangeInPlaceAndRoundTripThroughFiles) {
  TBinary* palette = nullptr;
  TBinary* image = CvxResource::edicon_NewImage(16, 1, 32, 32, &palette);
  ASSERT_EQ(binaryData(image).size(), 1024u + 128u);
  ASSERT_EQ(binaryData(palette).size(), 64u);
  EXPECT_EQ(CvxResource::edicon_ByteColor(8, palette), 0xC0C0C0u);
  // The lookup accepts a small difference, 0xC3 for 0xC0 in one component, but does not settle for
  // the nearest entry at any distance: 0x123456 fails.
  EXPECT_EQ(CvxResource::edicon_ColorByte(palette, 0xC0C0C3), 8u);
  EXPECT_TRUE(fails([&] { CvxResource::edicon_ColorByte(palette, 0x123456); }));

  CvxResource::edicon_SetNumColor(image, 1, 1, 1, 32, 32, 0, 9);
  int transparent = -1;
  EXPECT_EQ(CvxResource::edicon_GetNumColor(image, 1, 1, 1, 32, 32, &transparent), 9u);
  EXPECT_EQ(transparent, 0);
  // Coordinates count from 1 at the top left, while the rows are stored from the bottom up. The
  // top row is therefore the last one, at 31 x 32 = 992. A coordinate of 33 is outside and fails.
  EXPECT_EQ(binaryData(image)[31 * 32], 9u); // pixel (1, 1) is byte (h - 1) x w
  EXPECT_TRUE(fails([&] { CvxResource::edicon_SetNumColor(image, 1, 33, 1, 32, 32, 0, 9); }));

  TBinary* copy = CvxResource::edicon_BackCopy(image, 1, 32, 32);
  // The fill spreads from (2, 2) over the connected pixels of colour 0 and reaches the far corner.
  // Pixel (1, 1) has colour 9 and is left alone.
  CvxResource::edicon_FloodFill(copy, 1, 2, 2, 32, 32, 4, 0);
  EXPECT_EQ(CvxResource::edicon_GetNumColor(copy, 1, 32, 32, 32, 32, &transparent), 4u);
  EXPECT_EQ(CvxResource::edicon_GetNumColor(copy, 1, 1, 1, 32, 32, &transparent), 9u);
  EXPECT_EQ(CvxResource::edicon_GetNumColor(image, 1, 32, 32, 32, 32, &transparent),
            0u); // the copy is its own
  // Inverting takes each colour from the highest index, so with 16 colours 9 becomes 15 - 9 = 6.
  CvxResource::edicon_InverseImage(copy, 32, 32, 16);
  EXPECT_EQ(CvxResource::edicon_GetNumColor(copy, 1, 1, 1, 32, 32, &transparent), 6u);

  const std::u16string icon = path("a.ico");
  EXPECT_EQ(CvxResource::edicon_SetIconToFile(icon.c_str(), copy, 16, palette, 32, 32), 2);
  // The size adds up as 6 for the file header, 16 for the directory entry, 40 for the bitmap
  // header, 64 for the palette, 512 for pixels at 4 bits each and 128 for the mask: 766.
  EXPECT_EQ(bytesOf(icon).size(), 766u);
  int colours = 0, w = 0, h = 0;
  TBinary* readPalette = nullptr;
  TBinary* read = CvxResource::edicon_GetIconFromFile(icon.c_str(), &colours, &readPalette, &w, &h);
  EXPECT_EQ(colours, 16);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  EXPECT_TRUE(std::ranges::equal(binaryData(read), binaryData(copy)));
  EXPECT_TRUE(std::ranges::equal(binaryData(readPalette), binaryData(palette)));

  // The writer answers 1 both for a directory that does not exist and for a size that does not fit
  // the buffer; a 16 x 16 image would need 256 + 32 = 288 bytes, not 1152. The file readers below
  // fail instead of returning a status.
  EXPECT_EQ(CvxResource::edicon_SetIconToFile(path("no/dir.ico").c_str(), copy, 16, palette, 32, 32), 1);
  EXPECT_EQ(CvxResource::edicon_SetIconToFile(path("wrong.ico").c_str(), copy, 16, palette, 16, 16), 1);
  EXPECT_TRUE(fails([&] {
    CvxResource::edicon_GetIconFromFile(path("missing.ico").c_str(), &colours, &readPalette, &w, &h);
  }));
  EXPECT_TRUE(
      fails([&] { CvxResource::edicon_GetBitMapFromFile(icon.c_str(), &colours, &readPalette, &w, &h); }));
}

// The preview turns an image buffer into a cursor and puts it in the window's record. The test
// gives the record a cursor of its own first, so that both the replacement and the destruction of
// the old one can be seen.
TEST_F(ResourceExports, CursorPreviewReplacesTheWindowsCursor) {
  using namespace CVX_XGI;
  xgi_InitNoTaskWindow();
  const rect_struct rect{0, 0, 10, 10};
  const menu_struct noMenu{3, 0};
  const RAVAVE_EHANDLER_STRUCT none{nullptr, nullptr};
  const long window = win_Create(2, &rect, u"w", &noMenu, 0, nullptr, &none, 0);
  _win_data* record = XZBL_GetWinData(window);
  const std::vector<std::uint8_t> plane(128, 0);
  const platform::cursorHandle before = ui.createCursor(0, 0, 0, 32, 32, plane, plane);
  record->cursorHandle = before;
  record->cursorId = 12;

  TBinary* palette = nullptr;
  TBinary* image = CvxResource::edicon_NewImage(2, 1, 32, 32, &palette);
  // A new image is transparent all over, so only these two pixels become opaque. They lie in
  // opposite corners, which shows up a flipped row order or a reversed bit order in the planes.
  CvxResource::edicon_SetNumColor(image, 1, 1, 1, 32, 32, 0, 1);   // top left: opaque, colour 1
  CvxResource::edicon_SetNumColor(image, 1, 32, 32, 32, 32, 0, 0); // bottom right: opaque, colour 0
  CvxResource::edicon_TestCursor(window, image, 5, 4, 32, 32);

  EXPECT_EQ(record->cursorId, 9003u);
  EXPECT_EQ(ui.cursors().find(before), nullptr); // the record's old cursor is destroyed
  const platform::headlessCursor* shown = ui.cursors().find(ui.cursors().shown());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(record->cursorHandle, ui.cursors().shown());
  EXPECT_EQ(shown->hotSpotX, 5);
  EXPECT_EQ(shown->hotSpotY, 4);
  // The leftmost pixel is the highest bit of a byte. A set bit in the AND plane means transparent,
  // so the opaque top left pixel gives 0x7F there and its colour 1 gives 0x80 in the XOR plane.
  // The bottom right pixel is the lowest bit of byte 127, hence 0xFE. Byte 64 starts row 17, which
  // was not touched.
  EXPECT_EQ(shown->xorPlane[0], 0x80); // rows from the top
  EXPECT_EQ(shown->andPlane[0], 0x7F);
  EXPECT_EQ(shown->andPlane[127], 0xFE);
  EXPECT_EQ(shown->xorPlane[127], 0x00);
  EXPECT_EQ(shown->andPlane[64], 0xFF);

  // A second preview destroys the first one's cursor; a window without record, a buffer that
  // does not fit the size: the call fails and nothing changes.
  const platform::cursorHandle first = record->cursorHandle;
  CvxResource::edicon_TestCursor(window, image, 0, 0, 32, 32);
  EXPECT_EQ(ui.cursors().find(first), nullptr);
  EXPECT_TRUE(fails([&] { CvxResource::edicon_TestCursor(0x7777, image, 0, 0, 32, 32); }));
  EXPECT_TRUE(fails([&] { CvxResource::edicon_TestCursor(window, image, 0, 0, 16, 16); }));
  // After both failures the record must still hold a live cursor; destroying the old one before
  // the checks would leave it with a dead handle.
  EXPECT_NE(ui.cursors().find(record->cursorHandle), nullptr);
}

} // namespace
} // namespace cvx::rtool::testing
