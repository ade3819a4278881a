// The editor window's event handler (see editorEvents.h): record checks, the creation guard, the
// drag timer, the owner-first table and the editor's reaction by event kind.
#include "cvxedit/editorEvents.h"

#include "cvxedit/contextMenu.h"
#include "cvxedit/core/editorApi.h"
#include "cvxedit/core/keyDispatch.h"
#include "cvxedit/core/lineColumns.h"
#include "cvxedit/core/painting.h"
#include "cvxedit/core/pointPlaces.h"
#include "cvxedit/core/statusLine.h"
#include "cvxedit/exportCalls.h"
#include "cvxedit/mouseEvents.h"
#include "cvxedit/scrollEvents.h"
#include "cvxedit/searchDialogWindows.h"
#include "cvxedit/viewSetup.h"
#include "cvxedit/windowClipboard.h"
#include "cvxedit/windowPaint.h"
#include "cvxgui/core/events.h"

// Declared here just for its address, which editorHandler() places in the handler record.
extern "C" void cvxedit_handlerEntry();

namespace cvx::edit {
namespace {

namespace ek = gui::eventKind;

constexpr int controlKey = 17;

// What the owner step decided.
enum class OwnerStep { goOn, giveResult, fail };

// Tries the strict lookup first. The fallback accepts a live record whose window is still 0, the
// state it is in until onCreate stores the handle; a live record that names a different window is
// refused.
CVX_EDIT::WIN_CONTEXT* recordOfWindow(long window) {
  CVX_EDIT::WIN_CONTEXT* context = findEditor(window);
  if (context) return context;
  // During e_Create the record does not know its window yet.
  auto* raw = reinterpret_cast<CVX_EDIT::WIN_CONTEXT*>(
      static_cast<std::uintptr_t>(static_cast<std::uint32_t>(guiPort().dataWord(window))));
  return raw && isLiveEditor(raw) && raw->window == 0 ? raw : nullptr;
}

int word(const CVX_XGI::event_struct* e, int i) {
  return static_cast<std::int32_t>(e->payload[i]);
}

// The first payload word is the address of a point; a null address gives a default Point instead
// of a read through null.
Point pointOf(const CVX_XGI::event_struct* e) {
  const auto* p = reinterpret_cast<const CVX_XGI::pnt_struct*>(static_cast<std::uintptr_t>(e->payload[0]));
  return p ? Point{p->x, p->y} : Point{};
}

bool leftButton(const CVX_XGI::event_struct* e) {
  return word(e, 2) == 0;
}

// Offers the event to the owner before the editor reacts. Create is held back because react()
// passes it on after the text is loaded, and menu commands 9100 to 9200 inclusive go straight to
// the editor. On destroy the search dialogs are closed before the owner hears of it.
OwnerStep offerToOwner(CVX_EDIT::WIN_CONTEXT& context, long window, CVX_XGI::event_struct* e,
                       std::int32_t& result) {
  const int kind = static_cast<int>(e->kind);
  if (kind == ek::create) return OwnerStep::goOn;
  if (kind == ek::menu && word(e, 0) >= 9100 && word(e, 0) <= 9200) return OwnerStep::goOn;
  if (kind == ek::destroy) sdlg_CloseFor(window);
  // Starts as failed, so a call that never sets the flag counts as unanswered and the editor
  // carries on itself.
  int failed = 1;
  const long answer = guiPort().callOwner(window, e, &context.ownerHandler, &failed);
  if (kind == ek::closeRequest) {
    if (failed) return OwnerStep::goOn;
    result = 1;
    return OwnerStep::giveResult;
  }
  // A user event belongs to the owner entirely: its answer becomes the result, and a failure makes
  // the whole event unhandled instead of falling through to the editor.
  if (kind == ek::user) {
    if (failed) return OwnerStep::fail;
    result = static_cast<std::int32_t>(answer);
    return OwnerStep::giveResult;
  }
  // These kinds reach the editor even when the owner has answered, because it must still release
  // its record, follow the size, paint or finish a left-button press. Other answered events stop
  // here with result 0.
  const bool passOn = kind == ek::destroy || kind == ek::size || kind == ek::state || kind == ek::update ||
                      (kind == ek::mouseUp && leftButton(e));
  if (passOn || failed) return OwnerStep::goOn;
  result = 0;
  return OwnerStep::giveResult;
}

// Clears the creation flag however the creation ends (a load beyond the store's limit raises).
struct CreatingFlag {
  CreatingFlag() { controlLibrary().creating = true; }
  ~CreatingFlag() { controlLibrary().creating = false; }
  CreatingFlag(const CreatingFlag&) = delete;
  CreatingFlag& operator=(const CreatingFlag&) = delete;
};

void onCreate(CVX_EDIT::WIN_CONTEXT& context, long window) {
  CreatingFlag creating;
  std::u16string text;
  std::uint32_t caretPos = 1;
  if (context.createInfo) {
    // Setting the font can raise a state event of sub-kind 1; handle() drops it while this flag is
    // set, so the font change is not processed before there is text.
    context.settingFont = 1;
    if (context.createInfo->font) guiPort().setFont(window, context.createInfo->font);
    context.settingFont = 0;
    // Text and caret position are taken out before reset() destroys the creation record that holds
    // them.
    text = std::move(context.createInfo->text);
    caretPos = context.createInfo->caretPos;
    context.createInfo.reset();
  }
  // From here findEditor() accepts the window. This has to come before loading, since the view
  // functions work through the record's window.
  context.window = window;
  view_LoadText(context, text);
  caret_SetInitial(context, caretPos);
}

bool stateSubKind(const CVX_XGI::event_struct* e, int subKind);

bool react(CVX_EDIT::WIN_CONTEXT& context, long window, CVX_XGI::event_struct* e, std::int32_t& result) {
  Editor& editor = context.editor;
  result = 0;
  switch (static_cast<int>(e->kind)) {
  case ek::create:
    onCreate(context, window);
    // The owner hears of the creation only now, with the text loaded and the creation flag already
    // cleared by onCreate's return, so events its code causes are no longer dropped by handle().
    // Its answer is ignored.
    if (context.hasOwner()) {
      int failed = 1;
      guiPort().callOwner(window, e, &context.ownerHandler, &failed);
    }
    return false;
  case ek::destroy:
    sdlg_CloseFor(window);
    view_Release(context);
    return false;
  case ek::getFocus:
    if (editor.rowHeight < 0) editor.rowHeight = 0;
    caret_Place(context);
    return false;
  case ek::loseFocus:
    guiPort().caretOff(window);
    return false;
  case ek::size:
    caret_Hide(context);
    if (view_FollowSize(context)) guiPort().invalidate(window);
    caret_Place(context);
    return false;
  case ek::update:
    if (!editor.suspended) view_Paint(context, e);
    return false;
  case ek::mouseDown:
    if (leftButton(e)) {
      caret_Hide(context);
      mouse_Press(context, pointOf(e), word(e, 1));
    }
    return false;
  case ek::mouseUp:
    if (leftButton(e)) {
      caret_Hide(context);
      mouse_Release(context, pointOf(e), word(e, 1));
      caret_Place(context);
    } else {
      const Point at = pointOf(e);
      menu_ContextMenu(context, {at.x, at.y});
    }
    return false;
  case ek::mouseDouble:
    // A double click with Shift held selects no word.
    if (leftButton(e) && !(word(e, 1) & keyShift)) {
      caret_Hide(context);
      mouse_SelectWord(context, pointOf(e));
      caret_Place(context);
    }
    return false;
  case ek::mouseMove:
    mouse_Move(context, pointOf(e));
    return false;
  case ek::character: {
    caret_Hide(context);
    // A key ends a drag in progress before the text changes, so the drag cannot go on with places
    // from the old text.
    mouse_CancelDrag(context);
    WindowClipboard clipboard;
    key_Dispatch(editor, static_cast<std::uint32_t>(word(e, 0)), static_cast<std::uint32_t>(word(e, 1)),
                 &clipboard);
    guiPort().invalidate(window);
    status_Refresh(context);
    view_SyncScrollBars(context);
    caret_Place(context);
    return true;
  }
  case ek::keyDown:
  case ek::keyUp:
    // The Control key switches a drag between moving and copying.
    if (word(e, 0) == controlKey) mouse_DragMode(context, static_cast<int>(word(e, 1)));
    return true;
  case ek::vScroll:
  case ek::hScroll: {
    caret_Hide(context);
    const bool moved = e->kind == static_cast<std::uint32_t>(ek::vScroll)
                           ? scroll_Vertical(editor, word(e, 0), word(e, 1))
                           : scroll_Horizontal(editor, word(e, 0), word(e, 1));
    if (moved) guiPort().invalidate(window);
    status_Refresh(context);
    view_SyncScrollBars(context);
    caret_Place(context);
    return false;
  }
  case ek::menu:
    menu_Command(window, word(e, 0));
    return true;
  case ek::state:
    if (stateSubKind(e, 1)) {
      caret_Hide(context);
      view_FontChanged(context);
      caret_Place(context);
    }
    return false;
  case ek::timer:
    // Repeats the move handling at the pointer's current place, so a drag goes on while the mouse
    // is still and sends no move events. Ticks of other timers are ignored.
    if (static_cast<unsigned>(word(e, 0)) == controlLibrary().dragTimer) {
      if (const auto at = guiPort().cursorPos(window)) mouse_Move(context, {at->x, at->y});
    }
    return false;
  default:
    return false;
  }
}

// The first payload word points to a record whose first 32-bit word is the sub-kind; a null
// pointer matches nothing.
bool stateSubKind(const CVX_XGI::event_struct* e, int subKind) {
  const auto* record = reinterpret_cast<const std::int32_t*>(static_cast<std::uintptr_t>(e->payload[0]));
  return record && *record == subKind;
}

// One timer serves all editors. It starts on a press of either button if none is running, and ends
// on release or loss of focus. Zero means no timer, so the id must be cleared after the kill or
// the next press would not start one.
void runDragTimer(CVX_XGI::event_struct* e, long window) {
  ControlLibrary& library = controlLibrary();
  const int kind = static_cast<int>(e->kind);
  if ((kind == ek::loseFocus || kind == ek::mouseUp) && library.dragTimer) {
    guiPort().timerKill(library.dragTimer);
    library.dragTimer = 0;
  } else if (kind == ek::mouseDown && !library.dragTimer) {
    library.dragTimer = guiPort().timerSet(window, 40);
  }
}

// Returns whether the event was handled. The checks run in a fixed order: record, creation guard,
// font guard, drag timer, owner, then the editor's own reaction.
bool handle(long window, CVX_XGI::event_struct* e, std::int32_t* result) {
  *result = 0;
  CVX_EDIT::WIN_CONTEXT* context = recordOfWindow(window);
  const int kind = static_cast<int>(e->kind);
  if (!context || (!context->editor.loaded && kind != ek::destroy) || kind == ek::eraseBackground)
    return true;
  // While a window is being created, nested events are left unhandled, except destroy, which must
  // still get through to release the record. The flag is shared, so this covers other editors'
  // windows too.
  if (controlLibrary().creating && kind != ek::destroy) return false;
  if (kind == ek::state && stateSubKind(e, 1) && context->settingFont) return false;
  if (kind == ek::closeRequest && !context->hasOwner()) return false;
  // Runs before the owner is asked, so an owner that answers a mouse event itself cannot keep the
  // timer from starting or stopping.
  runDragTimer(e, window);
  if (context->hasOwner()) {
    std::int32_t ownerResult = 0;
    switch (offerToOwner(*context, window, e, ownerResult)) {
    case OwnerStep::giveResult:
      *result = ownerResult;
      return true;
    case OwnerStep::fail:
      return false;
    case OwnerStep::goOn:
      break;
    }
  } else if (kind == ek::user) {
    return false;
  }
  // Looked up again because the owner's code may have destroyed the window and freed the record,
  // leaving the earlier pointer dangling. Create needs the looser lookup, as the record has no
  // window yet.
  context = kind == ek::create ? recordOfWindow(window) : findEditor(window);
  if (!context) return false;
  return react(*context, window, e, *result);
}

} // namespace

bool handleEditorEvent(long window, CVX_XGI::event_struct* event, std::int32_t* result) {
  return exportCall([&] { return handle(window, event, result); });
}

// Calls the handler directly with a user event made on the stack. An unhandled event gives 0,
// which the caller cannot tell from an answer of 0.
std::int32_t sendUser(long window, std::uint32_t code, std::uint32_t data) {
  CVX_XGI::event_struct event{static_cast<std::uint32_t>(ek::user), {code, data}};
  std::int32_t result = 0;
  return handleEditorEvent(window, &event, &result) ? result : 0;
}

// The record is static, so its address stays valid for windows that keep a pointer to it.
const CVX_XGI::RAVAVE_EHANDLER_STRUCT& editorHandler() {
  static const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{reinterpret_cast<const void*>(&cvxedit_handlerEntry),
                                                       nullptr};
  return handler;
}

} // namespace cvx::edit

// Plain C linkage and an int result give a fixed, undecorated name and a full-width 0 or 1 to
// callers outside C++.
extern "C" int cvxedit_handleEvent(long window, CVX_XGI::event_struct* event, std::int32_t* result) {
  return cvx::edit::handleEditorEvent(window, event, result) ? 1 : 0;
}
