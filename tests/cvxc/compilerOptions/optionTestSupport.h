// Shared helpers of the options tests: parse a command line with a clean message manager and
// collect the texts of the diagnostics it recorded.
#pragma once

#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/messageMgr/messageMgr.h"

#include <memory>
#include <string>
#include <vector>

namespace cvx::compiler::testing {

struct parsed {
  std::unique_ptr<compilerOptions> options;
  std::vector<std::u16string> reports;
  std::vector<message::severity> severities;
  const optionValues& values() const { return options->state().values; }
};

inline std::vector<std::u16string> recordedTexts() {
  std::vector<std::u16string> texts;
  for (const message::msg& m : messageMgr::recordedMessages()) texts.push_back(m.text);
  return texts;
}

inline parsed parse(std::u16string_view commandLine) {
  messageMgr::reset();
  parsed result{compilerOptions::_parseCommandLine(commandLine), {}, {}};
  for (const message::msg& m : messageMgr::recordedMessages()) {
    result.reports.push_back(m.text);
    result.severities.push_back(m.level);
  }
  messageMgr::reset();
  return result;
}

} // namespace cvx::compiler::testing
