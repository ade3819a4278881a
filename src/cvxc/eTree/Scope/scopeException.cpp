// The scope layer's internal-error exception.
#include "cvxc/eTree/Scope/scopeException.h"

#include "platform/textEncoding.h"

namespace cvx::compiler::eTree {

// The base is initialised before the fields, so the UTF-8 message is built while the three strings
// are still whole; only then are they moved into the fields.
scopeInternalError::scopeInternalError(std::u16string classInfo, std::u16string operation,
                                       std::u16string text)
    : std::runtime_error(platform::utf16ToUtf8(classInfo + u"::" + operation + u": " + text)),
      classInfo_(std::move(classInfo)), operation_(std::move(operation)), text_(std::move(text)) {}

// Rebuilds the base's message from the fields in UTF-16, so callers need not convert it back.
std::u16string scopeInternalError::description() const {
  return classInfo_ + u"::" + operation_ + u": " + text_;
}

void raiseScopeInternalError(std::u16string classInfo, std::u16string operation, std::u16string text) {
  throw scopeInternalError(std::move(classInfo), std::move(operation), std::move(text));
}

} // namespace cvx::compiler::eTree
