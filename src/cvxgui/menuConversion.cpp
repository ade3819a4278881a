// xZBL_Create_MENU_list: a native menu and its pop-ups read back into a menu-item list on the
// kernel heap, through the window service's menu queries.
#include "cvxkern/heap.h"
#include "guiExports.h"
#include "libraryState.h"

#include <algorithm>
#include <cstring>

namespace cvx::gui {
namespace {

// Copies a native menu, level by level, into menu terms on the heap. menuToList allocates one
// array of cells per menu, fills a zeroed record for each item it keeps and calls itself for each
// pop-up; every used cell points to its neighbour, so the array reads as a linked list. The native
// menu is only queried, and the handles of its pop-ups are not stored in the result.
constexpr std::uint32_t guiContextKind = 14;
constexpr std::uint32_t grayed = 0x1, disabled = 0x2, checked = 0x8, popup = 0x10, menuBarBreak = 0x20,
                        menuBreak = 0x40, ownerDraw = 0x100, separator = 0x800;
// Texts are read with room for 249 units and the terminator.
constexpr std::uint32_t textCapacity = 250;

void* zeroedBlock(std::uint32_t size) {
  void* block = kernel::AllocHeapWithContext(size, guiContextKind, 0);
  std::memset(block, 0, size);
  return block;
}

const char16_t* heapText(std::u16string_view text) {
  const auto units = static_cast<std::uint32_t>(text.size());
  char16_t* copy = kernel::AllocHeapStringWithContext(units, guiContextKind);
  std::copy(text.begin(), text.end(), copy);
  return copy;
}

const std::uint32_t* noAccelerator() {
  auto* record = static_cast<std::uint32_t*>(zeroedBlock(4));
  // A first word of 1 means no accelerator: installMenuAccelerators registers only records that
  // start with 2.
  record[0] = 1;
  return record;
}

const CVX_XGI::menu_item_list_struct* emptyList() {
  auto* end =
      static_cast<CVX_XGI::menu_item_list_struct*>(zeroedBlock(sizeof(CVX_XGI::menu_item_list_struct)));
  end->tag = 2;
  return end;
}

// The text an item shows in a list: " " stands for no text, and a new column is a leading '|'.
std::u16string listText(std::u16string text, std::int32_t state) {
  if (text == u" ") text.clear();
  if (state & (menuBarBreak | menuBreak)) text.insert(text.begin(), u'|');
  return text;
}

CVX_XGI::menu_item_list_struct* menuToList(platform::menuHandle menu, std::int32_t depth,
                                           std::int32_t* skipped) {
  using namespace CVX_XGI;
  if (skipped) *skipped = 0;
  platform::nativeUi& ui = windowService();
  const std::int32_t count = ui.menuItemCount(menu);
  if (count < 0) return nullptr;
  // One cell more than there are items leaves room for the terminator even when no item is
  // skipped.
  const auto cellCount = static_cast<std::uint32_t>(count) + 1;
  auto* cells = static_cast<menu_item_list_struct*>(zeroedBlock(cellCount * sizeof(menu_item_list_struct)));
  std::uint32_t used = 0;
  for (std::int32_t position = 0; position < count; ++position) {
    const auto at = static_cast<std::uint32_t>(position);
    std::int32_t state = ui.menuState(menu, at);
    // A failed query ends the list early; the items read so far are kept and terminated.
    if (state == -1) break;
    const platform::menuHandle sub = ui.subMenu(menu, at);
    std::uint32_t handle = 0;
    if (sub) {
      // For an item with a sub-menu, Windows returns the number of its items in the high byte of
      // the state. Without the mask, a pop-up of 8 items would show 0x800 and pass for a
      // separator, and one of a single item, 0x100, for an owner-drawn item.
      state = (state & 0xFF) | static_cast<std::int32_t>(popup);
      handle = sub;
    } else if (!(state & separator)) {
      handle = static_cast<std::uint32_t>(ui.menuItemId(menu, at));
    }
    const bool isSeparator = (state & separator) != 0;
    const bool isOwnerDrawn = (state & ownerDraw) != 0;
    std::u16string text;
    if (!isSeparator && !isOwnerDrawn) {
      if (ui.menuItemText(menu, at, text, textCapacity) < 0) break;
      if (text.empty()) {
        // A skipped item takes no cell, so list positions can fall behind the native ones. Only
        // the top level is counted, since nested calls pass null.
        if (skipped) ++*skipped;
        continue;
      }
    }
    const bool enabled = (state & (grayed | disabled)) == 0;
    void* record = zeroedBlock(28);
    if (isSeparator) {
      static_cast<menu_txt_item*>(record)->functor = menuItemFunctor::separator;
    } else if (isOwnerDrawn && depth > 0) {
      auto* item = static_cast<menu_ownerdraw_item*>(record);
      item->functor = menuItemFunctor::ownerdraw;
      item->id = handle;
      item->enabled = enabled;
      item->checked = (state & checked) ? 1 : 0;
      item->subItems = emptyList();
    } else {
      auto* item = static_cast<menu_txt_item*>(record);
      item->functor = menuItemFunctor::txt;
      item->text = heapText(listText(std::move(text), state));
      item->accelerator = noAccelerator();
      item->enabled = enabled;
      if (sub) {
        item->id = 1;
        const menu_item_list_struct* subItems = menuToList(sub, depth + 1, nullptr);
        // A pop-up whose items cannot be counted gives null, which becomes an empty list here, so
        // the field always points to a cell.
        item->subItems = subItems ? subItems : emptyList();
      } else {
        item->id = handle;
        item->state = (state & checked) ? 1 : 0;
        item->subItems = emptyList();
      }
    }
    cells[used] = {1, record, &cells[used + 1]};
    ++used;
  }
  cells[used] = {2, nullptr, nullptr};
  return cells;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

menu_item_list_struct* CVX_XGI_STDCALL xZBL_Create_MENU_list(long menu, int depth, int* skipped) {
  return cvx::gui::menuToList(static_cast<cvx::platform::menuHandle>(menu), depth, skipped);
}

} // namespace CVX_XGI
