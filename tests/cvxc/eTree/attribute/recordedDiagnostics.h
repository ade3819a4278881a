// The diagnostics recorded by the message manager as short lines that a table can state:
// "W c801 @7 Invalid format string: illegal argument type" (severity letter, number, the start
// word of the position, the text), with " see @N" per see-also position.
#pragma once

#include "cvxc/Support/messageMgr/messageMgr.h"

#include <string>
#include <vector>

namespace cvx::compiler::testing {

inline basicTypes::cursor at(std::uint32_t id) {
  return basicTypes::cursor{nullptr, id, id};
}

inline std::string narrow(const std::u16string& text) {
  std::string result;
  for (char16_t c : text) result += c < 0x80 ? static_cast<char>(c) : '?';
  return result;
}

inline std::vector<std::string> recordedDiagnostics() {
  std::vector<std::string> lines;
  for (const message::msg& m : messageMgr::recordedMessages()) {
    const char* level = m.level == message::severity::warning ? "W"
                        : m.level == message::severity::error ? "E"
                                                              : "?";
    char code[16];
    std::snprintf(code, sizeof code, "c%03u", static_cast<unsigned>(m.code));
    std::string line =
        std::string(level) + " " + code + " @" + std::to_string(m.position.start) + " " + narrow(m.text);
    for (const basicTypes::cursor& also : m.seeAlso) line += " see @" + std::to_string(also.start);
    lines.push_back(line);
  }
  return lines;
}

} // namespace cvx::compiler::testing
