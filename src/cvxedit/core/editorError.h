// The editor's errors: a code of 6900-6912 with its text. The engine throws EditorError; the
// window control hands code and text on to the GUI library's error call.
#pragma once

#include <stdexcept>
#include <string>

namespace cvx::edit {

class EditorError : public std::runtime_error {
public:
  EditorError(int code, std::u16string text);
  int code() const { return code_; }
  const std::u16string& text() const { return text_; }

private:
  int code_;
  std::u16string text_;
};

[[noreturn]] void raiseEditorError(int code, std::u16string text);

// The texts that do not depend on the operation.
inline constexpr char16_t notEditorText[] = u"window is not XGI Editor window";
inline constexpr char16_t fieldSequenceText[] = u"wrong sequence of hyperfields";
inline constexpr char16_t tooBigText[] = u"Editor is too big";

// "<operation>: Editor is read-only" (6910).
[[noreturn]] void raiseReadOnly(std::u16string_view operation);
// "<operation>: Editor is too big" (6908).
[[noreturn]] void raisePositionTooBig(std::u16string_view operation);

} // namespace cvx::edit
