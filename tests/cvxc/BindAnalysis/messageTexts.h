// The diagnostics recorded so far, each as "c<code> <text>", for tables of expected reports.
#pragma once

#include "cvxc/Support/messageMgr/messageMgr.h"

#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {

inline std::vector<std::string> recordedMessageTexts() {
  messageMgr::flush();
  std::vector<std::string> texts;
  for (const message::msg& m : messageMgr::recordedMessages()) {
    std::string text = "c" + std::to_string(m.code) + " ";
    for (char16_t c : m.text) text += static_cast<char>(c);
    texts.push_back(text);
  }
  return texts;
}

} // namespace cvx::compiler::eTree::testing
