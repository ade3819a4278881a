// The entity exception; what() gives "class::operation: description" in UTF-8.
#include "cvxc/eTree/entityException.h"

#include "platform/textEncoding.h"

namespace cvx::compiler::eTree {

// Converts the three parts to UTF-8 once for the base class's what() and keeps UTF-16 copies, so
// the views passed in may end after construction.
entityException::entityException(std::u16string_view className, std::u16string_view operation,
                                 std::u16string_view description)
    : std::runtime_error(platform::utf16ToUtf8(className) + "::" + platform::utf16ToUtf8(operation) + ": " +
                         platform::utf16ToUtf8(description)),
      className_(className), operation_(operation), description_(description) {}

void raiseEntityException(std::u16string_view className, std::u16string_view operation,
                          std::u16string_view description) {
  // Leaves by exception in every case, which the [[noreturn]] declaration relies on.
  throw entityException(className, operation, description);
}

} // namespace cvx::compiler::eTree
