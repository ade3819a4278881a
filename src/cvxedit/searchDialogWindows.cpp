// The dialogs as windows (see searchDialogWindows.h). Which dialog a window is comes from the
// opening command: it is noted before the dialog is created and taken by its e_Create.
#include "cvxedit/searchDialogWindows.h"

#include "cvxedit/core/editorApi.h"
#include "cvxedit/core/search.h"
#include "cvxedit/core/searchDialogs.h"
#include "cvxedit/dialogLayouts.h"
#include "cvxedit/editorEvents.h"
#include "cvxedit/exportCalls.h"
#include "cvxgui/core/events.h"
#include "cvxgui/core/windowTypes.h"

#include <map>

extern "C" void cvxedit_dialogEntry();

namespace cvx::edit {
namespace {

namespace ek = gui::eventKind;

enum DialogKind { gotoLine = 0, gotoPosition = 1, findText = 2, replaceText = 3 };

struct OpenDialog {
  int kind = findText;
  long editorWindow = 0;
};

struct DialogState {
  std::map<long, OpenDialog> open;
  OpenDialog opening;
  long replaceDialog = 0;
};

DialogState& dialogs() {
  static DialogState state;
  return state;
}

constexpr int comboFind = 4, comboNew = 6, buttonClose = 2, buttonHelp = 3;
// The program's icon resource that the Replace dialog shows.
constexpr unsigned replaceIcon = 9012;

// e_User codes for the owner: at creation, and the Help topics.
int createdCode(int kind) {
  static const int codes[] = {9103, 9102, 9100, 9101};
  return codes[kind];
}
int helpTopic(int kind) {
  static const int topics[] = {6, 7, 4, 5};
  return topics[kind];
}

std::vector<std::u16string> newestFirst(const TextHistory& history) {
  std::vector<std::u16string> items;
  for (int k = history.count() - 1; k >= 0; --k) items.push_back(history.entry(k));
  return items;
}

// The option controls from the search options: check boxes 8, 9, 21; direction 11 or 12;
// origin 19 (selected text), else 15 (entire scope), else 14 (from the cursor).
void showOptions(long dialog) {
  const SearchState& s = controlLibrary().module.search;
  const std::pair<int, bool> states[] = {
      {controlCaseSensitive, s.options.caseSensitive != 0},
      {controlWholeWords, s.options.wholeWords != 0},
      {controlRegularExpressions, s.options.regularExpressions != 0},
      {controlForward, s.options.forward != 0},
      {controlBackward, s.options.forward == 0},
      {controlSelectedText, s.selectedText != 0},
      {controlEntireScope, !s.selectedText && s.entireScope},
      {controlFromCursor, !s.selectedText && !s.entireScope},
  };
  for (const auto& [id, on] : states) guiPort().setChecked(dialog, id, on);
}

// A selection inside one line, shorter than 128 units, becomes the newest search pattern.
void srch_SelectionAsPattern(long window) {
  Editor& e = getEditor(window).editor;
  const Selection& selection = e.selection;
  if (!selection.active() || selection.first().row != selection.last().row) return;
  const std::u16string text = edit_GetLine(e, selection.first().row);
  const int from = selection.first().column - 1, to = selection.last().column - 1;
  if (to - from >= 128 || to > static_cast<int>(text.size())) return;
  edit_Set_Search_Pattern(controlLibrary().module, std::u16string_view(text).substr(from, to - from));
}

// The window a dialog belongs to: the first of the editor window and its ancestors that is a task
// window, the screen, a dialog or a top-level window. A chain without one (or one that does not
// end) leaves the editor window itself.
long dialogParent(long window) {
  constexpr int deepestChain = 1000;
  long at = window;
  for (int steps = 0; at != 0 && steps < deepestChain; ++steps) {
    switch (guiPort().windowType(at)) {
    case gui::wintype::task:
    case gui::wintype::screen:
    case gui::wintype::modalDialog:
    case gui::wintype::modelessDialog:
    case gui::wintype::topLevel:
      return at;
    default:
      break;
    }
    const long parent = guiPort().parentWindow(at);
    if (parent == at) break;
    at = parent;
  }
  return window;
}

// A dialog comes from the program's dialog resource of the id the owner hears at its creation
// (9100 Find, 9101 Replace, 9102 Go To Position, 9103 Go To Line) when the program has one, with
// the same handler and control ids; otherwise from the built-in layout. Only Replace is modeless.
void openDialog(long window, int kind) {
  dialogs().opening = {kind, window};
  const long parent = dialogParent(window);
  const auto resource = static_cast<unsigned>(createdCode(kind));
  if (guiPort().dialogResourceExists(resource)) {
    const int dialogKind = kind == replaceText ? gui::wintype::modelessDialog : gui::wintype::modalDialog;
    guiPort().createResourceDialog(parent, dialogKind, resource, &dialogHandler(), window);
    return;
  }
  guiPort().createDialog(parent, sdlg_DialogDef(kind), &dialogHandler(), window);
}

// The combo box 4 lists a history, newest first, and shows its current entry.
void showHistory(long dialog, const TextHistory& history) {
  guiPort().setComboItems(dialog, comboFind, newestFirst(history));
  if (const std::u16string* current = history.current())
    guiPort().setControlText(dialog, comboFind, *current);
}

void onCreate(long dialog) {
  DialogState& state = dialogs();
  const OpenDialog opened = state.opening;
  state.open[dialog] = opened;
  sendUser(opened.editorWindow, static_cast<std::uint32_t>(createdCode(opened.kind)),
           static_cast<std::uint32_t>(dialog));
  EditorModule& module = controlLibrary().module;
  if (opened.kind == gotoLine || opened.kind == gotoPosition) {
    showHistory(dialog,
                opened.kind == gotoLine ? module.gotoHistories.lines : module.gotoHistories.positions);
    return;
  }
  showHistory(dialog, module.search.patterns);
  // A selection over several lines makes the search keep to it.
  const Selection& selection = getEditor(opened.editorWindow).editor.selection;
  module.search.selectedText = selection.active() && selection.first().row != selection.last().row ? 1 : 0;
  showOptions(dialog);
  if (opened.kind == replaceText) {
    guiPort().setComboItems(dialog, comboNew, newestFirst(module.replace.replacements));
    sdlg_ReplaceOpened(module);
    guiPort().setIcon(dialog, replaceIcon);
    state.replaceDialog = dialog;
  }
}

void onDestroy(long dialog) {
  DialogState& state = dialogs();
  const auto at = state.open.find(dialog);
  if (at == state.open.end()) return;
  const OpenDialog opened = at->second;
  state.open.erase(at);
  if (opened.kind == replaceText) {
    sdlg_ReplaceOpened(controlLibrary().module);
    state.replaceDialog = 0;
  }
  if (findEditor(opened.editorWindow)) sendUser(opened.editorWindow, 0, static_cast<std::uint32_t>(dialog));
}

// A button's work on the editor, with the caret hidden and placed again around it.
DialogOutcome press(const OpenDialog& opened, long dialog, int id) {
  CVX_EDIT::WIN_CONTEXT& context = getEditor(opened.editorWindow);
  Editor& e = context.editor;
  const std::u16string text = guiPort().controlText(dialog, comboFind);
  caret_Hide(context);
  DialogOutcome outcome;
  switch (opened.kind) {
  case gotoLine:
    outcome = sdlg_GotoLine(e, text);
    break;
  case gotoPosition:
    outcome = sdlg_GotoPosition(e, text);
    break;
  case findText:
    outcome = sdlg_Find(e, text);
    break;
  default:
    outcome = sdlg_Replace(e, id, text, guiPort().controlText(dialog, comboNew));
  }
  guiPort().invalidate(opened.editorWindow);
  status_Refresh(context);
  view_SyncScrollBars(context);
  caret_Place(context);
  return outcome;
}

void onControl(long dialog, int id) {
  const auto at = dialogs().open.find(dialog);
  if (at == dialogs().open.end()) return;
  const OpenDialog opened = at->second;
  const bool buttonOfKind =
      id == controlOk || (opened.kind == replaceText && (id == controlFindNext || id == controlChangeAll));
  if (buttonOfKind) {
    const DialogOutcome outcome = press(opened, dialog, id);
    for (const auto& [code, data] : outcome.ownerEvents)
      sendUser(opened.editorWindow, static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(data));
    if (outcome.note) guiPort().note(*outcome.note);
    if (outcome.close) guiPort().endDialog(dialog);
    return;
  }
  switch (id) {
  case buttonClose:
    guiPort().endDialog(dialog);
    return;
  case buttonHelp:
    sendUser(opened.editorWindow, 3, static_cast<std::uint32_t>(helpTopic(opened.kind)));
    return;
  case controlCaseSensitive:
  case controlWholeWords:
  case controlRegularExpressions:
  case controlForward:
  case controlBackward:
  case controlFromCursor:
  case controlEntireScope:
  case controlSelectedText:
    if (opened.kind >= findText) {
      sdlg_Option(controlLibrary().module, id, opened.kind == replaceText);
      showOptions(dialog);
    }
    return;
  default:
    return;
  }
}

bool handle(long dialog, CVX_XGI::event_struct* e, std::int32_t* result) {
  *result = 0;
  switch (static_cast<int>(e->kind)) {
  case ek::create:
    onCreate(dialog);
    return true;
  case ek::destroy:
    onDestroy(dialog);
    return false;
  case ek::closeRequest:
    guiPort().endDialog(dialog);
    return true;
  case ek::control:
    onControl(dialog, static_cast<std::int32_t>(e->payload[0]));
    return true;
  default:
    return false;
  }
}

} // namespace

void sdlg_Command(long window, int command) {
  switch (command) {
  case 9077:
    // With the Replace dialog open, Find only gives it the focus.
    if (dialogs().replaceDialog) {
      guiPort().focus(dialogs().replaceDialog);
      break;
    }
    controlLibrary().module.search.entireScope = controlLibrary().module.search.entireScopeChoice;
    srch_SelectionAsPattern(window);
    openDialog(window, findText);
    break;
  case 9078:
    if (dialogs().replaceDialog) {
      guiPort().focus(dialogs().replaceDialog);
      break;
    }
    controlLibrary().module.search.entireScope = 1;
    srch_SelectionAsPattern(window);
    openDialog(window, replaceText);
    break;
  case 9079:
    editorCommand(window, nullptr, [](Editor& e) { edit_SearchAgain(e); });
    break;
  case 9081:
    openDialog(window, gotoLine);
    break;
  case 9082:
    openDialog(window, gotoPosition);
    break;
  default:
    break;
  }
}

void sdlg_CloseFor(long window) {
  std::vector<long> ofWindow;
  for (const auto& [dialog, opened] : dialogs().open)
    if (opened.editorWindow == window) ofWindow.push_back(dialog);
  for (long dialog : ofWindow) guiPort().endDialog(dialog);
}

long sdlg_OpenReplace() {
  return dialogs().replaceDialog;
}

bool handleDialogEvent(long dialog, CVX_XGI::event_struct* event, std::int32_t* result) {
  return exportCall([&] { return handle(dialog, event, result); });
}

const CVX_XGI::RAVAVE_EHANDLER_STRUCT& dialogHandler() {
  static const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{reinterpret_cast<const void*>(&cvxedit_dialogEntry),
                                                       nullptr};
  return handler;
}

} // namespace cvx::edit

extern "C" int cvxedit_handleDialogEvent(long dialog, CVX_XGI::event_struct* event, std::int32_t* result) {
  return cvx::edit::handleDialogEvent(dialog, event, result) ? 1 : 0;
}
