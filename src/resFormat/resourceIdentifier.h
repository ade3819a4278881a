// A resource type or name as compiled resource files hold it: a 16-bit ordinal, or a UTF-16 text.
#pragma once

#include <cstdint>
#include <string>

namespace cvx::resformat {

struct ResourceIdentifier {
  bool isString = false;
  std::uint16_t number = 0;
  std::u16string text;

  static ResourceIdentifier ordinal(std::uint16_t number) { return ResourceIdentifier{false, number, {}}; }
  static ResourceIdentifier named(std::u16string text) {
    return ResourceIdentifier{true, 0, std::move(text)};
  }
};

} // namespace cvx::resformat
