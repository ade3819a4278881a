// The editor's error exception and the helpers that build its operation-named texts.
#include "cvxedit/core/editorError.h"

#include "platform/textEncoding.h"

namespace cvx::edit {

EditorError::EditorError(int code, std::u16string text)
    : std::runtime_error(std::to_string(code) + ": " + platform::utf16ToUtf8(text)), code_(code),
      text_(std::move(text)) {}

void raiseEditorError(int code, std::u16string text) {
  throw EditorError(code, std::move(text));
}

void raiseReadOnly(std::u16string_view operation) {
  raiseEditorError(6910, std::u16string(operation) + u": Editor is read-only");
}

void raisePositionTooBig(std::u16string_view operation) {
  raiseEditorError(6908, std::u16string(operation) + u": Editor is too big");
}

} // namespace cvx::edit
