// The creation exports: editors as new library windows (their e_Create finishes the set-up) or
// as sub-classed existing windows; the owner handler's copy and replacement.
#include "cvxedit/core/hyperfields.h"
#include "cvxedit/editExports.h"
#include "cvxedit/editorEvents.h"
#include "cvxedit/exportCalls.h"
#include "cvxedit/viewSetup.h"
#include "cvxkern/heap.h"
#include "runtimeCore/languageBoolean.h"

namespace cvx::edit {
namespace {

// Creates editors over new or existing windows and manages the handler of their owner. The three
// window-creating exports pass through createEditor, which parks a fresh record in the library's
// pendingCreation, sends its address along as the window's creation data and releases it again if
// no window took it. edit_CreateSubClass instead ties a record to a window that already exists,
// does the set-up itself and installs the editor's handler last; edit_DestroySubClass undoes this.
// Null texts count as empty throughout.
std::u16string_view textOrEmpty(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

// A record belongs to its window once context->window is non-zero; until then this function must
// release it. The initial width comes from rect->right, or is 0 without a rectangle.
long createEditor(EditorKind kind, int wintype, const CVX_XGI::rect_struct* rect, const char16_t* title,
                  const CVX_XGI::menu_struct* menu, long parent, const CVX_XGI::wsflags_struct* flags,
                  const unsigned char* font, int readOnly, int autoIndent, int wrapOn, const char16_t* text,
                  std::uint32_t caretPos, const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler) {
  // A creation that was left by an error (which does not return) left its record behind.
  ControlLibrary& library = controlLibrary();
  // The liveness test must come first, because the stored pointer may name a record that is
  // already gone and must not be read then. A live record that has its window is left alone.
  if (library.pendingCreation && isLiveEditor(library.pendingCreation) &&
      library.pendingCreation->window == 0)
    releaseEditorContext(library.pendingCreation);
  // Cleared before the next record is made, so an error raised by newEditorContext cannot leave a
  // pointer to a released record here.
  library.pendingCreation = nullptr;
  CVX_EDIT::WIN_CONTEXT* context = exportCall([&] {
    return newEditorContext(kind, wintype, textOrEmpty(title), readOnly, autoIndent, wrapOn,
                            rect ? rect->right : 0, handler);
  });
  // createInfo has to be filled before createWindow, since e_Create runs during that call and
  // reads it. The text is copied, but the font is kept as a bare pointer, so the caller's font
  // must stay valid until the window exists.
  auto info = std::make_unique<CVX_EDIT::CreateInfo>();
  info->font = font;
  info->text = std::u16string(textOrEmpty(text));
  info->caretPos = caretPos;
  context->createInfo = std::move(info);
  library.pendingCreation = context;
  const long window = guiPort().createWindow(wintype, rect, title, menu, parent, flags, &editorHandler(),
                                             static_cast<long>(reinterpret_cast<std::uintptr_t>(context)));
  library.pendingCreation = nullptr;
  // Liveness is tested again because the window, and its record with it, may have been destroyed
  // while it was being created.
  if (isLiveEditor(context) && context->window == 0) {
    // The window did not take the record through its e_Create: it is no editor.
    releaseEditorContext(context);
  }
  return window;
}

} // namespace
} // namespace cvx::edit

namespace CVX_EDIT {

using namespace cvx::edit;

long CVX_EDIT_STDCALL edit_Create(int wintype, const CVX_XGI::rect_struct* rect, const char16_t* title,
                                  const CVX_XGI::menu_struct* menu, long parent,
                                  const CVX_XGI::wsflags_struct* flags, const unsigned char* font,
                                  int readOnly, int autoIndent, const char16_t* text, unsigned int caretPos,
                                  const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler) {
  return createEditor(EditorKind::plain, wintype, rect, title, menu, parent, flags, font,
                      cvx::runtime::isLanguageTrue(readOnly), cvx::runtime::isLanguageTrue(autoIndent), false,
                      text, caretPos, handler);
}

long CVX_EDIT_STDCALL edit_CreateWrap(int wintype, const CVX_XGI::rect_struct* rect, const char16_t* title,
                                      const CVX_XGI::menu_struct* menu, long parent,
                                      const CVX_XGI::wsflags_struct* flags, const unsigned char* font,
                                      int readOnly, int autoIndent, int wrapOn, const char16_t* text,
                                      unsigned int caretPos, const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler) {
  return createEditor(EditorKind::wrap, wintype, rect, title, menu, parent, flags, font,
                      cvx::runtime::isLanguageTrue(readOnly), cvx::runtime::isLanguageTrue(autoIndent),
                      cvx::runtime::isLanguageTrue(wrapOn), text, caretPos, handler);
}

long CVX_EDIT_STDCALL edit_CreateHyper(int wintype, const CVX_XGI::rect_struct* rect, const char16_t* title,
                                       const CVX_XGI::menu_struct* menu, long parent,
                                       const CVX_XGI::wsflags_struct* flags, const unsigned char* font,
                                       int readOnly, int autoIndent, int wrapOn, const char16_t* text,
                                       unsigned int caretPos,
                                       const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler) {
  // The field check runs before any record or window exists, so an error raised by it leaves
  // nothing to release.
  exportCall([&] {
    field_CheckSequence(textOrEmpty(text));
    return 0;
  });
  return createEditor(EditorKind::hyper, wintype, rect, title, menu, parent, flags, font,
                      cvx::runtime::isLanguageTrue(readOnly), cvx::runtime::isLanguageTrue(autoIndent),
                      cvx::runtime::isLanguageTrue(wrapOn), text, caretPos, handler);
}

// wrapStore decides two things at once: the kind of store and whether wrapping starts switched on.
// The name goes into the record alone; the window's title is not changed.
void CVX_EDIT_STDCALL edit_CreateSubClass(long window, const char16_t* name, const unsigned char* font,
                                          int readOnly, int autoIndent, int wrapStore, const char16_t* text,
                                          unsigned int caretPos,
                                          const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler) {
  exportCall([&] {
    const int type = guiPort().windowType(window);
    const CVX_XGI::rect_struct client = guiPort().clientRect(window);
    CVX_EDIT::WIN_CONTEXT* context = newEditorContext(
        cvx::runtime::isLanguageTrue(wrapStore) ? EditorKind::wrap : EditorKind::plain, type,
        textOrEmpty(name), cvx::runtime::isLanguageTrue(readOnly), cvx::runtime::isLanguageTrue(autoIndent),
        cvx::runtime::isLanguageTrue(wrapStore), client.right, handler);
    // From here the record holds the window and the window's data word holds the record's address;
    // both links are made before the set-up steps below use the record.
    context->window = window;
    guiPort().setDataWord(window, static_cast<long>(reinterpret_cast<std::uintptr_t>(context)));
    if (font) {
      // The flag is raised just for the duration of setFont. A null font leaves the window with
      // the font it has.
      context->settingFont = 1;
      guiPort().setFont(window, font);
      context->settingFont = 0;
    }
    view_LoadText(*context, textOrEmpty(text));
    caret_SetInitial(*context, caretPos);
    view_FollowSize(*context);
    // The handler is switched after text, caret and size are in place, so the editor's handler
    // does not receive events for a half-built record.
    guiPort().setHandler(window, &editorHandler());
    // A negative row height is raised to 0 before the caret is placed with it.
    if (context->editor.rowHeight < 0) context->editor.rowHeight = 0;
    caret_Place(*context);
    return 0;
  });
}

// A window that is no editor is ignored without an error. The owner's handler goes back first, so
// events caused by removing the status line or the record no longer reach the editor's handler on
// this window.
void CVX_EDIT_STDCALL edit_DestroySubClass(long window) {
  CVX_EDIT::WIN_CONTEXT* context = findEditor(window);
  if (!context) return;
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT owner = context->ownerHandler;
  guiPort().setHandler(window, &owner);
  if (context->statusLine) guiPort().destroyWindow(context->statusLine);
  view_Release(*context);
}

// The caller gets a heap copy, so a later edit_SetHandler does not alter what was returned. The
// lookup runs inside exportCall, and the allocation follows once the window has proved to be an
// editor.
CVX_XGI::RAVAVE_EHANDLER_STRUCT* CVX_EDIT_STDCALL edit_GetHandler(long window) {
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT owner = exportCall([&] { return getEditor(window).ownerHandler; });
  auto* copy = reinterpret_cast<CVX_XGI::RAVAVE_EHANDLER_STRUCT*>(
      cvx::kernel::AllocHeap(sizeof(CVX_XGI::RAVAVE_EHANDLER_STRUCT)));
  *copy = owner;
  return copy;
}

void CVX_EDIT_STDCALL edit_SetHandler(long window, const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler) {
  exportCall([&] {
    // Just the record changes; the window keeps the editor's handler. A null argument is stored as
    // a pair of nulls, so ownerHandler can be copied without a test.
    getEditor(window).ownerHandler = handler ? *handler : CVX_XGI::RAVAVE_EHANDLER_STRUCT{nullptr, nullptr};
    return 0;
  });
}

} // namespace CVX_EDIT
