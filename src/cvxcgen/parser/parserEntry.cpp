// The exported parser entry and the process-wide line count. Each call runs one parse session
// over the given text and hands back the tree the start rule made.
#include "cvxcgen/parser/parseSession.h"
#include "cvxcgen/parser/parser.h"

#include <atomic>

namespace cvx::cgen::parser {

namespace {
std::atomic<std::uint64_t> totalLines{0};
}

void addTotalLines(std::uint32_t lines) {
  totalLines += lines;
}

} // namespace cvx::cgen::parser

namespace cvx::cgen::syntax {

const cvx::compiler::yTree::ySyntaxTree* ParseText(const inputSourceFile_interface* source, char16_t* text,
                                                   std::size_t length, yTreeBuilder_interface* builder,
                                                   cMessageMgr_interface* messages) {
  parser::ParseSession session(source, text, length, *builder, *messages);
  return session.parse();
}

const cvx::compiler::yTree::ySyntaxTree* Parser(const inputSourceFile_interface* source, char16_t* text,
                                                yTreeBuilder_interface* builder,
                                                cMessageMgr_interface* messages) {
  return ParseText(source, text, std::char_traits<char16_t>::length(text), builder, messages);
}

std::uint32_t getTotalLines() {
  return static_cast<std::uint32_t>(parser::totalLines.load());
}

} // namespace cvx::cgen::syntax
