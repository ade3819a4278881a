// The colour and file dialogs over the headless common dialogs, which answer what a test scripted
// and keep the requests they were shown with: custom colours, initial filters and default
// extensions, flag lists, several selected files, the current directory kept, the refusals; and
// the kinds of drives.
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxkern/engine.h"
#include "exportCalls.h"
#include "headlessLibraryTest.h"
#include "platform/paths.h"
#include "platform/windowing/headlessCommonDialogs.h"
#include "platform/windowing/headlessUi.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::gui::test {
namespace {

using namespace CVX_XGI;

bool fails(const std::function<void()>& call) {
  return kernel::RunContained([](void* p) { (*static_cast<const std::function<void()>*>(p))(); },
                              const_cast<std::function<void()>*>(&call)) ==
         static_cast<int>(kernel::ContainedEnd::failed);
}

// A list of strings as a program holds it.
struct stringList {
  std::vector<std::u16string> strings;
  std::vector<slist_struct> cells;
  explicit stringList(std::vector<std::u16string> values) : strings(std::move(values)) {
    cells.resize(strings.size() + 1);
    for (std::size_t i = 0; i < strings.size(); ++i) cells[i] = {1, strings[i].c_str(), &cells[i + 1]};
    cells.back() = {2, nullptr, nullptr};
  }
  const slist_struct* list() const { return cells.data(); }
};

struct intList {
  std::vector<ilist_struct> cells;
  explicit intList(const std::vector<std::int32_t>& values) {
    cells.resize(values.size() + 1);
    for (std::size_t i = 0; i < values.size(); ++i) cells[i] = {1, values[i], &cells[i + 1]};
    cells.back() = {2, 0, nullptr};
  }
  const ilist_struct* list() const { return cells.data(); }
};

std::vector<std::u16string> stringsOf(const slist_struct* list) {
  std::vector<std::u16string> strings;
  for (; list && list->tag == 1; list = list->next) strings.emplace_back(list->value);
  return strings;
}

class CommonDialogExports : public headlessLibraryTest {
protected:
  void SetUp() override {
    headlessLibraryTest::SetUp();
    useCommonDialogService(&dialogs);
    raiseByThrowing();
    xgi_InitNoTaskWindow();
    const rect_struct rect{0, 0, 200, 100};
    const menu_struct noMenu{3, 0};
    window = win_Create(1, &rect, u"dialogs", &noMenu, 0, nullptr, nullptr, 0);
  }
  void TearDown() override {
    useCommonDialogService(nullptr);
    headlessLibraryTest::TearDown();
  }
  // Runs dlg_GetFileName with the answer given (nothing: cancelled); null when it failed.
  const char16_t* fileName(const char16_t* initial, const std::vector<std::int32_t>& flags,
                           std::optional<platform::fileDialogAnswer> answer, slist_struct** files = nullptr,
                           int* index = nullptr, const char16_t* directory = u"") {
    dialogs.fileAnswer = std::move(answer);
    const intList flagList(flags);
    char16_t* result = nullptr;
    if (fails([&] {
          result = dlg_GetFileName(window, initial, types.list(), u"Open", flagList.list(), directory, files,
                                   index);
        }))
      return nullptr;
    return result;
  }
  platform::headlessCommonDialogs dialogs;
  const stringList types{{u"Sources", u"*.cvx", u"All files", u"*.*"}};
  long window = 0;
};

TEST_F(CommonDialogExports, CustomColoursStayBetweenDialogs) {
  EXPECT_TRUE(fails([&] { dlg_ChooseColor(window, 0x102030); })); // cancelled
  ASSERT_EQ(dialogs.colourDialogs.size(), 1u);
  const auto& shown = dialogs.colourDialogs.back();
  EXPECT_EQ(shown.initial, 0x102030u);
  EXPECT_EQ(shown.flags, 1u);
  EXPECT_EQ(shown.custom[0], 0x102030u);
  EXPECT_EQ(shown.custom[15], 0xFFFFFFu); // white until the program sets them
  // Two colours set from an 8-byte binary; the rest are not whitened again.
  std::vector<std::uint8_t> block(4 + 8);
  const std::uint32_t size = 12, two[2] = {0x11, 0x22};
  std::memcpy(block.data(), &size, 4);
  std::memcpy(block.data() + 4, two, 8);
  setGetCustomColors(block.data() + 4, 1);
  dialogs.colourAnswer = 0x445566;
  dialogs.customColoursChanged = {{3, 0x333}};
  EXPECT_EQ(dlg_ChooseColor(window, 0x99), 0x445566);
  EXPECT_EQ(dialogs.colourDialogs.back().custom[1], 0x22u);
  // What the user changed is kept; a binary reads back no more than it holds.
  std::vector<std::uint8_t> out(4 + 16, 0);
  const std::uint32_t outSize = 20;
  std::memcpy(out.data(), &outSize, 4);
  setGetCustomColors(out.data() + 4, 0);
  std::uint32_t read[4];
  std::memcpy(read, out.data() + 4, 16);
  EXPECT_EQ(std::vector<std::uint32_t>(read, read + 4),
            (std::vector<std::uint32_t>{0x99, 0x22, 0xFFFFFF, 0x333}));
  EXPECT_EQ(raisedBy([&] { dlg_ChooseColor(0x7777, 0); }).code, 6000);
}

TEST_F(CommonDialogExports, InitialFilterAndDefaultExtension) {
  struct row {
    const char16_t* initial;
    std::uint32_t shownFilter;
    std::u16string typed;
    std::uint32_t chosenFilter;
    std::u16string answered;
  };
  const std::vector<row> rows{
      {u"a.cvx", 1, u"b", 1, u"b.cvx"},
      {u"b.txt", 2, u"c.txt", 2, u"c.txt"},
      {u"readme", 1, u"readme", 2, u"readme."},
      {u"", 1, u"Z:\\d.x\\name", 1, u"Z:\\d.x\\name.cvx"},
  };
  for (const row& each : rows) {
    int index = -1;
    const char16_t* name = fileName(
        each.initial, {}, platform::fileDialogAnswer{each.typed, 0, each.chosenFilter}, nullptr, &index);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), each.answered);
    EXPECT_EQ(dialogs.fileDialogs.back().filterIndex, each.shownFilter);
    EXPECT_EQ(index, static_cast<int>(each.chosenFilter) - 1);
  }
  EXPECT_EQ(dialogs.fileDialogs.back().filter, std::u16string(u"Sources\0*.cvx\0All files\0*.*\0\0", 29));
}

TEST_F(CommonDialogExports, FlagListsMakeTheRequest) {
  struct row {
    std::vector<std::int32_t> flags;
    std::uint32_t nativeFlags, room;
    bool save;
  };
  const std::vector<row> rows{
      {{}, 0x28400C, 300000, false},  {{1}, 0x28000E, 300000, true},  {{2, 7}, 0x28420C, 300000, false},
      {{3, 12}, 0x28400C, 12, false}, {{3}, 0x28400C, 300000, false}, // a length item without its length is
                                                                      // ignored
  };
  for (const row& each : rows) {
    fileName(u"a.cvx", each.flags, std::nullopt);
    const platform::fileDialogRequest& shown = dialogs.fileDialogs.back();
    EXPECT_EQ(shown.flags, each.nativeFlags);
    EXPECT_EQ(shown.nameRoom, each.room);
    EXPECT_EQ(shown.save, each.save);
    EXPECT_EQ(shown.initialName, u"a.cvx");
  }
  // The initial name is cut to a short buffer.
  fileName(u"abcdefghijklmnop", {3, 5}, std::nullopt);
  EXPECT_EQ(dialogs.fileDialogs.back().initialName, u"abcd");
}

TEST_F(CommonDialogExports, SeveralFilesAndTheCurrentDirectory) {
  slist_struct* files = nullptr;
  const std::u16string both(u"Z:\\d\0x.txt\0y.txt", 16);
  const char16_t* first = fileName(u"", {2}, platform::fileDialogAnswer{both, 5, 2}, &files);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::u16string(first), u"Z:\\d\\x.txt");
  EXPECT_EQ(stringsOf(files), (std::vector<std::u16string>{u"Z:\\d\\x.txt", u"Z:\\d\\y.txt"}));
  first = fileName(u"", {2}, platform::fileDialogAnswer{u"Z:\\d\\x", 5, 1}, &files);
  EXPECT_EQ(stringsOf(files), std::vector<std::u16string>{u"Z:\\d\\x.cvx"});

  // The directory given is current while the dialog runs, and the old one comes back after it,
  // also after a cancel.
  const std::u16string before = platform::currentDirectory();
  EXPECT_EQ(fileName(u"", {}, std::nullopt, nullptr, nullptr, u"Z:\\"), nullptr);
  EXPECT_EQ(dialogs.fileDialogs.back().initialDirectory, u"Z:\\");
  EXPECT_EQ(platform::currentDirectory(), before);

  const stringList odd{{u"Sources", u"*.cvx", u"All files"}}, none{{}};
  EXPECT_EQ(
      raisedBy([&] { dlg_GetFileName(window, u"", odd.list(), u"", nullptr, u"", nullptr, nullptr); }).code,
      6200);
  EXPECT_EQ(
      raisedBy([&] { dlg_GetFileName(window, u"", none.list(), u"", nullptr, u"", nullptr, nullptr); }).code,
      6003);
}

TEST_F(CommonDialogExports, TheShortForms) {
  EXPECT_EQ(std::u16string(dlg_GetOpenFileName(u"a.cvx", types.list(), u"Open")), u"");
  EXPECT_EQ(dialogs.fileDialogs.back().flags, 4u);
  EXPECT_EQ(dialogs.fileDialogs.back().nameRoom, 255u);
  dialogs.fileAnswer = platform::fileDialogAnswer{u"b", 0, 1};
  EXPECT_EQ(std::u16string(dlg_GetOpenFileName(u"a.cvx", types.list(), u"Open")), u"b.cvx");
  EXPECT_EQ(std::u16string(dlg_GetSaveFileName(u"a.cvx", types.list(), u"Save")), u"b"); // as given
  EXPECT_EQ(dialogs.fileDialogs.back().flags, 6u);
  EXPECT_TRUE(dialogs.fileDialogs.back().save);
  // The older style separates names by blanks.
  dialogs.fileAnswer = platform::fileDialogAnswer{u"Z:\\d x.cvx y", 5, 1};
  EXPECT_EQ(stringsOf(dlg_GetOpenFileNameList(u"abcdefgh", types.list(), u"Open", 40)),
            (std::vector<std::u16string>{u"Z:\\d\\x.cvx", u"Z:\\d\\y.cvx"}));
  EXPECT_EQ(dialogs.fileDialogs.back().flags, 0x200204u);
  // A selection longer than the buffer fails the dialog: the empty list.
  EXPECT_TRUE(stringsOf(dlg_GetOpenFileNameList(u"abcdefgh", types.list(), u"Open", 4)).empty());
  EXPECT_EQ(dialogs.fileDialogs.back().initialName, u"abc");
  const stringList none{{}};
  EXPECT_EQ(raisedBy([&] { dlg_GetOpenFileName(u"", none.list(), u""); }).text,
            u"dlg_GetOpenFileName: Types list cannot be empty");
  EXPECT_EQ(raisedBy([&] { dlg_GetSaveFileName(u"", none.list(), u""); }).code, 6003);
  EXPECT_EQ(raisedBy([&] { dlg_GetOpenFileNameList(u"", none.list(), u"", 10); }).code, 6003);
}

TEST_F(CommonDialogExports, DriveKinds) {
  // Only the drive of the host's root exists here, as a fixed drive.
  EXPECT_EQ(drive_GetType(0), 1);
  EXPECT_EQ(drive_GetType(2), 1);
  EXPECT_EQ(drive_GetType(25), 2);
  EXPECT_EQ(drive_GetType(26), 1);
  EXPECT_EQ(drive_GetType(-1), 1);
}

} // namespace
} // namespace cvx::gui::test
