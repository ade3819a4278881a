// The entity exception; what() gives "class::operation: description" in UTF-8.
#include "cvxc/eTree/entityException.h"

namespace cvx::compiler::eTree {
namespace {
std::string utf8(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}
} // namespace

entityException::entityException(std::u16string_view className, std::u16string_view operation,
                                 std::u16string_view description)
    : std::runtime_error(utf8(className) + "::" + utf8(operation) + ": " + utf8(description)),
      className_(className), operation_(operation), description_(description) {}

void raiseEntityException(std::u16string_view className, std::u16string_view operation,
                          std::u16string_view description) {
  throw entityException(className, operation, description);
}

} // namespace cvx::compiler::eTree
