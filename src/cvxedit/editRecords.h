// The records of the editor library's interface as compiled programs lay them out (32-bit words):
// extension associations, colour settings, position lists and the bookmark records. Their sizes
// and offsets are fixed.
#pragma once

#include "cvxgui/guiRecords.h"

#include <cstdint>

#define CVX_EDIT_STDCALL __attribute__((stdcall))

namespace CVX_EDIT {

// An association item {extension, colouring type} and its list cells {1, item, next}, end {2}.
struct assoc_item {
  const char16_t* extension;
  std::int32_t coloringType;
};
struct _assoc_list {
  std::uint32_t tag;
  const assoc_item* value;
  const _assoc_list* next;
};

// One attribute's colours; `bold` is read as a byte and written as a 32-bit 0 or 1.
struct color_settings_struct {
  std::int32_t textColour;
  std::int32_t backColour;
  std::uint32_t bold;
};

// A list of 1-based character positions: cells {1, position, next}, end {2}.
struct poslist_struct {
  std::uint32_t tag;
  std::uint32_t value;
  const poslist_struct* next;
};

// The earlier bookmark interface's list; never built (its query answers null).
struct bmlist_struct;

namespace Bookmarks {

struct RECT {
  std::int32_t left, top, right, bottom;
};
// A list of bookmark types: cells {1, type, next}, end {2}.
struct TypeList {
  std::uint32_t tag;
  std::int32_t value;
  const TypeList* next;
};
struct BookmarkElement {
  std::int32_t uid, line, type;
};
struct BookmarkList {
  std::uint32_t tag;
  const BookmarkElement* value;
  const BookmarkList* next;
};

// The owner's draw callbacks: a line with one bookmark type, and a line with several.
using RECT_Handler = void(CVX_EDIT_STDCALL*)(long window, RECT* rect, int type);
using TypeList_Handler = void(CVX_EDIT_STDCALL*)(long window, RECT* rect, TypeList* types);

} // namespace Bookmarks
} // namespace CVX_EDIT
