// The bookmark and underline exports, the hyperfield exports (deleting one asks the owner
// first through e_User 10002), and the earlier bookmark interface whose operations do nothing.
#include "cvxedit/core/bookmarks.h"
#include "cvxedit/core/editCommands.h"
#include "cvxedit/core/hyperfields.h"
#include "cvxedit/editExports.h"
#include "cvxedit/editorEvents.h"
#include "cvxedit/exportCalls.h"
#include "cvxedit/heapResults.h"
#include "cvxgui/core/events.h"
#include "cvxkern/heap.h"
#include "runtimeCore/languageBoolean.h"

namespace cvx::edit {
namespace {

namespace bm = bookmarks;

// Unwraps the hyperfield at the caret unless the owner objects (a non-zero answer).
void field_Delete(CVX_EDIT::WIN_CONTEXT& context) {
  Editor& e = context.editor;
  const int row = e.caretLine();
  const std::u16string old = e.readRow(row);
  // Without an opening mark the row holds no field, so the owner is not asked.
  if (old.find(unitFieldOpen) == std::u16string::npos) return;
  const auto texts = field_Texts(old, e.caretColumn);
  auto* record = reinterpret_cast<std::uint32_t*>(kernel::AllocHeap(8));
  // The owner is sent the address of two words: 1, then the address of the field's text, which is
  // empty when field_Texts finds nothing at the caret.
  record[0] = 1;
  record[1] =
      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(heapText(texts ? texts->second : u"")));
  // Asked before anything is changed, so that a refusal leaves both the row and the undo records
  // as they were.
  if (sendUser(context.window, 10002, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record))) !=
      0)
    return;
  // The unwrapping works on a copy, because the undo record needs the row as it was as well as the
  // new one.
  std::u16string line = old;
  if (!field_Unwrap(line, e.caretColumn)) return;
  e.writeRow(row, line);
  // Undoing needs the whole row in both states: text1 is the row before, text2 the row after. This
  // code does not move the caret, so the same position is passed twice.
  UndoRecord r = cmd_RecordOf(e, undoReplaceLine);
  r.text1 = old;
  r.text2 = line;
  e.pushUndo(std::move(r), e.caret(), e.caret());
}

// Finds the window's editor and runs the body on it, both inside exportCall, and hands back what
// the body returns. Exports without a result return 0 from their body and drop it.
template <class F> auto onBookmarks(long window, F&& body) -> decltype(body(std::declval<Editor&>())) {
  return exportCall([&] { return body(getEditor(window).editor); });
}

void updateMargin(long window) {
  CVX_EDIT::edit_UpdateLeftMargin(window);
}

} // namespace
} // namespace cvx::edit

namespace CVX_EDIT {

using namespace cvx::edit;

void CVX_EDIT_STDCALL edit_CreateHyperField_1(long window, const char16_t* hidden) {
  // A null text is taken as an empty one, which is also what edit_CreateHyperField_0 passes.
  editorCommand(window, nullptr,
                [&](Editor& e) { cvx::edit::edit_CreateHyperField(e, hidden ? hidden : u""); });
}

void CVX_EDIT_STDCALL edit_CreateHyperField_0(long window) {
  edit_CreateHyperField_1(window, u"");
}

void CVX_EDIT_STDCALL edit_DeleteHyperField(long window) {
  exportCall([&] {
    WIN_CONTEXT& context = getEditor(window);
    // Tested before field_Delete, which would ask the owner and write the row.
    if (context.editor.readOnly) raiseReadOnly(u"edit_DeleteHyperField");
    if (context.editor.hyperMode) field_Delete(context);
    // Reached also when hyper mode is off, the caret is in no field or the owner refused; the
    // window is then repainted unchanged.
    guiPort().invalidate(window);
    return 0;
  });
}

void CVX_EDIT_STDCALL edit_BookmarkClearAll(long) {}
void CVX_EDIT_STDCALL edit_BookmarkSetHandler(long(CVX_EDIT_STDCALL*)(char16_t)) {}
void CVX_EDIT_STDCALL edit_BookmarkSetTypeForLine(long, int, char16_t) {}
char16_t CVX_EDIT_STDCALL edit_BookmarkGetTypeForLine(long, int) {
  return 0;
}
bmlist_struct* CVX_EDIT_STDCALL edit_BookmarkGetList(long, char16_t) {
  return nullptr;
}

namespace Bookmarks {

int CVX_EDIT_STDCALL SetBookmark(long window, int line, int type) {
  const auto id = onBookmarks(window, [&](Editor& e) { return bm::SetBookmark(e, line, type); });
  // An id of 0 means that no bookmark was set, so the margin is left as it is.
  if (id) updateMargin(window);
  return static_cast<int>(id);
}

int CVX_EDIT_STDCALL GetBookmark(long window, int uid, int* line, int* type) {
  // Both start at 0, so that the caller reads 0 rather than an undefined value if the look-up
  // fills in nothing. Either output pointer may be null.
  std::uint32_t l = 0, t = 0;
  const int found = onBookmarks(window, [&](Editor& e) { return bm::GetBookmark(e, uid, l, t); });
  if (line) *line = static_cast<int>(l);
  if (type) *type = static_cast<int>(t);
  return found;
}

int CVX_EDIT_STDCALL ChangeBookmark(long window, int uid, int type) {
  const int changed = onBookmarks(window, [&](Editor& e) { return bm::ChangeBookmark(e, uid, type); });
  if (changed) updateMargin(window);
  // The answer is converted to the language's own boolean, whereas GetBookmark hands its number
  // back as it is.
  return static_cast<int>(cvx::runtime::toLanguageBoolean(changed != 0));
}

int CVX_EDIT_STDCALL CheckBookmark(long window, int line, int type) {
  const auto id = onBookmarks(window, [&](Editor& e) { return bm::CheckBookmark(e, line, type); });
  // This asks whether there is an answer at all, not whether the id is 0. failThroughPort must not
  // return, since the next line reads the id.
  if (!id) failThroughPort();
  return static_cast<int>(*id);
}

void CVX_EDIT_STDCALL ClearBookmark(long window, int line, int type) {
  onBookmarks(window, [&](Editor& e) {
    bm::ClearBookmark(e, line, type);
    return 0;
  });
  // The margin is refreshed whether or not a bookmark was there to clear, as the body reports
  // nothing back.
  updateMargin(window);
}

void CVX_EDIT_STDCALL ClearBookmarkByUid(long window, int uid) {
  onBookmarks(window, [&](Editor& e) {
    bm::ClearBookmarkByUid(e, uid);
    return 0;
  });
  updateMargin(window);
}

void CVX_EDIT_STDCALL ClearType(long window, int type) {
  onBookmarks(window, [&](Editor& e) {
    bm::ClearType(e, type);
    return 0;
  });
  updateMargin(window);
}

void CVX_EDIT_STDCALL ClearAll(long window) {
  onBookmarks(window, [&](Editor& e) {
    bm::ClearAll(e);
    return 0;
  });
  // The whole window is repainted here, where clearing one bookmark or one type refreshes the left
  // margin.
  guiPort().invalidate(window);
}

BookmarkList* CVX_EDIT_STDCALL GetList(long window, int type) {
  // The entries are copied out first; the heap elements are made from this copy after the editor
  // call has ended.
  const std::vector<BookmarkEntry> entries =
      onBookmarks(window, [&](Editor& e) { return bm::GetList(e, type); });
  std::vector<std::uint32_t> words;
  for (const BookmarkEntry& entry : entries) {
    // Each entry gets a heap block of its own holding uid, line and type in that order, and the
    // list carries the addresses of these blocks in the order of the entries.
    auto* element = reinterpret_cast<BookmarkElement*>(cvx::kernel::AllocHeap(sizeof(BookmarkElement)));
    *element = {static_cast<std::int32_t>(entry.uid), static_cast<std::int32_t>(entry.line),
                static_cast<std::int32_t>(entry.type)};
    words.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(element)));
  }
  return static_cast<BookmarkList*>(heapWordList(words));
}

void CVX_EDIT_STDCALL SetUnderline(long window, int fromLine, int fromColumn, int toLine, int toColumn,
                                   unsigned long colour) {
  onBookmarks(window, [&](Editor& e) {
    bm::SetUnderline(e, fromLine, fromColumn, toLine, toColumn, static_cast<std::int32_t>(colour));
    return 0;
  });
  // Underlines belong to the text and not to the margin, so the window itself is repainted.
  guiPort().invalidate(window);
}

void CVX_EDIT_STDCALL ClearUnderlines(long window) {
  onBookmarks(window, [&](Editor& e) {
    bm::ClearUnderlines(e);
    return 0;
  });
  guiPort().invalidate(window);
}

// The handlers are kept once for the control library and not per window, so a later call replaces
// both for every editor.
void CVX_EDIT_STDCALL SetHandlers(RECT_Handler perType, TypeList_Handler typeList) {
  controlLibrary().markOneType = perType;
  controlLibrary().markTypeList = typeList;
}

} // namespace Bookmarks
} // namespace CVX_EDIT
