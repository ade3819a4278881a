// The exception that scope classes and name tables raise for states a correct compiler never
// reaches: the raising class's information text, the operation and a text. The phase driver
// reports it as an internal error of the running phase.
#pragma once

#include <stdexcept>
#include <string>

namespace cvx::compiler::eTree {

class scopeInternalError : public std::runtime_error {
public:
  scopeInternalError(std::u16string classInfo, std::u16string operation, std::u16string text);

  const std::u16string& classInfo() const { return classInfo_; }
  const std::u16string& operation() const { return operation_; }
  const std::u16string& text() const { return text_; }
  // "<class>::<operation>: <text>".
  std::u16string description() const;

private:
  std::u16string classInfo_;
  std::u16string operation_;
  std::u16string text_;
};

[[noreturn]] void raiseScopeInternalError(std::u16string classInfo, std::u16string operation,
                                          std::u16string text);

} // namespace cvx::compiler::eTree
