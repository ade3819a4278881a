// The number of the current object file, which forgets every kept symbol when it changes.
#include "cvxc/eTree/objectFileSymbols.h"

namespace cvx::compiler::eTree {

namespace {
std::uint32_t& objectFileNumber() {
  static std::uint32_t number = 1;
  return number;
}
} // namespace

std::uint32_t currentObjectFileNumber() {
  return objectFileNumber();
}

void forgetObjectFileSymbols() {
  ++objectFileNumber();
}

} // namespace cvx::compiler::eTree
