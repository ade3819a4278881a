// The texts of types in messages come from the message printer of the tree's printers
// (PrettyPrint), which lives above the tree since it prints whole units too: the tree's message
// texts ask for them through this interface, and PrettyPrint fills it in when the program starts
// (PrettyPrint/messageTypeTexts.cpp; every program that links the tree's library links that file,
// see src/cvxc/CMakeLists.txt).
#pragma once

#include "cvxc/eTree/eTree.h"

#include <string>

namespace cvx::compiler::eTree::eTools {

class typeTextPrinter {
public:
  // The type as messages write it (a box type as the boxed type alone).
  virtual std::u16string typeExpressionText(const eTypeExpression* type) const = 0;
  // The type variable as a type.
  virtual std::u16string typeVariableText(const eTypeVariable* variable) const = 0;

protected:
  ~typeTextPrinter() = default;
};

// Makes `printer` the one messages use; it is not copied and must live as long as the program.
void setTypeTextPrinter(const typeTextPrinter& printer);
// The printer messages use; std::logic_error when none was set.
const typeTextPrinter& typeTexts();

} // namespace cvx::compiler::eTree::eTools
