// Phase 17, "Browse Info Generation": the entry the compiler driver calls. Syntax trees of
// included files are registered as they are parsed; in phase 17 the driver flushes the
// compilation unit when it has a semantic tree, else its syntax tree, then clears.
#pragma once

namespace cvx::compiler::yTree {
struct ySyntaxTree;
}
namespace cvx::compiler::eTree {
class eCompilationUnit;
}

namespace cvx::compiler::browse {

void register_YTree(const yTree::ySyntaxTree* tree);
void flush_eTree(eTree::eCompilationUnit* unit);
void flush_yTree(const yTree::ySyntaxTree* tree);
void clear();

} // namespace cvx::compiler::browse
