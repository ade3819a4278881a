// Editor records: construction on the kernel's uncollectable heap, the set of live editors that
// getEditor checks a window's data word against, and release.
#include "cvxedit/editorContext.h"

#include "cvxedit/core/editorError.h"
#include "cvxedit/guiPort.h"
#include "cvxkern/heap.h"

#include <new>
#include <set>

namespace CVX_EDIT {

// The editor member is built from metrics, so metrics must stay declared before editor in the
// class: members are constructed in declaration order, not in the order of this list.
WIN_CONTEXT::WIN_CONTEXT(cvx::edit::EditorModule& module, cvx::edit::EditorKind kind, int windowType,
                         std::u16string_view title, int readOnly, int autoIndent, int wrapOn, int rightEdge,
                         const CVX_XGI::RAVAVE_EHANDLER_STRUCT* owner, int pageLimit)
    : editor(module, kind, title, metrics, pageLimit) {
  // Copies the handler record, so the caller's need not outlive the call. With a null owner the
  // code pointer stays null and hasOwner() is false.
  if (owner) ownerHandler = *owner;
  editor.readOnly = readOnly ? 1 : 0;
  editor.autoIndent = autoIndent ? 1 : 0;
  editor.wrapOn = wrapOn ? 1 : 0;
  editor.topOffset = windowType == 1 || windowType == 4 ? 20 : 0;
  if (wrapOn) {
    const long scrollBar = cvx::edit::guiPort().systemValue(204);
    // The wrap width is the right edge less the system value: an edge of 600 and a value of 16
    // give 584.
    editor.wrapWidth = rightEdge - static_cast<int>(scrollBar);
  }
}

} // namespace CVX_EDIT

namespace cvx::edit {
namespace {

// A function-local static is built on first use, so the set exists whenever the first editor
// registers, whatever the order of static initialisation.
std::set<const CVX_EDIT::WIN_CONTEXT*>& liveEditors() {
  static std::set<const CVX_EDIT::WIN_CONTEXT*> live;
  return live;
}

} // namespace

namespace {

// Made on first use and kept until the process ends, so that the library's unload still finds it.
ControlLibrary*& sharedState() {
  static ControlLibrary* library = nullptr;
  return library;
}

} // namespace

ControlLibrary& controlLibrary() {
  ControlLibrary*& library = sharedState();
  if (!library) library = new ControlLibrary;
  return *library;
}

// Does not create the state, so a caller can find out that no editor was ever made without
// bringing the library to life.
ControlLibrary* existingControlLibrary() {
  return sharedState();
}

CVX_EDIT::WIN_CONTEXT* newEditorContext(EditorKind kind, int windowType, std::u16string_view title,
                                        int readOnly, int autoIndent, int wrapOn, int rightEdge,
                                        const CVX_XGI::RAVAVE_EHANDLER_STRUCT* owner) {
  controlLibrary().module.colours.init();
  // Placement new does not own this block, so a constructor that throws must have it released by
  // hand below. The record joins the live set only once it is fully built.
  void* block = kernel::AllocUncollectableHeap(sizeof(CVX_EDIT::WIN_CONTEXT));
  CVX_EDIT::WIN_CONTEXT* context = nullptr;
  try {
    context =
        new (block) CVX_EDIT::WIN_CONTEXT(controlLibrary().module, kind, windowType, title, readOnly,
                                          autoIndent, wrapOn, rightEdge, owner, controlLibrary().pageLimit);
  } catch (...) {
    kernel::ReleaseHeap(block);
    throw;
  }
  liveEditors().insert(context);
  return context;
}

void releaseEditorContext(CVX_EDIT::WIN_CONTEXT* context) {
  if (!context) return;
  // Leaves the live set before destruction, so a lookup made while the destructor runs no longer
  // finds the record.
  liveEditors().erase(context);
  context->~WIN_CONTEXT();
  kernel::ReleaseHeap(context);
}

bool isLiveEditor(const CVX_EDIT::WIN_CONTEXT* context) {
  return liveEditors().count(context) != 0;
}

CVX_EDIT::WIN_CONTEXT* findEditor(long window) {
  if (window == 0) return nullptr;
  auto* context = reinterpret_cast<CVX_EDIT::WIN_CONTEXT*>(
      static_cast<std::uintptr_t>(static_cast<std::uint32_t>(guiPort().dataWord(window))));
  // The data word may hold anything, so membership in the live set is tested before the pointer is
  // dereferenced. The window comparison then rejects a live record that belongs to another window
  // or has none yet.
  if (!context || !liveEditors().count(context) || context->window != window) return nullptr;
  return context;
}

CVX_EDIT::WIN_CONTEXT& getEditor(long window) {
  CVX_EDIT::WIN_CONTEXT* context = findEditor(window);
  if (!context) raiseEditorError(6900, notEditorText);
  return *context;
}

} // namespace cvx::edit
