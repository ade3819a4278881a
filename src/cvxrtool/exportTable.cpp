// The sorted table of the library's exports (see exportTable.h).
#include "cvxrtool/exportTable.h"

#include "cvxrtool/resourceExports.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cvx::rtool {
namespace {

// Turns a function pointer of whatever signature into the plain address the table stores; it has
// to be cast back to the exact stdcall type before a call.
template <typename F> const void* address(F f) {
  return reinterpret_cast<const void*>(f);
}

// Joins adjacent string literals, so both arguments must be literals. RES("end_resgen", "HXZ")
// gives ?end_resgen@CvxResource@@YGHXZ: returns int, takes nothing. Nothing ties this text to the
// C++ signature, so a changed parameter list needs a matching change in the table.
#define RES(name, types) "?" name "@CvxResource@@YG" types
// Spellings of the GUI library's records at their first use in a name.
#define ILIST "ilist_struct@CVX_XGI@@"
// Later uses shorten a name to its number, counted from 0 for the function and 1 for CvxResource.
// After ILIST or SLIST, 2 is that record and 3 is CVX_XGI, as in ilist_struct@3@.
#define SLIST "slist_struct@CVX_XGI@@"
// Holds the whole type, a non-const class pointer (PAV), unlike the two above; const pointers are
// spelled PBVTBinary@@ in place.
#define BINARY "PAVTBinary@@"

// The bare function names below reach CvxResource through the using directive. A function of the
// same name declared in cvx::rtool, as resVersionInfo.h does, would hide the export and put
// another address in the table.
const std::vector<ResourceExport>& table() {
  using namespace CvxResource;
  // Built and sorted once, on the first call; later calls share it, so pointers into it stay good
  // while the program runs.
  static const std::vector<ResourceExport> all = [] {
    std::vector<ResourceExport> entries{
        {RES("res_get_types", "XPBGPAPAU" ILIST "PAPAUslist_struct@3@PAH@Z"), address(&res_get_types)},
        {RES("res_get_dialog", "PBUwindef_list_struct@CVX_XGI@@H@Z"), address(&res_get_dialog)},
        {RES("res_get_menu", "PAUmenu_struct@CVX_XGI@@H@Z"), address(&res_get_menu)},
        {RES("res_get_str", "XHPAPAU" SLIST "PAPAUilist_struct@3@@Z"), address(&res_get_str)},
        {RES("res_get_icon", "PAEPAHH@Z"), address(&res_get_icon)},
        {RES("res_get_cursor", "PAEPAHH@Z"), address(&res_get_cursor)},
        {RES("res_get_bitmap", "PAEPAHH@Z"), address(&res_get_bitmap)},
        {RES("res_get_write_bitmap", "HPBGH@Z"), address(&res_get_write_bitmap)},
        {RES("begin_resgen", "HPBG0@Z"), address(&begin_resgen)},
        {RES("end_resgen", "HXZ"), address(&end_resgen)},
        {RES("gen_dialog", "XPBUwindef_list_struct@CVX_XGI@@HPBG@Z"), address(&gen_dialog)},
        {RES("gen_menu", "XPBUmenu_struct@CVX_XGI@@HPBG@Z"), address(&gen_menu)},
        {RES("gen_accel", "XHPBU" ILIST "00@Z"), address(&gen_accel)},
        {RES("gen_strings", "XPBU" SLIST "PBUilist_struct@3@@Z"), address(&gen_strings)},
        {RES("gen_icon", "XPBGH0@Z"), address(&gen_icon)},
        {RES("gen_cursor", "XPBGH0@Z"), address(&gen_cursor)},
        {RES("gen_bitmap", "XPBGH0@Z"), address(&gen_bitmap)},
        {RES("gen_typelibinfo", "XPBG@Z"), address(&gen_typelibinfo)},
        {RES("gen_manifestInfo", "XPBD@Z"), address(&gen_manifestInfo)},
        {RES("add_ResFile", "XPBG@Z"), address(&add_ResFile)},
        {RES("gen_versioninfo", "XPBUHEAD_VERSIONINFO@1@PBUversioninfo_blocklist@1@@Z"),
         address(&gen_versioninfo)},
        {RES("res_get_versioninfo", "XHPAPAUHEAD_VERSIONINFO@1@PAPAUversioninfo_blocklist@1@@Z"),
         address(&res_get_versioninfo)},
        {RES("update_timeinfo", "HPBG00@Z"), address(&update_timeinfo)},
        {RES("edicon_NewImage", BINARY "HHHHPAPAV2@@Z"), address(&edicon_NewImage)},
        {RES("edicon_BackCopy", BINARY "PBV2@HHH@Z"), address(&edicon_BackCopy)},
        {RES("edicon_GetNumColor", "EPBVTBinary@@HHHHHPAH@Z"), address(&edicon_GetNumColor)},
        {RES("edicon_SetNumColor", "X" BINARY "HHHHHHE@Z"), address(&edicon_SetNumColor)},
        {RES("edicon_InverseImage", "X" BINARY "HHH@Z"), address(&edicon_InverseImage)},
        {RES("edicon_FloodFill", "X" BINARY "HHHHHEH@Z"), address(&edicon_FloodFill)},
        {RES("edicon_ByteColor", "KEPBVTBinary@@@Z"), address(&edicon_ByteColor)},
        {RES("edicon_ColorByte", "EPBVTBinary@@K@Z"), address(&edicon_ColorByte)},
        {RES("edicon_TestCursor", "XJPBVTBinary@@HHHH@Z"), address(&edicon_TestCursor)},
        {RES("edicon_GetIconFromFile", BINARY "PBGPAHPAPAV2@11@Z"), address(&edicon_GetIconFromFile)},
        {RES("edicon_GetCursorFromFile", BINARY "PBGPAHPAPAV2@1111@Z"), address(&edicon_GetCursorFromFile)},
        {RES("edicon_GetBitMapFromFile", BINARY "PBGPAHPAPAV2@11@Z"), address(&edicon_GetBitMapFromFile)},
        {RES("edicon_SetIconToFile", "HPBGPBVTBinary@@H1HH@Z"), address(&edicon_SetIconToFile)},
        {RES("edicon_SetCursorToFile", "HPBGPBVTBinary@@H1HHHH@Z"), address(&edicon_SetCursorToFile)},
        {RES("edicon_SetBitMapToFile", "HPBGPBVTBinary@@H1HH@Z"), address(&edicon_SetBitMapToFile)},
    };
    // The binary search in findResourceExport depends on this order. strcmp and string_view both
    // compare bytes as unsigned, so the two agree.
    std::sort(entries.begin(), entries.end(), [](const ResourceExport& a, const ResourceExport& b) {
      return std::strcmp(a.decoratedName, b.decoratedName) < 0;
    });
    return entries;
  }();
  return all;
}

} // namespace

// count is written without a null test, and the returned array stays the table's property.
const ResourceExport* resourceExports(std::uint32_t* count) {
  *count = static_cast<std::uint32_t>(table().size());
  return table().data();
}

const void* findResourceExport(std::string_view decoratedName) {
  const auto& entries = table();
  auto it = std::lower_bound(entries.begin(), entries.end(), decoratedName,
                             [](const ResourceExport& e, std::string_view name) {
                               return std::string_view(e.decoratedName) < name;
                             });
  // lower_bound stops at the first name not below the wanted one, which may be another export, so
  // equality decides. The full decorated text must match: plain gen_menu gives null.
  if (it != entries.end() && it->decoratedName == decoratedName) return it->address;
  return nullptr;
}

} // namespace cvx::rtool
