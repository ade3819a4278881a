// The dialogs' layouts (see dialogLayouts.h): tables of controls, turned into definitions and,
// for the GUI library, into heap terms in the editor's memory-profile context.
#include "cvxedit/dialogLayouts.h"

#include "cvxgui/core/windefTerms.h"
#include "cvxkern/heap.h"

#include <algorithm>

namespace cvx::edit {
namespace {

namespace wt = gui::wintype;

// Describes the editor's go-to, find and replace dialogs as tables and turns them into what the
// GUI library needs to open them. sdlg_Layout picks title, rectangle and control table by kind,
// and layout() makes a list of definitions from them, the dialog first and its controls after it
// in table order. sdlg_DialogDef converts that list into a term whose memory comes from
// EditorHeapAllocator. Control ids keep their role across the tables, such as 4 for the search or
// number entry, 2 for Close and 3 for Help, so shared dialog code can rely on them.
constexpr std::uint32_t editorProfileContext = 15;
// These are values to be listed in a vector, not bits to be combined.
constexpr std::uint32_t flagCaption = 9, flagSystemMenu = 4, flagGroup = 25, flagTabStop = 26,
                        flagDefault = 23, flagVerticalScroll = 8, flagAutoHorizontal = 46;

// The rectangle holds left, top, right and bottom: {5, 36, 41, 48} is a button 36 wide and 12
// high. The text is not owned and must outlive the row, which string literals do.
struct ControlRow {
  std::int32_t id;
  std::int32_t wintype;
  const char16_t* text;
  gui::rectangle rect;
  std::vector<std::uint32_t> flags;
};

// flagGroup opens a new group and a row without it stays in the group before it, so the first
// radio button of a set takes groupStart and the rest take tabStop. These vectors are built at
// start-up, so sdlg_Layout must not be called from another file's static initialiser.
const std::vector<std::uint32_t> comboFlags{flagAutoHorizontal, flagVerticalScroll, flagGroup, flagTabStop};
const std::vector<std::uint32_t> defaultButton{flagDefault, flagGroup, flagTabStop};
const std::vector<std::uint32_t> groupStart{flagGroup, flagTabStop};
const std::vector<std::uint32_t> tabStop{flagTabStop};

// Serves both go-to dialogs, which differ in the label. The entry reaches down to 68 although the
// dialog is just 52 high (74 - 22), because a combo box's height includes its opened list.
std::vector<ControlRow> gotoControls(const char16_t* label) {
  return {{5, wt::staticText, label, {5, 10, 83, 19}, {}},
          {4, wt::listEdit, u"", {85, 9, 139, 68}, comboFlags},
          {1, wt::pushButton, u"&Go to", {5, 36, 41, 48}, defaultButton},
          {2, wt::pushButton, u"Close", {54, 36, 90, 48}, groupStart},
          {3, wt::pushButton, u"&Help", {104, 36, 140, 48}, groupStart}};
}

// Row order is behaviour: it sets the tab order and bounds the groups. Rows 14, 19 and 15 form the
// origin choice, 11 and 12 the direction, and check box 8 ends that group by starting its own. The
// label stands right before its entry, since a static text's access key moves the focus to the
// next control.
std::vector<ControlRow> findControls() {
  return {{5, wt::staticText, u"&Text To Find", {3, 8, 61, 17}, {}},
          {4, wt::listEdit, u"", {64, 7, 214, 66}, comboFlags},
          {14, wt::radioButton, u"Fro&m Cursor", {4, 44, 73, 53}, groupStart},
          {19, wt::radioButton, u"&Selected Text", {4, 55, 73, 64}, tabStop},
          {15, wt::radioButton, u"&Entire Scope", {4, 33, 73, 42}, tabStop},
          {11, wt::radioButton, u"F&orward", {85, 33, 154, 42}, groupStart},
          {12, wt::radioButton, u"&Backward", {85, 44, 154, 53}, tabStop},
          {8, wt::checkBox, u"&Case Sensitive", {4, 79, 73, 88}, groupStart},
          {9, wt::checkBox, u"&Whole Words Only", {80, 79, 154, 88}, groupStart},
          {21, wt::checkBox, u"&Use Regular Expressions", {4, 89, 154, 98}, groupStart},
          {1, wt::pushButton, u"&Find", {184, 26, 214, 38}, defaultButton},
          {2, wt::pushButton, u"Close", {184, 47, 214, 59}, groupStart},
          {3, wt::pushButton, u"&Help", {184, 67, 214, 79}, groupStart},
          {7, wt::groupBox, u"Options", {2, 70, 159, 100}, {}},
          {10, wt::groupBox, u"Direction", {82, 22, 159, 66}, {}},
          {13, wt::groupBox, u"Origin", {2, 22, 75, 66}, {}}};
}

// Origin starts with 15 here but with 14 in the find table, so choices must be told apart by id
// and not by position. Id 6 is the new text, and 20 and 17 are the extra buttons.
std::vector<ControlRow> replaceControls() {
  return {{5, wt::staticText, u"&Text To Find", {3, 5, 61, 14}, {}},
          {4, wt::listEdit, u"", {64, 4, 204, 53}, comboFlags},
          {18, wt::staticText, u"New Te&xt", {3, 22, 61, 31}, {}},
          {6, wt::listEdit, u"", {64, 21, 204, 70}, comboFlags},
          {15, wt::radioButton, u"&Entire Scope", {5, 44, 74, 53}, groupStart},
          {14, wt::radioButton, u"Fro&m Cursor", {5, 55, 74, 64}, tabStop},
          {19, wt::radioButton, u"&Selected Text", {5, 66, 74, 75}, tabStop},
          {11, wt::radioButton, u"F&orward", {91, 44, 160, 53}, groupStart},
          {12, wt::radioButton, u"&Backward", {91, 55, 160, 64}, tabStop},
          {8, wt::checkBox, u"&Case Sensitive", {5, 100, 74, 109}, groupStart},
          {9, wt::checkBox, u"&Whole Words Only", {86, 100, 160, 109}, groupStart},
          {21, wt::checkBox, u"&Use Regular Expressions", {5, 110, 160, 119}, groupStart},
          {1, wt::pushButton, u"&Replace", {166, 38, 208, 50}, defaultButton},
          {20, wt::pushButton, u"Find &Next", {166, 56, 208, 68}, groupStart},
          {17, wt::pushButton, u"Change &All", {166, 74, 208, 86}, groupStart},
          {2, wt::pushButton, u"Close", {166, 93, 208, 105}, groupStart},
          {3, wt::pushButton, u"&Help", {166, 112, 208, 124}, groupStart},
          {7, wt::groupBox, u"Options", {2, 87, 162, 125}, {}},
          {13, wt::groupBox, u"Origin", {2, 34, 77, 80}, {}},
          {10, wt::groupBox, u"Direction", {85, 34, 162, 80}, {}}};
}

gui::windowDefinitionList layout(std::int32_t dialogType, const char16_t* title, gui::rectangle rect,
                                 const std::vector<ControlRow>& controls) {
  gui::windowDefinitionList list;
  gui::windowDefinition dialog;
  dialog.kind = gui::windefKind::dlgfont;
  dialog.shape = {dialogType, rect, title, 2};
  dialog.faceName = u"MS Sans Serif";
  dialog.pointSize = 8;
  dialog.flags = {flagCaption, flagSystemMenu};
  list.push_back(dialog);
  // Controls are appended in table order, with no sorting, so the tables alone decide the order.
  for (const ControlRow& row : controls) {
    gui::windowDefinition control;
    control.kind = gui::windefKind::ctl;
    control.shape = {row.wintype, row.rect, row.text, 2};
    control.controlId = row.id;
    control.flags = row.flags;
    list.push_back(control);
  }
  return list;
}

class EditorHeapAllocator final : public runtime::TermAllocator {
public:
  runtime::TermAddress allocate(std::uint32_t bytes) override {
    return address(kernel::AllocHeapWithContext(bytes, editorProfileContext, 0));
  }
  runtime::TermAddress allocatePointerFree(std::uint32_t bytes) override {
    unsigned char* block = kernel::AllocAtomicHeapWithContext(bytes, editorProfileContext, 0);
    // Cleared here so that parts of the block the term builder does not write read as zero.
    std::fill(block, block + bytes, 0);
    return address(block);
  }
  runtime::TermAddress sharedWord(std::uint32_t value) override {
    // The kernel takes the value times four, so 3 is passed as 12.
    return address(kernel::MEM_alloc_nullfunctor(4 * value));
  }

private:
  static runtime::TermAddress address(const void* p) {
    return static_cast<runtime::TermAddress>(reinterpret_cast<std::uintptr_t>(p));
  }
};

} // namespace

// Kinds 0 to 2 are modal and 3 is modeless; another number gives an empty list. Control rectangles
// count from the dialog's own corner, not from its parent's.
gui::windowDefinitionList sdlg_Layout(int kind) {
  switch (kind) {
  case 0:
    return layout(wt::modalDialog, u"Go To Line Number", {56, 22, 214, 74},
                  gotoControls(u"&Enter New Line Number"));
  case 1:
    return layout(wt::modalDialog, u"Go To Position", {56, 22, 214, 74},
                  gotoControls(u"&Enter Position Number"));
  case 2:
    return layout(wt::modalDialog, u"Find Text", {63, 43, 286, 148}, findControls());
  case 3:
    return layout(wt::modelessDialog, u"Replace Text", {55, 22, 270, 154}, replaceControls());
  default:
    return {};
  }
}

// Each call builds a new term. The allocator can be a local because it holds no state and the term
// lives on the kernel's heap; the resulting word is the address of the list, hence the cast.
const CVX_XGI::windef_list_struct* sdlg_DialogDef(int kind) {
  EditorHeapAllocator allocator;
  const runtime::TermWord list = gui::windefListToTerm(runtime::TermMemory(0), allocator, sdlg_Layout(kind));
  return reinterpret_cast<const CVX_XGI::windef_list_struct*>(static_cast<std::uintptr_t>(list));
}

} // namespace cvx::edit
