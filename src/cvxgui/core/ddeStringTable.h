// The DDE string-handle table: one native string handle per distinct name (8-bit text, compared
// byte for byte), kept from the first use of the name until DDE ends. The table has 12,288 slots;
// a freed slot is reused by the next new name, and a new name that finds no free slot is refused.
// Also the mapping of the DDE management library's errors to the library's codes.
#pragma once

#include "guiError.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cvx::gui {

inline constexpr std::size_t ddeStringSlots = 12288;

class ddeStringTable {
public:
  using createHandle = std::function<std::uint32_t(std::string_view)>; // 0 when refused

  struct lookup {
    guiError error; // 6630 "Too many string handles"
    std::uint32_t handle = 0;
  };
  // The handle of a name: 0 for the empty name; the handle stored for an equal name; else a new
  // handle from `create`, stored in the first free slot (a refused creation is not stored).
  lookup find(std::string_view name, const createHandle& create);
  // Forgets a handle; the slot is free for the next new name. False when it is not in the table.
  bool release(std::uint32_t handle);
  // Every stored handle, for freeing them all when DDE ends; the table is empty afterwards.
  std::vector<std::uint32_t> takeAll();
  std::size_t size() const { return used_; }

private:
  struct slot {
    std::uint32_t handle = 0; // 0: free
    std::string name;
  };
  std::vector<slot> slots_;                             // in creation order, holes where freed
  std::unordered_map<std::string, std::size_t> byName_; // name -> slot
  std::set<std::size_t> freeSlots_;                     // holes, lowest first
  std::size_t used_ = 0;
};

// The library's code for a DDE management error: error - 0x2638 (0x4000..0x4011 -> 6600..6617).
inline std::int32_t ddeErrorCode(std::uint32_t error) {
  return static_cast<std::int32_t>(error) - 0x2638;
}

} // namespace cvx::gui
