// The editor library's exports by decorated name, for the program loader: "?NAME@CVX_EDIT@@" (and
// "?NAME@Bookmarks@CVX_EDIT@@") with the stdcall code "YG" and the argument types.
#pragma once

#include <cstdint>
#include <string_view>

namespace cvx::edit {

struct EditExport {
  const char* decoratedName;
  const void* address;
};

// The whole table, sorted by decorated name (byte order).
const EditExport* editExports(std::uint32_t* count);
// The address exported under the decorated name, or null.
const void* findEditExport(std::string_view decoratedName);

} // namespace cvx::edit
