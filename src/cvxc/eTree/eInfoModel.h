// The names of the information objects, from their table (eInfoModel.def), and CVX_INFO_CLASS,
// with which each class declares its name and its field listing (expanded in
// eInfoModelDump.cpp).
#pragma once

#include <string_view>

namespace cvx::compiler::eTree {
class eInfoDump;
} // namespace cvx::compiler::eTree

namespace cvx::compiler::eTree::infoClassName {
#define INFO(Class, Base, name, ...) inline constexpr std::u16string_view Class = name;
#define ROOT_INFO(Class, name, ...) inline constexpr std::u16string_view Class = name;
#include "cvxc/eTree/eInfoModel.def"
} // namespace cvx::compiler::eTree::infoClassName

// Inside the class body of an information object of the table.
#define CVX_INFO_CLASS(Class)                                                                                \
  static constexpr std::u16string_view classNameText = ::cvx::compiler::eTree::infoClassName::Class;         \
  std::u16string_view className() const override {                                                           \
    return classNameText;                                                                                    \
  }                                                                                                          \
  void dumpFields(::cvx::compiler::eTree::eInfoDump& out) const override;
