// Cut modes written as five letters, one per field (FailPreCut, FailPostCut, SucceedPreCut,
// SucceedPostCut, Backtrack): '.' for none, otherwise the letter of the cursor the field holds.
// Letter L stands for the cursor at line L - 'A' + 1, so tables name the operand each field keeps.
#pragma once

#include "cvxc/eTree/ClauseInfo/cutMode.h"
#include "eTreeTestSupport.h"

#include <string>

namespace cvx::compiler::eTree::testing {

inline basicTypes::cursor letterCursor(char letter) {
  return at(static_cast<std::uint32_t>(letter - 'A' + 1), 1);
}

inline cutMode::mode modeOf(const char* text) {
  cutMode::cursorOpt fields[5];
  for (int i = 0; i < 5; ++i)
    if (text[i] != '.') fields[i] = letterCursor(text[i]);
  return cutMode::mode{fields[0], fields[1], fields[2], fields[3], fields[4]};
}

inline std::string textOf(const cutMode::mode& m) {
  const cutMode::cursorOpt* fields[5] = {&m.FailPreCut, &m.FailPostCut, &m.SucceedPreCut, &m.SucceedPostCut,
                                         &m.Backtrack};
  std::string text;
  for (const cutMode::cursorOpt* f : fields) {
    if (!*f) {
      text += '.';
      continue;
    }
    const std::uint32_t line = (*f)->start >> 12;
    text += static_cast<char>('A' + line - 1);
  }
  return text;
}

} // namespace cvx::compiler::eTree::testing
