// The records of the library's interface as compiled programs, the editor and the resource
// tools lay them out (32-bit words): rectangles and points, list cells, events, window records,
// the task data and the creation record. Their sizes and offsets are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#define CVX_XGI_STDCALL __attribute__((stdcall))

namespace CVX_XGI {

struct rect_struct {
  std::int32_t left, top, right, bottom;
};
struct pnt_struct {
  std::int32_t x, y;
};
struct pen_struct {
  std::int32_t width, style;
  std::uint32_t colour;
};
struct brush_struct {
  std::int32_t style;
  std::uint32_t colour;
};
// A window's drawing tools as one record; the font is a font binary (the pointer to its data).
struct drawtools_struct {
  const pen_struct* pen;
  const brush_struct* brush;
  std::int32_t drawMode;
  const unsigned char* font;
  std::uint32_t foreColor, backColor;
  std::int32_t backMode;
};

// A list cell {1, value, next}; a cell whose tag is 2 ends the list.
struct wsflags_struct {
  std::uint32_t tag;
  std::uint32_t value;
  const wsflags_struct* next;
};
struct windef_list_struct {
  std::uint32_t tag;
  const void* value;
  const windef_list_struct* next;
};

// An accelerator {key code, key modifier, command} and the list cells that carry them.
struct accelerator_struct {
  std::int32_t keyCode;
  std::uint32_t modifiers;
  std::uint32_t command;
};
struct _accel_list {
  std::uint32_t tag;
  const accelerator_struct* value;
  const _accel_list* next;
};

// Lists of 32-bit integers and of UTF-16 texts, and of menu items: cells {1, value, next}, the
// end cell {2}.
struct ilist_struct {
  std::uint32_t tag;
  std::int32_t value;
  const ilist_struct* next;
};
struct winlist_struct {
  std::uint32_t tag;
  long value;
  const winlist_struct* next;
};
struct pntlist_struct {
  std::uint32_t tag;
  const pnt_struct* value;
  const pntlist_struct* next;
};
struct slist_struct {
  std::uint32_t tag;
  const char16_t* value;
  const slist_struct* next;
};
struct fontstyle_struct {
  std::uint32_t tag;
  std::int32_t value;
  const fontstyle_struct* next;
};
struct menu_item_list_struct {
  std::uint32_t tag;
  const void* value;
  const menu_item_list_struct* next;
};

// Menu items, 28 bytes whatever the functor: 1 txt (state bit 0 checked, value 2 the help or
// window-menu mark), 2 ownerdraw, 3 separator (the functor alone).
namespace menuItemFunctor {
constexpr std::uint32_t txt = 1, ownerdraw = 2, separator = 3;
}
struct menu_txt_item {
  std::uint32_t functor;
  std::uint32_t id;
  const char16_t* text;
  const std::uint32_t* accelerator; // functor 1 noaccelerator, 2 key {code, modifier}
  std::uint32_t enabled;
  std::uint32_t state;
  const menu_item_list_struct* subItems;
};
struct menu_ownerdraw_item {
  std::uint32_t functor;
  std::uint32_t id;
  std::uint32_t unread;
  std::uint32_t enabled;
  std::uint32_t checked;
  const menu_item_list_struct* subItems;
  std::uint32_t unused;
};

// A window's menu: kind 1 a resource menu (argument its id), 2 an item list, 3 no menu.
struct menu_struct {
  std::uint32_t kind;
  std::uint32_t argument;
};

struct event_struct {
  std::uint32_t kind;
  std::uint32_t payload[8];
};

struct RAVAVE_EHANDLER_STRUCT {
  const void* code;
  void* object;
};

// The program's error handler: a predicate (object, task window, error).
struct RAVAVE_ERRHANDLER_STRUCT {
  const void* code;
  void* object;
};

// The window record: 50 words, all zero in a new record.
struct _win_data {
  std::uint32_t font, menu, clipRegion, cursorHandle, brush, pen;
  const rect_struct* updateRect;
  std::int32_t winType;
  RAVAVE_EHANDLER_STRUCT handler, subclassHandler;
  std::uint32_t data, noOwnMenu, nativeHook, drawToolsReady, style;
  rect_struct clipRect;
  std::uint32_t pictureOldBitmap, pictureBitmap, backColor, foreColor, drawMode, cursorId;
  std::int32_t caretSize[2], caretPos[2];
  std::uint32_t mapMode, backMode;
  std::int32_t viewportOrg[2], viewportExt[2], windowOrg[2], windowExt[2];
  std::uint32_t nativeDC, nativeDCRelease, paintDC, paintWindow, eraseWindow, eraseDC, paintClipRegion;
  void* taskData;
  std::uint32_t valid;
};

// The process's task data: 48 words.
struct _task_data {
  std::uint32_t words[48];
};

struct wincreate_struct {
  std::uint32_t size; // 32
  const void* handlerCode;
  void* handlerObject;
  std::uint32_t data;
  std::int32_t wintype;
  std::uint32_t menu, noMenu, style;
};

} // namespace CVX_XGI

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(CVX_XGI::_win_data) == 200);
static_assert(offsetof(CVX_XGI::_win_data, winType) == 7 * 4);
static_assert(offsetof(CVX_XGI::_win_data, data) == 12 * 4);
static_assert(offsetof(CVX_XGI::_win_data, clipRect) == 17 * 4);
static_assert(offsetof(CVX_XGI::_win_data, foreColor) == 24 * 4);
static_assert(offsetof(CVX_XGI::_win_data, cursorId) == 26 * 4);
static_assert(offsetof(CVX_XGI::_win_data, mapMode) == 31 * 4);
static_assert(offsetof(CVX_XGI::_win_data, nativeDC) == 41 * 4);
static_assert(offsetof(CVX_XGI::_win_data, taskData) == 48 * 4);
static_assert(sizeof(CVX_XGI::_task_data) == 192);
static_assert(sizeof(CVX_XGI::drawtools_struct) == 28);
static_assert(sizeof(CVX_XGI::event_struct) == 36);
static_assert(sizeof(CVX_XGI::wincreate_struct) == 32);
static_assert(sizeof(CVX_XGI::wsflags_struct) == 12);
static_assert(sizeof(CVX_XGI::menu_item_list_struct) == 12);
static_assert(sizeof(CVX_XGI::menu_txt_item) == 28);
static_assert(sizeof(CVX_XGI::menu_ownerdraw_item) == 28);
#endif
