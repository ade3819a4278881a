// Printing over the headless printing service: no printer until a test installs a fake one, whose
// documents keep their pages with the drawing calls made on each. Jobs, pages, the cancel dialog
// and its Cancel button, the refusals, orientation, the printer-configuration binary and the print
// and page set-up dialogs.
#include "cvxgui/core/byteFields.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxkern/engine.h"
#include "exportCalls.h"
#include "headlessLibraryTest.h"
#include "platform/windowing/headlessGraphics.h"
#include "platform/windowing/headlessPrinting.h"
#include "platform/windowing/headlessUi.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::gui::test {
namespace {

using namespace CVX_XGI;

// The message posted to the cancel dialog to stand for a click on its button; the button's id, 2,
// goes in the first parameter.
constexpr std::uint32_t wmCommand = 273;

// Runs the call inside the kernel's containment and tells whether it ended as failed, for dialogs
// whose cancelling is not checked through a raised error code. RunContained takes a plain function
// and a void pointer, so the std::function travels by address and is cast back inside; it is only
// called, never changed, which is why the const_cast is harmless here.
bool fails(const std::function<void()>& call) {
  return kernel::RunContained([](void* p) { (*static_cast<const std::function<void()>*>(p))(); },
                              const_cast<std::function<void()>*>(&call)) ==
         static_cast<int>(kernel::ContainedEnd::failed);
}

// A binary as the program holds it: the size word (data length + 4), then the data.
struct programBinary {
  // Owns the size word and the data together. The pointer from binary() points into this block, so
  // it is good only while the object lives; a temporary passed straight to print_SetConfig lasts
  // until that call returns.
  std::vector<std::uint8_t> block;
  explicit programBinary(const std::vector<std::uint8_t>& data) {
    appendU32(block, static_cast<std::uint32_t>(data.size() + 4));
    block.insert(block.end(), data.begin(), data.end());
  }
  // Points past the size word: ten bytes of data make a block of 14 whose first word is 14, and
  // the pointer is to its fifth byte.
  const unsigned char* binary() const { return block.data() + 4; }
};

// Copies the data out by the size word just before it. Being a copy, the result can still be
// compared after later calls have changed the library's configuration.
std::vector<std::uint8_t> dataOf(const unsigned char* binary) {
  return {binary, binary + loadU32(binary - 4) - 4};
}

// The fake services must be in place before the library's window set-up and the first printing
// call, and are taken out again before the base class tears down. The graphics member is declared
// ahead of the printing one because printing is built with its address and so must also be
// destroyed first.
class PrintExports : public headlessLibraryTest {
protected:
  void SetUp() override {
    headlessLibraryTest::SetUp();
    useGraphicsService(&graphics);
    usePrintingService(&printing);
    raiseByThrowing();
    xgi_InitNoTaskWindow();
  }
  void TearDown() override {
    useGraphicsService(nullptr);
    usePrintingService(nullptr);
    headlessLibraryTest::TearDown();
  }
  raisedError raised(const std::function<void()>& call) { return raisedBy(call); }
  // Read afresh from the task data at each call. A test that looks at the dialog after its job has
  // ended must save the handle beforehand, since the word is cleared by then.
  platform::windowHandle cancelDialog() const { return state().taskData.words[34]; }
  std::u16string progress() const { return ui.windowText(ui.childWithId(cancelDialog(), 96)); }
  platform::headlessGraphics graphics;
  platform::headlessPrinting printing{&graphics};
};

TEST_F(PrintExports, WithoutAPrinterNothingStarts) {
  // Called through its decorated name, so the exported symbol is exercised as well as the
  // function. Orientation can still be read and set with no printer, while starting a job or
  // asking for the configuration raises 6003.
  const raisedError e =
      raised([] { bound<long STDCALL(const char16_t*)>("?print_StartJob@CVX_XGI@@YGJPBG@Z")(u"x"); });
  EXPECT_EQ(e.code, 6003);
  EXPECT_EQ(e.text, u"Default printer is not found");
  EXPECT_EQ(print_GetOrientation(), 0);
  print_SetOrientation(1);
  EXPECT_EQ(raised([] { print_GetConfig(); }).code, 6003);
  // A printer installed later is found: the empty record was not kept as a printer.
  printing.printer = platform::fakePrinter{};
  const long job = print_StartJob(u"late");
  EXPECT_EQ(win_GetType(job), 25);
  print_EndJob(job);
}

TEST_F(PrintExports, TwoPagesArePrintedAndEverythingIsGivenBack) {
  printing.printer = platform::fakePrinter{};
  const long job = print_StartJobToFile(u"Report", u"out.prn");
  EXPECT_EQ(win_GetType(job), 25);
  // The job's window takes the page's size less the margins, 2440 by 3458 here; the window exists
  // only to be drawn on and stays hidden.
  const auto client = ui.clientRect(static_cast<platform::windowHandle>(job));
  EXPECT_EQ(client.right, 2480 - 40);
  EXPECT_EQ(client.bottom, 3508 - 50);
  EXPECT_FALSE(ui.isVisible(static_cast<platform::windowHandle>(job)));
  ASSERT_TRUE(ui.isWindow(cancelDialog()));
  EXPECT_EQ(ui.windowText(cancelDialog()), u"Report");
  EXPECT_EQ(ui.windowText(ui.childWithId(cancelDialog(), 2)), u"Cancel");
  EXPECT_EQ(progress(), u"[Start]");
  // One job runs at a time. The refused second start must leave the first untouched, which the two
  // pages printed below confirm.
  EXPECT_EQ(raised([] { print_StartJob(u"second"); }).code, 6180);

  EXPECT_EQ(print_StartPage(job), 1);
  EXPECT_EQ(progress(), u"Page: 1");
  const rect_struct box{10, 20, 110, 220};
  draw_Rect(job, &box);
  print_EndPage(job);
  EXPECT_EQ(print_StartPage(job), 1);
  EXPECT_EQ(progress(), u"Page: 2");
  const pnt_struct from{1, 2}, to{3, 4};
  draw_Line(job, &from, &to);
  print_EndPage(job);
  const platform::windowHandle dialog = cancelDialog();
  print_EndJob(job);

  ASSERT_EQ(printing.documents.size(), 1u);
  const auto& document = printing.documents[0];
  EXPECT_EQ(document.title, u"Report");
  EXPECT_EQ(document.output, u"out.prn");
  EXPECT_TRUE(document.ended);
  EXPECT_FALSE(document.aborted);
  ASSERT_EQ(document.pages.size(), 2u);
  // Compares only the start of each recorded call, so whatever follows the coordinates does not
  // matter. Each shape is looked for on both pages, to show that a page receives its own drawing
  // and not its neighbour's.
  const auto drew = [](const std::vector<std::string>& calls, const std::string& what) {
    for (const std::string& c : calls)
      if (c.starts_with(what)) return true;
    return false;
  };
  EXPECT_TRUE(drew(document.pages[0], "rectangle 10,20,110,220"));
  EXPECT_FALSE(drew(document.pages[0], "lineto"));
  EXPECT_TRUE(drew(document.pages[1], "lineto 3,4"));
  EXPECT_FALSE(drew(document.pages[1], "rectangle"));
  // The job's window, dialog and context are gone, and a new job can start.
  EXPECT_FALSE(ui.isWindow(static_cast<platform::windowHandle>(job)));
  EXPECT_FALSE(ui.isWindow(dialog));
  EXPECT_EQ(printing.liveContexts(), 0u);
  // The three words are joined with OR, so the result is zero only if every one of them has been
  // cleared.
  EXPECT_EQ(state().taskData.words[32] | state().taskData.words[33] | state().taskData.words[34], 0u);
  print_AbortJob(print_StartJob(u"again"));
}

TEST_F(PrintExports, PageAndEndOperationsRefuseOtherWindows) {
  // Runs the four operations that take a job handle against one window and expects the same code
  // from each. A live window of another type gives 6001, a handle that is no window gives 6000,
  // and a running job changes neither answer.
  const auto checks = [&](long window, int expected) {
    EXPECT_EQ(raised([&] { print_StartPage(window); }).code, expected);
    EXPECT_EQ(raised([&] { print_EndPage(window); }).code, expected);
    EXPECT_EQ(raised([&] { print_EndJob(window); }).code, expected);
    EXPECT_EQ(raised([&] { print_AbortJob(window); }).code, expected);
  };
  const rect_struct rect{0, 0, 50, 50};
  const menu_struct noMenu{3, 0};
  const long other = win_Create(1, &rect, u"other", &noMenu, 0, nullptr, nullptr, 0);
  checks(other, 6001);
  checks(0x7777, 6000);
  printing.printer = platform::fakePrinter{};
  const long job = print_StartJob(u"t");
  checks(other, 6001);
  EXPECT_EQ(raised([&] { print_StartPage(other); }).text, u"print_StartPage: Unsupported window type");
  print_EndJob(job);
  checks(job, 6000); // the job's window is gone
}

TEST_F(PrintExports, CancelStopsTheJobAtTheNextQuestion) {
  printing.printer = platform::fakePrinter{};
  const long job = print_StartJob(u"long");
  EXPECT_EQ(print_StartPage(job), 1);
  // The user presses Cancel while the page spools: the abort procedure takes the click.
  ui.post(cancelDialog(), wmCommand, 2, 0);
  // Saved now because ending the page takes the dialog down.
  const platform::windowHandle dialog = cancelDialog();
  print_EndPage(job);
  EXPECT_FALSE(printing.lastAbortAnswer);
  EXPECT_FALSE(ui.isWindow(dialog));
  // After a cancel, starting a page answers 0 instead of raising, so a program can leave its page
  // loop quietly and still call print_EndJob.
  EXPECT_EQ(print_StartPage(job), 0);
  print_EndPage(job); // does nothing
  print_EndJob(job);
  ASSERT_EQ(printing.documents.size(), 1u);
  EXPECT_TRUE(printing.documents[0].aborted);
  EXPECT_FALSE(printing.documents[0].ended);
  // The page begun before the cancel is not kept: the document is recorded, but with no pages.
  EXPECT_TRUE(printing.documents[0].pages.empty());
  EXPECT_EQ(printing.liveContexts(), 0u);
}

TEST_F(PrintExports, AbortJobCancelsTheDocument) {
  printing.printer = platform::fakePrinter{};
  const long job = print_StartJob(u"drop");
  EXPECT_EQ(print_StartPage(job), 1);
  print_EndPage(job);
  // Unlike a cancel by the user, this comes after a complete page; the document must still be
  // marked aborted and not ended.
  print_AbortJob(job);
  ASSERT_EQ(printing.documents.size(), 1u);
  EXPECT_TRUE(printing.documents[0].aborted);
  EXPECT_FALSE(printing.documents[0].ended);
}

TEST_F(PrintExports, RefusalsOfTheSystem) {
  printing.printer = platform::fakePrinter{};
  printing.refuseDocument = true;
  // A start that fails must release its context and clear its word, otherwise the next
  // print_StartJob would be refused as a second job.
  EXPECT_EQ(raised([] { print_StartJob(u"x"); }).code, 6184);
  EXPECT_EQ(printing.liveContexts(), 0u);
  EXPECT_EQ(state().taskData.words[32], 0u);
  printing.refuseDocument = false;
  long job = print_StartJob(u"x");
  printing.refusePage = true;
  // A refused page raises but leaves the job running, so the same job can start a page once the
  // refusal is lifted.
  EXPECT_EQ(raised([&] { print_StartPage(job); }).code, 6181);
  printing.refusePage = false;
  // A page that cannot be ended is reported once; the job then ends by cancelling its document.
  EXPECT_EQ(print_StartPage(job), 1);
  printing.refusePageEnd = true;
  EXPECT_EQ(raised([&] { print_EndPage(job); }).code, 6183);
  print_EndPage(job);
  print_EndJob(job);
  EXPECT_TRUE(printing.documents.back().aborted);
  // A stored configuration naming another printer gives no context.
  printing.refusePageEnd = false;
  // Keeps the fake printer's driver and port and changes only the device name, so the name alone
  // causes the refusal below.
  platform::fakePrinter other;
  other.device = u"Gone";
  const std::vector<std::uint8_t> names = platform::fakeDeviceNames(other.driver, other.device, other.port);
  const unsigned char* saved = print_GetConfig();
  std::vector<std::uint8_t> data = dataOf(saved);
  // Swaps the device names at the end of the saved configuration. The word at 98 is the device
  // mode's length, 220, so the names' length sits at 102 + 220 = 322. This cuts the names, the
  // next line cuts their length word, and the new length and names are appended.
  data.resize(data.size() - (loadU32(&data[102 + loadU32(&data[98])])));
  data.resize(data.size() - 4);
  appendU32(data, static_cast<std::uint32_t>(names.size()));
  data.insert(data.end(), names.begin(), names.end());
  // The binary is well formed and is accepted here; the unknown printer shows only when a job asks
  // for a context, as 6182.
  print_SetConfig(programBinary(data).binary());
  EXPECT_EQ(raised([] { print_StartJob(u"x"); }).code, 6182);
}

TEST_F(PrintExports, OrientationShapesTheNextJob) {
  printing.printer = platform::fakePrinter{};
  EXPECT_EQ(print_GetOrientation(), 0);
  long job = print_StartJob(u"portrait");
  // Orientation is 0 or 1 in these calls, but 1 or 2 in the device mode and in the recorded
  // documents. The first document therefore stays 1 although the setting changed while it ran, and
  // the second is 2.
  print_SetOrientation(1); // the running job's window turns; its context keeps its orientation
  EXPECT_EQ(ui.clientRect(static_cast<platform::windowHandle>(job)).right, 3508 - 50);
  EXPECT_EQ(print_GetOrientation(), 1);
  print_EndJob(job);
  job = print_StartJob(u"landscape");
  EXPECT_EQ(ui.clientRect(static_cast<platform::windowHandle>(job)).right, 3508 - 50);
  EXPECT_EQ(ui.clientRect(static_cast<platform::windowHandle>(job)).bottom, 2480 - 40);
  print_EndJob(job);
  EXPECT_EQ(printing.documents[0].orientation, 1);
  EXPECT_EQ(printing.documents[1].orientation, 2);
  print_SetOrientation(0);
  EXPECT_EQ(print_GetOrientation(), 0);
}

TEST_F(PrintExports, ConfigurationBinaryRoundTripsAndMalformedFormsAreRefused) {
  printing.printer = platform::fakePrinter{};
  const std::vector<std::uint8_t> saved =
      dataOf(bound<unsigned char * STDCALL()>("?print_GetConfig@CVX_XGI@@YGPAEXZ")());
  const std::vector<std::uint8_t> names = platform::fakeDeviceNames(u"fakedriver", u"Fake Printer", u"FILE:");
  // The fixed part is 32 bytes of text, the 66-byte record and two length words, 106 in all. The
  // device mode's length is at 98 and its bytes at 102, the names' length at 322 and the names at
  // 326.
  ASSERT_EQ(saved.size(), 106 + 220 + names.size());
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 32), "XGI PRINT STRUCTURE WIN32       ");
  EXPECT_EQ(loadU32(&saved[32]), 66u);            // the record's structure size
  EXPECT_EQ(loadU32(&saved[32 + 20]), 0x100000u); // its flags
  EXPECT_EQ(loadU16(&saved[32 + 24]), 1u);        // from page
  EXPECT_EQ(loadU32(&saved[98]), 220u);
  EXPECT_EQ(loadU16(&saved[102 + 76]), 1u); // portrait
  EXPECT_EQ(loadU32(&saved[102 + 220]), names.size());
  EXPECT_EQ(std::vector<std::uint8_t>(saved.begin() + 106 + 220, saved.end()), names);

  // The setting is changed after saving so that putting the binary back has something to undo; the
  // configuration must then match the saved one byte for byte.
  print_SetOrientation(1);
  EXPECT_EQ(print_GetOrientation(), 1);
  print_SetConfig(programBinary(saved).binary());
  EXPECT_EQ(print_GetOrientation(), 0);
  EXPECT_EQ(dataOf(print_GetConfig()), saved);

  // Takes its own copy of the data, checks the text, which is the same for every malformed form,
  // and hands the code back for the caller to compare.
  const auto refused = [&](std::vector<std::uint8_t> data) {
    const raisedError e = raised([&] { print_SetConfig(programBinary(data).binary()); });
    EXPECT_EQ(e.text, u"print_SetConfig: Wrong input binary");
    return e.code;
  };
  std::vector<std::uint8_t> changed = saved;
  changed[0] ^= 1;
  EXPECT_EQ(refused(changed), 6186);
  EXPECT_EQ(refused({saved.begin(), saved.begin() + 102}), 6186); // cut after the device mode's length
  // Too short even for the 32 bytes of text.
  EXPECT_EQ(refused({saved.begin(), saved.begin() + 20}), 6186);
  std::vector<std::uint8_t> lying = saved;
  // A length chosen to overflow: 102 + 0xFFFFFFF0 wraps to 86 in 32 bits, which would look as if
  // it fitted. The length has to be compared with the bytes that remain, not added to an offset
  // first.
  storeU32(&lying[98], 0xFFFFFFF0u);
  EXPECT_EQ(refused(lying), 6186);
  std::vector<std::uint8_t> badOffset = saved;
  storeU16(&badOffset[106 + 220 + 2], 0x7000); // the device name's offset leaves the block
  EXPECT_EQ(refused(badOffset), 6186);
  EXPECT_EQ(dataOf(print_GetConfig()), saved); // nothing was taken from a refused binary
}

TEST_F(PrintExports, PrintAndPageSetupDialogs) {
  printing.printer = platform::fakePrinter{};
  int range = -1, copies = -1, first = -1, last = -1;
  // No answer has been set yet, which the fake dialog treats as a cancel. The request is recorded
  // all the same, and 0 pages appears in it as a highest page of 1000.
  EXPECT_TRUE(fails([&] { dlg_PrintSetup(0, &range, &copies, &first, &last); })); // cancelled
  ASSERT_EQ(printing.printDialogs.size(), 1u);
  EXPECT_EQ(printing.printDialogs[0].maxPage, 1000);
  EXPECT_EQ(printing.printDialogs[0].toPage, 1);
  EXPECT_EQ(printing.printDialogs[0].minPage, 1);
  EXPECT_EQ(printing.printDialogs[0].printer.deviceMode.size(), 220u);

  // The flags and the number of pages go in; the range kind and the first and last page are what
  // must come out.
  struct row {
    std::uint32_t flags;
    int pages, range, first, last;
  };
  // With neither low flag bit set the answer's pages 3 to 5 are ignored and the whole range 1 to
  // 1000 is given. Bit 2 gives range 1 and bit 1 gives range 2, both with pages 3 to 5.
  for (const row& r : {row{0x100000, 0, 0, 1, 1000}, row{0x100002, 9, 1, 3, 5}, row{0x100001, 9, 2, 3, 5}}) {
    // Starts from the recorded request, so that the printer's details in the answer are those the
    // library supplied.
    platform::printDialogRecord answer = printing.printDialogs[0];
    answer.flags = r.flags;
    answer.fromPage = 3;
    answer.toPage = 5;
    answer.copies = 2;
    printing.printAnswer = answer;
    dlg_PrintSetup(r.pages, &range, &copies, &first, &last);
    EXPECT_EQ(range, r.range) << r.flags;
    EXPECT_EQ(first, r.first) << r.flags;
    EXPECT_EQ(last, r.last) << r.flags;
    EXPECT_EQ(copies, 2);
  }
  EXPECT_EQ(printing.printDialogs.back().maxPage, 9);
  // Each dialog starts from the default printer with the orientation chosen before.
  print_SetOrientation(1);
  // The answer from the last row is still set, so this dialog is accepted too; what matters is the
  // request, whose device mode must now say 2, landscape.
  dlg_PrintSetup(1, &range, &copies, &first, &last);
  EXPECT_EQ(loadU16(&printing.printDialogs.back().printer.deviceMode[76]), 2u);

  // Page set-up has its own answer, not given yet, so this call is cancelled even though the print
  // dialog's answer is set.
  EXPECT_TRUE(fails([] {
    pnt_struct* paper = nullptr;
    rect_struct* margins = nullptr;
    dlg_PageSetup(&paper, &margins);
  }));
  printing.pageSetupAnswerGiven = platform::pageSetupAnswer{{8500, 11000}, {1000, 750, 1000, 750}};
  pnt_struct* paper = nullptr;
  rect_struct* margins = nullptr;
  dlg_PageSetup(&paper, &margins);
  // The library hands back pointers, so both are checked before they are read.
  ASSERT_TRUE(paper && margins);
  EXPECT_EQ(paper->x, 8500);
  EXPECT_EQ(paper->y, 11000);
  EXPECT_EQ(margins->top, 750);
}

} // namespace
} // namespace cvx::gui::test
