// The items and selection of list boxes and combo boxes (lbox_*): every operation first makes
// sure the window is one of the two (while validation is on) and then sends the list-box message
// or its combo-box counterpart. Lists handed back are one heap block of n + 1 cells.
#include "cvxkern/engine.h"
#include "cvxkern/heap.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "platform/textCase.h"
#include "runtimeCore/languageBoolean.h"

#include <cstdio>
#include <string>
#include <vector>

namespace cvx::gui {
namespace {

// The first two are list-box style bits; either one lets several items be selected. The error
// value -1 is shared by list boxes and combo boxes, so one test serves both.
constexpr std::uint32_t multipleSelection = 0x8, extendedSelection = 0x800, wmSetRedraw = 0xB;
constexpr std::int32_t listError = -1;

// A list-box message and its combo-box counterpart.
struct listMessage {
  // The two control classes number the same operation differently, so a message must be picked by
  // class before it is sent.
  std::uint32_t listBox, comboBox;
};
namespace msg {
constexpr listMessage addString{0x180, 0x143}, insertString{0x181, 0x14A}, deleteString{0x182, 0x144},
    resetContent{0x184, 0x14B}, setCurSel{0x186, 0x14E}, getCurSel{0x188, 0x147}, getText{0x189, 0x148},
    getTextLen{0x18A, 0x149}, getCount{0x18B, 0x146};
// These have no combo-box number here, so they are sent directly and only after the control is
// known to be a list box, through multiple() or isListBox.
constexpr std::uint32_t setSel = 0x185, getSel = 0x187, getSelCount = 0x190, getSelItems = 0x191,
                        setTabStops = 0x192, setColumnWidth = 0x195, setTopIndex = 0x197;
} // namespace msg

// A list box or combo box of the program.
struct listControl {
  platform::windowHandle window;
  bool isListBox;
  std::uint32_t message(listMessage m) const { return isListBox ? m.listBox : m.comboBox; }
  // The style is read afresh at each call. A combo box is ruled out first because the same bits
  // mean other things in its style.
  bool multiple() const {
    return isListBox && (windowService().style(window) & (multipleSelection | extendedSelection)) != 0;
  }
  std::int32_t send(listMessage m, std::uint32_t wParam = 0, std::uint32_t lParam = 0) const {
    return windowService().send(window, message(m), wParam, lParam);
  }
  // The text is taken by value, so anything the service writes into it is lost to the caller. This
  // serves for sending text; itemText, which needs a reply, calls the service itself.
  std::int32_t sendText(listMessage m, std::uint32_t wParam, std::u16string text) const {
    return windowService().sendText(window, message(m), wParam, text);
  }
};

// Whether the window is a list box (else a combo box); with validation off any other window is
// taken as a list box.
listControl validate(long window) {
  platform::nativeUi& ui = windowService();
  const auto handle = static_cast<platform::windowHandle>(window);
  // The class name is cut to 59 characters, both for the comparisons and for the error text.
  const std::u16string name = ui.className(handle).substr(0, 59);
  const bool combo = platform::equalIgnoringCase(name, u"COMBOBOX");
  // The handle is tested before the class, so a dead window is reported as error 6000 and not as
  // an unsupported class (6001).
  if (state().validation) {
    if (!ui.isWindow(handle)) raiseGuiError(6000, u"Window handle is invalid");
    if (!combo && !platform::equalIgnoringCase(name, u"LISTBOX"))
      raiseGuiError(6001, u"Validate: Unsupported window type. Class", heapString(name));
  }
  return {handle, !combo};
}

std::u16string_view textOf(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

// The strings of a program's list; an endless list stops at the longest list a program can make.
std::vector<std::u16string_view> stringsOf(const CVX_XGI::slist_struct* list) {
  // The views point into the program's own strings, which must stay unchanged while the result is
  // used. A cell whose tag is not 1 ends the list, and a null list gives no strings.
  std::vector<std::u16string_view> strings;
  for (; list && list->tag == 1 && strings.size() < (1u << 16); list = list->next)
    strings.push_back(textOf(list->value));
  return strings;
}

// Builds the whole list in one block of 12-byte cells. Two values take 36 bytes: cells 0 and 1
// have tag 1 and point to the cell after them, and cell 2 has tag 2 and ends the list. No values
// still give one end cell, never an empty block.
template <typename Cell, typename Value> Cell* heapList(const std::vector<Value>& values) {
  auto* cells = reinterpret_cast<Cell*>(kernel::AllocHeapWithContext(
      static_cast<std::uint32_t>(12 * (values.size() + 1)), guiProfileContext, 0));
  for (std::size_t i = 0; i < values.size(); ++i) {
    cells[i].tag = 1;
    cells[i].value = values[i];
    cells[i].next = &cells[i + 1];
  }
  cells[values.size()].tag = 2;
  return cells;
}

// Asks for the length first so that the buffer is large enough before the text is fetched into it.
// A failed length query, such as for a bad index, gives an empty string and not an error.
char16_t* itemText(const listControl& control, std::int32_t index) {
  std::int32_t length = control.send(msg::getTextLen, static_cast<std::uint32_t>(index));
  if (length < 0) length = 0;
  std::u16string text(static_cast<std::size_t>(length), u'\0');
  if (length != 0)
    windowService().sendText(control.window, control.message(msg::getText), static_cast<std::uint32_t>(index),
                             text);
  // At most the announced length is kept, even if the call left the buffer longer.
  return heapString(text.substr(0, static_cast<std::size_t>(length)));
}

// An error reply counts as no items, so callers can use the result directly as a loop bound.
std::int32_t count(const listControl& control) {
  const std::int32_t n = control.send(msg::getCount);
  return n < 0 ? 0 : n;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL lbox_Add_2(long window, const char16_t* text) {
  const listControl control = validate(window);
  control.sendText(msg::addString, 0, std::u16string(textOf(text)));
}

void CVX_XGI_STDCALL lbox_Add_3(long window, const slist_struct* list) {
  const listControl control = validate(window);
  for (std::u16string_view text : stringsOf(list)) control.sendText(msg::addString, 0, std::u16string(text));
}

// Index -1 means append and goes through the add message, which lets a sorted control place the
// item. Other indexes use the insert message, which puts the item exactly there without sorting; a
// negative reply, as for an index past the end, raises 6260.
void CVX_XGI_STDCALL lbox_Add_0(long window, int index, const char16_t* text) {
  if (index == -1) return lbox_Add_2(window, text);
  const listControl control = validate(window);
  if (control.sendText(msg::insertString, static_cast<std::uint32_t>(index), std::u16string(textOf(text))) <
      0)
    raiseGuiError(6260, u"lbox_Add: Cannot add item");
}

void CVX_XGI_STDCALL lbox_Add_1(long window, int index, const slist_struct* list) {
  if (index == -1) return lbox_Add_3(window, list);
  const listControl control = validate(window);
  // The position advances with each string so that the list keeps its order: three strings at
  // index 3 go to 3, 4 and 5. A fixed position would reverse them.
  std::uint32_t at = static_cast<std::uint32_t>(index);
  for (std::u16string_view text : stringsOf(list))
    control.sendText(msg::insertString, at++, std::u16string(text));
}

void CVX_XGI_STDCALL lbox_Clear(long window) {
  validate(window).send(msg::resetContent);
}

void CVX_XGI_STDCALL lbox_Delete(long window, int index) {
  const listControl control = validate(window);
  control.send(msg::deleteString, static_cast<std::uint32_t>(index));
  // A combo box without items also loses the text of its edit field.
  if (!control.isListBox && control.send(msg::getCount) == 0) control.send(msg::resetContent);
}

int CVX_XGI_STDCALL lbox_CountAll(long window) {
  return count(validate(window));
}

slist_struct* CVX_XGI_STDCALL lbox_GetAll(long window) {
  const listControl control = validate(window);
  std::vector<const char16_t*> texts;
  const std::int32_t n = count(control);
  // An item whose length query fails is left out, so it does not appear as an empty string.
  for (std::int32_t i = 0; i < n; ++i)
    if (control.send(msg::getTextLen, static_cast<std::uint32_t>(i)) >= 0)
      texts.push_back(itemText(control, i));
  return heapList<slist_struct>(texts);
}

char16_t* CVX_XGI_STDCALL lbox_GetItem(long window, int index) {
  return itemText(validate(window), index);
}

void CVX_XGI_STDCALL lbox_GetSel(long window, slist_struct** texts, ilist_struct** indexes) {
  const listControl control = validate(window);
  std::vector<std::int32_t> chosen;
  // A multiple-selection list box is asked for the number of selected items and then for their
  // indexes, with the vector sized beforehand to receive them. Other controls have at most one
  // current item.
  if (control.multiple()) {
    std::int32_t n = windowService().send(control.window, msg::getSelCount, 0, 0);
    if (n > 0) {
      chosen.resize(static_cast<std::size_t>(n));
      windowService().sendValues(control.window, msg::getSelItems, static_cast<std::uint32_t>(n), chosen);
    }
  } else if (const std::int32_t current = control.send(msg::getCurSel); current != listError) {
    chosen.push_back(current);
  }
  std::vector<const char16_t*> chosenTexts;
  for (std::int32_t index : chosen) chosenTexts.push_back(itemText(control, index));
  // Both lists come from the same indexes, so their cells correspond one to one. Either pointer
  // may be null when the caller does not want that list; without a selection each list is just its
  // end cell.
  if (texts) *texts = heapList<slist_struct>(chosenTexts);
  if (indexes) *indexes = heapList<ilist_struct>(chosen);
}

int CVX_XGI_STDCALL lbox_GetSelIndex(long window) {
  const std::int32_t current = validate(window).send(msg::getCurSel);
  // No selection is reported through Run_Fail and not as an ordinary result. In a
  // multiple-selection list box this message gives the item with the focus, selected or not, so
  // lbox_GetSel is the one to use there.
  if (current == listError) cvx::kernel::Run_Fail();
  return current;
}

void CVX_XGI_STDCALL lbox_IsSel(long window, int index) {
  const listControl control = validate(window);
  const std::int32_t n = control.send(msg::getCount);
  // The answer is given by returning (selected) or by Run_Fail (not selected). An index out of
  // range counts as not selected: with 3 items, 0 to 2 go on and 3 fails.
  if (n < 0 || index < 0 || index >= n) cvx::kernel::Run_Fail();
  if (control.isListBox) {
    // The reply is positive for a selected item, 0 for an unselected one and -1 on error, so one
    // comparison covers both failures.
    if (windowService().send(control.window, msg::getSel, static_cast<std::uint32_t>(index), 0) <= 0)
      cvx::kernel::Run_Fail();
    return;
  }
  const std::int32_t current = control.send(msg::getCurSel);
  if (current == listError || current != index) cvx::kernel::Run_Fail();
}

void CVX_XGI_STDCALL lbox_SetSel(long window, int index, int select) {
  const listControl control = validate(window);
  if (control.multiple()) {
    // This message takes the new state first and the index second, unlike setCurSel below, which
    // takes the index first.
    windowService().send(control.window, msg::setSel, cvx::runtime::isLanguageTrue(select) ? 1 : 0,
                         static_cast<std::uint32_t>(index) & 0xFFFF);
    return;
  }
  // With a single selection, deselecting sends -1, which clears the current selection whichever
  // index was given.
  control.send(msg::setCurSel,
               cvx::runtime::isLanguageTrue(select) ? static_cast<std::uint32_t>(index) : 0xFFFFFFFFu);
}

// Stops redrawing only; items can still be changed. Each call needs a later lbox_Resume, or the
// control goes on showing its old contents.
void CVX_XGI_STDCALL lbox_Suspend(long window) {
  windowService().send(validate(window).window, wmSetRedraw, 0, 0);
}

void CVX_XGI_STDCALL lbox_Resume(long window) {
  // Redrawing starts again; the whole control is repainted when the window service paints.
  windowService().send(validate(window).window, wmSetRedraw, 1, 0);
}

void CVX_XGI_STDCALL lbox_SetColumnWidth(long window, int width) {
  const listControl control = validate(window);
  // A combo box is passed over silently here, whereas lbox_SetTabStops and lbox_SetTopIndex raise
  // 6001 for it.
  if (control.isListBox)
    windowService().send(control.window, msg::setColumnWidth, static_cast<std::uint32_t>(width), 0);
}

void CVX_XGI_STDCALL lbox_SetTabStops(long window, const ilist_struct* stops) {
  const listControl control = validate(window);
  // This check does not depend on the validation flag, so a combo box is refused even with
  // validation off.
  if (!control.isListBox) raiseGuiError(6001, u"lbox_SetTabStops: Unsupported window type");
  std::vector<std::int32_t> values;
  // The limit of 65536 values also ends a list that loops back on itself.
  for (; stops && stops->tag == 1 && values.size() < (1u << 16); stops = stops->next)
    values.push_back(stops->value);
  // An empty list is refused because a count of 0 would make the list box return to its default
  // tab stops.
  if (values.empty()) raiseGuiError(6003, u"lbox_SetTabStops: Tab stop list cannot be empty");
  windowService().sendValues(control.window, msg::setTabStops, static_cast<std::uint32_t>(values.size()),
                             values);
}

void CVX_XGI_STDCALL lbox_SetTopIndex(long window, int index) {
  const listControl control = validate(window);
  // As for tab stops, a combo box is refused whether or not validation is on, since only the
  // list-box number of the message is known here.
  if (!control.isListBox) raiseGuiError(6001, u"lbox_SetTopIndex: Unsupported window type");
  windowService().send(control.window, msg::setTopIndex, static_cast<std::uint32_t>(index), 0);
}

} // namespace CVX_XGI
