// The resource tools' exported functions (stdcall), as the development environment calls them:
// the listing and the readers of the current resource file, the writer of a .res file, the
// version resource and the image editor. Lists, texts and blocks they return are new blocks of
// the collected heap; records they take are the program's terms (cells {1, value, next}, end {2}).
#pragma once

#include "cvxgui/guiRecords.h"

#include <cstdint>

// A binary: a pointer to its data, preceded by a word holding the data's length + 4.
class TBinary;

namespace CvxResource {

using CVX_XGI::ilist_struct;
using CVX_XGI::menu_struct;
using CVX_XGI::slist_struct;
using CVX_XGI::windef_list_struct;

// The version resource's fixed part and its string tables: blocks {language, code page, pairs},
// pairs {key, value}.
struct HEAD_VERSIONINFO {
  std::uint32_t fileVersionHigh, fileVersionLow, productVersionHigh, productVersionLow;
  std::uint32_t fileFlags, fileOs, fileType, fileSubtype;
};
struct versioninfo_pair {
  const char16_t* key;
  const char16_t* value;
};
struct versioninfo_pairlist {
  std::uint32_t tag;
  const versioninfo_pair* value;
  const versioninfo_pairlist* next;
};
struct versioninfo_block {
  std::uint32_t language, codePage;
  const versioninfo_pairlist* pairs;
};
struct versioninfo_blocklist {
  std::uint32_t tag;
  const versioninfo_block* value;
  const versioninfo_blocklist* next;
};

// Listing and readers of the current resource file.
void CVX_XGI_STDCALL res_get_types(const char16_t* fileName, ilist_struct** types, slist_struct** names,
                                   int* status);
const windef_list_struct* CVX_XGI_STDCALL res_get_dialog(int number);
menu_struct* CVX_XGI_STDCALL res_get_menu(int number);
void CVX_XGI_STDCALL res_get_str(int number, slist_struct** strings, ilist_struct** ids);
unsigned char* CVX_XGI_STDCALL res_get_icon(int* length, int number);
unsigned char* CVX_XGI_STDCALL res_get_cursor(int* length, int number);
unsigned char* CVX_XGI_STDCALL res_get_bitmap(int* length, int number);
int CVX_XGI_STDCALL res_get_write_bitmap(const char16_t* target, int number);

// The .res writer.
int CVX_XGI_STDCALL begin_resgen(const char16_t* fileName, const char16_t* unused);
int CVX_XGI_STDCALL end_resgen();
void CVX_XGI_STDCALL gen_dialog(const windef_list_struct* definitions, int id, const char16_t* name);
void CVX_XGI_STDCALL gen_menu(const menu_struct* menu, int id, const char16_t* name);
void CVX_XGI_STDCALL gen_accel(int id, const ilist_struct* flags, const ilist_struct* keys,
                               const ilist_struct* commands);
void CVX_XGI_STDCALL gen_strings(const slist_struct* strings, const ilist_struct* ids);
void CVX_XGI_STDCALL gen_icon(const char16_t* fileName, int id, const char16_t* name);
void CVX_XGI_STDCALL gen_cursor(const char16_t* fileName, int id, const char16_t* name);
void CVX_XGI_STDCALL gen_bitmap(const char16_t* fileName, int id, const char16_t* name);
void CVX_XGI_STDCALL gen_typelibinfo(const char16_t* fileName);
void CVX_XGI_STDCALL gen_manifestInfo(const char* text);
void CVX_XGI_STDCALL add_ResFile(const char16_t* fileName);

// The version resource.
void CVX_XGI_STDCALL gen_versioninfo(const HEAD_VERSIONINFO* head, const versioninfo_blocklist* blocks);
void CVX_XGI_STDCALL res_get_versioninfo(int number, HEAD_VERSIONINFO** head, versioninfo_blocklist** blocks);
int CVX_XGI_STDCALL update_timeinfo(const char16_t* fileName, const char16_t* key, const char16_t* value);

// The image editor.
TBinary* CVX_XGI_STDCALL edicon_NewImage(int colourCount, int kind, int w, int h, TBinary** palette);
TBinary* CVX_XGI_STDCALL edicon_BackCopy(const TBinary* image, int kind, int w, int h);
unsigned char CVX_XGI_STDCALL edicon_GetNumColor(const TBinary* image, int kind, int x, int y, int w, int h,
                                                 int* transparent);
void CVX_XGI_STDCALL edicon_SetNumColor(TBinary* image, int kind, int x, int y, int w, int h, int transparent,
                                        unsigned char index);
void CVX_XGI_STDCALL edicon_InverseImage(TBinary* image, int w, int h, int colourCount);
void CVX_XGI_STDCALL edicon_FloodFill(TBinary* image, int kind, int x, int y, int w, int h,
                                      unsigned char index, int transparent);
unsigned long CVX_XGI_STDCALL edicon_ByteColor(unsigned char index, const TBinary* palette);
unsigned char CVX_XGI_STDCALL edicon_ColorByte(const TBinary* palette, unsigned long colour);
void CVX_XGI_STDCALL edicon_TestCursor(long window, const TBinary* image, int hotSpotX, int hotSpotY, int w,
                                       int h);
TBinary* CVX_XGI_STDCALL edicon_GetIconFromFile(const char16_t* fileName, int* colourCount, TBinary** palette,
                                                int* w, int* h);
TBinary* CVX_XGI_STDCALL edicon_GetCursorFromFile(const char16_t* fileName, int* colourCount,
                                                  TBinary** palette, int* w, int* h, int* hotSpotX,
                                                  int* hotSpotY);
TBinary* CVX_XGI_STDCALL edicon_GetBitMapFromFile(const char16_t* fileName, int* colourCount,
                                                  TBinary** palette, int* w, int* h);
int CVX_XGI_STDCALL edicon_SetIconToFile(const char16_t* fileName, const TBinary* image, int colourCount,
                                         const TBinary* palette, int w, int h);
int CVX_XGI_STDCALL edicon_SetCursorToFile(const char16_t* fileName, const TBinary* image, int colourCount,
                                           const TBinary* palette, int w, int h, int hotSpotX, int hotSpotY);
int CVX_XGI_STDCALL edicon_SetBitMapToFile(const char16_t* fileName, const TBinary* image, int colourCount,
                                           const TBinary* palette, int w, int h);

} // namespace CvxResource
