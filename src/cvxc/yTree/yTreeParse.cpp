// Phase 1 on one text: a builder over the run-wide arena, the parser's message object, the parse.
#include "cvxc/yTree/yTreeParse.h"

#include "cvxc/Support/messageMgr/cMessageMgr.h"
#include "cvxc/yTree/yTreeBuilder.h"
#include "cvxc/yTree/yTreeMemory.h"
#include "cvxcgen/parser/parser.h"

namespace cvx::compiler::yTree {

const ySyntaxTree* _parseSourceText(const cgen::inputSourceFile_interface* source, std::u16string text) {
  yTreeBuilder builder(runWideTreeMemory(), runWideTextMemory());
  cMessageMgr messages;
  // The parser decodes literals in place, so it gets a buffer of its own (the string's, with
  // its terminating NUL).
  return cgen::syntax::ParseText(source, text.data(), text.size(), &builder, &messages);
}

const ySyntaxTree* _withoutUnits(const ySyntaxTree* tree) {
  yTreeBuilder builder(runWideTreeMemory(), runWideTextMemory());
  return builder.mk_SyntaxTree(tree->cursor, {});
}

} // namespace cvx::compiler::yTree
