// Binding states written short, for tables: "b" bound, "f" free, "s(f,b)" a compound of s.
#pragma once

#include "cvxc/eTree/eTreeMake.h"

#include <string>

namespace cvx::compiler::eTree::testing {

// Recurses through the components, so a compound inside a compound is written in place, as in
// "s(s(f,b),b)".
inline std::string stateText(const eBindingState* state) {
  switch (static_cast<eBindingState::Kind>(state->kind)) {
  case eBindingState::Kind::boundbs:
    return "b";
  case eBindingState::Kind::freebs:
    return "f";
  case eBindingState::Kind::compoundbs:
    // Leaves the switch, because the cast below it holds for this kind only.
    break;
  }
  const auto& c = as<eBindingState::compoundbs>(state);
  std::string text;
  // Each UTF-16 unit is cut to a char, so only ASCII names come out intact.
  for (char16_t ch : c.functor->name.text) text += static_cast<char>(ch);
  text += '(';
  // The comma goes before every component but the first; with no components the text is "s()".
  for (std::uint32_t i = 0; i < c.components.size(); ++i) text += (i ? "," : "") + stateText(c.components[i]);
  return text + ')';
}

// Same scheme as stateText, with "i" and "o" as the leaves.
inline std::string flowText(const eFlow* flow) {
  switch (static_cast<eFlow::Kind>(flow->kind)) {
  case eFlow::Kind::input:
    return "i";
  case eFlow::Kind::output:
    return "o";
  case eFlow::Kind::compound:
    break;
  }
  const auto& c = as<eFlow::compound>(flow);
  std::string text;
  for (char16_t ch : c.functor->name.text) text += static_cast<char>(ch);
  text += '(';
  for (std::uint32_t i = 0; i < c.components.size(); ++i) text += (i ? "," : "") + flowText(c.components[i]);
  return text + ')';
}

} // namespace cvx::compiler::eTree::testing
