// The indenting output stream: lazy indentation after line breaks and the level's bounds.
#include "cvxc/PrettyPrint/ppOutputStream.h"

#include "cvxc/eTree/entityException.h"

namespace cvx::compiler::PrettyPrint {

void ppOutputStream::indentOpt() {
  if (!atLineStart_) return;
  atLineStart_ = false;
  static const std::u16string blanks(4 * indentedLevels, u' ');
  if (level_ <= indentedLevels) {
    emit(std::u16string_view(blanks).substr(0, 4 * level_));
    return;
  }
  // Deeper lines keep the deepest indentation and show their level as a number, so that the text
  // of deeply nested input grows with its size, not with the square of its depth.
  emit(blanks);
  emit(u"{" + runtime::format2String(u"%u", {level_}) + u"} ");
}

void ppOutputStream::emit(std::u16string_view text) {
  if (budget_ && text.size() > *budget_) {
    out_.write(text.substr(0, *budget_));
    budget_ = 0;
    throw textBudgetSpent{};
  }
  if (budget_) *budget_ -= text.size();
  out_.write(text);
}

void ppOutputStream::writeText(std::u16string_view text) {
  indentOpt();
  emit(text);
}

void ppOutputStream::nl() {
  emit(u"\n");
  atLineStart_ = true;
}

void ppOutputStream::incIndent_nl() {
  nl();
  incIndent();
}

void ppOutputStream::decIndent_nl() {
  nl();
  decIndent();
}

void ppOutputStream::decIndent() {
  if (level_ == 0) eTree::raiseEntityException(classNameText, u"decIndent", u"Negative indentation");
  --level_;
}

} // namespace cvx::compiler::PrettyPrint
