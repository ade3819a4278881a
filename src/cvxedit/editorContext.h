// One editor window's record (`CVX_EDIT::WIN_CONTEXT`): the engine's editor with the control's
// own fields (window, owner handler and word, creation record, font state), kept as the window's
// data word; and the state all editors of the library share.
#pragma once

#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/editRecords.h"
#include "cvxedit/windowMetrics.h"

#include <cstdint>
#include <memory>
#include <string>

namespace CVX_EDIT {

// What edit_Create hands to the window's e_Create: font, initial text and caret position.
struct CreateInfo {
  const unsigned char* font = nullptr;
  std::u16string text;
  std::uint32_t caretPos = 1;
};

class WIN_CONTEXT {
public:
  WIN_CONTEXT(cvx::edit::EditorModule& module, cvx::edit::EditorKind kind, int windowType,
              std::u16string_view title, int readOnly, int autoIndent, int wrapOn, int rightEdge,
              const CVX_XGI::RAVAVE_EHANDLER_STRUCT* owner, int pageLimit);
  virtual ~WIN_CONTEXT() = default;
  WIN_CONTEXT(const WIN_CONTEXT&) = delete;
  WIN_CONTEXT& operator=(const WIN_CONTEXT&) = delete;

  // The two operations for callers outside the library.
  virtual long getWindow() { return window; }
  virtual WIN_CONTEXT* setOwnerWord(std::uint32_t word) {
    ownerWord = word;
    return this;
  }

  long window = 0;
  long statusLine = 0;
  std::uint32_t ownerWord = 0;
  CVX_XGI::RAVAVE_EHANDLER_STRUCT ownerHandler{nullptr, nullptr};
  int settingFont = 0;
  int caretShown = 1;
  int lineColorEnabled = 0;
  int sized = 0;
  // The left button is held; a drag of the selection (1 move, 2 copy); where the button went
  // down, whether with Shift, and the caret before the press.
  int dragging = 0;
  int dragState = 0;
  cvx::edit::Place pressPlace;
  bool shiftPress = false;
  cvx::edit::Place caretBeforePress;
  std::unique_ptr<CreateInfo> createInfo;
  cvx::edit::WindowMetrics metrics;
  cvx::edit::Editor editor;

  bool hasOwner() const { return ownerHandler.code != nullptr; }
};

} // namespace CVX_EDIT

namespace cvx::edit {

// The state every editor of the process shares.
struct ControlLibrary {
  EditorModule module;
  bool creating = false;
  unsigned dragTimer = 0;
  // The owner's bookmark-mark callbacks (either may be null).
  CVX_EDIT::Bookmarks::RECT_Handler markOneType = nullptr;
  CVX_EDIT::Bookmarks::TypeList_Handler markTypeList = nullptr;
  // How many text pages an editor's store may take (tests lower it).
  int pageLimit = maxPages;
  // An editor whose window creation has not come back yet (released if it never does).
  CVX_EDIT::WIN_CONTEXT* pendingCreation = nullptr;
};
ControlLibrary& controlLibrary();
// The shared state when it has been made, else null.
ControlLibrary* existingControlLibrary();

// Allocates and constructs a record (title's extension gives the colouring type; a caret
// position of 0 or past the text's end becomes 1 at load) and registers it as a live editor.
CVX_EDIT::WIN_CONTEXT* newEditorContext(EditorKind kind, int windowType, std::u16string_view title,
                                        int readOnly, int autoIndent, int wrapOn, int rightEdge,
                                        const CVX_XGI::RAVAVE_EHANDLER_STRUCT* owner);
// Destroys and frees a record (no longer a live editor).
void releaseEditorContext(CVX_EDIT::WIN_CONTEXT* context);

// Whether the record is one of the live editors.
bool isLiveEditor(const CVX_EDIT::WIN_CONTEXT* context);

// The window's record when its data word names a live editor of that window, else null.
CVX_EDIT::WIN_CONTEXT* findEditor(long window);
// The same, raising 6900 "window is not XGI Editor window" when there is none.
CVX_EDIT::WIN_CONTEXT& getEditor(long window);

} // namespace cvx::edit
