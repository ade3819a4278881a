// The GUI library's exports by decorated name, for the program loader: "?NAME@CVX_XGI@@" with the
// stdcall code "YG" and the argument types (texts "unsigned short" arrays, records in CVX_XGI).
#pragma once

#include <cstdint>
#include <string_view>

namespace cvx::gui {

struct GuiExport {
  const char* decoratedName;
  const void* address;
};

// The whole table, sorted by decorated name (byte order).
const GuiExport* guiExports(std::uint32_t* count);
// The address exported under the decorated name, or null.
const void* findGuiExport(std::string_view decoratedName);

} // namespace cvx::gui
