#include "cvxc/Support/cvx2c/headerText.h"

namespace cvx::compiler::cvx2c {

std::u16string decimalText(std::int64_t value) {
  std::string text = std::to_string(value);
  return {text.begin(), text.end()};
}

std::u16string _getIdent(unsigned level) {
  return std::u16string(level, u'\t');
}

void headerText::writeLn(std::u16string_view text) {
  text_ += ident_;
  text_ += text;
  text_ += u'\n';
}

void headerText::incIdent() {
  ident_ = _getIdent(++level_);
}

void headerText::decIdent() {
  if (level_ > 0) --level_;
  ident_ = _getIdent(level_);
}

} // namespace cvx::compiler::cvx2c
