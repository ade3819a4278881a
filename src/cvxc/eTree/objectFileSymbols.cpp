// The holders of the current object file's symbols, forgotten together.
#include "cvxc/eTree/objectFileSymbols.h"

#include <utility>
#include <vector>

namespace cvx::compiler::eTree {

namespace {
std::vector<std::function<void()>>& holders() {
  static std::vector<std::function<void()>> forgets;
  return forgets;
}
} // namespace

void forgetWithObjectFile(std::function<void()> forget) {
  holders().push_back(std::move(forget));
}

void forgetObjectFileSymbols() {
  std::vector<std::function<void()>> forgets = std::move(holders());
  holders().clear();
  for (const std::function<void()>& forget : forgets) forget();
}

} // namespace cvx::compiler::eTree
