// The small operations on standard controls: scroll bars of windows and scroll-bar controls,
// check boxes and radio buttons, the text selection and read-only state of edit controls and
// editable combo boxes; and the help engine and MDI arrangement calls. Check states and
// selections are addressed through the control's parent and identifier, as the dialog manager
// addresses them.
#include "cvxgui/core/windowTypes.h"
#include "guiExports.h"
#include "libraryState.h"
#include "runtimeCore/languageBoolean.h"
#include "windowChecks.h"

#include <string>

namespace cvx::gui {
namespace {

// Edit controls and combo boxes have separate messages for the selection, so those calls choose by
// the kind editKind returns. The read-only state has just one set: for a combo box it is read from
// and written to the edit field inside it.
constexpr std::uint32_t bmGetCheck = 0xF0, bmSetCheck = 0xF1, emGetSel = 0xB0, emSetSel = 0xB1,
                        emSetReadOnly = 0xCF, cbGetEditSel = 0x140, cbSetEditSel = 0x142, esReadOnly = 0x800;
// The identifier Windows gives the edit field inside a combo box; editField uses it to find that
// child.
constexpr std::uint32_t comboEditId = 1001;
constexpr std::uint32_t helpContents = 3, helpContext = 1, helpKey = 0x101, helpQuit = 2;

// The checks of every scroll-bar call: the handle and the bar (0-2).
void checkScrollCall(long window, int bar, const char16_t* invalidHandle, const char16_t* unsupportedBar) {
  requireWindow(window, invalidHandle);
  // Without validation a bar outside the range goes on to the window service as it came.
  if (state().validation && (bar < 0 || bar > 2)) raiseGuiError(6010, unsupportedBar);
}

// The control as its parent's dialog manager finds it by identifier (the control itself when it
// has no parent).
platform::windowHandle addressed(platform::windowHandle control) {
  platform::nativeUi& ui = windowService();
  const platform::windowHandle parent = ui.parent(control);
  // When the identifier is shared by several children of the parent, the control found need not be
  // the one passed in.
  return parent ? ui.childWithId(parent, ui.controlId(control)) : control;
}

// Kind 13 or 17, else 6001 with `text` (whatever the validation).
std::int32_t editKind(long control, const char16_t* text) {
  // The type is read for every call, since the callers need it to choose between the edit and the
  // combo box messages.
  const std::int32_t type = CVX_XGI::win_GetType(control);
  if (type != wintype::edit && type != wintype::listEdit) raiseGuiError(6001, text);
  return type;
}

// The edit field of an edit control or editable combo box; 0 for a combo box without one.
platform::windowHandle editField(long control, std::int32_t kind) {
  return kind == wintype::edit ? handleOf(control)
                               : windowService().childWithId(handleOf(control), comboEditId);
}

void help(const char16_t* file, std::uint32_t command, std::uint32_t data, std::u16string_view keyword) {
  // The task window owns every help request, so opening and closing go through the same window. A
  // null file becomes an empty name, which is how xgi_HelpClose calls this.
  windowService().showHelp(handleOf(CVX_XGI::xgi_GetTaskWin()), file ? file : u"", command, data, keyword);
}

std::uint32_t mdiOptions(const CVX_XGI::ilist_struct* options) {
  std::uint32_t flags = 0;
  // A null list gives no flags, and a cell whose tag is not 1 ends the walk. The limit of 65536
  // cells makes a list that loops back on itself end too.
  for (std::size_t n = 0; options && options->tag == 1 && n < (1u << 16); options = options->next, ++n) {
    // Values other than 0 and 2 add nothing, and repeats do no harm because the bits are combined
    // with OR: the list 0, 2 gives 3, the list 1 gives 0.
    if (options->value == 0) flags |= 1; // MDITILE_HORIZONTAL
    if (options->value == 2) flags |= 2; // MDITILE_SKIPDISABLED
  }
  return flags;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL win_SetScrollPos(long window, int bar, int position) {
  checkScrollCall(window, bar, u"win_SetScrollPos: Window handle is invalid",
                  u"win_SetScrollPos: unsupported scroll type");
  // The bar number needs no translation: the values 0 to 2 that checkScrollCall admits go straight
  // to the service.
  windowService().setScrollPosition(handleOf(window), bar, position);
}

void CVX_XGI_STDCALL win_SetScrollRange(long window, int bar, int minimum, int maximum) {
  checkScrollCall(window, bar, u"win_SetScrollRange: Window handle is invalid",
                  u"win_SetScrollRange: unsupported scroll type");
  windowService().setScrollRange(handleOf(window), bar, minimum, maximum);
}

int CVX_XGI_STDCALL win_GetScrollPos(long window, int bar) {
  checkScrollCall(window, bar, u"win_GetScrollPos: Window handle is invalid",
                  u"win_GetScrollPos: unsupported scroll type");
  // The position is one field of the state that scrollBar returns; the range and page calls read
  // their values from the same state.
  return windowService().scrollBar(handleOf(window), bar).position;
}

void CVX_XGI_STDCALL win_GetScrollRange(long window, int bar, int* minimum, int* maximum) {
  checkScrollCall(window, bar, u"win_GetScrollRange: Window handle is invalid",
                  u"win_GetScrollRange: unsupported scroll type");
  const cvx::platform::nativeUi::scrollState s = windowService().scrollBar(handleOf(window), bar);
  // Either output may be null when the caller wants only the other.
  if (minimum) *minimum = s.minimum;
  if (maximum) *maximum = s.maximum;
}

void CVX_XGI_STDCALL win_SetScrollProportion(long window, int bar, unsigned page) {
  checkScrollCall(window, bar, u"win_SetScrollProportion: Window handle is invalid",
                  u"win_SetScrollProportion: unsupported scroll type");
  windowService().setScrollPage(handleOf(window), bar, page);
}

unsigned CVX_XGI_STDCALL win_GetScrollProportion(long window, int bar) {
  checkScrollCall(window, bar, u"win_GetScrollProportion: Window handle is invalid",
                  u"win_GetScrollProportion: unsupported scroll type");
  return windowService().scrollBar(handleOf(window), bar).page;
}

int CVX_XGI_STDCALL win_IsChecked(long button) {
  requireWindow(button, u"win_IsChecked: Window handle is invalid");
  // The button's answer is returned unchanged, so the third state of a three-state check box comes
  // back as 2 and is not reduced to yes or no.
  return windowService().send(addressed(handleOf(button)), bmGetCheck, 0, 0);
}

void CVX_XGI_STDCALL win_Check(long button, int checkState) {
  requireWindow(button, u"win_Check: Window handle is invalid");
  // 0 is unchecked, 1 checked and 2 the indeterminate state. The range is tested under validation
  // only.
  if (state().validation && (checkState < 0 || checkState > 2))
    raiseGuiError(6010, u"win_Check: unsupported check flag");
  cvx::platform::nativeUi& ui = windowService();
  if (ui.controlId(handleOf(button)) == 0) return; // the dialog manager cannot address it
  ui.send(addressed(handleOf(button)), bmSetCheck, static_cast<std::uint32_t>(checkState), 0);
}

void CVX_XGI_STDCALL win_CheckRadioButton(long window, const winlist_struct* buttons) {
  if (state().validation) {
    // The list is tested before the window handle, so when both are wrong the error is 6003.
    if (!buttons || buttons->tag != 1)
      raiseGuiError(6003, u"win_CheckRadioButton: windows list cannot be empty");
    requireWindow(window, u"win_CheckRadioButton: Window handle is invalid");
  }
  // Each button of the list is sent its state directly, without going through the parent. For the
  // list 10, 11, 12 and window 11 the states sent are 0, 1, 0. A window that is not in the list
  // leaves all of them unchecked. The count limit ends a circular list.
  for (std::size_t n = 0; buttons && buttons->tag == 1 && n < (1u << 16); buttons = buttons->next, ++n)
    windowService().send(handleOf(buttons->value), bmSetCheck, buttons->value == window ? 1 : 0, 0);
}

void CVX_XGI_STDCALL win_GetTextSelection(long control, int* first, int* last) {
  requireWindow(control, u"win_GetTextSelection: Window handle is invalid");
  const std::int32_t kind = editKind(control, u"win_GetTextSelection: Unsupported window type");
  // The zeros are what the caller receives if the service writes no selection.
  std::int32_t from = 0, to = 0;
  windowService().textSelection(addressed(handleOf(control)), kind == wintype::edit ? emGetSel : cbGetEditSel,
                                from, to);
  if (first) *first = from;
  if (last) *last = to;
}

void CVX_XGI_STDCALL win_SelectText(long control, int first, int last) {
  // Equal ends are allowed and place the caret without selecting anything. The order is tested
  // under validation only.
  if (state().validation && last < first)
    raiseGuiError(6314, u"win_SelectText: The last should be greater or equal, than the first");
  const std::int32_t kind = editKind(control, u"win_SelectText: Unsupported window type");
  // An edit control takes the two ends as separate full-width parameters. A combo box takes them
  // packed into one, the start in the low word and the end in the high word: 2 to 5 becomes
  // 0x00050002, so just the low 16 bits of each end are sent.
  if (kind == wintype::edit)
    windowService().send(handleOf(control), emSetSel, static_cast<std::uint32_t>(first),
                         static_cast<std::uint32_t>(last));
  else
    windowService().send(handleOf(control), cbSetEditSel, 0,
                         (static_cast<std::uint32_t>(first) & 0xFFFF) |
                             (static_cast<std::uint32_t>(last) << 16));
}

int CVX_XGI_STDCALL win_GetEditCtlReadOnly(long control) {
  // The read operation reports with the text of the write operation.
  const std::int32_t kind = editKind(control, u"win_SetEditCtlReadOnly: Unsupported window type");
  const cvx::platform::windowHandle field = editField(control, kind);
  // A combo box without an edit field has no such style to read and answers false.
  return cvx::runtime::toLanguageBoolean(field && (windowService().style(field) & esReadOnly));
}

void CVX_XGI_STDCALL win_SetEditCtlReadOnly(long control, int readOnly) {
  const std::int32_t kind = editKind(control, u"win_SetEditCtlReadOnly: Unsupported window type");
  // A combo box without an edit field is left alone and no error is raised. The flag is a language
  // boolean, so isLanguageTrue decides what counts as true before it becomes the 1 or 0 of the
  // message.
  if (const cvx::platform::windowHandle field = editField(control, kind))
    windowService().send(field, emSetReadOnly, cvx::runtime::isLanguageTrue(readOnly) ? 1u : 0u, 0);
}

void CVX_XGI_STDCALL xgi_MoveMDIWindowsTile(const ilist_struct* options) {
  // Without an MDI client window the call does nothing; the same holds for cascading and for
  // arranging icons.
  if (const cvx::platform::windowHandle client = mdiClientWindow())
    windowService().send(client, 0x226, mdiOptions(options), 0); // WM_MDITILE
}

void CVX_XGI_STDCALL xgi_MoveMDIWindowsCascade(const ilist_struct* options) {
  if (const cvx::platform::windowHandle client = mdiClientWindow())
    windowService().send(client, 0x227, mdiOptions(options), 0); // WM_MDICASCADE
}

void CVX_XGI_STDCALL xgi_ArrangeMDIIcons() {
  // Arranging icons takes no options, so both parameters are 0.
  if (const cvx::platform::windowHandle client = mdiClientWindow())
    windowService().send(client, 0x228, 0, 0); // WM_MDIICONARRANGE
}

void CVX_XGI_STDCALL xgi_ShowHelp(const char16_t* file) {
  help(file, helpContents, 0, {});
}

void CVX_XGI_STDCALL xgi_ShowHelpContext(const char16_t* file, unsigned long context) {
  // The context number is narrowed to the 32 bits that the help call carries.
  help(file, helpContext, static_cast<std::uint32_t>(context), {});
}

void CVX_XGI_STDCALL xgi_ShowHelpKeyWord(const char16_t* file, const char16_t* keyword) {
  // A string view must not be built from a null pointer, so a missing keyword becomes an empty
  // view. The cut below is then valid for every length, since it starts at 0.
  const std::u16string_view word = keyword ? std::u16string_view(keyword) : std::u16string_view();
  help(file, helpKey, 0, word.substr(0, 256)); // at most the first 256 characters
}

void CVX_XGI_STDCALL xgi_HelpClose() {
  // Closing needs neither file nor keyword; the quit command alone tells the help engine what to
  // do.
  help(nullptr, helpQuit, 0, {});
}

} // namespace CVX_XGI
