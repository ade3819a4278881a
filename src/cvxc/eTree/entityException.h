// The exception through which information objects report an error of the compiler itself that
// is no diagnostic: it names the class, the operation and a description, leaves the phase, and
// the driver reports it as an exception in that phase.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace cvx::compiler::eTree {

class entityException : public std::runtime_error {
public:
  entityException(std::u16string_view className, std::u16string_view operation,
                  std::u16string_view description);

  const std::u16string& className() const { return className_; }
  const std::u16string& operation() const { return operation_; }
  const std::u16string& description() const { return description_; }
  // "<class>::<operation>: <description>".
  std::u16string qualifiedText() const { return className_ + u"::" + operation_ + u": " + description_; }

private:
  std::u16string className_;
  std::u16string operation_;
  std::u16string description_;
};

[[noreturn]] void raiseEntityException(std::u16string_view className, std::u16string_view operation,
                                       std::u16string_view description);

} // namespace cvx::compiler::eTree
