// A text output that collects what is written into a string: the string stream over which the
// printers make type texts and the dumps that go into exception texts.
#pragma once

#include "platform/textOutput.h"

#include <string>

namespace cvx::compiler::PrettyPrint {

class stringOutput final : public platform::textOutput {
public:
  void write(std::u16string_view text) override { text_ += text; }
  const std::u16string& text() const { return text_; }
  std::u16string take() { return std::move(text_); }

private:
  std::u16string text_;
};

} // namespace cvx::compiler::PrettyPrint
