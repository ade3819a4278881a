// The indenting output stream: lazy indentation after line breaks and the level's bounds.
#include "cvxc/PrettyPrint/ppOutputStream.h"

#include "cvxc/eTree/entityException.h"

namespace cvx::compiler::PrettyPrint {

void ppOutputStream::indentOpt() {
  if (!atLineStart_) return;
  atLineStart_ = false;
  for (std::uint32_t i = 0; i < level_; ++i) out_.write(u"    ");
}

void ppOutputStream::writeText(std::u16string_view text) {
  indentOpt();
  out_.write(text);
}

void ppOutputStream::nl() {
  out_.write(u"\n");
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
