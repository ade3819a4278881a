// The pop-up menu's items and their heap form (see contextMenu.h).
#include "cvxedit/contextMenu.h"

#include "cvxedit/core/editorApi.h"
#include "cvxedit/guiPort.h"
#include "cvxedit/heapResults.h"
#include "cvxkern/heap.h"

namespace cvx::edit {
namespace {

// Builds the editor's pop-up menu in two steps: the editor's state and the clipboard decide which
// items are enabled, then the items are laid out as linked heap records for the GUI port to show.
template <class T> T* heapBlock(std::size_t bytes = sizeof(T)) {
  return reinterpret_cast<T*>(kernel::AllocHeap(static_cast<std::uint32_t>(bytes)));
}

// Stands for "no sub-items": a list made of the end cell alone, with tag 2.
const CVX_XGI::menu_item_list_struct* emptyItemList() {
  auto* end = heapBlock<CVX_XGI::menu_item_list_struct>();
  *end = {2, nullptr, nullptr};
  return end;
}

} // namespace

std::vector<ContextMenuItem> menu_Items(Editor& e, bool clipboardHasText) {
  int undo = 0, redo = 0;
  edit_PossibleUnDoReDo(e, undo, redo);
  const bool selection = e.selection.active();
  const bool writable = !e.readOnly;
  const ContextMenuItem separator{0, u"", true};
  // With a selection in a read-only editor, Copy stays enabled while Cut, Paste, Delete and
  // Replace are off.
  return {{9060, u"&Undo", undo != 0},
          {9061, u"Re&do", redo != 0},
          separator,
          {9063, u"Cu&t", selection && writable},
          {9064, u"&Copy", selection},
          {9065, u"&Paste", clipboardHasText && writable},
          {9066, u"D&elete", selection && writable},
          separator,
          {9077, u"Find", true},
          {9079, u"Find next", true},
          {9078, u"&Replace", writable},
          separator,
          {9081, u"&Go to line number", true},
          {9082, u"G&o to position", true},
          separator,
          {9085, u"&Font", true}};
}

CVX_XGI::menu_item_list_struct* menu_ItemList(const std::vector<ContextMenuItem>& items) {
  using namespace CVX_XGI;
  // One block holds all cells and the end cell: 3 items take 4 cells, and no items give just the
  // end cell.
  auto* cells = heapBlock<menu_item_list_struct>((items.size() + 1) * sizeof(menu_item_list_struct));
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Clearing the record first means a separator needs only its functor set.
    auto* record = heapBlock<menu_txt_item>(28);
    *record = {};
    if (items[i].id == 0) {
      record->functor = menuItemFunctor::separator;
    } else {
      auto* noAccelerator = heapBlock<std::uint32_t>(4);
      *noAccelerator = 1;
      record->functor = menuItemFunctor::txt;
      record->id = static_cast<std::uint32_t>(items[i].id);
      record->text = heapText(items[i].text);
      record->accelerator = noAccelerator;
      record->enabled = items[i].enabled ? 1 : 0;
      record->subItems = emptyItemList();
    }
    // The next cell's address can be taken before that cell is filled, because all cells share one
    // block.
    cells[i] = {1, record, &cells[i + 1]};
  }
  cells[items.size()] = {2, nullptr, nullptr};
  return cells;
}

void menu_ContextMenu(CVX_EDIT::WIN_CONTEXT& context, CVX_XGI::pnt_struct point) {
  // Asked anew at each opening, so Paste follows what the clipboard holds then.
  const bool clipboardHasText = guiPort().clipboardText().has_value();
  const CVX_XGI::menu_struct menu{2, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(
                                         menu_ItemList(menu_Items(context.editor, clipboardHasText))))};
  guiPort().popUpMenu(context.window, menu, point);
}

} // namespace cvx::edit
